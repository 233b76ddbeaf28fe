/* duplicate_test.h - when an address is already an entry of a queue: ADD TO BATCH appends
 * no address a second time. The entries compared are those the batch would fetch, read by
 * the one entry reader. Standard C only. */
#ifndef DUPLICATE_TEST_H
#define DUPLICATE_TEST_H

#include <stddef.h>

#include "byte_source.h"
#include "queue_rules.h"

/* Returns 1 when the entry read (not a header) is one an address is compared with: the
 * batch skips an entry too long for its line or holding a NUL, and no address the queue
 * takes can equal one. Cannot fail. */
int IsComparedEntry(const QueueLine *read);

/* ScanList over the entries IsComparedEntry takes: visit sees only those (the scan's
 * entries count all). Cannot fail. */
ListScan ScanComparedEntries(ByteSource *source, char *line, size_t lineBytes,
                             ListVisitor visit, void *context);

/* Returns 1 when an entry of the queue text in source equals entry byte for byte (entry
 * as the queue would store it: its blanks and tabs around dropped, TrimEntry), 0 when
 * none does, or when the queue may not run at all (then nothing is compared: a queue the
 * batch refuses is never added to, see the scan's stops). The whole text is read, so a
 * refusing line after an equal entry still refuses. The walk's findings go to *scan when
 * scan is not null (atEnd set unless a line refused the queue: the source then stands at
 * the end of the list). line (lineBytes bytes) is the caller's scratch. Cannot fail. */
int QueueListsEntry(ByteSource *source, const char *entry, char *line, size_t lineBytes,
                    ListScan *scan);

#endif /* DUPLICATE_TEST_H */
