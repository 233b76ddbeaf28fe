/* win_types.h - the few Windows types, constants and calls the filter, its settings store
 * and file runtime use. On Windows it is <windows.h> itself. Elsewhere (the native build
 * of the parsing cores, for the sanitizers and the fuzzers) it declares the same names
 * with the same meaning; the calls are then given by that build's in-memory stand-ins. */
#ifndef WIN_TYPES_H
#define WIN_TYPES_H

#ifdef _WIN32
#include <windows.h>
#else

#include <stddef.h>
#include <stdint.h>

#define WINAPI
/* TRUE and FALSE are plain ints to match BOOL, so a call's result can be tested against them
   directly. */
#define VOID void
#define TRUE 1
#define FALSE 0
#define MAX_PATH 260

typedef int BOOL;
typedef unsigned char BYTE;
typedef char CHAR;
/* DWORD and LONG are pinned to 32 bits through stdint.h, because long is 64 bits on most
   non-Windows 64-bit systems. */
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef DWORD REGSAM;
typedef uintptr_t ULONG_PTR;
typedef void *PVOID;
typedef void *LPVOID;
typedef void *HANDLE;
typedef BYTE *LPBYTE;
typedef const BYTE *LPCBYTE;
typedef DWORD *LPDWORD;
typedef char *LPSTR;
typedef const char *LPCSTR;
/* HKEY and LPSECURITY_ATTRIBUTES point to incomplete struct types, so they act as opaque handles
   that the compiler keeps apart from each other. */
typedef struct VelmorinNativeKey *HKEY;
typedef HKEY *PHKEY;
typedef struct VelmorinNativeSecurity *LPSECURITY_ATTRIBUTES;
/* LowPart comes first, so on a little-endian host the two halves overlay the low and high 32 bits
   of QuadPart. */
typedef union {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    long long QuadPart;
} LARGE_INTEGER;

#define ERROR_SUCCESS         0L
#define ERROR_FILE_NOT_FOUND  2L
#define ERROR_ACCESS_DENIED   5L
#define ERROR_MORE_DATA       234L

/* The predefined roots are fixed pointer values made from integers through uintptr_t; TRegistry
   uses them as RootKey without opening or closing them. */
#define HKEY_CLASSES_ROOT     ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER     ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE    ((HKEY)(uintptr_t)0x80000002u)
#define KEY_QUERY_VALUE       0x0001
#define KEY_SET_VALUE         0x0002
#define KEY_READ              0x20019
#define KEY_ALL_ACCESS        0xF003F
#define REG_NONE              0
#define REG_SZ                1
#define REG_EXPAND_SZ         2
#define REG_BINARY            3
#define REG_DWORD             4
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_CREATED_NEW_KEY   1
#define REG_OPENED_EXISTING_KEY 2
#define MAXDWORD              0xffffffffu

/* All bits are set, through intptr_t -1, so a failed CreateFileA is told apart from a NULL handle. */
#define INVALID_HANDLE_VALUE     ((HANDLE)(intptr_t)-1)
/* All 32 bits are set, which includes FILE_ATTRIBUTE_DIRECTORY, so the failure value must be
   checked before any attribute bit is read. */
#define INVALID_FILE_ATTRIBUTES  ((DWORD)-1)
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL    0x00000080
#define GENERIC_READ             0x80000000u
#define GENERIC_WRITE            0x40000000u
#define FILE_SHARE_READ          0x00000001
#define FILE_SHARE_WRITE         0x00000002
#define CREATE_ALWAYS            2
#define OPEN_EXISTING            3
/* FileSeek indexes a table with its origin, 0 to 2, to reach these methods in this order. */
#define FILE_BEGIN               0
#define FILE_CURRENT             1
#define FILE_END                 2

#ifdef __cplusplus
extern "C" {
#endif

/* C linkage keeps these names unmangled, so definitions written in either C or C++ link to them. */
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition);
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataBytes);
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE *data,
                    DWORD dataBytes);
LONG RegCloseKey(HKEY key);

DWORD GetFileAttributesA(LPCSTR name);
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER *moved, DWORD method);
BOOL WriteFile(HANDLE file, const void *buffer, DWORD count, LPDWORD written, void *overlapped);
BOOL CloseHandle(HANDLE object);

#ifdef __cplusplus
}
#endif

#endif /* _WIN32 */
#endif /* WIN_TYPES_H */
