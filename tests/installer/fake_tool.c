/* fake_tool.c - stands in for a system tool setup runs (IIS's appcmd.exe, the script host
 * cscript.exe that runs IIS's adsutil.vbs) in the installer tests, copied under the tool's
 * name. Beside itself, named after its own base name (appcmd, cscript): it appends its whole
 * command line, as it was handed over, to NAME-calls.log; prints NAME-answer.txt, when that
 * file exists, as the tool's answer; and exits with the number written in NAME-exit.txt (0
 * when that file does not exist). */
#include <windows.h>
#include <stdio.h>
#include <string.h>

/* path := the folder of this program followed by its base name (no ".exe") and suffix. */
static void BesideSelf(char *path, size_t size, const char *suffix)
{
    DWORD length = GetModuleFileNameA(NULL, path, (DWORD)size);
    if (length == 0 || length >= size) {
        path[0] = '\0';
        return;
    }
    char *dot = strrchr(path, '.');
    char *slash = strrchr(path, '\\');
    size_t base = dot != NULL && (slash == NULL || dot > slash) ? (size_t)(dot - path) : length;
    if (base + strlen(suffix) + 1 > size) {
        path[0] = '\0';
        return;
    }
    strcpy(path + base, suffix);
}

int main(void)
{
    char path[MAX_PATH];
    BesideSelf(path, sizeof path, "-calls.log");
    FILE *log = path[0] ? fopen(path, "ab") : NULL;
    if (log == NULL)
        return 99;
    fprintf(log, "%s\r\n", GetCommandLineA());
    fclose(log);

    BesideSelf(path, sizeof path, "-answer.txt");
    FILE *answer = path[0] ? fopen(path, "rb") : NULL;
    if (answer != NULL) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, answer)) > 0)
            fwrite(buffer, 1, got, stdout);
        fclose(answer);
        fflush(stdout);
    }

    int code = 0;
    BesideSelf(path, sizeof path, "-exit.txt");
    FILE *exitFile = path[0] ? fopen(path, "r") : NULL;
    if (exitFile != NULL) {
        if (fscanf(exitFile, "%d", &code) != 1)
            code = 98;
        fclose(exitFile);
    }
    return code;
}
