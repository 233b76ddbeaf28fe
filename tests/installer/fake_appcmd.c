/* fake_appcmd.c - stands in for IIS's appcmd.exe in the installer tests. It appends its whole
 * command line, as it was handed over, to appcmd-calls.log beside itself and exits with the
 * number written in appcmd-exit.txt beside itself (0 when that file does not exist). */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static void BesideSelf(char *path, size_t size, const char *name)
{
    DWORD length = GetModuleFileNameA(NULL, path, (DWORD)size);
    if (length == 0 || length >= size) {
        path[0] = '\0';
        return;
    }
    char *slash = strrchr(path, '\\');
    size_t folder = slash ? (size_t)(slash - path) + 1 : 0;
    if (folder + strlen(name) + 1 > size) {
        path[0] = '\0';
        return;
    }
    strcpy(path + folder, name);
}

int main(void)
{
    char path[MAX_PATH];
    BesideSelf(path, sizeof path, "appcmd-calls.log");
    FILE *log = path[0] ? fopen(path, "ab") : NULL;
    if (log == NULL)
        return 99;
    fprintf(log, "%s\r\n", GetCommandLineA());
    fclose(log);

    int code = 0;
    BesideSelf(path, sizeof path, "appcmd-exit.txt");
    FILE *exitFile = path[0] ? fopen(path, "r") : NULL;
    if (exitFile != NULL) {
        if (fscanf(exitFile, "%d", &code) != 1)
            code = 98;
        fclose(exitFile);
    }
    return code;
}
