/* entry_reader.cpp - reads one whole line or entry of a list, queue or settings text from a
 * byte source: what fits into the caller's buffer, the rest of a longer line passed over;
 * trims an entry. */
#include "entry_reader.h"

#include <string.h>

/* Bytes read ahead while looking for a byte-order mark that was not one: they are the
 * line's, and are given again before any byte of the source. */
typedef struct ReadAhead {
    int bytes[2];
    int count;
    int at;
} ReadAhead;

/* The source's calls; a plain memory cursor is read directly, without a call per byte
 * (the same bytes, in the same order, as its calls give). */
static int SourceNext(ByteSource *source)
{
    MemoryCursor *memory = source->memory;
    if (memory == NULL)
        return source->next(source->context);
    return memory->at < memory->length ? memory->bytes[memory->at++] : BYTE_SOURCE_END;
}

static void SourcePutBack(ByteSource *source, int c)
{
    if (source->memory == NULL)
        source->putBack(source->context, c);
    else if (source->memory->at > 0)
        source->memory->at--;
}

static long SourceOffset(ByteSource *source)
{
    if (source->memory == NULL)
        return source->offset(source->context);
    return (long)source->memory->at;
}

static int NextByte(ByteSource *source, ReadAhead *ahead)
{
    if (ahead->at < ahead->count)
        return ahead->bytes[ahead->at++];
    return SourceNext(source);
}

/* Called with the byte 0xEF just read at the start of a line: when it was the source's
 * first byte and "\xBB\xBF" follow, passes over them too (a UTF-8 byte-order mark) and
 * returns 1. Otherwise returns 0, with the bytes read after the 0xEF in ahead. The offset
 * is asked only for this rare byte, so reading a long queue costs no call per line. */
static int SkipByteOrderMark(ByteSource *source, ReadAhead *ahead)
{
    if (SourceOffset(source) != 1)
        return 0;
    int second = SourceNext(source);
    if (second == 0xBB) {
        int third = SourceNext(source);
        if (third == 0xBF)
            return 1;
        ahead->bytes[ahead->count++] = second;
        ahead->bytes[ahead->count++] = third;
        return 0;
    }
    ahead->bytes[ahead->count++] = second;
    return 0;
}

static int IsBlank(int c)
{
    return c == ' ' || c == '\t';
}

/* Reads the next line of source into buffer, without its line break. A line longer than
 * bufferBytes - 1 characters keeps its start in buffer, sets tooLong, and the rest is read
 * and dropped, so the next call starts at the next line. With trimBlanks the blanks and
 * tabs around the line's text are dropped as they are read: leading ones are never stored,
 * trailing ones that no longer fit do not make the line too long, and those stored last
 * are cut off at the end. A NUL in the line sets hasNul (the text in buffer then ends at
 * the first NUL). Returns gotLine 0 at the end of the text (buffer then holds the empty
 * text). A Ctrl-Z is put back when read, so every later call meets it again: the end
 * stays the end. A byte read ahead is always the byte the source gave last when it is
 * put back, so the source never steps back more than one byte. */
static QueueLine ReadLine(ByteSource *source, char *buffer, size_t bufferBytes, int trimBlanks)
{
    QueueLine result = {};
    if (source == NULL || buffer == NULL || bufferBytes < 2) {
        if (buffer != NULL && bufferBytes > 0)
            buffer[0] = '\0';
        return result;
    }
    ReadAhead ahead = {};
    size_t length = 0;
    int started = 0;                      /* a character of the line other than the mark */
    int textSeen = 0;                     /* with trimBlanks: a non-blank was met */
    int c;
    while ((c = NextByte(source, &ahead)) != BYTE_SOURCE_END) {
        if (c == END_OF_TEXT_MARK) {
            SourcePutBack(source, c);
            break;
        }
        if (c == 0xEF && length == 0 && !result.gotLine && SkipByteOrderMark(source, &ahead))
            continue;
        result.gotLine = 1;
        if (c == '\n')
            break;
        if (c == '\r') {
            int next = NextByte(source, &ahead);
            if (next != '\n' && next != BYTE_SOURCE_END)
                SourcePutBack(source, next);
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

QueueLine ReadSourceLine(ByteSource *source, char *buffer, size_t bufferBytes)
{
    return ReadLine(source, buffer, bufferBytes, 0);
}

QueueLine ReadSourceEntry(ByteSource *source, char *buffer, size_t bufferBytes)
{
    return ReadLine(source, buffer, bufferBytes, 1);
}

long CountSourceLinesAfterMark(ByteSource *source)
{
    if (source == NULL || SourceNext(source) != END_OF_TEXT_MARK)
        return 0;
    long lines = 0;
    int lineHasText = 0;
    int c;
    while ((c = SourceNext(source)) != BYTE_SOURCE_END) {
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
    while (length > 0 && IsBlank((unsigned char)text[start + length - 1]))
        length--;
    memmove(text, text + start, length);
    text[length] = '\0';
    return length;
}
