/* queue.h - the batch runner: one batch download from the queue file "brenmar.txt", its
 * entries fetched one after the other. Its states are noted at the top of queue.cpp. */
#ifndef QUEUE_H
#define QUEUE_H

#include <inttypes.h>

#include "line_reader.h"
#include "messages.h"
#include "plugin_state.h"
#include "queue_rules.h"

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

#endif /* QUEUE_H */
