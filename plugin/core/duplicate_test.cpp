/* duplicate_test.cpp - the entries of a queue an address is compared with, and the
 * comparison itself: byte for byte, as the batch fetches them. */
#include "duplicate_test.h"

#include <string.h>

int IsComparedEntry(const QueueLine *read)
{
    return !read->isHeader && !read->tooLong && !read->hasNul;
}

/* The caller's visitor, called only for compared entries. */
typedef struct ComparedVisit {
    ListVisitor visit;
    void       *context;
} ComparedVisit;

static int VisitCompared(void *context, const char *entry, const QueueLine *read)
{
    const ComparedVisit *inner = (const ComparedVisit *)context;
    if (!IsComparedEntry(read) || inner->visit == NULL)
        return 0;
    return inner->visit(inner->context, entry, read);
}

ListScan ScanComparedEntries(ByteSource *source, char *line, size_t lineBytes,
                             ListVisitor visit, void *context)
{
    ComparedVisit inner = { visit, context };
    return ScanList(source, line, lineBytes, VisitCompared, &inner);
}

static int EntryEquals(void *context, const char *entry, const QueueLine *read)
{
    (void)read;
    return strcmp(entry, (const char *)context) == 0;
}

int QueueListsEntry(ByteSource *source, const char *entry, char *line, size_t lineBytes,
                    ListScan *scan)
{
    ListScan found = ScanComparedEntries(source, line, lineBytes, EntryEquals,
                                         (void *)(entry != NULL ? entry : ""));
    if (scan != NULL)
        *scan = found;
    return found.stops == QUEUE_RUNS && found.visited != 0;
}
