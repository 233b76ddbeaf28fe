/* log_line.h - the activity log's line: its time stamp and the text behind it, as the
 * plug-in writes them into "\status.txt" and the extension into its stored log. Standard C
 * only. */
#ifndef LOG_LINE_H
#define LOG_LINE_H

#include <stddef.h>
#include <time.h>

#define LOG_STAMP_BYTES 48   /* "12/31/9999 23:59:59" and more: room for any real time */

/* Writes the stamp of when, "month/day/year hour:minute:second" (month and hour without a
 * leading zero, day, minute and second in two digits, the year less 1900 in at least two:
 * "10/28/96 14:05:07", "1/05/101 9:03:04"), into stamp (stampBytes bytes). Returns its
 * length; 0 with stamp empty when it does not fit (nothing written for stampBytes 0). */
size_t FormatLogStamp(char *stamp, size_t stampBytes, const struct tm *when);

/* Writes the stamp of when, a blank, text and a line break into line (lineBytes bytes, at
 * least 2). A text that does not fit is cut so that the line still ends with its line
 * break. Returns the length of the line; 0 (line empty) when lineBytes is below 2. */
size_t FormatLogLine(char *line, size_t lineBytes, const struct tm *when, const char *text);

#endif /* LOG_LINE_H */
