/* entry_reader.h - the one reader of list and queue text: one whole line at a time, however
 * long, or one entry (the line without the blanks and tabs around it), from a byte source.
 * The batch's count and fetch, ADD TO BATCH's index and the extension's list all read
 * through it. Standard C only. */
#ifndef ENTRY_READER_H
#define ENTRY_READER_H

#include <stddef.h>

#include "byte_source.h"

/* One line of a text, read whole: the first size-1 characters land in the buffer, the
 * rest of a longer line is passed over. */
typedef struct QueueLine {
    int gotLine;     /* 0 at the end of the text */
    int tooLong;     /* the line did not fit: the buffer holds only its start */
    int hasLessThan; /* a "<" stands anywhere in the line, kept part or not */
    int hasNul;      /* a NUL byte stands in the line: the buffer's text ends before it */
    int isHeader;    /* the line's first character is "*": a header, not an entry */
} QueueLine;

/* Reads the next line of source. A line ends at a line feed, a carriage return followed by
 * a line feed, or a carriage return alone (lists written on other systems), or where the
 * text ends: at the end of the source or at the first Ctrl-Z (END_OF_TEXT_MARK), which
 * ends the text as a text-mode read ends it; nothing after it is read (the Ctrl-Z is put
 * back, so every later call meets it again). The line break is not kept. A UTF-8
 * byte-order mark at the very start of the source (offset 0) is not part of the first
 * line. Every other byte, NUL included, belongs to its line. Returns gotLine 0 at the end
 * of the text (buffer then holds the empty text), and for a null source or a buffer below
 * 2 bytes. */
QueueLine ReadSourceLine(ByteSource *source, char *buffer, size_t bufferBytes);

/* Reads the next line as the batch uses it, one entry: as ReadSourceLine, but the blanks
 * and tabs around the entry are dropped and never count toward the buffer, so a line is
 * too long (tooLong) only when its entry is longer than bufferBytes - 1 characters. A
 * header line (isHeader) is read the same way; its first character stays its "*". */
QueueLine ReadSourceEntry(ByteSource *source, char *buffer, size_t bufferBytes);

/* Called with source standing where the text ended (the readers found no more lines):
 * when a Ctrl-Z ended it and lines follow, returns how many lines after it hold anything
 * but blanks, tabs, line breaks and further Ctrl-Z characters (a list cut there by
 * mistake). 0 when the source simply ended, or only such filler follows (a DOS editor's
 * closing Ctrl-Z). Leaves source at its end. Cannot fail. */
long CountSourceLinesAfterMark(ByteSource *source);

/* Drops the blanks and tabs before and after an entry (a URL holds neither raw; they are
 * invisible in a list and in a report), in place: the entry moves to the start of text.
 * Returns its new length. A null text gives 0. Cannot fail. */
size_t TrimEntry(char *text);

#endif /* ENTRY_READER_H */
