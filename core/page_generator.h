/* page_generator.h - the Batch Download Window made from a listing: its head with the
 * listing's address as BASE, its script, every listing line with its checkbox, the status
 * embed and the buttons, written to a sink the caller gives (a browser stream, a string).
 * Standard C only. */
#ifndef PAGE_GENERATOR_H
#define PAGE_GENERATOR_H

#include <stddef.h>

#include "byte_source.h"

/* Where the page goes: write is called with each piece, a NUL-terminated text, in order. */
typedef struct PageSink {
    void (*write)(void *context, const char *text);
    void *context;
} PageSink;

/* The scratch buffers a page line is composed in, with their sizes: the caller's. */
typedef struct PageScratch {
    char  *line;         /* the composed page line */
    size_t lineBytes;
    char  *href;         /* the link target of the listing line */
    size_t hrefBytes;
} PageScratch;

/* The page in three parts, written in this order (WriteBatchPage writes all three); a
 * caller with files to close between them calls them one by one. listUrl (null: "") is
 * the address the listing came from: the page's base address and the start of every
 * checkbox name. */
void WritePageHead(const PageSink *sink, const char *listUrl);
void WritePageListing(const PageSink *sink, ByteSource *listing, const char *listUrl,
                      const PageScratch *scratch);
void WritePageTail(const PageSink *sink);

/* The whole page for the listing in listing. Cannot fail; a line too long for the
 * scratch that finds no memory is written without its checkbox. */
void WriteBatchPage(const PageSink *sink, ByteSource *listing, const char *listUrl,
                    const PageScratch *scratch);

#endif /* PAGE_GENERATOR_H */
