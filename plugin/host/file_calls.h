/* file_calls.h - the plug-in's file system calls, kept in one table so that a test can point
 * an entry elsewhere and make one call fail at a chosen point (the plug-in itself never
 * changes it). Every file the plug-in opens, writes, cuts, renames, deletes, tests or creates
 * goes through it. */
#ifndef FILE_CALLS_H
#define FILE_CALLS_H

#include <windows.h>
#include <stdio.h>

typedef struct FileCalls {
    /* A text stream (queue, listing, settings, log): fopen. */
    FILE *(*openStream)(const char *path, const char *mode);
    /* A text stream with a sharing mode (_SH_DENYWR: the batch's hold on the queue):
     * _fsopen(path, mode, shflag). */
    FILE *(*openSharedStream)(const char *path, const char *mode, int shflag);
    /* A low-level handle, shared with other openers: _sopen(path, oflag, shflag, pmode). */
    int   (*openHandle)(const char *path, int oflag, int shflag, int pmode);
    /* _write and _close of such a handle. */
    int   (*write)(int handle, const void *buffer, unsigned int count);
    int   (*close)(int handle);
    /* _chsize of such a handle: cuts or extends the file to size bytes. */
    int   (*changeSize)(int handle, long size);
    /* The size, creation and last write time of such a handle's file (GetFileSizeEx and
     * GetFileTime): 0, or -1 when they cannot be read. */
    int   (*handleStamp)(int handle, LARGE_INTEGER *size, FILETIME *created, FILETIME *written);
    decltype(&MoveFileExA)        moveFileEx;        /* rename */
    decltype(&DeleteFileA)        deleteFile;        /* delete */
    decltype(&GetFileAttributesA) getFileAttributes; /* attributes: does it exist */
    decltype(&GetFileAttributesExA) getFileAttributesEx; /* size and times: a file's stamp */
    decltype(&CreateDirectoryA)   createDirectory;   /* directory creation */
} FileCalls;

/* The calls in use; every entry starts as the system's own function. */
extern FileCalls gFileCalls;

/* Points every entry back at the system's own function. Cannot fail. */
void RestoreFileCalls(void);

#endif /* FILE_CALLS_H */
