/* line_reader.h - reads one whole line of a text file (the queue, the settings file), however
 * long it is. Standard C only: callable alone, on any platform. */
#ifndef LINE_READER_H
#define LINE_READER_H

#include <stddef.h>
#include <stdio.h>

/* One line of a text file, read whole: the first size-1 characters land in the buffer,
 * the rest of a longer line is passed over. */
typedef struct QueueLine {
    int gotLine;     /* 0 at the end of the file */
    int tooLong;     /* the line did not fit: the buffer holds only its start */
    int hasLessThan; /* a "<" stands anywhere in the line, kept part or not */
    int hasNul;      /* a NUL byte stands in the line: the buffer's text ends before it */
} QueueLine;

/* Reads the next line. A line ends at a line feed, a carriage return followed by a line
 * feed, or a carriage return alone (lists written on other systems), or at the end of the
 * file; the line break is not kept. A UTF-8 byte-order mark at the very start of the file
 * is not part of the first line. Every other byte, NUL and Ctrl-Z included, belongs to its
 * line: open the file in binary mode so that none ends the text early. */
QueueLine ReadQueueLine(FILE *file, char *buffer, size_t bufferBytes);

#endif /* LINE_READER_H */
