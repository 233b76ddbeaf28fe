/* reports.cpp - the plug-in's report channels: the one status line of the process, painted
 * by every bound window; lines for the browser's Java console, sent through the doit
 * method of the instance's Java peer; and the activity log "\status.txt" on the current
 * drive, one time-stamped line at a time. */
#include "reports.h"

#include <errno.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "browser_calls.h"
#include "file_calls.h"
#include "log_line.h"
#include "messages.h"
#include "plugin_hooks.h"

/* Where the status text starts, in client pixels from the top left corner. */
#define STATUS_TEXT_LEFT  2
#define STATUS_TEXT_TOP   2

/* Copies text into statusText, cut to STATUS_TEXT_BYTES - 1 characters when longer, and
 * has the instance's bound window (if any) repainted with background erase. Other bound
 * windows show the text at their next repaint. A caller that composed the text in
 * statusText itself passes statusText, which is then only repainted; a null text changes
 * nothing but the repaint. Cannot fail. */
void ShowStatus(NPP instance, const char *text)
{
    if (text != NULL && text != gPlugin.statusText)
        lstrcpynA(gPlugin.statusText, text, STATUS_TEXT_BYTES);
    InstanceData *data = instance != NULL ? (InstanceData *)instance->pdata : NULL;
    if (data != NULL && data->hwnd != NULL)
        InvalidateRect(data->hwnd, NULL, TRUE);
}

/* Paints the window: fill with the brush made at binding, one-pixel black frame, then
 * the whole status line on the current background colour. The brush may be missing for a
 * window whose record is gone; the paint is still validated. Cannot fail. */
static void PaintStatus(HWND hwnd, const InstanceData *data)
{
    PAINTSTRUCT ps = {};
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc == NULL)
        return;
    RECT client = {};
    GetClientRect(hwnd, &client);
    if (data != NULL && data->backgroundBrush != NULL)
        FillRect(dc, &client, data->backgroundBrush);
    FrameRect(dc, &client, (HBRUSH)GetStockObject(BLACK_BRUSH));
    SetBkColor(dc, gPlugin.backgroundColor);
    SetBkMode(dc, OPAQUE);
    int length = (int)strnlen(gPlugin.statusText, STATUS_TEXT_BYTES);
    TextOutA(dc, STATUS_TEXT_LEFT, STATUS_TEXT_TOP, gPlugin.statusText, length);
    EndPaint(hwnd, &ps);
}

/* Paints WM_PAINT itself and passes every other message unchanged to the replaced
 * procedure. Returns 0 whatever that procedure answered; only a window that lost its
 * record (no previous procedure known) gets the system's default handling and its
 * answer. */
LRESULT CALLBACK StatusWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    InstanceData *data = (InstanceData *)GetPropA(hwnd, WINDOW_PROPERTY_NAME);
    if (message == WM_PAINT) {
        PaintStatus(hwnd, data);
        return 0;
    }
    if (data == NULL || data->previousWndProc == NULL)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    CallWindowProcA(data->previousWndProc, hwnd, message, wParam, lParam);
    return 0;
}

/* Hands length bytes of text (-1 or any negative length: up to its NUL) to doit on the
 * instance's peer. Without a Java environment the line is dropped and neither the browser
 * nor Java is called; without a peer the string is made but doit is not called. The
 * outcome of doit is not examined. Cannot fail. */
void ConsoleMessage(NPP instance, const char *text, int32_t length)
{
    JRIEnv *env = gPlugin.javaEnv;
    if (env == NULL)
        return;
    if (text == NULL) {
        text = "";
        length = 0;
    }
    if (length < 0)
        length = (int32_t)strlen(text);
    jref message = (*env)->NewStringUTF(env, JRI_OP_NewStringUTF, text, length);
    jref peer = NPN_GetJavaPeer(instance);
    if (peer == NULL)
        return;
    gPluginHooks.sendToPeer(env, peer, message);
}

/* "cannot write \status.txt" was told since the log was last written: told once, not
 * on every line the log drops. */
static int sLogFailureTold;

/* Appends the line for text, stamped with the local time now, to ACTIVITY_LOG_FILE,
 * whole: composed in a LOG_LINE_BYTES buffer when it fits, else in a block of its own
 * size (a report naming several URLs and a path; cut to LOG_LINE_BYTES only when no
 * memory is left). The file is opened and closed for each line. Returns 0, or the errno
 * of the open or write that failed (the line is then dropped). */
static int WriteLogLine(const char *text)
{
    time_t now = time(NULL);
    struct tm *local = localtime(&now);
    if (local == NULL)
        return 0;                         /* no time to stamp it with: nothing to write */
    errno = 0;
    FILE *log = gFileCalls.openStream(ACTIVITY_LOG_FILE, "a");
    if (log == NULL)
        return errno != 0 ? errno : EACCES;
    char line[LOG_LINE_BYTES];
    size_t wholeBytes = LOG_STAMP_BYTES + strlen(text != NULL ? text : "") + 2;
    char *whole = wholeBytes > sizeof line ? (char *)malloc(wholeBytes) : NULL;
    int written = 0;
    if (whole != NULL && FormatLogLine(whole, wholeBytes, local, text) > 0)
        written = fputs(whole, log);
    else if (FormatLogLine(line, sizeof line, local, text) > 0)
        written = fputs(line, log);
    int error = written < 0 ? (errno != 0 ? errno : EIO) : 0;
    free(whole);
    if (fclose(log) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    if (error == 0)
        sLogFailureTold = 0;              /* a later failure is told again */
    return error;
}

/* Tells, once until the log is written again, that it cannot be written and why, on the
 * status line and the console of instance. Without an instance (a report for a window
 * that is gone, which goes to no console) it waits for the next report that has one. */
static void TellLogFailure(NPP instance, int error)
{
    if (sLogFailureTold || instance == NULL)
        return;
    sLogFailureTold = 1;
    char text[STATUS_TEXT_BYTES];
    snprintf(text, sizeof text, MSG_LOG_UNWRITABLE, strerror(error));   /* the log is ACTIVITY_LOG_FILE */
    ShowStatus(instance, text);
    ConsoleMessage(instance, text, -1);
}

/* Appends the line for text to the activity log (WriteLogLine). A line that cannot be
 * written is dropped; the reports that name an instance (ReportStatus) tell it. Cannot
 * fail. */
void LogActivity(const char *text)
{
    WriteLogLine(text);
}

/* Composes the report (ComposeReportV: the text in a STATUS_TEXT_BYTES buffer, and whole in
 * a block of its own size when longer, a report naming several URLs and a local path),
 * and passes it to ConsoleMessage and LogActivity whole and to ShowStatus, whose copy is
 * cut to STATUS_TEXT_BYTES - 1 characters (the one status line holds no more), as the
 * REPORT_* bits of channels say; a log line that cannot be written is told once
 * (TellLogFailure). When no memory is left for a long report, every channel
 * gets it cut as the status line does. Cannot fail. */
void ReportStatus(NPP instance, int channels, const char *format, ...)
{
    char text[STATUS_TEXT_BYTES];
    char *whole = NULL;
    va_list args;
    va_start(args, format);
    ComposeReportV(text, sizeof text, &whole, format, args);
    va_end(args);
    const char *report = whole != NULL ? whole : text;
    if (channels & REPORT_SHOW)
        ShowStatus(instance, report);
    if (channels & REPORT_SEND)
        ConsoleMessage(instance, report, -1);
    int logError = (channels & REPORT_LOG) ? WriteLogLine(report) : 0;
    free(whole);
    if (logError != 0)
        TellLogFailure(instance, logError);
}
