/* file_calls.cpp - the table of the plug-in's file system calls, set to the system's. */
#include "file_calls.h"

#include <io.h>
#include <share.h>

/* _sopen takes its permission argument through "...": a plain procedure for the table. */
static int OpenSharedHandle(const char *path, int oflag, int shflag, int pmode)
{
    return _sopen(path, oflag, shflag, pmode);
}

static int WriteHandle(int handle, const void *buffer, unsigned int count)
{
    return _write(handle, buffer, count);
}

static int CloseLowHandle(int handle)
{
    return _close(handle);
}

static int ChangeSize(int handle, long size)
{
    return _chsize(handle, size);
}

// Maps the C runtime handle to its Windows handle, then reads the size before the creation and
// last write times; the last access time is read into a local and dropped. Returns -1 when the
// handle maps to no file or either read fails.
static int HandleStamp(int handle, LARGE_INTEGER *size, FILETIME *created, FILETIME *written)
{
    HANDLE file = (HANDLE)_get_osfhandle(handle);
    FILETIME accessed;
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, size) ||
        !GetFileTime(file, created, &accessed, written))
        return -1;
    return 0;
}

static FILE *OpenStream(const char *path, const char *mode)
{
    return fopen(path, mode);
}

static FILE *OpenSharedStream(const char *path, const char *mode, int shflag)
{
    return _fsopen(path, mode, shflag);
}

// Entries are positional, so their order must follow the field order of FileCalls; the Windows
// functions go in directly because those fields take their types by decltype.
static const FileCalls systemFileCalls = {
    OpenStream, OpenSharedStream, OpenSharedHandle, WriteHandle, CloseLowHandle, ChangeSize, HandleStamp,
    MoveFileExA, DeleteFileA, GetFileAttributesA, GetFileAttributesExA, CreateDirectoryA,
};

// A copy of the constant table, so a test can repoint entries while systemFileCalls stays as
// RestoreFileCalls needs it.
FileCalls gFileCalls = systemFileCalls;

void RestoreFileCalls(void)
{
    gFileCalls = systemFileCalls;
}
