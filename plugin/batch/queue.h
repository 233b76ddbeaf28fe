/* queue.h - the batch download: the queue file "brenmar.txt", its entries fetched one
 * after the other, and the queue as the page's ADD TO BATCH fills it.
 *
 * States of the batch (all in gPlugin, one batch per process):
 *   idle        filesRequested == 0. A stream that begins goes to the queue file, or to
 *               the listing copy when pageMode is set; its end builds the page (listing)
 *               or begins a batch (BeginBatch, via AdvanceQueue).
 *   fetching k  filesRequested == k >= 1, queueReader open, batchInstance set. When
 *               awaitingStream is set one NPN_GetURL is out: the next stream of
 *               batchInstance is entry k, written under DOWNLOAD_TEMP_NAME and renamed to
 *               downloadPath when it ends with NPRES_DONE (removed otherwise). Every other
 *               stream is refused (discarded, with a status message), so a new document
 *               never lands in a download and a download never lands in the queue file.
 *               Moved on by NPP_DestroyStream -> AdvanceQueue -> FetchNextEntry. The
 *               files the batch stored are noted in batchStored (NoteStoredDownload), so
 *               a later entry of the same local name is told apart from a file that
 *               was there before the batch; the note goes when the batch ends.
 *   done        filesRequested == entries + 1, queueReader closed, queue file deleted.
 *               Streams that still arrive are discarded; instance creation or StartBatch
 *               returns to idle.
 * StartBatch (the page's BATCH DOWNLOAD) is refused while fetching. NPP_Destroy of
 * batchInstance while fetching abandons the batch (AbandonBatch) and keeps the queue file,
 * so a later start picks it up where it stopped.
 *
 * States of one downloaded file: requested (awaitingStream, URL in lineBuffer, handed on
 * by TakeRequestedUrl) -> receiving (temporary file open, URL in downloadUrl) -> stored
 * under its name (NPRES_DONE, every byte written) or removed and reported (any other end). */
#ifndef QUEUE_H
#define QUEUE_H

#include <inttypes.h>

#include "plugin_state.h"

#define NATIVE_LINE_BYTES    1000   /* queue lines compared by AppendToQueue and listing
                                       lines read by the page natives, NUL included */

/* Messages of the batch. */
#define MSG_QUEUE_EMPTY      "Batch Download Queue is empty"
#define MSG_NO_FILES         "Sorry - no files to download"
#define MSG_UPGRADE          "Plugin is vs %s; server is using vs %03.1f.  Pls upgrade your plugin."
#define MSG_SELECTED         "You have selected %d files for downloading..."
#define MSG_EXISTS           "%s already exists..."
#define MSG_NAME_TAKEN       "%s not fetched: %s, fetched earlier in this batch, has the same local name %s..."
#define MSG_LISTED_TWICE     "%s is listed twice in this batch - fetched once, as %s..."
/* The byte total is 64-bit: "%d files/%" PRId64 " bytes ..." reads as the text below. */
#define MSG_END_OF_QUEUE     "%d files/%" PRId64 " bytes were in queue.  No more files to download..."
#define MSG_INTO_GETIT       "Into getIt2()"
#define MSG_BATCH_RUNNING    "Sorry - a batch download is already running.  Please wait until it is done..."
#define MSG_UNSAFE_NAME      "%s: not a safe file name - skipped..."
#define MSG_NAME_TOO_LONG    "%s: local file name too long - skipped..."
#define MSG_ENTRY_TOO_LONG   "Entry longer than %d characters - skipped: %.60s..."
#define MSG_FAILED_NETWORK   "%s: Unable to download"
#define MSG_ENTRY_NUL        "Entry holds a NUL character - skipped: %.60s..."
#define MSG_QUEUE_IS_PAGE    "%s holds a web page, not a download list - nothing was fetched.  Delete it to start a new batch."
#define MSG_QUEUE_TOO_NEW    "%s was written for plugin vs %03.1f - nothing was fetched.  Upgrade the plugin, or delete the file to start a new batch."

void StartBatch(NPP instance);
void AdvanceQueue(NPP instance);
void AbandonBatch(void);

/* The hand-off between FetchNextEntry, which requests the URL, and the NPP_NewStream of the
 * stream that answers it: while awaitingStream is set for instance, copies the URL into url
 * (urlBytes bytes, cut to fit), ends the wait and returns 1. Returns 0 with url untouched
 * for any other stream (none awaited, another instance, no batch fetching). */
int TakeRequestedUrl(NPP instance, char *url, size_t urlBytes);

/* Notes that the running batch stored the download of url under path, so that a later
 * entry with the same local name is reported as such, not as a file that already
 * existed. Nothing when no batch is fetching; a note that finds no memory is dropped (the
 * later entry then reads "already exists"). Cannot fail. */
void NoteStoredDownload(const char *path, const char *url);

/* Returns the version number of a queue header line (0 when it has none). Pure. */
double ReadHeaderVersion(const char *line);

/* The queue as the page natives fill it. */
#define QUEUE_ADD_ADDED     0
#define QUEUE_ADD_DUPLICATE 1
#define QUEUE_ADD_REFUSED   2   /* not a URL the queue can hold */
#define QUEUE_ADD_FAILED    3   /* the queue file could not be written */
int AppendToQueue(const char *url);
void ForgetQueueIndex(void);

#endif /* QUEUE_H */
