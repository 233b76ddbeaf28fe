/* log_append.cpp - appends one line to the filter's log, shared by concurrent requests. */
#include "log_append.h"

#include <mutex>

#include "file_names.h"
#include "vcl_file.h"

/* The log is held with read sharing only, so a second writer's open fails with a sharing
 * violation and its line would be lost. All request threads of the server run in this
 * process: one lock taken around open, write and close lets them take turns. It is held
 * only for one short append and is constructed at compile time (no start-up work). */
static std::mutex logLock;

void AppendLine(const std::string &fileName, std::string line)
{
    /* One write of the whole line, so a reader never sees half of it. */
    line += LOG_LINE_END;
    /* A device ("nul", "c:\\logs\\com1.log") or a pattern names no log file: creating
     * it would open the device and send the line there. The line is lost, as on any
     * other failure of the log. */
    if (!CanNameFile(fileName))
        return;
    std::lock_guard<std::mutex> turn(logLock);

    HANDLE file;
    if (FileExists(fileName)) {
        file = FileOpen(fileName, fmOpenWrite | fmShareDenyWrite);
        if (file != INVALID_HANDLE_VALUE && FileSeek(file, 0, fsFromEnd) < 0) {
            FileClose(file);
            return;
        }
    } else {
        file = FileCreate(fileName, fmOpenWrite | fmShareDenyWrite);
    }
    if (file == INVALID_HANDLE_VALUE)
        return;
    FileWrite(file, line.data(), (unsigned long)line.size());
    FileClose(file);
}
