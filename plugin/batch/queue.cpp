/* queue.cpp - the batch runner: one batch download from the queue file "brenmar.txt",
 * begun (checked, counted and announced), its entries fetched one at a time (skipping
 * headers, files that exist and names that cannot be stored), ended or abandoned. The
 * browser delivers each requested file as a stream (streams.cpp); its end moves the batch
 * on. Filling the queue file from the page is queue_append.cpp's.
 *
 * STATES OF THE BATCH. One batch per process. Its state is in gPlugin (filesRequested,
 * queueReader, queuePath, lineBuffer, queueCount, serverVersion) and, for what only this
 * file reads, in sRun below. BatchIsFetching() tells fetching from the rest.
 *
 *   IDLE        filesRequested == 0, queueReader closed. A stream that begins goes to the
 *               queue file, or to the listing copy when pageMode is set (streams.cpp); its
 *               end builds the page (listing) or begins a batch: AdvanceQueue ->
 *               BeginBatch. StartBatch (the page's BATCH DOWNLOAD) begins one too.
 *
 *   COUNTING    inside BeginBatch only; no callback returns in this state. The queue file,
 *               opened through queue_file.cpp (BATCH_STARTING there: ADD TO BATCH is
 *               refused, also one that comes back into the plug-in through a report;
 *               held deny-write against other processes until the batch lets it go),
 *               is read whole: a "<" line (a web page, not a list), a header of a newer
 *               version or a missing file stops here and returns to the state counting
 *               began from (filesRequested unchanged, queueReader closed, file kept).
 *               Otherwise queueCount holds the entries, queueReader is rewound, sRun.total
 *               is announced ("You have selected %d files for downloading...") and
 *               sRun.instance is the batch's instance.
 *
 *   FETCHING k  filesRequested == k >= 1, queueReader open, sRun.instance set. Entered
 *               from COUNTING by FetchNextEntry, which reads entries (each counts in k,
 *               skipped or requested) until it asks the browser for one (NPN_GetURL):
 *               then sRun.awaitingStream is set and lineBuffer holds the URL until the
 *               next stream of sRun.instance begins and TakeRequestedUrl hands the URL to
 *               it. Every other stream is refused (streams.cpp), so a new document never
 *               lands in a download and a download never lands in the queue file. The
 *               stream's end (NPP_DestroyStream -> AdvanceQueue -> FetchNextEntry) moves
 *               to FETCHING k+1... or DONE. Each file stored is noted in sRun.stored
 *               (NoteStoredDownload), so that a later entry of the same local name is
 *               told apart from a file that was there before the batch; the notes go
 *               when the batch ends, and are kept when it stops early. StartBatch is
 *               refused here. NPP_Destroy of sRun.instance -> AbandonBatch -> IDLE, the
 *               queue file kept so that a later start (StartBatch) picks it up where it
 *               stopped, with the notes of what it stored before (sRun.resumable).
 *
 *   DONE        filesRequested == entries + 1, queueReader closed, queue file deleted
 *               (only when it is still the file the batch opened: else kept and told),
 *               the totals reported (EndOfQueue). Streams that still arrive are refused;
 *               instance creation (NPP_New) or StartBatch returns to IDLE.
 *
 * STATES OF ONE DOWNLOADED FILE: requested (sRun.awaitingStream, URL in lineBuffer) ->
 * receiving (TakeRequestedUrl has handed the URL to its stream's record; written under
 * this process's temporary name, queue_file.cpp) -> stored under its own name (NPRES_DONE, every byte written) or
 * removed and reported (any other end). The last two are streams.cpp's. */
#include "queue.h"

#include <stdlib.h>
#include <string.h>

#include "browser_calls.h"
#include "file_calls.h"
#include "line_reader.h"
#include "local_name.h"
#include "queue_file.h"
#include "reports.h"
#include "streams.h"
#include "url_set.h"

/* What the runner keeps of the batch besides its fields in gPlugin; read and written only
 * here. */
typedef struct BatchRun {
    NPP     instance;        /* the instance whose requests the fetching batch awaits */
    int32_t awaitingStream;  /* a request is out; its stream has not begun */
    int32_t total;           /* the number N announced for the batch begun last */
    UrlSet  stored;          /* the local paths (upper-cased) of the files the running
                                batch stored, each with "ordinal<TAB>path<TAB>URL" of its
                                entry (the path as stored): such a file is no file that
                                "already exists" */
    int32_t resumable;       /* the batch stopped early (AbandonBatch): its queue file and
                                its notes in stored are kept for StartBatch */
} BatchRun;

static BatchRun sRun;

/* The URL being fetched waits in lineBuffer from FetchNextEntry to the NPP_NewStream of
 * its stream. FetchNextEntry has read it there; this marks the batch waiting for it. */
static void AwaitStreamOf(NPP instance)
{
    sRun.awaitingStream = 1;
    sRun.instance = instance;
}

int TakeRequestedUrl(NPP instance, char *url, size_t urlBytes)
{
    if (!BatchIsFetching() || !sRun.awaitingStream || instance != sRun.instance)
        return 0;
    sRun.awaitingStream = 0;
    lstrcpynA(url, gPlugin.lineBuffer, (int)urlBytes);
    gPlugin.lineBuffer[0] = '\0';
    return 1;
}

/* Forgets the URL a batch that stops was waiting for. */
static void DropRequestedUrl(void)
{
    sRun.awaitingStream = 0;
    gPlugin.lineBuffer[0] = '\0';
}

/* The number of files announced for the batch being begun: every entry line of the queue,
 * however the batch was started. (Announcing one less for an "application/tvn" document
 * showed three listed files as 2 and then "Downloading file #3 of 2".) Never below 0. */
static int32_t AnnouncedCount(void)
{
    return gPlugin.queueCount > 0 ? gPlugin.queueCount : 0;   /* as the entries counted */
}

int32_t BatchTotal(void)
{
    return sRun.total;
}

/* Opens the queue file ("brenmar.txt" in downloadDir, path kept in queuePath), checks every
 * line and counts the entries in queueCount, rewinds it into queueReader, shows "You have
 * selected %d files for downloading..." and makes instance the batch's instance. Returns 1:
 * the caller fetches. Returns 0 when the batch may not start, with queueReader closed (not
 * left open for the next start) and filesRequested unchanged: the file is missing
 * (missingQueueText shown), a line holds "<" (an HTML page in place of a list; queueCount
 * 0), or a header names a version above ours (upgrade message). The file is never deleted
 * here. Lines after a Ctrl-Z that ends the list early are never read: they are counted
 * and told in one log line. With resume (the page's BATCH DOWNLOAD) the notes of a batch
 * that stopped early are kept, so a name it took is still told as taken; otherwise they
 * go. The lines are read into line (lineBytes bytes, the caller's); it is left empty when
 * the batch may start. */
static int BeginBatch(NPP instance, const char *missingQueueText, char *line, size_t lineBytes,
                      int resume)
{
    gPlugin.queueCount = 0;               /* queueCount as the entries counted, from here */
    if (!resume || !sRun.resumable)
        UrlSetClear(&sRun.stored);        /* nothing stored by this batch yet */
    sRun.resumable = 0;
    if (gPlugin.queueReader != NULL) {    /* left by a batch that ended early */
        QueueFileReleaseBatch(gPlugin.queueReader);
        gPlugin.queueReader = NULL;
    }
    FILE *reader = NULL;
    /* From here appends are refused (the reports below may call back into the plug-in),
     * and the queue is held deny-write until the batch lets it go. Binary: no byte but a
     * Ctrl-Z ends it early. */
    if (ComposeDirFilePath(gPlugin.downloadDir, QUEUE_FILE_NAME, gPlugin.queuePath, QUEUE_PATH_BYTES) == 0)
        reader = QueueFileOpenForBatch(gPlugin.queuePath);
    if (reader == NULL) {
        ShowStatus(instance, missingQueueText);
        return 0;
    }
    ByteSource source = FileByteSource(reader);
    ListScan scan = ScanList(&source, line, lineBytes, NULL, NULL);
    if (scan.headers > 0)
        gPlugin.serverVersion = scan.version;
    if (scan.stops == QUEUE_IS_WEB_PAGE) {
        /* Kept, not replaced: what to do with the file is the user's choice. */
        ReportStatus(instance, REPORT_SEND | REPORT_LOG, MSG_QUEUE_IS_PAGE, gPlugin.queuePath);
        ShowStatus(instance, MSG_NO_FILES);
        gPlugin.queueCount = 0;           /* no entries counted */
        QueueFileReleaseBatch(reader);
        return 0;
    }
    if (scan.stops == QUEUE_IS_TOO_NEW) {
        /* Kept: a newer plug-in runs it. */
        gPlugin.queueCount = (int32_t)scan.entries;   /* those before its header */
        ReportStatus(instance, REPORT_SEND | REPORT_LOG, MSG_QUEUE_TOO_NEW,
                     gPlugin.queuePath, gPlugin.serverVersion);
        ReportStatus(instance, REPORT_SHOW, MSG_UPGRADE, PLUGIN_VERSION,
                     gPlugin.serverVersion);
        QueueFileReleaseBatch(reader);
        return 0;
    }
    gPlugin.queueCount = (int32_t)scan.entries;   /* the entries counted */
    long unread = CountLinesAfterEndMark(reader);
    if (unread > 0)
        ReportStatus(instance, REPORT_SEND | REPORT_LOG, MSG_LIST_ENDS_AT_MARK,
                     gPlugin.queuePath, unread);
    line[0] = '\0';
    rewind(reader);
    gPlugin.queueReader = reader;
    QueueFileBatchReads();
    sRun.instance = instance;
    sRun.awaitingStream = 0;
    sRun.total = AnnouncedCount();
    ReportStatus(instance, REPORT_SHOW, MSG_SELECTED, sRun.total);
    return 1;
}

/* Returns 1 when something exists under path (a file or a folder). */
static int PathExists(const char *path)
{
    return gFileCalls.getFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

#define ORDINAL_TEXT_BYTES 16     /* "2147483647" and its tab */

/* Returns the note this batch (or its run before it stopped early) keeps of the file it
 * stored under path (letter case aside, as the file system compares names): the path as
 * it was stored in storedPath (storedBytes bytes), the URL of its entry in *url and that
 * entry's place in the queue in *ordinal. Returns 0 when it stored nothing there. */
static int StoredByThisBatch(const char *path, char *storedPath, size_t storedBytes,
                             const char **url, long *ordinal)
{
    char key[LOCAL_PATH_BYTES];
    lstrcpynA(key, path, sizeof key);
    CharUpperBuffA(key, (DWORD)strlen(key));
    const char *note = UrlSetValueOf(&sRun.stored, key);
    if (note == NULL)
        return 0;
    char *tab = NULL;
    *ordinal = strtol(note, &tab, 10);
    const char *stored = (tab != NULL && *tab == '\t') ? tab + 1 : "";
    const char *end = strchr(stored, '\t');
    size_t length = end != NULL ? (size_t)(end - stored) : strlen(stored);
    lstrcpynA(storedPath, stored, (int)(length + 1 < storedBytes ? length + 1 : storedBytes));
    *url = end != NULL ? end + 1 : "";
    return 1;
}

void NoteStoredDownload(const char *path, const char *url)
{
    if (path == NULL || path[0] == '\0' || !BatchIsFetching())
        return;
    char key[LOCAL_PATH_BYTES];
    lstrcpynA(key, path, sizeof key);
    CharUpperBuffA(key, (DWORD)strlen(key));
    /* The entry being fetched is the one read last: its place is filesRequested. */
    /* "ordinal<TAB>path as stored<TAB>URL" */
    size_t noteBytes = ORDINAL_TEXT_BYTES + strlen(path) + 1 + strlen(url != NULL ? url : "") + 1;
    char *note = (char *)malloc(noteBytes);
    if (note == NULL)
        return;
    snprintf(note, noteBytes, "%ld\t%s\t%s", (long)gPlugin.filesRequested, path,
             url != NULL ? url : "");
    UrlSetAddWithValue(&sRun.stored, key, note);
    free(note);
}

/* End of the queue: reports the totals on the status line and console, closes and deletes
 * the queue file (only when it is still the file the batch read: else it is kept, and
 * that is told and logged) and leaves the batch done (filesRequested one past the last
 * entry). */
static void EndOfQueue(NPP instance)
{
    ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_END_OF_QUEUE, sRun.total,
                 gPlugin.bytesReceived);
    FILE *reader = gPlugin.queueReader;
    gPlugin.queueReader = NULL;
    if (!QueueFileEndBatch(reader))
        ReportStatus(instance, REPORT_SEND | REPORT_LOG, MSG_QUEUE_KEPT_CHANGED,
                     gPlugin.queuePath);
    gPlugin.filesRequested++;
    sRun.instance = NULL;
    sRun.awaitingStream = 0;
    UrlSetClear(&sRun.stored);
}

/* Reports why entry (the queue line just read, as read gave it) is skipped, or returns 0
 * when it is to be requested. Every skipped entry is reported on the status line and
 * console, and logged: an entry is never left out of a batch without a line in
 * "\status.txt" (only an empty line of the list, which names nothing, is not logged). An
 * entry whose local file this batch stored for an earlier entry is named with that entry's
 * URL (or as listed twice, for the same URL): "already exists" would be false, since the
 * file there is not one from before the batch, and this entry was never fetched. A batch
 * started again after it stopped early tells the same for the files its first run stored;
 * the entry that stored a file finds it "already exists". */
static int SkipEntry(NPP instance, const char *entry, const QueueLine *read)
{
    const int told = REPORT_SHOW | REPORT_SEND | REPORT_LOG;   /* every skip of an entry */
    int kind = ClassifyEntry(entry, read);
    if (kind == ENTRY_TOO_LONG) {
        ReportStatus(instance, told, MSG_ENTRY_TOO_LONG, LINE_BUFFER_BYTES - 1, entry);
        return 1;
    }
    if (kind == ENTRY_HOLDS_NUL) {
        ReportStatus(instance, told, MSG_ENTRY_NUL, entry);
        return 1;
    }
    char path[LOCAL_PATH_BYTES];
    int verdict = ComposeLocalPath(gPlugin.downloadDir, entry, path, sizeof path);
    if (verdict == LOCAL_NAME_TOO_LONG) {
        ReportStatus(instance, told, MSG_NAME_TOO_LONG, entry);
        return 1;
    }
    if (verdict == LOCAL_NAME_EMPTY && kind == ENTRY_EMPTY) {
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_EMPTY_ENTRY);
        return 1;
    }
    if (verdict == LOCAL_NAME_EMPTY) {
        ReportStatus(instance, told, MSG_NO_FILE_NAME, entry);
        return 1;
    }
    if (verdict == LOCAL_NAME_UNSAFE) {
        ReportStatus(instance, told, MSG_UNSAFE_NAME, entry);
        return 1;
    }
    if (PathExists(path)) {
        const char *earlier = NULL;
        long ordinal = 0;
        char storedPath[LOCAL_PATH_BYTES];
        int stored = StoredByThisBatch(path, storedPath, sizeof storedPath, &earlier, &ordinal);
        if (stored && ordinal == gPlugin.filesRequested)
            stored = 0;                   /* this very entry, stored before a stop */
        /* Named as stored: the file both entries map to, whatever the later entry's own
         * letter case. */
        if (stored && strcmp(earlier, entry) == 0)
            ReportStatus(instance, told, MSG_LISTED_TWICE, entry, storedPath);
        else if (stored)
            ReportStatus(instance, told, MSG_NAME_TAKEN, storedPath, earlier, entry);
        else
            ReportStatus(instance, told, MSG_EXISTS, path);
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
        QueueLine line = ReadQueueEntry(gPlugin.queueReader, gPlugin.lineBuffer,
                                        LINE_BUFFER_BYTES);
        if (!line.gotLine) {
            EndOfQueue(instance);
            return;
        }
        if (line.isHeader)
            continue;                       /* header lines are not entries */
        gPlugin.filesRequested++;
        if (SkipEntry(instance, gPlugin.lineBuffer, &line))
            continue;
        /* Await the stream before asking: a browser may deliver it inside the call. */
        AwaitStreamOf(instance);
        NPError result = NPN_GetURL(instance, gPlugin.lineBuffer, NULL);
        if (result == NPERR_NO_ERROR || !sRun.awaitingStream)
            return;
        sRun.awaitingStream = 0;         /* refused: no stream will come for it */
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND | REPORT_LOG, MSG_FAILED_NETWORK,
                     gPlugin.lineBuffer);
    }
}

/* Starts a batch from the page: logs "Into getIt2()"; with a null instance returns. While
 * a batch is fetching the start is refused with a message and nothing is requested; so it
 * is while a list or listing is still arriving (its stream owns the one output file, so
 * the batch's downloads could not be stored, and their records would belong to no
 * output), told with the URL of what is arriving.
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
    if (gPlugin.filesRequested == 0 && gPlugin.outputOpen) {
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND | REPORT_LOG, MSG_BATCH_WAITS,
                     OutputOwnerUrl());
        return;
    }
    if (gPlugin.filesRequested != 0) {
        gPlugin.filesRequested = 0;
        gPlugin.bytesReceived = 0;
    }
    if (BeginBatch(instance, MSG_QUEUE_EMPTY, gPlugin.lineBuffer, LINE_BUFFER_BYTES, 1))
        FetchNextEntry(instance);
}

/* Moves the batch on after a stream end: begins it when idle ("Sorry - no files to
 * download" when the queue file is missing; a list that just arrived is a new queue, so
 * nothing of a batch stopped early is kept), then fetches the next entry. */
void AdvanceQueue(NPP instance)
{
    if (gPlugin.filesRequested == 0 &&
        !BeginBatch(instance, MSG_NO_FILES, gPlugin.lineBuffer, LINE_BUFFER_BYTES, 0))
        return;
    FetchNextEntry(instance);
}

/* When the batch is fetching for instance (which is being destroyed): removes the
 * download being received (if any), closes the queue and returns the batch to idle. The
 * queue file is kept: the next start skips the files already stored and fetches the rest.
 * Logged, since no window is left to show it. Nothing for any other instance, or when no
 * batch is fetching. Cannot fail. */
void AbandonBatch(NPP instance)
{
    if (instance == NULL || instance != sRun.instance || !BatchIsFetching())
        return;
    DropDownload();
    QueueFileReleaseBatch(gPlugin.queueReader);
    gPlugin.queueReader = NULL;
    gPlugin.filesRequested = 0;
    sRun.instance = NULL;
    DropRequestedUrl();
    sRun.resumable = 1;                   /* stored kept for the start again */
    LogActivity(MSG_BATCH_STOPPED);
}
