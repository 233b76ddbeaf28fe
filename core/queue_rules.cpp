/* queue_rules.cpp - the header version, the refusal of a list that is a web page or names a
 * newer version, and the walk over a list's entries. */
#include "queue_rules.h"

#include <stdlib.h>
#include <string.h>

#include "plugin_names.h"

#define VERSION_OFFSET        10   /* the version starts at the eleventh character */
#define VERSION_TEXT_BYTES    64   /* longest number text taken; longer ones read as 0 */

/* Returns the version number of a header line: from its eleventh character, blanks
 * skipped, the longest decimal number (sign, digits, point and digits, exponent). A line
 * that ends before that place, or holds no such number there, reads as 0. Hexadecimal,
 * "inf" and "nan" are not numbers here. Cannot fail. */
double ReadHeaderVersion(const char *line)
{
    if (line == NULL || strlen(line) <= VERSION_OFFSET)
        return 0.0;
    const char *p = line + VERSION_OFFSET;
    while (*p == ' ' || *p == '\t')
        p++;
    const char *start = p;
    if (*p == '+' || *p == '-')
        p++;
    int digits = 0;
    while (*p >= '0' && *p <= '9') { p++; digits++; }
    if (*p == '.') {
        p++;
        while (*p >= '0' && *p <= '9') { p++; digits++; }
    }
    if (digits == 0)
        return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char *exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            exponent++;
        if (*exponent >= '0' && *exponent <= '9') {
            p = exponent;
            while (*p >= '0' && *p <= '9')
                p++;
        }
    }
    size_t length = (size_t)(p - start);
    if (length >= VERSION_TEXT_BYTES)
        return 0.0;
    char number[VERSION_TEXT_BYTES];
    memcpy(number, start, length);
    number[length] = '\0';
    return strtod(number, NULL);
}

int ClassifyEntry(const char *entry, const QueueLine *read)
{
    if (read->tooLong)
        return ENTRY_TOO_LONG;
    if (read->hasNul)
        return ENTRY_HOLDS_NUL;
    return entry == NULL || entry[0] == '\0' ? ENTRY_EMPTY : ENTRY_URL;
}

int QueueLineStopsBatch(const QueueLine *read, const char *line, double *version)
{
    if (read->hasLessThan)
        return QUEUE_IS_WEB_PAGE;
    if (read->isHeader) {
        double named = ReadHeaderVersion(line);
        if (version != NULL)
            *version = named;
        if (PLUGIN_VERSION_NUMBER < named)
            return QUEUE_IS_TOO_NEW;
    }
    return QUEUE_RUNS;
}

ListScan ScanList(ByteSource *source, char *line, size_t lineBytes, ListVisitor visit,
                  void *context)
{
    ListScan scan = {};
    for (;;) {
        QueueLine read = ReadSourceEntry(source, line, lineBytes);
        if (!read.gotLine) {
            scan.atEnd = 1;
            break;
        }
        double version = scan.version;
        scan.stops = QueueLineStopsBatch(&read, line, &version);
        if (read.isHeader && !read.hasLessThan) {
            scan.headers++;
            scan.version = version;
        }
        if (scan.stops != QUEUE_RUNS)
            break;
        if (read.isHeader)
            continue;                     /* header lines are not entries */
        scan.entries++;
        if (visit != NULL && (scan.visited = visit(context, line, &read)) != 0)
            break;
    }
    return scan;
}
