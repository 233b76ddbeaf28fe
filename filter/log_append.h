/* log_append.h - appends one line to the filter's log. */
#ifndef LOG_APPEND_H
#define LOG_APPEND_H

#include <string>

#define LOG_LINE_END "\r\n" /* ends every line of the log */

/* Appends line and CR LF to fileName: opened at its end when it names an existing file,
 * else created; a fileName that can name no file (CanNameFile: a device, a pattern) is
 * never opened nor created. The file is held with read sharing only, and appends
 * from the request threads of this process take turns, so no line is lost or mixed with
 * another. Any failure to create, open, write or close loses the line silently: nothing
 * is raised (except running out of memory while adding CR LF). A line handed over with
 * std::move, with room for the CR LF, is written without a copy. */
void AppendLine(const std::string &fileName, std::string line);

#endif /* LOG_APPEND_H */
