/* line_reader.h - the core's entry reader over an open file: the queue file the batch reads
 * one entry per stream, the listing copy the page is made from, the settings file. Only
 * the file calls live here; what a line and an entry are is the core's (entry_reader.h).
 * Standard C only. */
#ifndef LINE_READER_H
#define LINE_READER_H

#include <stddef.h>
#include <stdio.h>

#include "byte_source.h"
#include "entry_reader.h"

/* The source that reads file from where it stands (getc, ungetc, ftell). file must stay
 * open while the source is used. Cannot fail. */
ByteSource FileByteSource(FILE *file);

/* ReadSourceLine and ReadSourceEntry over file, opened in binary mode so that only the
 * reader's rules end a line or the text. At the end of the text the file stands at the
 * Ctrl-Z, if one ended it. A null file gives gotLine 0 and the empty text. */
QueueLine ReadQueueLine(FILE *file, char *buffer, size_t bufferBytes);
QueueLine ReadQueueEntry(FILE *file, char *buffer, size_t bufferBytes);

/* CountSourceLinesAfterMark over file; 0 for a null file. */
long CountLinesAfterEndMark(FILE *file);

#endif /* LINE_READER_H */
