/* reg_server.c - answers the installer tests' registry requests, one a line on standard
 * input, each answered by one line on standard output, so that a test of some hundred reads
 * and writes starts one Windows program instead of one reg.exe each (under an emulated
 * processor each start takes seconds). Fields are separated by tabs; VIEW is empty (the
 * program's own view), 32 or 64, as reg.exe's /reg: switch:
 *   get VIEW KEY NAME              -> "TYPE DATA" as reg.exe's query shows it, or <missing>
 *   exists VIEW KEY                -> yes | no
 *   set VIEW KEY NAME TYPE DATA    -> ok | error N      (REG_SZ, REG_EXPAND_SZ, REG_DWORD)
 *   delete VIEW KEY                -> ok | missing | error N  (the key and all below it)
 * KEY starts with HKLM\ or HKCU\. A request it cannot read is answered "error request". */
#define _WIN32_WINNT 0x0600
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_FIELDS 6

static REGSAM ViewFlag(const char *view)
{
    if (strcmp(view, "32") == 0)
        return KEY_WOW64_32KEY;
    if (strcmp(view, "64") == 0)
        return KEY_WOW64_64KEY;
    return 0;
}

/* Splits KEY into its root and the path below it; NULL when the root is not known. */
static const char *SplitRoot(const char *key, HKEY *root)
{
    static const struct { const char *name; HKEY root; } roots[] = {
        { "HKLM\\", HKEY_LOCAL_MACHINE }, { "HKEY_LOCAL_MACHINE\\", HKEY_LOCAL_MACHINE },
        { "HKCU\\", HKEY_CURRENT_USER }, { "HKEY_CURRENT_USER\\", HKEY_CURRENT_USER },
    };
    for (size_t i = 0; i < sizeof roots / sizeof roots[0]; i++) {
        size_t n = strlen(roots[i].name);
        if (_strnicmp(key, roots[i].name, n) == 0) {
            *root = roots[i].root;
            return key + n;
        }
    }
    return NULL;
}

static void Get(const char *view, const char *key, const char *name)
{
    HKEY root, h;
    const char *path = SplitRoot(key, &root);
    if (path == NULL || RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE | ViewFlag(view), &h) != ERROR_SUCCESS) {
        printf("<missing>\n");
        return;
    }
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueExA(h, name, NULL, &type, NULL, &size);
    char *data = rc == ERROR_SUCCESS ? calloc(1, size + 2) : NULL;
    if (data != NULL)
        rc = RegQueryValueExA(h, name, NULL, &type, (BYTE *)data, &size);
    RegCloseKey(h);
    if (data == NULL || rc != ERROR_SUCCESS) {
        printf("<missing>\n");
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        printf("%s %s\n", type == REG_SZ ? "REG_SZ" : "REG_EXPAND_SZ", data);
    } else if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD value;
        memcpy(&value, data, sizeof value);
        printf("REG_DWORD 0x%lx\n", (unsigned long)value);
    } else {
        printf("type%lu (%lu bytes)\n", (unsigned long)type, (unsigned long)size);
    }
    free(data);
}

static void Exists(const char *view, const char *key)
{
    HKEY root, h;
    const char *path = SplitRoot(key, &root);
    if (path != NULL && RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE | ViewFlag(view), &h) == ERROR_SUCCESS) {
        RegCloseKey(h);
        printf("yes\n");
    } else {
        printf("no\n");
    }
}

static void Set(const char *view, const char *key, const char *name, const char *type, const char *data)
{
    HKEY root, h;
    const char *path = SplitRoot(key, &root);
    if (path == NULL) {
        printf("error request\n");
        return;
    }
    LONG rc = RegCreateKeyExA(root, path, 0, NULL, 0, KEY_SET_VALUE | ViewFlag(view), NULL, &h, NULL);
    if (rc != ERROR_SUCCESS) {
        printf("error %ld\n", rc);
        return;
    }
    if (strcmp(type, "REG_SZ") == 0 || strcmp(type, "REG_EXPAND_SZ") == 0) {
        rc = RegSetValueExA(h, name, 0, strcmp(type, "REG_SZ") == 0 ? REG_SZ : REG_EXPAND_SZ,
                            (const BYTE *)data, (DWORD)strlen(data) + 1);
    } else if (strcmp(type, "REG_DWORD") == 0) {
        DWORD value = (DWORD)strtoul(data, NULL, 0);
        rc = RegSetValueExA(h, name, 0, REG_DWORD, (const BYTE *)&value, sizeof value);
    } else {
        rc = ERROR_INVALID_PARAMETER;
    }
    RegCloseKey(h);
    if (rc == ERROR_SUCCESS)
        printf("ok\n");
    else
        printf("error %ld\n", rc);
}

static void Delete(const char *view, const char *key)
{
    HKEY root, parent;
    const char *path = SplitRoot(key, &root);
    const char *last = path ? strrchr(path, '\\') : NULL;
    if (path == NULL || last == NULL) {
        printf("error request\n");   /* never a whole hive or a key right below it */
        return;
    }
    char parent_path[1024];
    size_t n = (size_t)(last - path);
    if (n >= sizeof parent_path) {
        printf("error request\n");
        return;
    }
    memcpy(parent_path, path, n);
    parent_path[n] = '\0';
    LONG rc = RegOpenKeyExA(root, parent_path, 0, KEY_ALL_ACCESS | ViewFlag(view), &parent);
    if (rc == ERROR_SUCCESS) {
        rc = RegDeleteTreeA(parent, last + 1);
        RegCloseKey(parent);
    }
    if (rc == ERROR_SUCCESS)
        printf("ok\n");
    else if (rc == ERROR_FILE_NOT_FOUND)
        printf("missing\n");
    else
        printf("error %ld\n", rc);
}

int main(void)
{
    static char line[8192];
    setvbuf(stdout, NULL, _IONBF, 0);
    while (fgets(line, sizeof line, stdin) != NULL) {
        line[strcspn(line, "\r\n")] = '\0';
        char *fields[MAX_FIELDS] = { 0 };
        int count = 0;
        char *p = line;
        while (count < MAX_FIELDS) {
            fields[count++] = p;
            char *tab = strchr(p, '\t');
            if (tab == NULL)
                break;
            *tab = '\0';
            p = tab + 1;
        }
        const char *verb = fields[0];
        if (strcmp(verb, "get") == 0 && count == 4)
            Get(fields[1], fields[2], fields[3]);
        else if (strcmp(verb, "exists") == 0 && count == 3)
            Exists(fields[1], fields[2]);
        else if (strcmp(verb, "set") == 0 && count == 6)
            Set(fields[1], fields[2], fields[3], fields[4], fields[5]);
        else if (strcmp(verb, "delete") == 0 && count == 3)
            Delete(fields[1], fields[2]);
        else
            printf("error request\n");
    }
    return 0;
}
