/* line_reader.cpp - reads one whole line of a queue file, listing or settings file: what
 * fits into the caller's buffer, the rest of a longer line passed over; trims an entry. */
#include "line_reader.h"

#include <string.h>

/* Called with the byte 0xEF just read at the start of a line: when it was the file's first
 * byte and "\xBB\xBF" follow, passes over them too (a UTF-8 byte-order mark) and returns 1.
 * Otherwise leaves the file just after the 0xEF and returns 0. The position is asked only
 * for this rare byte, so reading a long queue costs no call per line. */
static int SkipByteOrderMark(FILE *file)
{
    if (ftell(file) != 1)
        return 0;
    if (getc(file) == 0xBB && getc(file) == 0xBF)
        return 1;
    fseek(file, 1, SEEK_SET);
    return 0;
}

static int IsBlank(int c)
{
    return c == ' ' || c == '\t';
}

/* Reads the next line of file into buffer, without its line break. A line longer than
 * bufferBytes - 1 characters keeps its start in buffer, sets tooLong, and the rest is read
 * and dropped, so the next call starts at the next line. With trimBlanks the blanks and
 * tabs around the line's text are dropped as they are read: leading ones are never stored,
 * trailing ones that no longer fit do not make the line too long, and those stored last
 * are cut off at the end. A NUL in the line sets hasNul (the text in buffer then ends at
 * the first NUL). Returns gotLine 0 at the end of the text (buffer then holds the empty
 * text). A Ctrl-Z is put back when read, so every later call meets it again: the end
 * stays the end until the file is rewound. */
static QueueLine ReadLine(FILE *file, char *buffer, size_t bufferBytes, int trimBlanks)
{
    QueueLine result = {};
    if (file == NULL || buffer == NULL || bufferBytes < 2) {
        if (buffer != NULL && bufferBytes > 0)
            buffer[0] = '\0';
        return result;
    }
    size_t length = 0;
    int started = 0;                      /* a character of the line other than the mark */
    int textSeen = 0;                     /* with trimBlanks: a non-blank was met */
    int c;
    while ((c = getc(file)) != EOF) {
        if (c == END_OF_TEXT_MARK) {
            ungetc(c, file);              /* one byte back: always possible */
            break;
        }
        if (c == 0xEF && length == 0 && !result.gotLine && SkipByteOrderMark(file))
            continue;
        result.gotLine = 1;
        if (c == '\n')
            break;
        if (c == '\r') {
            int next = getc(file);
            if (next != '\n' && next != EOF)
                ungetc(next, file);
            break;
        }
        if (!started) {
            started = 1;
            result.isHeader = c == '*';
        }
        if (c == '<')
            result.hasLessThan = 1;
        if (c == '\0')
            result.hasNul = 1;
        if (trimBlanks && IsBlank(c)) {
            if (!textSeen)
                continue;                 /* before the entry: no part of it */
            if (length < bufferBytes - 1)
                buffer[length++] = (char)c;
            continue;                     /* after the entry, or inside it: decided later */
        }
        textSeen = 1;
        if (length < bufferBytes - 1)
            buffer[length++] = (char)c;
        else
            result.tooLong = 1;
    }
    if (trimBlanks) {
        while (length > 0 && IsBlank((unsigned char)buffer[length - 1]))
            length--;
    }
    buffer[length] = '\0';
    return result;
}

QueueLine ReadQueueLine(FILE *file, char *buffer, size_t bufferBytes)
{
    return ReadLine(file, buffer, bufferBytes, 0);
}

QueueLine ReadQueueEntry(FILE *file, char *buffer, size_t bufferBytes)
{
    return ReadLine(file, buffer, bufferBytes, 1);
}

long CountLinesAfterEndMark(FILE *file)
{
    if (file == NULL || getc(file) != END_OF_TEXT_MARK)
        return 0;
    long lines = 0;
    int lineHasText = 0;
    int c;
    while ((c = getc(file)) != EOF) {
        if (c == '\n' || c == '\r') {
            lines += lineHasText;
            lineHasText = 0;
        } else if (!IsBlank(c) && c != END_OF_TEXT_MARK) {
            lineHasText = 1;
        }
    }
    return lines + lineHasText;
}

size_t TrimEntry(char *text)
{
    if (text == NULL)
        return 0;
    size_t start = strspn(text, " \t");
    size_t length = strlen(text + start);
    while (length > 0 && (text[start + length - 1] == ' ' || text[start + length - 1] == '\t'))
        length--;
    memmove(text, text + start, length);
    text[length] = '\0';
    return length;
}
