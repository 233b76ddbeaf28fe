/* queue.h - the batch runner: one batch download from the queue file "brenmar.txt", its
 * entries fetched one after the other. Its states are noted at the top of queue.cpp. */
#ifndef QUEUE_H
#define QUEUE_H

#include <inttypes.h>

#include "line_reader.h"
#include "plugin_state.h"

/* Messages of the batch. */
#define MSG_QUEUE_EMPTY      "Batch Download Queue is empty"
#define MSG_NO_FILES         "Sorry - no files to download"
#define MSG_UPGRADE          "Plugin is vs %s; server is using vs %03.1f.  Pls upgrade your plugin."
#define MSG_SELECTED         "You have selected %d files for downloading..."
#define MSG_EXISTS           "%s already exists..."
#define MSG_NAME_TAKEN       "%s is the local name of %s, listed earlier in this batch - %s not fetched..."
#define MSG_NO_FILE_NAME     "%s has no file name - skipped..."
#define MSG_EMPTY_ENTRY      "An empty line of the list - skipped..."
#define MSG_LIST_ENDS_AT_MARK "%s: the list ends at a Ctrl-Z character - %ld lines after it were not read"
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

/* Why a queue file cannot run (QueueLineStopsBatch). */
#define QUEUE_RUNS           0
#define QUEUE_IS_WEB_PAGE    1   /* a line holds "<": a web page, not a list */
#define QUEUE_IS_TOO_NEW     2   /* a header names a version above the plug-in's */

/* Returns QUEUE_IS_WEB_PAGE when the line read holds "<", QUEUE_IS_TOO_NEW when it is a
 * header naming a version above PLUGIN_VERSION_NUMBER (that version in *version when
 * version is not null), else QUEUE_RUNS. The batch and ADD TO BATCH ask this one rule of
 * every line, so a queue the batch refuses is never added to. Cannot fail. */
int QueueLineStopsBatch(const QueueLine *read, const char *line, double *version);

void StartBatch(NPP instance);
void AdvanceQueue(NPP instance);
void AbandonBatch(NPP instance);

/* Returns the number of files announced for the batch begun last ("You have selected %d
 * files for downloading..."), 0 before the first. Cannot fail. */
int32_t BatchTotal(void);

/* The hand-off between FetchNextEntry, which requests the URL, and the NPP_NewStream of the
 * stream that answers it: while the batch awaits the stream of its request made for
 * instance, copies the URL into url
 * (urlBytes bytes, cut to fit), ends the wait and returns 1. Returns 0 with url untouched
 * for any other stream (none awaited, another instance, no batch fetching). */
int TakeRequestedUrl(NPP instance, char *url, size_t urlBytes);

/* Notes that the running batch stored the download of url, the entry it is fetching now,
 * under path, so that a later entry with the same local name is reported as such, not as
 * a file that already existed; the notes outlive a batch stopped early, for its start
 * again. Nothing when no batch is fetching; a note that finds no memory is dropped (the
 * later entry then reads "already exists"). Cannot fail. */
void NoteStoredDownload(const char *path, const char *url);

/* Returns the version number of a queue header line (0 when it has none). Pure. */
double ReadHeaderVersion(const char *line);

#endif /* QUEUE_H */
