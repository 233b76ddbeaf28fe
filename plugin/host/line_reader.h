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
} QueueLine;

QueueLine ReadQueueLine(FILE *file, char *buffer, size_t bufferBytes);

#endif /* LINE_READER_H */
