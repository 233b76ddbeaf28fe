/* streams.h - the browser's stream callbacks: where the bytes of each stream go (the queue
 * file, the listing copy, the awaited download, or nowhere) and what its end moves on. */
#ifndef STREAMS_H
#define STREAMS_H

#include "messages.h"
#include "plugin_state.h"

/* What a stream's output file is (the outputKind of its record). */
#define OUTPUT_NONE      0
#define OUTPUT_QUEUE     1    /* a list ("application/tvn"): written beside the queue
                                 file, which it replaces when whole (queue_file.h) */
#define OUTPUT_LISTING   2    /* the listing copy of page mode */
#define OUTPUT_DOWNLOAD  3    /* a queue entry, under this process's temporary name */

NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream *stream, NPBool seekable,
                      uint16_t *stype);
int32_t NPP_Write(NPP instance, NPStream *stream, int32_t offset, int32_t len, void *buffer);
void    NPP_StreamAsFile(NPP instance, NPStream *stream, const char *fname);
NPError NPP_DestroyStream(NPP instance, NPStream *stream, NPReason reason);
void    NPP_URLNotify(NPP instance, const char *url, NPReason reason, void *notifyData);

/* The instance is going and its streams will not end: drops the list or listing still
 * arriving for it (removed; shown on the status line of the windows left and logged as
 * incomplete), forgets the stream ends of it held back while getIt starts a batch, and
 * forgets every other record of its streams but a download that owns the output
 * (DropDownload's); whatever still comes of those streams is ignored. Cannot fail. */
void DropStreamOf(NPP instance);
/* The URL of the stream whose output is open (a list or listing still arriving while no
 * batch is fetching), for reports; "" when none. Cannot fail. */
const char *OutputOwnerUrl(void);
/* Drops the download being received, if any: its temporary file closed and removed,
 * logged as a user abort; whatever still comes of its stream is ignored. For a batch that
 * stops (AbandonBatch). Cannot fail. */
void DropDownload(void);
/* Handles the stream ends held back while the page's getIt was starting a batch. */
void RunDeferredStreamEnd(void);
/* Returns 1 while a stream end is held for RunDeferredStreamEnd, else 0. Cannot fail. */
int StreamEndIsHeld(void);

#endif /* STREAMS_H */
