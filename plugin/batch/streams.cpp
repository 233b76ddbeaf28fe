/* streams.cpp - the streams the browser delivers: NPP_NewStream decides where the bytes of
 * a stream go (the queue file, the listing copy, the awaited download, or nowhere:
 * refused), NPP_Write stores them, and NPP_DestroyStream closes the output and moves the
 * page or the batch on. A download is written under a temporary name and gets its own
 * name only when it arrived whole. What one stream is (its kind, URL, the listing address
 * or the download it carries) lives in its own record in its pdata, from its beginning to
 * its end or to the NPP_Destroy of its instance, whichever comes first. */
#include "streams.h"

#include <fcntl.h>
#include <share.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "ascii_case.h"
#include "file_calls.h"
#include "local_name.h"
#include "page_writer.h"
#include "queue.h"
#include "queue_file.h"
#include "reports.h"

#define CACHE_MARK "\\CACHE\\"   /* in the path the browser passes for its cache file */

/* One stream's own record, kept in its pdata from NPP_NewStream to its end: what the
 * stream's bytes are and what its end does. Every stream that is taken has one (plug-in
 * memory); a refused stream carries REFUSED_STREAM instead. Every record is on the list of
 * live records (sLiveFirst) until it is freed, so that NPP_Destroy can forget those of its
 * instance. */
typedef struct StreamRecord {
    NPStream *stream;                 /* the browser's stream; null once it has ended */
    NPP       instance;               /* the instance it was delivered to */
    int32_t   outputKind;             /* what its output file is (OUTPUT_*) */
    int32_t   outputFailed;           /* a write to its output file failed */
    char      url[LINE_BUFFER_BYTES];           /* the stream's URL, for reports (cut to fit) */
    char     *listUrl;                /* a listing: the address its instance asked for
                                         (heap copy), its window's base address */
    char      downloadUrl[LINE_BUFFER_BYTES];   /* a download: its entry's URL */
    char      downloadPath[LOCAL_PATH_BYTES];   /* a download: its own path; written under a
                                                   temporary name until it ends complete */
    int32_t   endHeld;                /* its end waits for RunDeferredStreamEnd ... */
    NPP       heldInstance;           /* ... for this instance */
    NPReason  heldReason;             /* ... with this reason */
    struct StreamRecord *nextHeld;    /* the end held after it, or null */
    struct StreamRecord *nextLive;    /* the record allocated before it, or null */
} StreamRecord;

/* Every record not yet freed, the newest first. */
static StreamRecord *sLiveFirst;

/* The one output file (gPlugin.outputOpen, gPlugin.outputHandle) belongs to one stream:
 * only that stream's bytes are written to it and only its end closes it. Null when no
 * output is open. */
static StreamRecord *sOutputOwner;

/* Stream ends held while the page's getIt starts a batch, the oldest first. */
static StreamRecord *sHeldFirst;
static StreamRecord *sHeldLast;

/* Marks a stream refused in its pdata: its bytes and its end are ignored. */
static char refusedStreamMark;
#define REFUSED_STREAM ((void *)&refusedStreamMark)

/* Returns 1 when stream was refused by NPP_NewStream (or dropped since). */
static int StreamIsRefused(const NPStream *stream)
{
    return stream != NULL && stream->pdata == REFUSED_STREAM;
}

/* Returns the record of a stream that was taken, or null (refused, or never announced by
 * NPP_NewStream). */
static StreamRecord *RecordOf(const NPStream *stream)
{
    if (stream == NULL || stream->pdata == NULL || stream->pdata == REFUSED_STREAM)
        return NULL;
    return (StreamRecord *)stream->pdata;
}

/* Returns 1 when the open output file is record's. */
static int OwnsOutput(const StreamRecord *record)
{
    return record != NULL && record == sOutputOwner && gPlugin.outputOpen;
}

const char *OutputOwnerUrl(void)
{
    return sOutputOwner != NULL ? sOutputOwner->url : "";
}

/* The listing address instance was created with (its own copy), or null when it has none
 * (no URL parameter, no record, or no memory for the copy). */
static const char *OwnListUrl(NPP instance)
{
    const InstanceData *data = instance != NULL ? (const InstanceData *)instance->pdata : NULL;
    return data != NULL ? data->listUrl : NULL;
}

/* Returns 1 when a stream of instance that is no download is its listing: the instance
 * was created with URL, whatever instances were created after it (one created without
 * URL takes lists, also when a page-mode instance came later). An instance without a
 * record of its own follows the latest instance. */
static int TakesListing(NPP instance)
{
    const InstanceData *data = instance != NULL ? (const InstanceData *)instance->pdata : NULL;
    return data != NULL ? data->createdWithUrl != 0 : gPlugin.pageMode != 0;
}

/* The address of instance's listing: its own, else the latest instance's; "" when
 * neither is known. */
static const char *ListUrlOf(NPP instance)
{
    const char *own = OwnListUrl(instance);
    if (own != NULL)
        return own;
    return gPlugin.listUrl != NULL ? gPlugin.listUrl : "";
}

/* Returns a new record for a stream of instance (stream may be null: an end with no
 * record of its own), its URL noted and put on the list of live records, or null when
 * memory runs out. */
static StreamRecord *NewStreamRecord(NPP instance, NPStream *stream, int32_t kind)
{
    StreamRecord *record = (StreamRecord *)calloc(1, sizeof *record);
    if (record == NULL)
        return NULL;
    record->stream = stream;
    record->instance = instance;
    record->outputKind = kind;
    lstrcpynA(record->url, (stream != NULL && stream->url != NULL) ? stream->url : "",
              LINE_BUFFER_BYTES);
    record->nextLive = sLiveFirst;
    sLiveFirst = record;
    return record;
}

/* Takes record off the list of live records and frees it with its listing address. */
static void FreeStreamRecord(StreamRecord *record)
{
    StreamRecord **link = &sLiveFirst;
    while (*link != NULL && *link != record)
        link = &(*link)->nextLive;
    if (*link == record)
        *link = record->nextLive;
    free(record->listUrl);
    free(record);
}

/* Lets go of a record whose stream has ended or is dropped: freed, and its stream (if the
 * browser has not ended it yet) marked refused so that whatever still comes of it is
 * ignored. A record whose end is held is freed when that end has run. */
static void ForgetStreamRecord(StreamRecord *record)
{
    if (record == NULL)
        return;
    record->outputKind = OUTPUT_NONE;
    if (record->endHeld)
        return;
    if (record->stream != NULL)
        record->stream->pdata = REFUSED_STREAM;
    if (sOutputOwner == record)
        sOutputOwner = NULL;
    FreeStreamRecord(record);
}

/* Refuses stream: its bytes and its end are ignored. */
static void RefuseStream(NPStream *stream)
{
    if (stream != NULL)
        stream->pdata = REFUSED_STREAM;
}

/* Asks for every stream as a file (stream type NP_ASFILE, also for a null instance) and
 * takes it with a record of its own in its pdata, opening its output file through
 * NPP_StreamAsFile: with the batch idle the queue file, or the listing copy for an
 * instance created with URL (an instance without an address of its own: in page mode),
 * its record keeping the instance's listing address for the window it builds;
 * the batch's own awaited stream goes to the local file of the entry requested last
 * (handed over by TakeRequestedUrl). Any other stream while a batch runs belongs to
 * another document: it is refused (status line and console say so while the batch is
 * fetching) so that it never mixes with the batch's files. A stream that begins while
 * another list or listing is still arriving is refused and named, so the two never mix in
 * one file. A stream whose record cannot be had (no memory) is refused with "%s: could not
 * be stored". Returns NPERR_INVALID_INSTANCE_ERROR for a null instance, else
 * NPERR_NO_ERROR. */
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream *stream, NPBool seekable,
                      uint16_t *stype)
{
    (void)type;
    (void)seekable;
    if (stype != NULL)
        *stype = NP_ASFILE;
    if (instance == NULL)
        return NPERR_INVALID_INSTANCE_ERROR;
    if (stream == NULL)
        return NPERR_NO_ERROR;            /* nothing to keep a record in */
    stream->pdata = NULL;
    const char *url = stream->url != NULL ? stream->url : "";
    if (gPlugin.filesRequested == 0 && gPlugin.outputOpen) {
        /* Another list or listing is still arriving: this one would mix with it. */
        RefuseStream(stream);
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND | REPORT_LOG, MSG_STREAM_BUSY,
                     OutputOwnerUrl(), url);
        return NPERR_NO_ERROR;
    }
    int32_t kind = gPlugin.filesRequested != 0 ? OUTPUT_DOWNLOAD
                 : TakesListing(instance)      ? OUTPUT_LISTING
                                               : OUTPUT_QUEUE;
    StreamRecord *record = NewStreamRecord(instance, stream, kind);
    if (record != NULL && kind == OUTPUT_LISTING &&
        (record->listUrl = _strdup(ListUrlOf(instance))) == NULL) {
        FreeStreamRecord(record);
        record = NULL;
    }
    if (record == NULL) {
        RefuseStream(stream);
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND | REPORT_LOG, MSG_NOT_STORED, url);
        return NPERR_NO_ERROR;
    }
    if (kind != OUTPUT_DOWNLOAD) {
        stream->pdata = record;
        NPP_StreamAsFile(instance, stream, kind == OUTPUT_LISTING ? LISTING_FILE_NAME
                                                                  : QUEUE_FILE_NAME);
        return NPERR_NO_ERROR;
    }
    if (TakeRequestedUrl(instance, record->downloadUrl, LINE_BUFFER_BYTES)) {
        stream->pdata = record;
        NPP_StreamAsFile(instance, stream, record->downloadUrl);
        return NPERR_NO_ERROR;
    }
    FreeStreamRecord(record);
    RefuseStream(stream);
    if (BatchIsFetching())
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_DOC_REFUSED, url);
    return NPERR_NO_ERROR;
}

/* Adds len to bytesReceived and writes the bytes to the stream's output file, whatever
 * the offset. Bytes of a refused stream are taken and dropped, and not counted; those of
 * a stream that does not own the open output are counted, not stored. A failed or short
 * write marks the stream's output failed, so a download cut short is never stored as
 * complete. Returns len (0 for a negative length): the plug-in always takes the whole
 * piece. */
int32_t NPP_Write(NPP instance, NPStream *stream, int32_t offset, int32_t len, void *buffer)
{
    (void)instance;
    (void)offset;
    if (len <= 0)
        return 0;
    if (StreamIsRefused(stream))
        return len;
    gPlugin.bytesReceived += len;     /* 64-bit: files past 2 GB count right */
    StreamRecord *record = RecordOf(stream);
    if (!OwnsOutput(record) || gPlugin.outputHandle < 0 || buffer == NULL)
        return len;
    const char *bytes = (const char *)buffer;
    int32_t left = len;
    while (left > 0) {
        int written = QueueFileWrite(gPlugin.outputHandle, bytes, (unsigned)left);
        if (written <= 0) {
            record->outputFailed = 1;
            break;
        }
        bytes += written;
        left -= written;
    }
    return len;
}

/* Returns 1 when text holds mark, letter case aside (ASCII). */
static int ContainsNoCase(const char *text, const char *mark)
{
    size_t markLength = strlen(mark);
    for (; *text != '\0'; text++) {
        if (SameAsciiTextNoCase(text, mark, markLength))
            return 1;
    }
    return 0;
}

/* Opens path (the listing copy) emptied for reading and writing, created when missing,
 * untranslated, shared with other openers. Returns the handle, or -1. */
static int OpenEmptied(const char *path)
{
    if (path[0] == '\0')
        return -1;
    return gFileCalls.openHandle(path, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY,
                                 _SH_DENYNO, _S_IREAD | _S_IWRITE);
}

/* Opens the output file of record's stream as kind says, named after upperName, and
 * makes record its owner. A list is written beside the queue, into this process's own
 * list file (queue_file.cpp: it replaces the queue only when it ended whole); the
 * listing copy under its name; a download under this process's temporary name, with its
 * own path kept in the record's downloadPath, announced with "Downloading file #%d of
 * %d: %s...". A failed open leaves outputHandle -1: the bytes are counted but not
 * stored. Sets outputOpen. */
static void OpenOutputFile(NPP instance, StreamRecord *record, int32_t kind,
                           const char *upperName)
{
    char path[LOCAL_PATH_BYTES] = "";
    gPlugin.outputHandle = -1;
    gPlugin.outputOpen = 1;
    sOutputOwner = record;
    record->outputFailed = 0;
    if (kind == OUTPUT_QUEUE) {
        gPlugin.outputHandle = QueueFileBeginList();
        return;
    }
    if (kind == OUTPUT_LISTING) {
        if (ComposeDirFilePath(gPlugin.downloadDir, upperName, path, sizeof path) == 0)
            gPlugin.outputHandle = OpenEmptied(path);
        return;
    }
    if (kind != OUTPUT_DOWNLOAD)
        return;
    if (ComposeStoredPath(gPlugin.downloadDir, upperName, record->downloadPath, LOCAL_PATH_BYTES) == LOCAL_NAME_OK)
        gPlugin.outputHandle = QueueFileOpenDownload();
    ReportStatus(instance, REPORT_SEND | REPORT_SHOW, MSG_DOWNLOADING, gPlugin.filesRequested,
                 BatchTotal(), record->downloadPath);
}

/* Opens the stream's output file, once per stream: the plug-in's own call from
 * NPP_NewStream opens it; the browser's call at the end of the stream (with its cache
 * file's path, recognised by "\CACHE\" in any letter case, or finding the output open)
 * opens nothing. A stream without a record opens nothing: refused, never announced, or
 * ended already (a browser's late call: an output opened then would belong to no stream,
 * and every later list would be refused as still arriving).
 * While another stream's output is open, nothing is opened either. */
void NPP_StreamAsFile(NPP instance, NPStream *stream, const char *fname)
{
    StreamRecord *record = RecordOf(stream);
    if (fname == NULL || record == NULL || ContainsNoCase(fname, CACHE_MARK))
        return;
    if (gPlugin.outputOpen)
        return;
    char upperName[LOCAL_PATH_BYTES];
    lstrcpynA(upperName, fname, sizeof upperName);
    UpperAsciiInPlace(upperName);
    OpenOutputFile(instance, record, record->outputKind, upperName);
}

/* record's download has ended and its temporary file is closed: gives it its own name
 * when the stream ended with NPRES_DONE and every byte was stored; otherwise removes the
 * temporary file (when this download had it open) and reports the failure with the
 * entry's URL on the status line, console and log (only the log for a null instance: the
 * batch's window is gone). */
static void FinishDownload(NPP instance, StreamRecord *record, NPReason reason, int owned,
                           int stored)
{
    const int channels = instance != NULL ? REPORT_SHOW | REPORT_SEND | REPORT_LOG : REPORT_LOG;
    if (reason == NPRES_DONE && stored && QueueFilePlaceDownload(record->downloadPath)) {
        NoteStoredDownload(record->downloadPath, record->downloadUrl);
    } else {
        if (owned)
            QueueFileDropDownload();
        const char *format = reason == NPRES_DONE        ? MSG_NOT_STORED
                           : reason == NPRES_NETWORK_ERR ? MSG_FAILED_NETWORK
                           : reason == NPRES_USER_BREAK  ? MSG_FAILED_USER
                                                         : MSG_FAILED_OTHER;
        ReportStatus(instance, channels, format, record->downloadUrl);
    }
    record->downloadUrl[0] = '\0';
    record->downloadPath[0] = '\0';
}

/* Closes the output file of record's stream, if it owns the open one, and clears
 * outputOpen. A download is then stored or removed (FinishDownload). Returns 1 when the
 * file had been opened and every byte was written and the close succeeded, else 0 (also
 * for a null record: a stream with no output of its own). */
static int CloseOutputFile(NPP instance, StreamRecord *record, NPReason reason)
{
    if (record == NULL)
        return 0;
    int owned = OwnsOutput(record);
    int opened = owned && gPlugin.outputHandle >= 0;
    int stored = opened && !record->outputFailed;
    if (opened && QueueFileClose(gPlugin.outputHandle) != 0)
        stored = 0;
    if (owned) {
        gPlugin.outputHandle = -1;
        gPlugin.outputOpen = 0;
        sOutputOwner = NULL;
    }
    record->outputFailed = 0;
    if (record->outputKind == OUTPUT_DOWNLOAD)
        FinishDownload(instance, record, reason, owned, stored);
    return stored;
}

/* Where a report of a list or listing goes: without an instance (its window is gone) the
 * status line changes for the windows still open, and the log keeps it. */
static int ListReportChannels(NPP instance)
{
    return instance != NULL ? REPORT_SHOW | REPORT_SEND | REPORT_LOG : REPORT_SHOW | REPORT_LOG;
}

/* A list or listing whose stream did not end complete, or whose bytes could not all be
 * stored: nothing of it is used. A list's own file is removed and the queue it would
 * have replaced is left as it was (QueueFileDropList); a partial listing copy is removed
 * (it was emptied when its stream began). The user is told on the status line, console
 * and log, and for a list whether a queue was kept. */
static void DropIncompleteList(NPP instance, const StreamRecord *record, NPReason reason,
                               int opened)
{
    int kind = record->outputKind;
    const char *what = kind == OUTPUT_LISTING ? "listing" : "list";
    const int channels = ListReportChannels(instance);
    char path[LOCAL_PATH_BYTES] = "";
    char queue[QUEUE_PATH_BYTES] = "";
    int queueKept = 0;
    if (kind == OUTPUT_LISTING) {
        ComposeDirFilePath(gPlugin.downloadDir, LISTING_FILE_NAME, path, sizeof path);
        if (opened && path[0] != '\0')
            gFileCalls.deleteFile(path);
    } else {
        ComposeOwnTempPath(LIST_TEMP_SUFFIX, path, sizeof path);
        ComposeQueuePath(queue, sizeof queue);
        queueKept = QueueFileDropList();
    }
    if (reason != NPRES_DONE && queueKept)
        ReportStatus(instance, channels, MSG_LIST_CUT_QUEUE_KEPT, record->url, queue);
    else if (reason != NPRES_DONE)
        ReportStatus(instance, channels, MSG_LIST_CUT, record->url, what);
    else
        ReportStatus(instance, channels, MSG_LIST_NOT_STORED, record->url, what, path);
}

/* A list that arrived whole takes the queue's place (QueueFilePlaceList). Returns 1 when
 * it did, having logged how many entries of a waiting queue it replaced; 0 when the
 * queue could not be replaced (another process's batch reads it, or the folder cannot
 * be written): told, the queue left as it was. */
static int PlaceList(NPP instance, const StreamRecord *record)
{
    long replaced = 0;
    if (QueueFilePlaceList(&replaced)) {
        if (replaced > 0)
            ReportStatus(instance, instance != NULL ? REPORT_SEND | REPORT_LOG : REPORT_LOG,
                         MSG_QUEUE_REPLACED, record->url, (int)replaced);
        return 1;
    }
    char queue[QUEUE_PATH_BYTES] = "";
    ComposeQueuePath(queue, sizeof queue);
    ReportStatus(instance, ListReportChannels(instance), MSG_LIST_NOT_PLACED, record->url, queue);
    return 0;
}

/* Handles the end of record's stream (null: a stream with no record): closes its output
 * (a download is stored or removed). A list or listing that did not end with NPRES_DONE,
 * or was not stored whole, is dropped (DropIncompleteList) and nothing more happens.
 * Otherwise builds the Batch Download Window, based on the listing's own address, when
 * that stream was the listing (or had no output of its own for an instance that takes
 * listings) and no page is being written, else moves the batch on. */
static void EndStream(NPP instance, StreamRecord *record, NPReason reason)
{
    int kind = record != NULL ? record->outputKind : OUTPUT_NONE;
    int wasListing = kind == OUTPUT_LISTING || (kind == OUTPUT_NONE && TakesListing(instance));
    const char *listUrl = record != NULL && record->listUrl != NULL ? record->listUrl
                                                                     : ListUrlOf(instance);
    int opened = OwnsOutput(record) && gPlugin.outputHandle >= 0;
    int whole = CloseOutputFile(instance, record, reason) && reason == NPRES_DONE;
    if ((kind == OUTPUT_QUEUE || kind == OUTPUT_LISTING) && !whole) {
        DropIncompleteList(instance, record, reason, opened);
        return;
    }
    if (kind == OUTPUT_QUEUE && !PlaceList(instance, record))
        return;
    if (wasListing && !gPlugin.pageBuilt)
        BuildBatchPage(instance, listUrl);
    else
        AdvanceQueue(instance);
}

/* Forgets the stream ends held for instance, which is going: run once getIt is over,
 * they would begin a batch or build a page for an instance that no longer exists. A
 * record that still owns the open output stays for what drops that output. */
static void ForgetHeldEndsOf(NPP instance)
{
    StreamRecord **link = &sHeldFirst;
    sHeldLast = NULL;
    while (*link != NULL) {
        StreamRecord *record = *link;
        if (record->heldInstance != instance) {
            sHeldLast = record;
            link = &record->nextHeld;
            continue;
        }
        *link = record->nextHeld;
        record->endHeld = 0;
        record->nextHeld = NULL;
        if (record != sOutputOwner)
            ForgetStreamRecord(record);
    }
}

/* Forgets every record of instance but the output owner's (dropped by DropStreamOf or
 * DropDownload) and those whose end is held (ForgetHeldEndsOf's): a stream that does not
 * own the output, such as a download that began while a list held it. Its stream is
 * marked refused, so whatever the browser still delivers for it, after its instance has
 * gone, is ignored. */
static void ForgetRecordsOf(NPP instance)
{
    StreamRecord *record = sLiveFirst;
    while (record != NULL) {
        StreamRecord *next = record->nextLive;
        if (record->instance == instance && record != sOutputOwner && !record->endHeld)
            ForgetStreamRecord(record);
        record = next;
    }
}

void DropStreamOf(NPP instance)
{
    if (instance == NULL)
        return;
    ForgetHeldEndsOf(instance);
    StreamRecord *record = sOutputOwner;
    if (OwnsOutput(record) && record->instance == instance &&
        (record->outputKind == OUTPUT_QUEUE || record->outputKind == OUTPUT_LISTING)) {
        EndStream(NULL, record, NPRES_USER_BREAK);   /* a list cut short: dropped and told */
        ForgetStreamRecord(record);
    }
    ForgetRecordsOf(instance);
}

void DropDownload(void)
{
    StreamRecord *record = sOutputOwner;
    if (!OwnsOutput(record) || record->outputKind != OUTPUT_DOWNLOAD)
        return;
    CloseOutputFile(NULL, record, NPRES_USER_BREAK);   /* removed, told in the log */
    ForgetStreamRecord(record);
}

/* The hand-off of a stream end from NPP_DestroyStream to RunDeferredStreamEnd: holds it,
 * after any held before, while getIt starts a batch (the queue and buffers are in use
 * until then). The stream itself is gone once NPP_DestroyStream returns; its record stays
 * until the end has run. A stream without a record gets one for its end; when none can be
 * had, that end is lost (it had no output of its own). */
static void DeferStreamEnd(NPP instance, NPStream *stream, NPReason reason)
{
    StreamRecord *record = RecordOf(stream);
    if (record == NULL && (record = NewStreamRecord(instance, NULL, OUTPUT_NONE)) == NULL)
        return;
    if (stream != NULL)
        stream->pdata = NULL;
    record->stream = NULL;
    record->endHeld = 1;
    record->heldInstance = instance;
    record->heldReason = reason;
    record->nextHeld = NULL;
    if (sHeldLast != NULL)
        sHeldLast->nextHeld = record;
    else
        sHeldFirst = record;
    sHeldLast = record;
}

/* Returns NPERR_INVALID_INSTANCE_ERROR for a null instance; else NPERR_NO_ERROR. The end
 * of a refused stream does nothing. While startingBatch is set the end is only held, the
 * output file stays open and nothing else happens until RunDeferredStreamEnd, which
 * getIt calls once StartBatch is over (the queue and buffers are in use until then).
 * Otherwise the end is handled (EndStream) and the stream's record freed. */
NPError NPP_DestroyStream(NPP instance, NPStream *stream, NPReason reason)
{
    if (instance == NULL)
        return NPERR_INVALID_INSTANCE_ERROR;
    if (StreamIsRefused(stream)) {
        stream->pdata = NULL;
        return NPERR_NO_ERROR;
    }
    if (gPlugin.startingBatch) {
        DeferStreamEnd(instance, stream, reason);
        return NPERR_NO_ERROR;
    }
    StreamRecord *record = RecordOf(stream);
    if (stream != NULL)
        stream->pdata = NULL;
    if (record != NULL)
        record->stream = NULL;
    EndStream(instance, record, reason);
    ForgetStreamRecord(record);
    return NPERR_NO_ERROR;
}

/* Handles the stream ends held back while startingBatch was set, oldest first, each
 * record freed after its end; nothing when none was held. */
void RunDeferredStreamEnd(void)
{
    while (sHeldFirst != NULL && !gPlugin.startingBatch) {
        StreamRecord *record = sHeldFirst;
        sHeldFirst = record->nextHeld;
        if (sHeldFirst == NULL)
            sHeldLast = NULL;
        record->endHeld = 0;
        EndStream(record->heldInstance, record, record->heldReason);
        ForgetStreamRecord(record);
    }
}

int StreamEndIsHeld(void)
{
    return sHeldFirst != NULL;
}

/* Copies the notify data, taken as a text (null as the empty text), into statusText, cut
 * to fit. With the batch idle nothing more happens. During a batch the outcome is added
 * (": Download Successful", ": Unable to download", ": User Abort"; any other reason gives
 * "Unknown error" alone), shown and sent. The URL is not used. */
void NPP_URLNotify(NPP instance, const char *url, NPReason reason, void *notifyData)
{
    (void)url;
    const char *text = notifyData != NULL ? (const char *)notifyData : "";
    lstrcpynA(gPlugin.statusText, text, STATUS_TEXT_BYTES);
    if (gPlugin.filesRequested == 0)
        return;
    char copied[STATUS_TEXT_BYTES];
    lstrcpynA(copied, gPlugin.statusText, sizeof copied);
    const int channels = REPORT_SHOW | REPORT_SEND;
    switch (reason) {
    case NPRES_DONE:        ReportStatus(instance, channels, MSG_NOTIFY_DONE, copied); break;
    case NPRES_NETWORK_ERR: ReportStatus(instance, channels, MSG_FAILED_NETWORK, copied); break;
    case NPRES_USER_BREAK:  ReportStatus(instance, channels, MSG_FAILED_USER, copied); break;
    default:                ReportStatus(instance, channels, MSG_NOTIFY_UNKNOWN); break;
    }
}
