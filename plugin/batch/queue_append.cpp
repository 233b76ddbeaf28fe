/* queue_append.cpp - the queue appender behind the page's ADD TO BATCH: appends one
 * address at a time to the queue file "brenmar.txt" unless an entry there equals it, the
 * file opened, written and cut by its owner (host/queue_file.cpp), which also says when
 * no append may be made. The
 * duplicate test asks an index of the file's entries, read by the batch's own entry reader
 * and kept here between the addresses of one press, read again whenever the file's stamp
 * shows that someone else changed it. Nothing is appended to a queue the batch is reading
 * or would refuse to run: an entry added there would be told "added" and never fetched.
 * A new address, the common case of a press, checks the stamp on the handle it appends
 * through (no look-up of the path: under Wine that costs a tenth of the append). */
#include "queue_append.h"

#include <errno.h>
#include <fcntl.h>
#include <share.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>

#include "file_calls.h"
#include "duplicate_test.h"
#include "line_reader.h"
#include "local_name.h"
#include "plugin_state.h"
#include "queue.h"
#include "queue_append_rules.h"
#include "queue_file.h"
#include "url_set.h"

/* What tells one state of a file at a path from another without opening or reading it:
 * its size, last write time and creation time (a file put in its place is a new file). */
typedef struct FileStamp {
    DWORD    sizeHigh;
    DWORD    sizeLow;
    FILETIME written;
    FILETIME created;
} FileStamp;

/* The lines of the queue file for the duplicate test, valid only while the file at its
 * path still shows stamp. Nobody else reads or writes it. */
typedef struct QueueIndex {
    int32_t   valid;       /* urls and endsLine describe the file */
    int32_t   stamped;     /* stamp was read: the index may serve the next append too */
    FileStamp stamp;       /* the queue file when last read or written */
    int32_t   endsLine;    /* its list is empty or ends with a line break */
    long      endMarkAt;   /* offset of the Ctrl-Z that ends its list, -1: none */
    int32_t   stops;       /* QueueLineStopsBatch's verdict on the file: QUEUE_RUNS, or
                              why the batch would refuse it (then urls is left empty) */
    double    version;     /* with QUEUE_IS_TOO_NEW: the version its header names */
    UrlSet    urls;        /* its entries, as the duplicate test compares them */
} QueueIndex;

static QueueIndex sIndex;

/* Called with queue at the end of its list (the walk found no more lines) and whether
 * any line was read: where and how the list ends (DescribeListEnd). A byte that cannot be
 * read counts as none. Cannot fail. */
static ListEnd EndOfList(FILE *queue, int readLines)
{
    long at = ftell(queue);
    if (at < 0)
        return DescribeListEnd(readLines, -1, -1);
    long markAt = getc(queue) == END_OF_TEXT_MARK ? at : -1;
    int last = -1;
    if (at > 0 && fseek(queue, at - 1, SEEK_SET) == 0)
        last = getc(queue);
    return DescribeListEnd(readLines, markAt, last == EOF ? -1 : last);
}

/* A walk over the text of a queue file: the core's ScanComparedEntries with the index's
 * visitor, or its duplicate test. */
typedef ListScan (*QueueWalk)(ByteSource *source, char *line, size_t lineBytes, void *context);

/* Opens the queue file at path (binary, so only a Ctrl-Z ends the text early) and walks it
 * with walk, which reads it as the batch reads it. *stops gets the walk's verdict on the
 * queue (QueueLineStopsBatch), *version the version a too new header names, and *end
 * (when end is not null and the list was read to its end) where and how the list ends.
 * Returns what the walk's visitor answered last (0 at the end of the list or at a
 * refusing line), or -1 when the file cannot be opened (errno as the open left it). */
static int WalkQueueFile(const char *path, QueueWalk walk, void *context, ListEnd *end,
                         int *stops, double *version)
{
    *stops = QUEUE_RUNS;
    FILE *queue = QueueFileOpenToRead(path);
    if (queue == NULL)
        return -1;
    char line[LINE_BUFFER_BYTES];
    ByteSource source = FileByteSource(queue);
    ListScan scan = walk(&source, line, sizeof line, context);
    *stops = scan.stops;
    if (scan.stops == QUEUE_IS_TOO_NEW)
        *version = scan.version;
    if (scan.atEnd && end != NULL)
        *end = EndOfList(queue, scan.headers > 0 || scan.entries > 0);
    fclose(queue);
    return scan.stops == QUEUE_RUNS ? scan.visited : 0;
}

/* The index's visitor: the entry added, 1 when memory ran out (the index cannot be
 * built). Only the entries the batch would compare reach it: header lines are no entries,
 * and lines the batch skips (too long, holding a NUL) equal no address the queue takes. */
static int AddLineToIndex(void *context, const char *entry, const QueueLine *read)
{
    (void)context;
    (void)read;
    return UrlSetAdd(&sIndex.urls, entry) == URL_SET_NO_MEMORY ? 1 : 0;
}

static ListScan IndexEntries(ByteSource *source, char *line, size_t lineBytes, void *context)
{
    return ScanComparedEntries(source, line, lineBytes, AddLineToIndex, context);
}

/* The address the duplicate test without an index looks for, and its answer. */
typedef struct QueueLookup {
    const char *entry;
    int         found;
} QueueLookup;

static ListScan LookUpEntry(ByteSource *source, char *line, size_t lineBytes, void *context)
{
    QueueLookup *lookup = (QueueLookup *)context;
    ListScan scan = {};
    lookup->found = QueueListsEntry(source, lookup->entry, line, lineBytes, &scan);
    return scan;
}

/* The duplicate test without an index: returns 1 when an entry of the queue file at path
 * equals entry (QueueListsEntry: never for a queue the batch refuses), else 0, with *stops,
 * *version and *end as WalkQueueFile gives them; -1 when the file cannot be opened
 * (errno as the open left it). */
static int FindInQueueFile(const char *path, const char *entry, ListEnd *end, int *stops,
                           double *version)
{
    QueueLookup lookup = { entry, 0 };
    if (WalkQueueFile(path, LookUpEntry, &lookup, end, stops, version) == -1)
        return -1;
    return lookup.found;
}

/* Forgets the index of the queue file, so the next append reads the file afresh. Called
 * at the start and end of every ADD TO BATCH press and when the plug-in is shut down.
 * Cannot fail. */
void ForgetQueueIndex(void)
{
    UrlSetClear(&sIndex.urls);
    sIndex.valid = 0;
    sIndex.stamped = 0;
    sIndex.endsLine = 0;
    sIndex.endMarkAt = -1;
    sIndex.stops = QUEUE_RUNS;
    sIndex.version = 0.0;
    memset(&sIndex.stamp, 0, sizeof sIndex.stamp);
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
 * (lines the batch skips are left out), with where its list ends, whether the batch would
 * refuse it, and its stamp (null when it could not be read: the index then serves this
 * append only, see AppendToQueue). A file that does not exist gives the empty index.
 * Returns 1, or 0 with the index invalid when the file cannot be read (errno as the open
 * left it) or memory runs out (errno ENOMEM). */
static int ReadQueueIndex(const char *path, const FileStamp *stamp)
{
    ForgetQueueIndex();
    ListEnd end = { 1, -1 };
    int stops = QUEUE_RUNS;
    double version = 0.0;
    int read = WalkQueueFile(path, IndexEntries, NULL, &end, &stops, &version);
    if (read == -1 && errno == ENOENT) {  /* no queue file: nothing is queued */
        sIndex.endsLine = 1;
        sIndex.valid = 1;
        return 1;
    }
    if (read != 0) {
        int openError = read == -1 ? errno : ENOMEM;
        ForgetQueueIndex();
        errno = openError;
        return 0;
    }
    if (stops != QUEUE_RUNS)
        UrlSetClear(&sIndex.urls);        /* nothing is compared with a queue that cannot run */
    sIndex.stops = stops;
    sIndex.version = version;
    sIndex.endsLine = end.endsLine;
    sIndex.endMarkAt = end.endMarkAt;
    if (stamp != NULL) {
        sIndex.stamp = *stamp;
        sIndex.stamped = 1;
    }
    sIndex.valid = 1;
    return 1;
}

/* The answer of AppendToQueue for a queue the batch would refuse (QueueLineStopsBatch's
 * verdict stops), with the version a too new header names in *queueVersion (when not
 * null). */
static int RefusedQueueAnswer(int stops, double version, double *queueVersion)
{
    if (stops == QUEUE_IS_TOO_NEW && queueVersion != NULL)
        *queueVersion = version;
    return stops == QUEUE_IS_WEB_PAGE ? QUEUE_ADD_QUEUE_IS_PAGE : QUEUE_ADD_QUEUE_TOO_NEW;
}

/* Where the Ctrl-Z that ends the list stands after the last append (-1: none). */
static long sMarkAfterAppend = -1;

/* Writes url as AppendLine does through file, open for appending, and closes it
 * (QueueFileAppend: at the end of the list, before a Ctrl-Z that ends it when lines
 * follow the mark). Returns 1 when all of it was written and the file closed, else 0. */
static int WriteAppendAndClose(const char *path, int file, const char *url, ListEnd end)
{
    char entry[LINE_BUFFER_BYTES + 4];    /* CR LF, the URL, CR LF */
    size_t length = ComposeQueueAppend(url, end, entry, sizeof entry);
    return QueueFileAppend(path, file, entry, length, end.endMarkAt, &sMarkAfterAppend);
}

/* Appends url after the end of the list of the queue file at path (ComposeQueueAppend:
 * a line break first unless end.endsLine), the file created when missing. When
 * end.endMarkAt is not -1 a Ctrl-Z there ends the list: the entry takes its place, and
 * lines after the mark, which no batch reads, stay after the entry as they were (an
 * entry behind the mark would never be fetched). Returns 1 when all of it was written
 * and the file closed, else 0 with *heldElsewhere set when another opener's sharing
 * refused the file (another process's batch reads it). */
static int AppendLine(const char *path, const char *url, ListEnd end, int *heldElsewhere)
{
    int file = QueueFileOpenForAppend(path, _O_CREAT, heldElsewhere);
    if (file < 0)
        return 0;
    return WriteAppendAndClose(path, file, url, end);
}

/* Counts url, appended just now, in the index that it was compared with (indexed: the
 * index was valid), with the stamp the append left, so that the next address of the press
 * can trust the index; forgets the index when it cannot be kept true. Cannot fail. */
static void NoteAppended(const char *path, const char *url, int indexed)
{
    if (indexed && UrlSetAdd(&sIndex.urls, url) != URL_SET_NO_MEMORY &&
        ReadFileStamp(path, &sIndex.stamp)) {
        sIndex.stamped = 1;
        sIndex.endsLine = 1;
        sIndex.endMarkAt = sMarkAfterAppend;
    } else {
        ForgetQueueIndex();               /* read the file again next time */
    }
}

/* Reads the stamp of the file open as handle file, as ReadFileStamp reads it by the path.
 * Returns 1, or 0 when it cannot be read. */
static int ReadOpenFileStamp(int file, FileStamp *stamp)
{
    LARGE_INTEGER size = {};
    if (gFileCalls.handleStamp(file, &size, &stamp->created, &stamp->written) != 0)
        return 0;
    stamp->sizeHigh = (DWORD)size.HighPart;
    stamp->sizeLow = size.LowPart;
    return 1;
}

/* Appends url when the index describes the queue file, does not hold url and the file is
 * still the one it was read or written as: the file is opened for the append (never
 * created: no file is a change) and its stamp read on that handle. Returns
 * QUEUE_ADD_ADDED or QUEUE_ADD_FAILED (the index then forgotten) once the append was
 * tried, or -1 with nothing written otherwise: the caller then looks by the path, and
 * reads the file afresh when it changed. */
static int AppendToIndexedQueue(const char *path, const char *url)
{
    if (!sIndex.valid || !sIndex.stamped || sIndex.stops != QUEUE_RUNS ||
        UrlSetContains(&sIndex.urls, url))
        return -1;
    int heldElsewhere = 0;
    int file = QueueFileOpenForAppend(path, 0, &heldElsewhere);
    if (file < 0)
        return heldElsewhere ? QUEUE_ADD_HELD_ELSEWHERE : -1;
    FileStamp now = {};
    if (!ReadOpenFileStamp(file, &now) || !SameFileStamp(&now, &sIndex.stamp)) {
        gFileCalls.close(file);
        return -1;
    }
    ListEnd end = { sIndex.endsLine, sIndex.endMarkAt };
    if (!WriteAppendAndClose(path, file, url, end)) {
        ForgetQueueIndex();
        return QUEUE_ADD_FAILED;
    }
    NoteAppended(path, url, 1);
    return QUEUE_ADD_ADDED;
}

/* Returns QUEUE_ADD_DUPLICATE when an entry of the queue file equals url byte for byte
 * (nothing written), QUEUE_ADD_REFUSED for an address the queue cannot hold (nothing
 * written), QUEUE_ADD_FAILED when the queue file cannot be created or written, else
 * appends url and a line break (a line break first when the list does not end with one;
 * the Ctrl-Z that ends the list, if any, cut off first; the file is created when missing)
 * and returns QUEUE_ADD_ADDED. The blanks and tabs around url are no part of it: they are
 * dropped first, as the batch drops them around every entry it reads.
 * Nothing is written, and the queue file is left as it is, when the answer could only be
 * a lie: QUEUE_ADD_BATCH_RUNNING while a batch starts or reads the queue (it may have read
 * its end already), QUEUE_ADD_LIST_ARRIVING while a list arrives that will replace it
 * (the rule is queue_file.cpp's, QueueFileRefusesAppend), QUEUE_ADD_HELD_ELSEWHERE when
 * another process's batch holds it against writers, QUEUE_ADD_QUEUE_IS_PAGE or QUEUE_ADD_QUEUE_TOO_NEW (the version in
 * *queueVersion, when not null) for a queue the batch refuses whole, QUEUE_ADD_UNREADABLE
 * for a queue file that is there but cannot be read (its entries cannot be compared).
 * The duplicate test asks an index of the queue's entries, read at the first address of
 * a press and read again whenever the file at its path shows another stamp than after
 * our last read or write (changed, replaced or deleted by another instance or process),
 * so a press reads the queue once, not once per address. An address the index does not
 * hold looks at the stamp of the file it opened for its append instead, and appends only
 * when that is still the stamp of our last read or write. A stamp that cannot be read is
 * taken as a change, never as a missing file: the file is read again. */
int AppendToQueue(const char *url, double *queueVersion)
{
    char entry[NATIVE_LINE_BYTES];
    if (url == NULL || !TrimmedAddress(url, strlen(url), entry, sizeof entry) ||
        !IsQueueableEntry(entry))
        return QUEUE_ADD_REFUSED;
    switch (QueueFileRefusesAppend()) {  /* the one rule for every holder of the queue */
    case APPEND_LIST_ARRIVING: return QUEUE_ADD_LIST_ARRIVING;
    case APPEND_BATCH_RUNNING: return QUEUE_ADD_BATCH_RUNNING;
    default:                   break;
    }
    char path[QUEUE_PATH_BYTES];
    if (ComposeDirFilePath(gPlugin.downloadDir, QUEUE_FILE_NAME, path, sizeof path) != 0)
        return QUEUE_ADD_FAILED;
    int appended = AppendToIndexedQueue(path, entry);
    if (appended != -1)
        return appended;
    FileStamp now = {};
    int stamped = ReadFileStamp(path, &now);
    int indexed = stamped && sIndex.valid && sIndex.stamped && SameFileStamp(&now, &sIndex.stamp);
    if (!indexed) {
        indexed = ReadQueueIndex(path, stamped ? &now : NULL);
        if (!indexed && errno != ENOMEM)
            return QUEUE_ADD_UNREADABLE;
    }
    ListEnd end = { 1, -1 };
    if (indexed) {
        if (sIndex.stops != QUEUE_RUNS)
            return RefusedQueueAnswer(sIndex.stops, sIndex.version, queueVersion);
        if (UrlSetContains(&sIndex.urls, entry))
            return QUEUE_ADD_DUPLICATE;
        end.endsLine = sIndex.endsLine;
        end.endMarkAt = sIndex.endMarkAt;
    } else {
        /* The slow way: no index could be built (no memory). */
        int stops = QUEUE_RUNS;
        double version = 0.0;
        int found = FindInQueueFile(path, entry, &end, &stops, &version);
        if (found == -1 && errno != ENOENT)
            return QUEUE_ADD_UNREADABLE;
        if (stops != QUEUE_RUNS)
            return RefusedQueueAnswer(stops, version, queueVersion);
        if (found == 1)
            return QUEUE_ADD_DUPLICATE;
    }
    int heldElsewhere = 0;
    if (!AppendLine(path, entry, end, &heldElsewhere)) {
        ForgetQueueIndex();
        return heldElsewhere ? QUEUE_ADD_HELD_ELSEWHERE : QUEUE_ADD_FAILED;
    }
    NoteAppended(path, entry, indexed);
    return QUEUE_ADD_ADDED;
}
