/* log_line.cpp - the activity log's time stamp and line. */
#include "log_line.h"

#include <stdio.h>
#include <string.h>

// Writes "%d/%02d/%02d %d:%02d:%02d" from when's fields. Only tm_mon is raised by one; tm_year
// goes out as it stands, so 1996 gives "96" and 2001 gives "101".
size_t FormatLogStamp(char *stamp, size_t stampBytes, const struct tm *when)
{
    // With stampBytes 0 snprintf could not even store a terminator, so stamp is left untouched.
    if (stampBytes == 0)
        return 0;
    int length = snprintf(stamp, stampBytes, "%d/%02d/%02d %d:%02d:%02d", when->tm_mon + 1,
                          when->tm_mday, when->tm_year, when->tm_hour, when->tm_min,
                          when->tm_sec);
    if (length < 0 || (size_t)length >= stampBytes) {
        stamp[0] = '\0';
        return 0;
    }
    return (size_t)length;
}

size_t FormatLogLine(char *line, size_t lineBytes, const struct tm *when, const char *text)
{
    if (lineBytes < 2) {
        if (lineBytes == 1)
            line[0] = '\0';
        return 0;
    }
    // A stamp that does not fit leaves stamp empty, and the line then starts with its blank.
    char stamp[LOG_STAMP_BYTES];
    FormatLogStamp(stamp, sizeof stamp, when);
    int wanted = snprintf(line, lineBytes, "%s %s\n", stamp, text != NULL ? text : "");
    if (wanted < 0) {
        line[0] = '\0';
        return 0;
    }
    // snprintf kept lineBytes - 1 characters. With lineBytes 10, line[8] becomes the break and
    // line[9] stays the NUL, so strlen gives 9.
    if ((size_t)wanted >= lineBytes)
        line[lineBytes - 2] = '\n';     /* cut: keep the line break, lines stay lines */
    return strlen(line);
}
