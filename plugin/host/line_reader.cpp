/* line_reader.cpp - an open file as the core's byte source, and the core's entry reader
 * over it. */
#include "line_reader.h"

static int FileNext(void *context)
{
    int c = getc((FILE *)context);
    return c == EOF ? BYTE_SOURCE_END : c;
}

static void FilePutBack(void *context, int c)
{
    ungetc(c, (FILE *)context);           /* one byte back: always possible */
}

static long FileOffset(void *context)
{
    return ftell((FILE *)context);
}

ByteSource FileByteSource(FILE *file)
{
    ByteSource source = { FileNext, FilePutBack, FileOffset, file, NULL };
    return source;
}

QueueLine ReadQueueLine(FILE *file, char *buffer, size_t bufferBytes)
{
    ByteSource source = FileByteSource(file);
    return ReadSourceLine(file != NULL ? &source : NULL, buffer, bufferBytes);
}

QueueLine ReadQueueEntry(FILE *file, char *buffer, size_t bufferBytes)
{
    ByteSource source = FileByteSource(file);
    return ReadSourceEntry(file != NULL ? &source : NULL, buffer, bufferBytes);
}

long CountLinesAfterEndMark(FILE *file)
{
    ByteSource source = FileByteSource(file);
    return CountSourceLinesAfterMark(file != NULL ? &source : NULL);
}
