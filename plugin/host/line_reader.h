/* line_reader.h - reads one whole line of a text file (the queue, the settings file), however
 * long it is, and trims an entry. Standard C only: callable alone, on any platform. */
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
    int isHeader;    /* the line's first character is "*": a header, not an entry */
} QueueLine;

#define END_OF_TEXT_MARK 0x1A   /* Ctrl-Z: DOS-era editors end a text file with it */

/* Reads the next line. A line ends at a line feed, a carriage return followed by a line
 * feed, or a carriage return alone (lists written on other systems), or where the text
 * ends: at the end of the file or at the first Ctrl-Z (END_OF_TEXT_MARK), which ends the
 * text as a text-mode read ends it; nothing after it is read. The line break is not kept.
 * A UTF-8 byte-order mark at the very start of the file is not part of the first line.
 * Every other byte, NUL included, belongs to its line: open the file in binary mode so
 * that only these rules end a line or the text. At the end of the text the file stands at
 * the Ctrl-Z, if one ended it. */
QueueLine ReadQueueLine(FILE *file, char *buffer, size_t bufferBytes);

/* Reads the next line as the batch uses it, one entry: as ReadQueueLine, but the blanks
 * and tabs around the entry are dropped and never count toward the buffer, so a line is
 * too long (tooLong) only when its entry is longer than bufferBytes - 1 characters. A
 * header line (isHeader) is read the same way; its first character stays its "*". The
 * batch's count, its fetch and ADD TO BATCH's duplicate index all read through this one
 * procedure, so they can never disagree on what an entry is. */
QueueLine ReadQueueEntry(FILE *file, char *buffer, size_t bufferBytes);

/* Called with file standing where the text ended (ReadQueueLine or ReadQueueEntry found no
 * more lines): when a Ctrl-Z ended it and lines follow, returns how many lines after it
 * hold anything but blanks, tabs, line breaks and further Ctrl-Z characters (a list cut
 * there by mistake). 0 when the file simply ended, or only such filler follows (a DOS
 * editor's closing Ctrl-Z). Leaves file at the end. Cannot fail. */
long CountLinesAfterEndMark(FILE *file);

/* Drops the blanks and tabs before and after an entry (a URL holds neither raw; they are
 * invisible in a list and in a report), in place: the entry moves to the start of text.
 * Returns its new length. A null text gives 0. Cannot fail. */
size_t TrimEntry(char *text);

#endif /* LINE_READER_H */
