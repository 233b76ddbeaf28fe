/* queue.cpp - the batch download: begins a batch from the queue file (checked, counted and
 * announced), fetches its entries one at a time (skipping headers, files that exist and
 * names that cannot be stored), ends or abandons it; and appends the addresses the page's
 * ADD TO BATCH sends. The states are noted in queue.h. */
#include "queue.h"

#include <errno.h>
#include <fcntl.h>
#include <share.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "browser_calls.h"
#include "file_calls.h"
#include "line_reader.h"
#include "local_name.h"
#include "reports.h"
#include "streams.h"

#define VERSION_OFFSET        10   /* the version starts at the eleventh character */
#define VERSION_TEXT_BYTES    64   /* longest number text taken; longer ones read as 0 */

/* Returns the version number of a header line: from its eleventh character, blanks
 * skipped, the longest decimal number (sign, digits, point and digits, exponent). A line
 * that ends before that place, or holds no such number there, reads as 0. Hexadecimal,
 * "inf" and "nan" are not numbers here. Cannot fail. */
double ReadHeaderVersion(const char *line)
{
    if (line == NULL || strlen(line) <= VERSION_OFFSET)
        return 0.0;
    const char *p = line + VERSION_OFFSET;
    while (*p == ' ' || *p == '\t')
        p++;
    const char *start = p;
    if (*p == '+' || *p == '-')
        p++;
    int digits = 0;
    while (*p >= '0' && *p <= '9') { p++; digits++; }
    if (*p == '.') {
        p++;
        while (*p >= '0' && *p <= '9') { p++; digits++; }
    }
    if (digits == 0)
        return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char *exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            exponent++;
        if (*exponent >= '0' && *exponent <= '9') {
            p = exponent;
            while (*p >= '0' && *p <= '9')
                p++;
        }
    }
    size_t length = (size_t)(p - start);
    if (length >= VERSION_TEXT_BYTES)
        return 0.0;
    char number[VERSION_TEXT_BYTES];
    memcpy(number, start, length);
    number[length] = '\0';
    return strtod(number, NULL);
}

/* The URL being fetched waits in lineBuffer from FetchNextEntry to the NPP_NewStream of
 * its stream. FetchNextEntry has read it there; this marks the batch waiting for it. */
static void AwaitStreamOf(NPP instance)
{
    gPlugin.awaitingStream = 1;
    gPlugin.batchInstance = instance;
}

int TakeRequestedUrl(NPP instance, char *url, size_t urlBytes)
{
    if (!BatchIsFetching() || !gPlugin.awaitingStream || instance != gPlugin.batchInstance)
        return 0;
    gPlugin.awaitingStream = 0;
    lstrcpynA(url, gPlugin.lineBuffer, (int)urlBytes);
    gPlugin.lineBuffer[0] = '\0';
    return 1;
}

/* Forgets the URL a batch that stops was waiting for. */
static void DropRequestedUrl(void)
{
    gPlugin.awaitingStream = 0;
    gPlugin.lineBuffer[0] = '\0';
}

/* The number of files announced for the batch being begun: every entry line of the queue,
 * however the batch was started. (Announcing one less for an "application/tvn" document
 * showed three listed files as 2 and then "Downloading file #3 of 2".) Never below 0. */
static int32_t AnnouncedCount(void)
{
    return gPlugin.queueCount > 0 ? gPlugin.queueCount : 0;   /* as the entries counted */
}

/* Opens the queue file ("brenmar.txt" in downloadDir, path kept in queuePath), checks every
 * line and counts the entries in queueCount, rewinds it into queueReader, shows "You have
 * selected %d files for downloading..." and makes instance the batch's instance. Returns 1:
 * the caller fetches. Returns 0 when the batch may not start, with queueReader closed (not
 * left open for the next start) and filesRequested unchanged: the file is missing
 * (missingQueueText shown), a line holds "<" (an HTML page in place of a list; queueCount
 * 0), or a header names a version above ours (upgrade message). The file is never deleted
 * here. */
static int BeginBatch(NPP instance, const char *missingQueueText)
{
    gPlugin.queueCount = 0;               /* queueCount as the entries counted, from here */
    UrlSetClear(&gPlugin.batchStored);    /* nothing stored by this batch yet */
    if (gPlugin.queueReader != NULL) {    /* left by a batch that ended early */
        fclose(gPlugin.queueReader);
        gPlugin.queueReader = NULL;
    }
    FILE *reader = NULL;
    if (ComposeDirFilePath(gPlugin.downloadDir, QUEUE_FILE_NAME, gPlugin.queuePath, QUEUE_PATH_BYTES) == 0)
        reader = gFileCalls.openStream(gPlugin.queuePath, "rb");   /* no byte ends it early */
    if (reader == NULL) {
        ShowStatus(instance, missingQueueText);
        return 0;
    }
    for (;;) {
        QueueLine line = ReadQueueLine(reader, gPlugin.lineBuffer, LINE_BUFFER_BYTES);
        if (!line.gotLine)
            break;
        if (line.hasLessThan) {
            /* Kept, not replaced: what to do with the file is the user's choice. */
            ReportStatus(instance, REPORT_SEND | REPORT_LOG, MSG_QUEUE_IS_PAGE, gPlugin.queuePath);
            ShowStatus(instance, MSG_NO_FILES);
            gPlugin.queueCount = 0;       /* no entries counted */
            fclose(reader);
            return 0;
        }
        if (gPlugin.lineBuffer[0] == '*') {
            gPlugin.serverVersion = ReadHeaderVersion(gPlugin.lineBuffer);
            if (PLUGIN_VERSION_NUMBER < gPlugin.serverVersion) {
                /* Kept: a newer plug-in runs it. */
                ReportStatus(instance, REPORT_SEND | REPORT_LOG, MSG_QUEUE_TOO_NEW,
                             gPlugin.queuePath, gPlugin.serverVersion);
                ReportStatus(instance, REPORT_SHOW, MSG_UPGRADE, PLUGIN_VERSION,
                             gPlugin.serverVersion);
                fclose(reader);
                return 0;
            }
        } else {
            gPlugin.queueCount++;         /* one more entry counted */
        }
    }
    gPlugin.lineBuffer[0] = '\0';
    rewind(reader);
    gPlugin.queueReader = reader;
    gPlugin.batchInstance = instance;
    gPlugin.awaitingStream = 0;
    gPlugin.batchTotal = AnnouncedCount();
    ReportStatus(instance, REPORT_SHOW, MSG_SELECTED, gPlugin.batchTotal);
    return 1;
}

/* Returns 1 when something exists under path (a file or a folder). */
static int PathExists(const char *path)
{
    return gFileCalls.getFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

/* Returns the URL of the entry that this batch stored under path (letter case aside, as
 * the file system compares names), or null when it stored nothing there. */
static const char *StoredByThisBatch(const char *path)
{
    char key[LOCAL_PATH_BYTES];
    lstrcpynA(key, path, sizeof key);
    CharUpperBuffA(key, (DWORD)strlen(key));
    return UrlSetValueOf(&gPlugin.batchStored, key);
}

void NoteStoredDownload(const char *path, const char *url)
{
    if (path == NULL || path[0] == '\0' || !BatchIsFetching())
        return;
    char key[LOCAL_PATH_BYTES];
    lstrcpynA(key, path, sizeof key);
    CharUpperBuffA(key, (DWORD)strlen(key));
    UrlSetAddWithValue(&gPlugin.batchStored, key, url != NULL ? url : "");
}

/* End of the queue: reports the totals on the status line and console, closes and deletes
 * the queue file and leaves the batch done (filesRequested one past the last entry). */
static void EndOfQueue(NPP instance)
{
    ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_END_OF_QUEUE, gPlugin.batchTotal,
                 gPlugin.bytesReceived);
    fclose(gPlugin.queueReader);
    gPlugin.queueReader = NULL;
    gFileCalls.deleteFile(gPlugin.queuePath);
    gPlugin.filesRequested++;
    gPlugin.batchInstance = NULL;
    gPlugin.awaitingStream = 0;
    UrlSetClear(&gPlugin.batchStored);
}

/* Reports why the entry in lineBuffer is skipped, or returns 0 when it is to be requested.
 * Every skipped entry is reported on the status line and console. An entry whose local
 * file this batch stored for an earlier entry is named with that entry's URL (or as
 * listed twice, for the same URL), and logged: "already exists" would be false, since
 * the file there is not one from before the batch, and this entry was never fetched. */
static int SkipEntry(NPP instance, const QueueLine *line)
{
    if (line->tooLong) {
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_ENTRY_TOO_LONG,
                     LINE_BUFFER_BYTES - 1, gPlugin.lineBuffer);
        return 1;
    }
    if (line->hasNul) {
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_ENTRY_NUL, gPlugin.lineBuffer);
        return 1;
    }
    char path[LOCAL_PATH_BYTES];
    int verdict = ComposeLocalPath(gPlugin.downloadDir, gPlugin.lineBuffer, path, sizeof path);
    if (verdict == LOCAL_NAME_TOO_LONG) {
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_NAME_TOO_LONG, gPlugin.lineBuffer);
        return 1;
    }
    if (verdict == LOCAL_NAME_UNSAFE || (verdict == LOCAL_NAME_EMPTY && !PathExists(path))) {
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_UNSAFE_NAME, gPlugin.lineBuffer);
        return 1;
    }
    if (PathExists(path)) {     /* an empty name is the download folder itself */
        const char *earlier = StoredByThisBatch(path);
        if (earlier != NULL && strcmp(earlier, gPlugin.lineBuffer) == 0)
            ReportStatus(instance, REPORT_SHOW | REPORT_SEND | REPORT_LOG, MSG_LISTED_TWICE,
                         gPlugin.lineBuffer, path);
        else if (earlier != NULL)
            ReportStatus(instance, REPORT_SHOW | REPORT_SEND | REPORT_LOG, MSG_NAME_TAKEN,
                         gPlugin.lineBuffer, earlier, path);
        else
            ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_EXISTS, path);
        return 1;
    }
    return 0;
}

/* Reads entries from queueReader until one is requested from the browser (NPN_GetURL with
 * a null target; the batch then awaits its stream) or the queue ends (totals reported,
 * queue file deleted). Every entry read counts in filesRequested, whether skipped or
 * requested. A request the browser refuses at once is reported as that entry's failure and
 * the next entry follows. Does nothing when no queue is open (the batch is done). */
static void FetchNextEntry(NPP instance)
{
    while (gPlugin.queueReader != NULL) {
        QueueLine line = ReadQueueLine(gPlugin.queueReader, gPlugin.lineBuffer,
                                       LINE_BUFFER_BYTES);
        if (!line.gotLine) {
            EndOfQueue(instance);
            return;
        }
        if (gPlugin.lineBuffer[0] == '*')
            continue;                       /* header lines are not entries */
        TrimEntry(gPlugin.lineBuffer);      /* blanks and tabs around it are no part of it */
        gPlugin.filesRequested++;
        if (SkipEntry(instance, &line))
            continue;
        /* Await the stream before asking: a browser may deliver it inside the call. */
        AwaitStreamOf(instance);
        NPError result = NPN_GetURL(instance, gPlugin.lineBuffer, NULL);
        if (result == NPERR_NO_ERROR || !gPlugin.awaitingStream)
            return;
        gPlugin.awaitingStream = 0;         /* refused: no stream will come for it */
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND | REPORT_LOG, MSG_FAILED_NETWORK,
                     gPlugin.lineBuffer);
    }
}

/* Starts a batch from the page: logs "Into getIt2()"; with a null instance returns. While
 * a batch is fetching the start is refused with a message and nothing is requested.
 * Otherwise a finished batch is left behind (files numbered from 1 again, bytes counted
 * afresh), the queue is counted and announced with every entry it holds ("Batch Download
 * Queue is empty" when it is missing), and the first missing file is requested. */
void StartBatch(NPP instance)
{
    LogActivity(MSG_INTO_GETIT);
    if (instance == NULL)
        return;
    if (BatchIsFetching()) {
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_BATCH_RUNNING);
        return;
    }
    if (gPlugin.filesRequested != 0) {
        gPlugin.filesRequested = 0;
        gPlugin.bytesReceived = 0;
    }
    if (BeginBatch(instance, MSG_QUEUE_EMPTY))
        FetchNextEntry(instance);
}

/* Moves the batch on after a stream end: begins it when idle ("Sorry - no files to
 * download" when the queue file is missing), then fetches the next entry. */
void AdvanceQueue(NPP instance)
{
    if (gPlugin.filesRequested == 0 && !BeginBatch(instance, MSG_NO_FILES))
        return;
    FetchNextEntry(instance);
}

/* Removes the download being received (if any), closes the queue and returns the batch to
 * idle. The queue file is kept: the next start skips the files already stored and fetches
 * the rest. Logged, since no window is left to show it. Cannot fail. */
void AbandonBatch(void)
{
    if (gPlugin.outputKind == OUTPUT_DOWNLOAD)
        CloseOutputFile(NULL, NPRES_USER_BREAK);
    if (gPlugin.queueReader != NULL) {
        fclose(gPlugin.queueReader);
        gPlugin.queueReader = NULL;
    }
    gPlugin.filesRequested = 0;
    gPlugin.batchInstance = NULL;
    DropRequestedUrl();
    UrlSetClear(&gPlugin.batchStored);
    LogActivity("Batch download stopped: its window was closed");
}

/* Returns 1 when url can stand as one entry of the queue: it is not empty, fits a queue
 * line, holds no "<" (which marks the whole queue as an HTML page) and no control
 * character (a line break would split it, a Ctrl-Z would end the list), and does not
 * begin with "*" (a header line). */
static int IsQueueableUrl(const char *url)
{
    if (url[0] == '\0' || strlen(url) > LINE_BUFFER_BYTES - 1 || url[0] == '*')
        return 0;
    for (const char *p = url; *p != '\0'; p++)
        if (*p == '<' || (unsigned char)*p < 0x20 || *p == 0x7F)
            return 0;
    return 1;
}

/* Where the list of a queue file ends, as the batch reads it. */
typedef struct ListEnd {
    int  endsLine;     /* the list holds no line, or its last line has its line break */
    long endMarkAt;    /* offset of the Ctrl-Z that ends it, -1 when the file just ends */
} ListEnd;

/* Called with queue at the end of its list (ReadQueueLine found no more lines) and
 * whether any line was read: where and how the list ends. A file that cannot be looked at
 * counts as ending without its line break (one more break is harmless, a missing one
 * would join two entries). Cannot fail. */
static ListEnd EndOfList(FILE *queue, int readLines)
{
    ListEnd end = { !readLines, -1 };
    long at = ftell(queue);
    if (at < 0)
        return end;
    if (getc(queue) == END_OF_TEXT_MARK)
        end.endMarkAt = at;
    if (readLines) {
        int last = EOF;
        if (at > 0 && fseek(queue, at - 1, SEEK_SET) == 0)
            last = getc(queue);
        end.endsLine = last == '\n' || last == '\r';
    }
    return end;
}

/* Calls visit with every entry of the queue file at path, read as the batch reads it
 * (binary, so only a Ctrl-Z ends the text early; without its line break and the blanks
 * and tabs around it); lines longer than NATIVE_LINE_BYTES - 1 characters are passed
 * over, since no address the queue takes is that long, and so are lines holding a NUL,
 * which the batch reports and never fetches. Stops when visit returns non-zero (visitors
 * return 0 or 1). Returns
 * what visit returned last (0 at the end of the list, with *end filled when end is not
 * null), or -1 when the file cannot be opened (errno as the open left it). */
static int ForEachQueueLine(const char *path, int (*visit)(const char *line, void *context),
                            void *context, ListEnd *end)
{
    FILE *queue = gFileCalls.openStream(path, "rb");
    if (queue == NULL)
        return -1;
    char line[NATIVE_LINE_BYTES];
    int verdict = 0;
    int readLines = 0;
    for (;;) {
        QueueLine read = ReadQueueLine(queue, line, sizeof line);
        if (!read.gotLine) {
            if (end != NULL)
                *end = EndOfList(queue, readLines);
            break;
        }
        readLines = 1;
        if (read.tooLong || read.hasNul)
            continue;
        TrimEntry(line);
        if ((verdict = visit(line, context)) != 0)
            break;
    }
    fclose(queue);
    return verdict;
}

/* Visitors of ForEachQueueLine: 1 when the line equals the URL (context); the line added
 * to the index, 1 when memory ran out (the index cannot be built). */
static int LineEquals(const char *line, void *url)
{
    return strcmp(line, (const char *)url) == 0;
}

static int AddLineToIndex(const char *line, void *context)
{
    (void)context;
    return UrlSetAdd(&gPlugin.queuedUrls, line) == URL_SET_NO_MEMORY ? 1 : 0;
}

/* Forgets the index of the queue file, so the next append reads the file afresh. Called
 * at the start and end of every ADD TO BATCH press and when the plug-in is shut down.
 * Cannot fail. */
void ForgetQueueIndex(void)
{
    UrlSetClear(&gPlugin.queuedUrls);
    gPlugin.queueIndexValid = 0;
    gPlugin.queueEndsLine = 0;
    gPlugin.queueEndMarkAt = -1;
    memset(&gPlugin.queueStamp, 0, sizeof gPlugin.queueStamp);
}

/* Reads the stamp of the file at path without opening it. Returns 1, or 0 when it cannot
 * be read: no file is there, or it cannot be looked at now (the caller then reads the
 * file itself to learn which). */
static int ReadFileStamp(const char *path, FileStamp *stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA info = {};
    if (!gFileCalls.getFileAttributesEx(path, GetFileExInfoStandard, &info))
        return 0;
    stamp->sizeHigh = info.nFileSizeHigh;
    stamp->sizeLow = info.nFileSizeLow;
    stamp->written = info.ftLastWriteTime;
    stamp->created = info.ftCreationTime;
    return 1;
}

static int SameFileTime(FILETIME a, FILETIME b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

static int SameFileStamp(const FileStamp *a, const FileStamp *b)
{
    return a->sizeHigh == b->sizeHigh && a->sizeLow == b->sizeLow &&
           SameFileTime(a->written, b->written) && SameFileTime(a->created, b->created);
}

/* Reads every entry of the queue file at path into the index, as the batch reads them
 * (lines too long to compare or holding a NUL are left out), with where its list ends
 * and its stamp (null when it could not be read: the index then serves this append only,
 * see AppendToQueue). A file that does not exist gives the empty index. Returns 1, or 0
 * with the index invalid when the file cannot be read or memory runs out. */
static int ReadQueueIndex(const char *path, const FileStamp *stamp)
{
    ForgetQueueIndex();
    ListEnd end = { 1, -1 };
    int read = ForEachQueueLine(path, AddLineToIndex, NULL, &end);
    if (read == -1 && errno == ENOENT) {  /* no queue file: nothing is queued */
        gPlugin.queueEndsLine = 1;
        gPlugin.queueIndexValid = 1;
        return 1;
    }
    if (read != 0) {
        ForgetQueueIndex();
        return 0;
    }
    gPlugin.queueEndsLine = end.endsLine;
    gPlugin.queueEndMarkAt = end.endMarkAt;
    if (stamp != NULL)
        gPlugin.queueStamp = *stamp;
    gPlugin.queueIndexValid = 1;
    return 1;
}

/* Appends url and CR LF (as a text-mode write stores a line feed), with a line break
 * first when lineBreakFirst, to the queue file at path, created when missing. When
 * endMarkAt is not -1 the file is first cut there: the Ctrl-Z that ends the list goes,
 * and with it what stood after it, which no batch reads; an entry behind it would never
 * be fetched. Returns 1 when all of it was written and the file closed, else 0. */
static int AppendLine(const char *path, const char *url, int lineBreakFirst, long endMarkAt)
{
    char entry[LINE_BUFFER_BYTES + 4];    /* CR LF, the URL, CR LF */
    int length = snprintf(entry, sizeof entry, "%s%s\r\n", lineBreakFirst ? "\r\n" : "", url);
    if (length <= 0 || (size_t)length >= sizeof entry)
        return 0;
    int file = gFileCalls.openHandle(path, _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY,
                                     _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (file < 0)
        return 0;
    int ok = endMarkAt < 0 || gFileCalls.changeSize(file, endMarkAt) == 0;
    if (ok)
        ok = gFileCalls.write(file, entry, (unsigned)length) == length;
    if (gFileCalls.close(file) != 0)
        ok = 0;
    return ok;
}

/* Returns QUEUE_ADD_DUPLICATE when an entry of the queue file equals url byte for byte
 * (nothing written), QUEUE_ADD_REFUSED for an address the queue cannot hold (nothing
 * written), QUEUE_ADD_FAILED when the queue file cannot be created or written, else
 * appends url and a line break (a line break first when the list does not end with one;
 * the Ctrl-Z that ends the list, if any, cut off first; the file is created when missing)
 * and returns QUEUE_ADD_ADDED. The blanks and tabs around url are no part of it: they are
 * dropped first, as the batch drops them around every entry it reads.
 * The duplicate test asks an index of the queue's entries, read at the first address of
 * a press and read again whenever the file at its path shows another stamp than after
 * our last read or write (changed, replaced or deleted by another instance or process),
 * so a press reads the queue once, not once per address. A stamp that cannot be read is
 * taken as a change, never as a missing file: the file is read again. */
int AppendToQueue(const char *url)
{
    if (url == NULL || strlen(url) > NATIVE_LINE_BYTES - 1)
        return QUEUE_ADD_REFUSED;
    char entry[NATIVE_LINE_BYTES];
    memcpy(entry, url, strlen(url) + 1);
    TrimEntry(entry);
    if (!IsQueueableUrl(entry))
        return QUEUE_ADD_REFUSED;
    char path[QUEUE_PATH_BYTES];
    if (ComposeDirFilePath(gPlugin.downloadDir, QUEUE_FILE_NAME, path, sizeof path) != 0)
        return QUEUE_ADD_FAILED;
    FileStamp now = {};
    int stamped = ReadFileStamp(path, &now);
    int indexed = stamped && gPlugin.queueIndexValid && SameFileStamp(&now, &gPlugin.queueStamp);
    if (!indexed)
        indexed = ReadQueueIndex(path, stamped ? &now : NULL);
    ListEnd end = { 1, -1 };
    if (indexed) {
        if (UrlSetContains(&gPlugin.queuedUrls, entry))
            return QUEUE_ADD_DUPLICATE;
        end.endsLine = gPlugin.queueEndsLine;
        end.endMarkAt = gPlugin.queueEndMarkAt;
    } else if (ForEachQueueLine(path, LineEquals, entry, &end) == 1) {
        return QUEUE_ADD_DUPLICATE;       /* the slow way: no index could be built */
    }
    if (!AppendLine(path, entry, !end.endsLine, end.endMarkAt)) {
        ForgetQueueIndex();
        return QUEUE_ADD_FAILED;
    }
    if (indexed && UrlSetAdd(&gPlugin.queuedUrls, entry) != URL_SET_NO_MEMORY &&
        ReadFileStamp(path, &gPlugin.queueStamp)) {
        gPlugin.queueEndsLine = 1;
        gPlugin.queueEndMarkAt = -1;
    } else {
        ForgetQueueIndex();               /* read the file again next time */
    }
    return QUEUE_ADD_ADDED;
}
