/* streams.cpp - the streams the browser delivers: NPP_NewStream decides where the bytes of
 * a stream go (the queue file, the listing copy, the awaited download, or nowhere:
 * refused), NPP_Write stores them, and NPP_DestroyStream closes the output and moves the
 * page or the batch on. A download is written under a temporary name and gets its own
 * name only when it arrived whole. */
#include "streams.h"

#include <fcntl.h>
#include <share.h>
#include <string.h>
#include <sys/stat.h>

#include "ascii_case.h"
#include "file_calls.h"
#include "local_name.h"
#include "page_writer.h"
#include "queue.h"
#include "reports.h"

#define CACHE_MARK "\\CACHE\\"   /* in the path the browser passes for its cache file */

/* Marks a stream refused in its pdata (the plug-in's member): its bytes and its end are
 * ignored. */
static char refusedStreamMark;
#define REFUSED_STREAM ((void *)&refusedStreamMark)

/* Returns 1 when stream was refused by NPP_NewStream. */
static int StreamIsRefused(const NPStream *stream)
{
    return stream != NULL && stream->pdata == REFUSED_STREAM;
}

/* Keeps the instance and URL of the stream whose output opens, for the reports about it. */
static void NoteStreamOwner(NPP instance, const NPStream *stream)
{
    gPlugin.outputInstance = instance;
    lstrcpynA(gPlugin.streamUrl, (stream != NULL && stream->url != NULL) ? stream->url : "",
              LINE_BUFFER_BYTES);
}

/* Asks for every stream as a file (stream type NP_ASFILE, also for a null instance) and
 * opens its output file through NPP_StreamAsFile: with the batch idle the queue file, or
 * the listing copy in page mode; the batch's own awaited stream goes to the local file of
 * the entry requested last (handed over by TakeRequestedUrl). Any other stream while a batch
 * runs belongs to another document: it is refused (status line and console say so while
 * the batch is fetching) so that it never mixes with the batch's files. A stream that
 * begins while another list or listing is still arriving is refused and named, so the
 * two never mix in one file. Returns
 * NPERR_INVALID_INSTANCE_ERROR for a null instance, else NPERR_NO_ERROR. */
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream *stream, NPBool seekable,
                      uint16_t *stype)
{
    (void)type;
    (void)seekable;
    if (stype != NULL)
        *stype = NP_ASFILE;
    if (instance == NULL)
        return NPERR_INVALID_INSTANCE_ERROR;
    if (stream != NULL)
        stream->pdata = NULL;
    if (gPlugin.filesRequested == 0 && gPlugin.outputOpen) {
        /* Another list or listing is still arriving: this one would mix with it. */
        if (stream != NULL)
            stream->pdata = REFUSED_STREAM;
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND | REPORT_LOG, MSG_STREAM_BUSY,
                     gPlugin.streamUrl, (stream != NULL && stream->url != NULL) ? stream->url : "");
        return NPERR_NO_ERROR;
    }
    if (gPlugin.filesRequested == 0) {
        NoteStreamOwner(instance, stream);
        gPlugin.outputKind = gPlugin.pageMode ? OUTPUT_LISTING : OUTPUT_QUEUE;
        NPP_StreamAsFile(instance, stream, gPlugin.pageMode ? LISTING_FILE_NAME
                                                            : QUEUE_FILE_NAME);
        return NPERR_NO_ERROR;
    }
    if (TakeRequestedUrl(instance, gPlugin.downloadUrl, LINE_BUFFER_BYTES)) {
        NoteStreamOwner(instance, stream);
        gPlugin.outputKind = OUTPUT_DOWNLOAD;
        NPP_StreamAsFile(instance, stream, gPlugin.downloadUrl);
        return NPERR_NO_ERROR;
    }
    if (stream != NULL)
        stream->pdata = REFUSED_STREAM;
    if (BatchIsFetching())
        ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_DOC_REFUSED,
                     (stream != NULL && stream->url != NULL) ? stream->url : "");
    return NPERR_NO_ERROR;
}

/* Adds len to bytesReceived and writes the bytes to the output file, whatever the offset.
 * Bytes of a refused stream are taken and dropped, and not counted. A failed or short
 * write marks the output failed, so a download cut short is never stored as complete.
 * Returns len (0 for a negative length): the plug-in always takes the whole piece. */
int32_t NPP_Write(NPP instance, NPStream *stream, int32_t offset, int32_t len, void *buffer)
{
    (void)instance;
    (void)offset;
    if (len <= 0)
        return 0;
    if (StreamIsRefused(stream))
        return len;
    gPlugin.bytesReceived += len;     /* 64-bit: files past 2 GB count right */
    if (!gPlugin.outputOpen || gPlugin.outputHandle < 0 || buffer == NULL)
        return len;
    const char *bytes = (const char *)buffer;
    int32_t left = len;
    while (left > 0) {
        int written = gFileCalls.write(gPlugin.outputHandle, bytes, (unsigned)left);
        if (written <= 0) {
            gPlugin.outputFailed = 1;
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

/* Opens path emptied for reading and writing, created when missing, untranslated, shared
 * with other openers. Returns the handle, or -1. */
static int OpenEmptied(const char *path)
{
    if (path[0] == '\0')
        return -1;
    return gFileCalls.openHandle(path, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY,
                                 _SH_DENYNO, _S_IREAD | _S_IWRITE);
}

/* Opens the output file for the kind of stream NPP_NewStream routed (outputKind), named
 * after upperName. A download is opened under DOWNLOAD_TEMP_NAME with its own path kept
 * in downloadPath, and announced with "Downloading file #%d of %d: %s...". A failed open
 * leaves outputHandle -1: the bytes are counted but not stored. */
static void OpenOutputFile(NPP instance, const char *upperName)
{
    char path[LOCAL_PATH_BYTES] = "";
    gPlugin.outputHandle = -1;
    gPlugin.outputFailed = 0;
    if (gPlugin.outputKind == OUTPUT_QUEUE || gPlugin.outputKind == OUTPUT_LISTING) {
        if (ComposeDirFilePath(gPlugin.downloadDir, upperName, path, sizeof path) == 0)
            gPlugin.outputHandle = OpenEmptied(path);
        return;
    }
    if (gPlugin.outputKind != OUTPUT_DOWNLOAD)
        return;                          /* no stream was routed: nothing to open */
    if (ComposeLocalPath(gPlugin.downloadDir, upperName, gPlugin.downloadPath, LOCAL_PATH_BYTES) == LOCAL_NAME_OK
        && ComposeDirFilePath(gPlugin.downloadDir, DOWNLOAD_TEMP_NAME, path, sizeof path) == 0)
        gPlugin.outputHandle = OpenEmptied(path);
    ReportStatus(instance, REPORT_SEND | REPORT_SHOW, MSG_DOWNLOADING, gPlugin.filesRequested,
                 gPlugin.batchTotal, gPlugin.downloadPath);
}

/* Opens the stream's output file, once per stream: the plug-in's own call from
 * NPP_NewStream opens it; the browser's call at the end of the stream (with its cache
 * file's path, recognised by "\CACHE\" in any letter case, or finding the output open)
 * opens nothing. Refused streams open nothing, and so does a call when NPP_NewStream
 * routed no stream (a browser's late call after the stream ended): outputOpen set then
 * would belong to no stream, and every later list would be refused as still arriving.
 * Otherwise sets outputOpen. */
void NPP_StreamAsFile(NPP instance, NPStream *stream, const char *fname)
{
    if (fname == NULL || StreamIsRefused(stream) || ContainsNoCase(fname, CACHE_MARK) ||
        gPlugin.outputKind == OUTPUT_NONE)
        return;
    if (!gPlugin.outputOpen) {
        char upperName[LOCAL_PATH_BYTES];
        lstrcpynA(upperName, fname, sizeof upperName);
        UpperAsciiInPlace(upperName);
        OpenOutputFile(instance, upperName);
    }
    gPlugin.outputOpen = 1;
}

/* A download's stream has ended and its temporary file is closed: gives it its own name
 * when the stream ended with NPRES_DONE and every byte was stored; otherwise removes it
 * and reports the failure with the entry's URL on the status line, console and log (only
 * the log for a null instance: the batch's window is gone). */
static void FinishDownload(NPP instance, NPReason reason, int stored)
{
    char tempPath[LOCAL_PATH_BYTES] = "";
    ComposeDirFilePath(gPlugin.downloadDir, DOWNLOAD_TEMP_NAME, tempPath, sizeof tempPath);
    const int channels = instance != NULL ? REPORT_SHOW | REPORT_SEND | REPORT_LOG : REPORT_LOG;
    if (reason == NPRES_DONE && stored &&
        gFileCalls.moveFileEx(tempPath, gPlugin.downloadPath, MOVEFILE_REPLACE_EXISTING)) {
        NoteStoredDownload(gPlugin.downloadPath, gPlugin.downloadUrl);
    } else {
        if (tempPath[0] != '\0')
            gFileCalls.deleteFile(tempPath);
        const char *format = reason == NPRES_DONE        ? MSG_NOT_STORED
                           : reason == NPRES_NETWORK_ERR ? MSG_FAILED_NETWORK
                           : reason == NPRES_USER_BREAK  ? MSG_FAILED_USER
                                                         : MSG_FAILED_OTHER;
        ReportStatus(instance, channels, format, gPlugin.downloadUrl);
    }
    gPlugin.downloadUrl[0] = '\0';
    gPlugin.downloadPath[0] = '\0';
}

/* Closes the output file of the stream that ended, if one is open, and clears outputOpen
 * and outputKind. A download is then stored or removed (FinishDownload). Returns 1 when
 * the file had been opened and every byte was written and the close succeeded. */
int CloseOutputFile(NPP instance, NPReason reason)
{
    int kind = gPlugin.outputKind;
    int opened = gPlugin.outputOpen && gPlugin.outputHandle >= 0;
    int stored = opened && !gPlugin.outputFailed;
    if (opened && gFileCalls.close(gPlugin.outputHandle) != 0)
        stored = 0;
    gPlugin.outputHandle = -1;
    gPlugin.outputOpen = 0;
    gPlugin.outputInstance = NULL;
    gPlugin.outputKind = OUTPUT_NONE;
    gPlugin.outputFailed = 0;
    if (kind == OUTPUT_DOWNLOAD)
        FinishDownload(instance, reason, stored);
    return stored;
}

/* A list or listing whose stream did not end complete, or whose bytes could not all be
 * stored: nothing of it is used. The partial file is removed (it was emptied when its
 * stream began, so nothing from before is lost), and the user is told on the status line,
 * console and log. A file that could not even be opened is left as it was: an older queue
 * kept there is not run in its place either. */
static void DropIncompleteList(NPP instance, int kind, NPReason reason, int opened)
{
    const char *fileName = kind == OUTPUT_LISTING ? LISTING_FILE_NAME : QUEUE_FILE_NAME;
    const char *what = kind == OUTPUT_LISTING ? "listing" : "list";
    char path[LOCAL_PATH_BYTES] = "";
    ComposeDirFilePath(gPlugin.downloadDir, fileName, path, sizeof path);
    if (opened && path[0] != '\0')
        gFileCalls.deleteFile(path);
    /* Without an instance (its window is gone) the status line changes for the windows
     * still open, and the log keeps it. */
    const int channels = instance != NULL ? REPORT_SHOW | REPORT_SEND | REPORT_LOG
                                          : REPORT_SHOW | REPORT_LOG;
    if (reason != NPRES_DONE)
        ReportStatus(instance, channels, MSG_LIST_CUT, gPlugin.streamUrl, what);
    else
        ReportStatus(instance, channels, MSG_LIST_NOT_STORED, gPlugin.streamUrl, what, path);
}

/* Handles the end of the stream whose output is open: closes it (a download is stored or
 * removed). A list or listing that did not end with NPRES_DONE, or was not stored whole,
 * is dropped (DropIncompleteList) and nothing more happens. Otherwise builds the Batch
 * Download Window when that stream was the listing and no page is being written, else
 * moves the batch on. */
static void EndStream(NPP instance, NPReason reason)
{
    int kind = gPlugin.outputKind;
    int wasListing = kind == OUTPUT_LISTING || (kind == OUTPUT_NONE && gPlugin.pageMode);
    int opened = gPlugin.outputOpen && gPlugin.outputHandle >= 0;
    int whole = CloseOutputFile(instance, reason) && reason == NPRES_DONE;
    if ((kind == OUTPUT_QUEUE || kind == OUTPUT_LISTING) && !whole) {
        DropIncompleteList(instance, kind, reason, opened);
        return;
    }
    if (wasListing && !gPlugin.pageBuilt)
        BuildBatchPage(instance);
    else
        AdvanceQueue(instance);
}

void DropStreamOf(NPP instance)
{
    if (instance == NULL)
        return;
    if (gPlugin.streamEndDeferred && gPlugin.deferredInstance == instance) {
        /* Its end waits for getIt to finish: run then, it would begin a batch or build a
         * page for an instance that no longer exists. */
        gPlugin.streamEndDeferred = 0;
        gPlugin.deferredInstance = NULL;
    }
    int kind = gPlugin.outputKind;
    if (!gPlugin.outputOpen || gPlugin.outputInstance != instance ||
        (kind != OUTPUT_QUEUE && kind != OUTPUT_LISTING))
        return;
    EndStream(NULL, NPRES_USER_BREAK);    /* a list cut short: dropped and told */
}

/* The hand-off of a stream end from NPP_DestroyStream to RunDeferredStreamEnd: notes it
 * while getIt starts a batch (the queue and buffers are in use until then). */
static void DeferStreamEnd(NPP instance, NPReason reason)
{
    gPlugin.streamEndDeferred = 1;
    gPlugin.deferredInstance = instance;
    gPlugin.deferredReason = reason;
}

/* Returns NPERR_INVALID_INSTANCE_ERROR for a null instance; else NPERR_NO_ERROR. The end
 * of a refused stream does nothing. While startingBatch is set the end is only noted, the
 * output file stays open and nothing else happens until RunDeferredStreamEnd, which
 * getIt calls once StartBatch is over (the queue and buffers are in use until then). */
NPError NPP_DestroyStream(NPP instance, NPStream *stream, NPReason reason)
{
    if (instance == NULL)
        return NPERR_INVALID_INSTANCE_ERROR;
    if (StreamIsRefused(stream)) {
        stream->pdata = NULL;
        return NPERR_NO_ERROR;
    }
    if (gPlugin.startingBatch) {
        DeferStreamEnd(instance, reason);
        return NPERR_NO_ERROR;
    }
    EndStream(instance, reason);
    return NPERR_NO_ERROR;
}

/* Handles a stream end held back while startingBatch was set; nothing when none was. */
void RunDeferredStreamEnd(void)
{
    if (!gPlugin.streamEndDeferred || gPlugin.startingBatch)
        return;
    gPlugin.streamEndDeferred = 0;
    EndStream(gPlugin.deferredInstance, gPlugin.deferredReason);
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
    case NPRES_DONE:        ReportStatus(instance, channels, "%s: Download Successful", copied); break;
    case NPRES_NETWORK_ERR: ReportStatus(instance, channels, "%s: Unable to download", copied); break;
    case NPRES_USER_BREAK:  ReportStatus(instance, channels, "%s: User Abort", copied); break;
    default:                ReportStatus(instance, channels, "Unknown error"); break;
    }
}
