/* queue_append_rules.h - how ADD TO BATCH appends an address to a queue text: which
 * addresses a queue can hold, where and how its list ends, and the bytes one append
 * writes. The plug-in applies them to its queue file, the extension to the queue it keeps
 * in the browser's storage. Standard C only. */
#ifndef QUEUE_APPEND_RULES_H
#define QUEUE_APPEND_RULES_H

#include <stddef.h>

/* Copies the address text (length bytes) into entry (entryBytes bytes) with the blanks
 * and tabs around it dropped (TrimEntry), as a queue stores an address and as the
 * duplicate test compares it. Returns 0, with entry the empty text, when text holds a NUL
 * or does not fit entry; else 1. */
int TrimmedAddress(const char *text, size_t length, char *entry, size_t entryBytes);

/* Returns 1 when entry (its blanks and tabs around already dropped, TrimEntry) can stand
 * as one entry of a queue: it is not empty, fits a queue line, holds no "<" (which marks
 * the whole queue as an HTML page) and no control character (a line break would split it,
 * a Ctrl-Z would end the list), and does not begin with "*" (a header line). */
int IsQueueableEntry(const char *entry);

/* Where the list of a queue text ends, as the batch reads it. */
typedef struct ListEnd {
    int  endsLine;     /* the list holds no line, or its last line has its line break */
    long endMarkAt;    /* offset of the Ctrl-Z that ends it, -1 when the text just ends */
} ListEnd;

/* How a list read to its end ends. readLines: any line was read; markAt: the offset of the
 * Ctrl-Z that ended the text, -1 when none did; lastByte: the byte just before the end of
 * the list (at markAt, or at the end of the text), -1 when none can be read. A list whose
 * last byte cannot be read counts as ending without its line break: one more break is
 * harmless, a missing one would join two entries. Cannot fail. */
ListEnd DescribeListEnd(int readLines, long markAt, int lastByte);

/* Composes what one append writes after the list's end into output (outputBytes bytes):
 * a CR LF first unless end.endsLine, then entry and CR LF (as a text-mode write stores a
 * line feed). The Ctrl-Z at end.endMarkAt, if any, is the caller's to cut off first: an
 * entry behind it would never be fetched. Returns the length, or 0 (output empty) when
 * it does not fit. */
size_t ComposeQueueAppend(const char *entry, ListEnd end, char *output, size_t outputBytes);

#endif /* QUEUE_APPEND_RULES_H */
