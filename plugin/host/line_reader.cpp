/* line_reader.cpp - reads one whole line of a queue file, listing or settings file: what
 * fits into the caller's buffer, the rest of a longer line passed over. */
#include "line_reader.h"

#include <string.h>

#define DISCARD_PIECE_BYTES   256  /* the rest of an over-long line is passed over in pieces */

/* Passes over the rest of a line that did not fit, noting a "<" in it. Cannot fail. */
static void SkipRestOfLine(FILE *file, QueueLine *result)
{
    char piece[DISCARD_PIECE_BYTES];
    while (fgets(piece, sizeof piece, file) != NULL) {
        if (strchr(piece, '<') != NULL)
            result->hasLessThan = 1;
        if (strchr(piece, '\n') != NULL)
            return;
    }
}

/* Reads the next line of a text-mode file into buffer, without its line feed; a last line
 * without one is taken whole. A line longer than bufferBytes - 1 characters keeps its start
 * in buffer, sets tooLong, and the rest is read and dropped, so the next call starts at the
 * next line. Returns gotLine 0 at the end of the file (buffer then holds the empty text). */
QueueLine ReadQueueLine(FILE *file, char *buffer, size_t bufferBytes)
{
    QueueLine result = {};
    if (file == NULL || buffer == NULL || bufferBytes < 2) {
        if (buffer != NULL && bufferBytes > 0)
            buffer[0] = '\0';
        return result;
    }
    if (fgets(buffer, (int)bufferBytes, file) == NULL) {
        buffer[0] = '\0';
        return result;
    }
    result.gotLine = 1;
    size_t length = strlen(buffer);
    if (length > 0 && buffer[length - 1] == '\n') {
        buffer[length - 1] = '\0';
    } else if (length == bufferBytes - 1) {
        /* Full without a line feed: the line ends here only if the next character does. */
        int next = fgetc(file);
        if (next != EOF && next != '\n') {
            result.tooLong = 1;
            if (next == '<')
                result.hasLessThan = 1;
            SkipRestOfLine(file, &result);
        }
    }
    if (strchr(buffer, '<') != NULL)
        result.hasLessThan = 1;
    return result;
}
