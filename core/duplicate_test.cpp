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

/* The address looked for, and whether an entry equal to it was met. */
typedef struct Sought {
    const char *entry;
    int         found;
} Sought;

/* Notes an equal entry and reads on: a line further down may still refuse the queue. */
static int NoteEqualEntry(void *context, const char *entry, const QueueLine *read)
{
    (void)read;
    Sought *sought = (Sought *)context;
    if (strcmp(entry, sought->entry) == 0)
        sought->found = 1;
    return 0;
}

int QueueListsEntry(ByteSource *source, const char *entry, char *line, size_t lineBytes,
                    ListScan *scan)
{
    Sought sought = { entry != NULL ? entry : "", 0 };
    ListScan walk = ScanComparedEntries(source, line, lineBytes, NoteEqualEntry, &sought);
    if (scan != NULL)
        *scan = walk;
    return walk.stops == QUEUE_RUNS && sought.found;
}
