/* queue_file.cpp - the one owner of the queue file "brenmar.txt" and of this process's
 * temporary files beside it. The queue has several would-be writers: a list arriving
 * from the browser, ADD TO BATCH, the batch that reads it and deletes it at its end, and
 * the same writers in another browser process sharing the download folder. Each asks
 * here, and this module opens, writes, cuts, renames and deletes for it.
 *
 * STATES OF THE QUEUE FILE (one process's view; sState):
 *
 *   IDLE            nobody holds it. ADD TO BATCH appends (QueueFileOpenForAppend), a
 *                   list may begin, a batch may start.
 *   LIST_ARRIVING   QueueFileBeginList -> the list's stream writes this process's own
 *                   "brenmar.<pid>.new", never the queue. It ended whole ->
 *                   QueueFilePlaceList renames it over the queue in one step (the queue
 *                   replaced is counted for the log); cut -> QueueFileDropList removes it
 *                   and the queue stays as it was. Either -> IDLE. Appends are refused:
 *                   the list is about to replace the queue they would go to.
 *   BATCH_STARTING  QueueFileOpenForBatch, set before the file is even opened: the count
 *                   and its reports (which may call into Java and back into the plug-in)
 *                   run here, and an append that comes back meanwhile is refused.
 *                   The reader holds the file deny-write. Stops -> QueueFileReleaseBatch
 *                   -> IDLE; counted -> QueueFileBatchReads -> BATCH_READING.
 *   BATCH_READING   the batch reads on, the file held deny-write: no other process can
 *                   append (its open fails with a sharing violation: it refuses and tells
 *                   its user) or rename a list over it. End of the queue ->
 *                   QueueFileEndBatch deletes it only if it is still the file the batch
 *                   opened (same size and times); stopped early -> QueueFileReleaseBatch
 *                   keeps it. Either -> IDLE.
 *
 * Downloads are written under "brenmar.<pid>.part", so that two processes never empty
 * each other's download, and renamed to their own name when whole. */
#include "queue_file.h"

#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "file_calls.h"
#include "line_reader.h"
#include "plugin_state.h"
#include "queue_rules.h"

static int sState = QUEUE_IDLE;

/* The queue file as the batch opened it, for QueueFileEndBatch. */
typedef struct OpenedStamp {
    int           valid;
    LARGE_INTEGER size;
    FILETIME      created;
    FILETIME      written;
} OpenedStamp;

static OpenedStamp sOpened;

int QueueFileState(void)
{
    return sState;
}

int QueueFileRefusesAppend(void)
{
    switch (sState) {
    case QUEUE_LIST_ARRIVING:  return APPEND_LIST_ARRIVING;
    case QUEUE_BATCH_STARTING:
    case QUEUE_BATCH_READING:  return APPEND_BATCH_RUNNING;
    default:                   return APPEND_ALLOWED;
    }
}

/* Writes dir and name into path; 0, or -1 with path empty when it does not fit. */
static int ComposeInDir(const char *name, char *path, size_t bytes)
{
    if (bytes == 0)
        return -1;
    int length = snprintf(path, bytes, "%s%s", gPlugin.downloadDir, name);
    if (length < 0 || (size_t)length >= bytes) {
        path[0] = '\0';
        return -1;
    }
    return 0;
}

int ComposeQueuePath(char *path, size_t bytes)
{
    return ComposeInDir(QUEUE_FILE_NAME, path, bytes);
}

int ComposeOwnTempPath(const char *suffix, char *path, size_t bytes)
{
    char name[48];
    snprintf(name, sizeof name, "%s%lx%s", OWN_TEMP_PREFIX,
             (unsigned long)GetCurrentProcessId(), suffix);
    return ComposeInDir(name, path, bytes);
}

/* Opens path emptied for reading and writing, created when missing, untranslated.
 * Returns the handle, or -1. */
static int OpenEmptied(const char *path)
{
    if (path[0] == '\0')
        return -1;
    return gFileCalls.openHandle(path, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY,
                                 _SH_DENYWR, _S_IREAD | _S_IWRITE);
}

int QueueFileBeginList(void)
{
    sState = QUEUE_LIST_ARRIVING;
    char path[LOCAL_PATH_BYTES];
    if (ComposeOwnTempPath(LIST_TEMP_SUFFIX, path, sizeof path) != 0)
        return -1;
    return OpenEmptied(path);
}

/* The entries of the queue file at path as the batch counts them; 0 when there is none
 * or it cannot be read. */
static long CountQueueEntries(const char *path)
{
    FILE *queue = gFileCalls.openStream(path, "rb");
    if (queue == NULL)
        return 0;
    char line[LINE_BUFFER_BYTES];
    ByteSource source = FileByteSource(queue);
    ListScan scan = ScanList(&source, line, sizeof line, NULL, NULL);
    fclose(queue);
    return scan.entries;
}

int QueueFilePlaceList(long *replaced)
{
    sState = QUEUE_IDLE;
    *replaced = 0;
    char list[LOCAL_PATH_BYTES];
    char queue[QUEUE_PATH_BYTES];
    if (ComposeOwnTempPath(LIST_TEMP_SUFFIX, list, sizeof list) != 0 ||
        ComposeQueuePath(queue, sizeof queue) != 0)
        return 0;
    long waiting = CountQueueEntries(queue);
    if (!gFileCalls.moveFileEx(list, queue, MOVEFILE_REPLACE_EXISTING)) {
        gFileCalls.deleteFile(list);
        return 0;
    }
    *replaced = waiting;
    return 1;
}

int QueueFileDropList(void)
{
    sState = QUEUE_IDLE;
    char list[LOCAL_PATH_BYTES];
    char queue[QUEUE_PATH_BYTES];
    if (ComposeOwnTempPath(LIST_TEMP_SUFFIX, list, sizeof list) == 0)
        gFileCalls.deleteFile(list);
    return ComposeQueuePath(queue, sizeof queue) == 0 &&
           gFileCalls.getFileAttributes(queue) != INVALID_FILE_ATTRIBUTES;
}

FILE *QueueFileOpenForBatch(const char *path)
{
    sState = QUEUE_BATCH_STARTING;
    sOpened.valid = 0;
    FILE *reader = gFileCalls.openSharedStream(path, "rb", _SH_DENYWR);
    if (reader == NULL) {
        sState = QUEUE_IDLE;
        return NULL;
    }
    sOpened.valid = gFileCalls.handleStamp(_fileno(reader), &sOpened.size, &sOpened.created,
                                           &sOpened.written) == 0;
    return reader;
}

void QueueFileBatchReads(void)
{
    sState = QUEUE_BATCH_READING;
}

void QueueFileReleaseBatch(FILE *reader)
{
    if (reader != NULL)
        fclose(reader);
    sOpened.valid = 0;
    sState = QUEUE_IDLE;
}

static int SameTime(FILETIME a, FILETIME b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

int QueueFileEndBatch(FILE *reader)
{
    char path[QUEUE_PATH_BYTES];
    int same = 0;
    WIN32_FILE_ATTRIBUTE_DATA now = {};
    if (sOpened.valid && ComposeQueuePath(path, sizeof path) == 0 &&
        gFileCalls.getFileAttributesEx(path, GetFileExInfoStandard, &now))
        same = now.nFileSizeHigh == (DWORD)sOpened.size.HighPart &&
               now.nFileSizeLow == sOpened.size.LowPart &&
               SameTime(now.ftCreationTime, sOpened.created) &&
               SameTime(now.ftLastWriteTime, sOpened.written);
    QueueFileReleaseBatch(reader);
    return same && gFileCalls.deleteFile(path);
}

FILE *QueueFileOpenToRead(const char *path)
{
    return gFileCalls.openStream(path, "rb");
}

int QueueFileOpenForAppend(const char *path, int create, int *heldElsewhere)
{
    *heldElsewhere = 0;
    SetLastError(ERROR_SUCCESS);
    int file = gFileCalls.openHandle(path, _O_WRONLY | create | _O_APPEND | _O_BINARY,
                                     _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (file < 0) {
        DWORD error = GetLastError();    /* the open's own, before anything else runs */
        *heldElsewhere = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    }
    return file;
}

/* Returns 1 when bytes (length) hold anything but line breaks, blanks, tabs and Ctrl-Z:
 * lines a reader could still want. */
static int HoldsText(const char *bytes, size_t length)
{
    for (size_t i = 0; i < length; i++)
        if (strchr("\r\n \t\x1a", bytes[i]) == NULL || bytes[i] == '\0')
            return 1;
    return 0;
}

/* Reads what stands from offset at to the end of the file at path into a new block
 * (*tail, *tailLength). Returns 1, or 0 when it cannot be read (nothing allocated). */
static int ReadTail(const char *path, long at, char **tail, size_t *tailLength)
{
    *tail = NULL;
    *tailLength = 0;
    FILE *file = gFileCalls.openStream(path, "rb");
    if (file == NULL)
        return 0;
    int ok = fseek(file, 0, SEEK_END) == 0;
    long end = ok ? ftell(file) : -1;
    ok = ok && end >= at && fseek(file, at, SEEK_SET) == 0;
    if (ok) {
        size_t length = (size_t)(end - at);
        *tail = (char *)malloc(length + 1);
        ok = *tail != NULL && fread(*tail, 1, length, file) == length;
        if (ok)
            *tailLength = length;
    }
    fclose(file);
    if (!ok) {
        free(*tail);
        *tail = NULL;
    }
    return ok;
}

int QueueFileAppend(const char *path, int file, const char *entry, size_t length,
                    long markAt, long *newMarkAt)
{
    *newMarkAt = -1;
    int ok = length != 0;
    char *block = NULL;
    const char *bytes = entry;
    size_t count = length;
    if (ok && markAt >= 0) {
        char *tail = NULL;
        size_t tailLength = 0;
        ok = ReadTail(path, markAt, &tail, &tailLength);
        if (ok && tailLength > 1 && HoldsText(tail + 1, tailLength - 1)) {
            /* Lines after the mark: kept behind the new entry, mark and all. */
            block = (char *)malloc(length + tailLength);
            ok = block != NULL;
            if (ok) {
                memcpy(block, entry, length);
                memcpy(block + length, tail, tailLength);
                bytes = block;
                count = length + tailLength;
                *newMarkAt = markAt + (long)length;
            }
        }
        free(tail);
        if (ok)
            ok = gFileCalls.changeSize(file, markAt) == 0;
    }
    if (ok)
        ok = gFileCalls.write(file, bytes, (unsigned)count) == (int)count;
    if (gFileCalls.close(file) != 0)
        ok = 0;
    free(block);
    if (!ok)
        *newMarkAt = -1;
    return ok;
}

int QueueFileOpenDownload(void)
{
    char path[LOCAL_PATH_BYTES];
    if (ComposeOwnTempPath(DOWNLOAD_TEMP_SUFFIX, path, sizeof path) != 0)
        return -1;
    return OpenEmptied(path);
}

int QueueFilePlaceDownload(const char *path)
{
    char temp[LOCAL_PATH_BYTES];
    return ComposeOwnTempPath(DOWNLOAD_TEMP_SUFFIX, temp, sizeof temp) == 0 &&
           gFileCalls.moveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING);
}

void QueueFileDropDownload(void)
{
    char temp[LOCAL_PATH_BYTES];
    if (ComposeOwnTempPath(DOWNLOAD_TEMP_SUFFIX, temp, sizeof temp) == 0)
        gFileCalls.deleteFile(temp);
}

int QueueFileWrite(int handle, const void *bytes, unsigned int count)
{
    return gFileCalls.write(handle, bytes, count);
}

int QueueFileClose(int handle)
{
    return gFileCalls.close(handle);
}

void QueueFileReset(void)
{
    sState = QUEUE_IDLE;
    sOpened.valid = 0;
}
