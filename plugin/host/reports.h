/* reports.h - the plug-in's three report channels: the status line its windows paint, the
 * browser's Java console, and the activity log "\status.txt"; ReportStatus feeds any of
 * them with one formatted text. */
#ifndef REPORTS_H
#define REPORTS_H

#include <stddef.h>

#include "log_line.h"     /* FormatLogLine: the line LogActivity writes */
#include "plugin_state.h"

/* Channels of a report (ReportStatus). */
#define REPORT_SHOW  0x1   /* status line */
#define REPORT_SEND  0x2   /* Java console */
#define REPORT_LOG   0x4   /* activity log */

void ShowStatus(NPP instance, const char *text);
void ConsoleMessage(NPP instance, const char *text, int32_t length);
void LogActivity(const char *text);
void ReportStatus(NPP instance, int channels, const char *format, ...);

/* The window procedure of every bound window: paints the status line. */
LRESULT CALLBACK StatusWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

#endif /* REPORTS_H */
