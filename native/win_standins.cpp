/* win_standins.cpp - in-memory stand-ins for the Win32 calls of the filter's runtime. */
#include "win_standins.h"

#include <string.h>

#include <vector>

namespace {

// State of one open handle: the file name it reaches, its current write offset, and whether it may
// write and is still open.
struct OpenFile {
    std::string name;
    size_t position = 0;
    bool writable = false;
    bool open = false;
};

StandinFiles files;
// Entries stay in place after CloseHandle until ResetStandinFiles, so handle values keep their
// meaning.
std::vector<OpenFile> handles; /* handle value = index + 1 */

// Handle value n maps to handles[n - 1]. Null, out of range or closed handles give nullptr: with
// two entries, handle 3 fails.
OpenFile *Lookup(HANDLE handle)
{
    uintptr_t n = (uintptr_t)handle;
    if (n == 0 || n > handles.size() || !handles[n - 1].open)
        return nullptr;
    return &handles[n - 1];
}

// The attributesOf hook, when set, overrides both tables. Otherwise a name in both tables reads as
// a directory, because directories are checked first.
DWORD Attributes(const std::string &name)
{
    if (files.attributesOf)
        return files.attributesOf(name);
    if (files.directories.count(name))
        return FILE_ATTRIBUTE_DIRECTORY;
    if (files.files.count(name))
        return FILE_ATTRIBUTE_NORMAL;
    return INVALID_FILE_ATTRIBUTES;
}

} // namespace

StandinFiles &Files()
{
    return files;
}

// Clearing handles restarts handle numbering at 1.
void ResetStandinFiles()
{
    files.files.clear();
    files.directories.clear();
    files.attributesOf = nullptr;
    files.lookups.clear();
    handles.clear();
}

extern "C" {

// No registry key ever opens and none can be created or set.
LONG RegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, PHKEY)
{
    return ERROR_FILE_NOT_FOUND;
}

LONG RegCreateKeyExA(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY,
                     LPDWORD)
{
    return ERROR_ACCESS_DENIED;
}

LONG RegQueryValueExA(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD)
{
    return ERROR_FILE_NOT_FOUND;
}

LONG RegSetValueExA(HKEY, LPCSTR, DWORD, DWORD, const BYTE *, DWORD)
{
    return ERROR_ACCESS_DENIED;
}

LONG RegCloseKey(HKEY)
{
    return ERROR_SUCCESS;
}

DWORD GetFileAttributesA(LPCSTR name)
{
    // The name is recorded even when it does not exist.
    files.lookups.push_back(name);
    return Attributes(name);
}

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD, HANDLE)
{
    // A directory never opens. OPEN_EXISTING needs the name to exist, CREATE_ALWAYS empties or
    // creates it, and any other disposition fails.
    DWORD attributes = Attributes(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return INVALID_HANDLE_VALUE;
    if (disposition == OPEN_EXISTING) {
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return INVALID_HANDLE_VALUE;
        files.files[name]; /* a file the attribute rule reports starts empty */
    } else if (disposition == CREATE_ALWAYS) {
        files.files[name].clear();
    } else {
        return INVALID_HANDLE_VALUE;
    }
    OpenFile file;
    file.name = name;
    file.writable = (access & GENERIC_WRITE) != 0;
    file.open = true;
    handles.push_back(file);
    // The size after push_back is index + 1, so the first handle is 1 and never null.
    return (HANDLE)(uintptr_t)handles.size();
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, LARGE_INTEGER *moved, DWORD method)
{
    OpenFile *file = Lookup(handle);
    if (file == nullptr)
        return FALSE;
    // FILE_END counts from the current contents' length. A target past the end is accepted, but a
    // negative one is not.
    long long base = method == FILE_BEGIN     ? 0
                     : method == FILE_CURRENT ? (long long)file->position
                                              : (long long)files.files[file->name].size();
    long long target = base + distance.QuadPart;
    if (target < 0)
        return FALSE;
    file->position = (size_t)target;
    if (moved != nullptr)
        moved->QuadPart = target;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, const void *buffer, DWORD count, LPDWORD written, void *)
{
    OpenFile *file = Lookup(handle);
    if (file == nullptr || !file->writable)
        return FALSE;
    std::string &data = files.files[file->name];
    // Writing past the end pads the gap with NUL bytes: writing 3 bytes at position 10 of a 4-byte
    // file gives 13 bytes.
    if (data.size() < file->position + count)
        data.resize(file->position + count);
    memcpy(&data[file->position], buffer, count);
    file->position += count;
    if (written != nullptr)
        *written = count;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    OpenFile *file = Lookup(handle);
    if (file == nullptr)
        return FALSE;
    file->open = false;
    return TRUE;
}

} // extern "C"
