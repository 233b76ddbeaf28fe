/* queue_rules.h - when a list or queue text may run at all, what its headers say, and the
 * one walk over its entries that the batch's count, ADD TO BATCH's index and the
 * extension's list share. Standard C only. */
#ifndef QUEUE_RULES_H
#define QUEUE_RULES_H

#include <stddef.h>

#include "byte_source.h"
#include "entry_reader.h"

/* Why a queue text cannot run (QueueLineStopsBatch). */
#define QUEUE_RUNS           0
#define QUEUE_IS_WEB_PAGE    1   /* a line holds "<": a web page, not a list */
#define QUEUE_IS_TOO_NEW     2   /* a header names a version above the plug-in's */

/* What an entry line is to the batch (ClassifyEntry). */
#define ENTRY_URL            0   /* an address to fetch (its local name decides the rest) */
#define ENTRY_EMPTY          1   /* a line of nothing but blanks and tabs: skipped */
#define ENTRY_TOO_LONG       2   /* longer than its buffer: skipped, never cut to another */
#define ENTRY_HOLDS_NUL      3   /* holds a NUL: skipped */

/* Returns what the entry read (not a header; entry its text) is to the batch: too long
 * first, then a NUL, then empty, else an address. Cannot fail. */
int ClassifyEntry(const char *entry, const QueueLine *read);

/* Returns the version number of a queue header line (0 when it has none). Cannot fail. */
double ReadHeaderVersion(const char *line);

/* Returns QUEUE_IS_WEB_PAGE when the line read holds "<", QUEUE_IS_TOO_NEW when it is a
 * header naming a version above PLUGIN_VERSION_NUMBER, else QUEUE_RUNS. For every header
 * line the version it names goes to *version (when version is not null; left unchanged
 * for any other line), so a caller never reads a header twice. The batch and ADD TO
 * BATCH ask this one rule of every line, so a queue the batch refuses is never added to.
 * Cannot fail. */
int QueueLineStopsBatch(const QueueLine *read, const char *line, double *version);

/* Called with every entry of a list (header lines are none), as read gave it; entry is
 * the line's text. A non-zero answer ends the walk. */
typedef int (*ListVisitor)(void *context, const char *entry, const QueueLine *read);

/* What a walk over a list found. */
typedef struct ListScan {
    int    stops;      /* QUEUE_RUNS, or why the whole list may not run (the walk ended at
                          that line) */
    int    headers;    /* header lines read */
    double version;    /* the version the last header read names (0 before any): with
                          QUEUE_IS_TOO_NEW, the refusing header's */
    long   entries;    /* entry lines read, each given to visit */
    int    visited;    /* what visit answered last; non-zero ended the walk */
    int    atEnd;      /* the walk read to the end of the text: the source stands there */
} ListScan;

/* Reads source entry by entry (ReadSourceEntry into line, lineBytes bytes, the caller's
 * scratch) and passes each entry to visit (null: counts only), until the text ends, a
 * line stops the list (QueueLineStopsBatch) or visit answers non-zero. Cannot fail. */
ListScan ScanList(ByteSource *source, char *line, size_t lineBytes, ListVisitor visit,
                  void *context);

#endif /* QUEUE_RULES_H */
