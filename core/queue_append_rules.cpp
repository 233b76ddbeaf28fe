/* queue_append_rules.cpp - the addresses a queue can hold, its list's end, and the bytes an
 * append writes. */
#include "queue_append_rules.h"

#include <stdio.h>
#include <string.h>

#include "entry_reader.h"
#include "plugin_names.h"

// Copies the length bytes of text into entry, NUL-ended, then trims it with TrimEntry; returns 0
// with entry empty when the text is null, too long for entry, or holds a NUL.
int TrimmedAddress(const char *text, size_t length, char *entry, size_t entryBytes)
{
    if (entry == NULL || entryBytes == 0)
        return 0;
    entry[0] = '\0';
    if (text == NULL || length > entryBytes - 1 || memchr(text, '\0', length) != NULL)
        return 0;
    memcpy(entry, text, length);
    entry[length] = '\0';
    TrimEntry(entry);
    return 1;
}

int IsQueueableEntry(const char *entry)
{
    // Refuses an empty entry, one longer than a line buffer holds, one starting with '*', and any
    // holding '<', a control character or DEL.
    if (entry == NULL || entry[0] == '\0' || strlen(entry) > LINE_BUFFER_BYTES - 1 ||
        entry[0] == '*')
        return 0;
    for (const char *p = entry; *p != '\0'; p++)
        if (*p == '<' || (unsigned char)*p < 0x20 || *p == 0x7F)
            return 0;
    return 1;
}

ListEnd DescribeListEnd(int readLines, long markAt, int lastByte)
{
    ListEnd end;
    end.endMarkAt = markAt >= 0 ? markAt : -1;
    // An empty list, or one whose last byte is a line break, needs no break before the new entry.
    end.endsLine = !readLines || lastByte == '\n' || lastByte == '\r';
    return end;
}

size_t ComposeQueueAppend(const char *entry, ListEnd end, char *output, size_t outputBytes)
{
    if (output == NULL || outputBytes == 0)
        return 0;
    // With lastByte 'x', entry "a" gives "\r\na\r\n", five bytes.
    int length = snprintf(output, outputBytes, "%s%s\r\n", end.endsLine ? "" : "\r\n",
                          entry != NULL ? entry : "");
    // A cut line is never returned: output empties and 0 means nothing to write.
    if (length <= 0 || (size_t)length >= outputBytes) {
        output[0] = '\0';
        return 0;
    }
    return (size_t)length;
}
