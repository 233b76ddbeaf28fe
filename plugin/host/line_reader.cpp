/* line_reader.cpp - reads one whole line of a queue file, listing or settings file: what
 * fits into the caller's buffer, the rest of a longer line passed over. */
#include "line_reader.h"

/* Passes over the UTF-8 byte-order mark when the file is at its start and begins with
 * one; any other start is left unread. Cannot fail. */
static void SkipByteOrderMark(FILE *file)
{
    static const unsigned char mark[3] = { 0xEF, 0xBB, 0xBF };
    if (ftell(file) != 0)
        return;
    int seen[3];
    int count = 0;
    while (count < 3) {
        seen[count] = getc(file);
        if (seen[count] != mark[count])
            break;
        count++;
    }
    if (count == 3)
        return;
    /* Not a mark: put back what was read (one byte can always be pushed back; more are
     * reread from the start). */
    if (count == 0) {
        if (seen[0] != EOF)
            ungetc(seen[0], file);
        return;
    }
    rewind(file);
}

/* Reads the next line of file into buffer, without its line break. A line longer than
 * bufferBytes - 1 characters keeps its start in buffer, sets tooLong, and the rest is read
 * and dropped, so the next call starts at the next line. A NUL in the line sets hasNul
 * (the text in buffer then ends at the first NUL). Returns gotLine 0 at the end of the
 * file (buffer then holds the empty text). */
QueueLine ReadQueueLine(FILE *file, char *buffer, size_t bufferBytes)
{
    QueueLine result = {};
    if (file == NULL || buffer == NULL || bufferBytes < 2) {
        if (buffer != NULL && bufferBytes > 0)
            buffer[0] = '\0';
        return result;
    }
    SkipByteOrderMark(file);
    size_t length = 0;
    int c;
    while ((c = getc(file)) != EOF) {
        result.gotLine = 1;
        if (c == '\n')
            break;
        if (c == '\r') {
            int next = getc(file);
            if (next != '\n' && next != EOF)
                ungetc(next, file);
            break;
        }
        if (c == '<')
            result.hasLessThan = 1;
        if (c == '\0')
            result.hasNul = 1;
        if (length < bufferBytes - 1)
            buffer[length++] = (char)c;
        else
            result.tooLong = 1;
    }
    buffer[length] = '\0';
    return result;
}
