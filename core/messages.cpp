/* messages.cpp - the table of the plug-in's messages and their composer: one composition
 * for the plug-in's reports (a format and its arguments) and for a message asked by name
 * (the WebAssembly build). */
#include "messages.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Each entry ties a name to its format and a kind list: one letter per argument, in order. 's' is
// text, 'f' a double, 'd' an int, 'l' a long and 'L' a 64-bit integer. A kind list not already in
// the table also needs its own branch in ComposeNamedMessage, which otherwise refuses the message.
static const MessageEntry sMessages[] = {
    { "QUEUE_EMPTY", MSG_QUEUE_EMPTY, "" },
    { "NO_FILES", MSG_NO_FILES, "" },
    { "UPGRADE", MSG_UPGRADE, "sf" },
    { "SELECTED", MSG_SELECTED, "d" },
    { "EXISTS", MSG_EXISTS, "s" },
    { "NAME_TAKEN", MSG_NAME_TAKEN, "sss" },
    { "NO_FILE_NAME", MSG_NO_FILE_NAME, "s" },
    { "EMPTY_ENTRY", MSG_EMPTY_ENTRY, "" },
    { "LIST_ENDS_AT_MARK", MSG_LIST_ENDS_AT_MARK, "sl" },
    { "LISTED_TWICE", MSG_LISTED_TWICE, "ss" },
    { "END_OF_QUEUE", MSG_END_OF_QUEUE, "dL" },
    { "INTO_GETIT", MSG_INTO_GETIT, "" },
    { "BATCH_STOPPED", MSG_BATCH_STOPPED, "" },
    { "BATCH_RUNNING", MSG_BATCH_RUNNING, "" },
    { "UNSAFE_NAME", MSG_UNSAFE_NAME, "s" },
    { "NAME_TOO_LONG", MSG_NAME_TOO_LONG, "s" },
    { "ENTRY_TOO_LONG", MSG_ENTRY_TOO_LONG, "ds" },
    { "FAILED_NETWORK", MSG_FAILED_NETWORK, "s" },
    { "ENTRY_NUL", MSG_ENTRY_NUL, "s" },
    { "QUEUE_IS_PAGE", MSG_QUEUE_IS_PAGE, "s" },
    { "QUEUE_TOO_NEW", MSG_QUEUE_TOO_NEW, "sf" },
    { "QUEUE_KEPT_CHANGED", MSG_QUEUE_KEPT_CHANGED, "s" },
    { "ADDED", MSG_ADDED, "d" },
    { "NOTHING", MSG_NOTHING, "" },
    { "NOT_QUEUED", MSG_NOT_QUEUED, "s" },
    { "QUEUE_FAILED", MSG_QUEUE_FAILED, "s" },
    { "ADD_WHILE_RUNNING", MSG_ADD_WHILE_RUNNING, "d" },
    { "ADD_QUEUE_IS_PAGE", MSG_ADD_QUEUE_IS_PAGE, "sd" },
    { "ADD_QUEUE_TOO_NEW", MSG_ADD_QUEUE_TOO_NEW, "sfd" },
    { "ADD_QUEUE_UNREADABLE", MSG_ADD_QUEUE_UNREADABLE, "sd" },
    { "ADD_WHILE_LIST", MSG_ADD_WHILE_LIST, "sd" },
    { "ADD_QUEUE_HELD", MSG_ADD_QUEUE_HELD, "sd" },
    { "ADD_NOT_ALL", MSG_ADD_NOT_ALL, "ddds" },
    { "REASON_NOT_ADDRESS", MSG_REASON_NOT_ADDRESS, "" },
    { "REASON_NOT_WRITTEN", MSG_REASON_NOT_WRITTEN, "" },
    { "NO_WINDOW", MSG_NO_WINDOW, "" },
    { "DOWNLOADING", MSG_DOWNLOADING, "dds" },
    { "DOC_REFUSED", MSG_DOC_REFUSED, "s" },
    { "FAILED_USER", MSG_FAILED_USER, "s" },
    { "FAILED_OTHER", MSG_FAILED_OTHER, "s" },
    { "NOTIFY_DONE", MSG_NOTIFY_DONE, "s" },
    { "NOTIFY_UNKNOWN", MSG_NOTIFY_UNKNOWN, "" },
    { "NOT_STORED", MSG_NOT_STORED, "s" },
    { "LIST_CUT", MSG_LIST_CUT, "ss" },
    { "LIST_NOT_STORED", MSG_LIST_NOT_STORED, "sss" },
    { "LIST_CUT_QUEUE_KEPT", MSG_LIST_CUT_QUEUE_KEPT, "ss" },
    { "LIST_NOT_PLACED", MSG_LIST_NOT_PLACED, "ss" },
    { "QUEUE_REPLACED", MSG_QUEUE_REPLACED, "sd" },
    { "STREAM_BUSY", MSG_STREAM_BUSY, "ss" },
    { "BATCH_WAITS", MSG_BATCH_WAITS, "s" },
    { "CREATING_DIR", MSG_CREATING_DIR, "s" },
    { "DIR_TOO_LONG", MSG_DIR_TOO_LONG, "d" },
    { "DIR_NOT_CREATED", MSG_DIR_NOT_CREATED, "ss" },
    { "DIR_OCCUPIED", MSG_DIR_OCCUPIED, "s" },
    { "DIR_NOT_WRITABLE", MSG_DIR_NOT_WRITABLE, "s" },
    { "LISTING_NOT_REQUESTED", MSG_LISTING_NOT_REQUESTED, "s" },
    { "LOG_UNWRITABLE", MSG_LOG_UNWRITABLE, "s" },
    { "NOT_FETCHABLE", MSG_NOT_FETCHABLE, "s" },
};

// Sets *count (which must not be null) to the number of entries. The array returned is static and
// is never freed.
const MessageEntry *MessageTable(size_t *count)
{
    *count = sizeof sMessages / sizeof sMessages[0];
    return sMessages;
}

// Looks for an exact, case-sensitive match, walking the table in order. An unknown or null name
// gives NULL.
const MessageEntry *FindMessage(const char *name)
{
    if (name == NULL)
        return NULL;
    for (size_t i = 0; i < sizeof sMessages / sizeof sMessages[0]; i++)
        if (strcmp(sMessages[i].name, name) == 0)
            return &sMessages[i];
    return NULL;
}

// Returns the full length vsnprintf wanted, not the length stored. For example, with statusBytes 8
// and a 12-character text, status holds the first 7 characters, *whole gets a malloc'd copy of all
// 12 for the caller to free, and 12 is returned. If malloc fails, *whole stays NULL and only the
// cut text remains.
size_t ComposeReportV(char *status, size_t statusBytes, char **whole, const char *format,
                      va_list args)
{
    *whole = NULL;
    if (status == NULL || statusBytes == 0)
        return 0;
    // The first vsnprintf uses up args, so the second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    int wanted = vsnprintf(status, statusBytes, format, args);
    if (wanted < 0) {
        status[0] = '\0';
        va_end(again);
        return 0;
    }
    if ((size_t)wanted >= statusBytes && (*whole = (char *)malloc((size_t)wanted + 1)) != NULL)
        vsnprintf(*whole, (size_t)wanted + 1, format, again);
    va_end(again);
    return (size_t)wanted;
}

/* ComposeReportV with the arguments given here. */
static size_t ComposeReport(char *status, size_t statusBytes, char **whole, const char *format,
                            ...)
{
    va_list args;
    va_start(args, format);
    size_t length = ComposeReportV(status, statusBytes, whole, format, args);
    va_end(args);
    return length;
}

/* Returns 1 when argument fits kind (one letter of MessageEntry.arguments). */
static int ArgumentFits(char kind, const MessageArgument *argument)
{
    // A non-null text marks a text argument, and a null one a number. NaN fails every integer
    // test, because n == floor(n) is false for it. Infinity fails on the range checks. 'l' is held
    // to the same 32-bit range as 'd', so the long cast below stays in range. 'L' allows up to
    // 2^53, the largest magnitude at which a double still holds every integer exactly.
    double n = argument->number;
    switch (kind) {
    case 's': return argument->text != NULL;
    case 'f': return argument->text == NULL && isfinite(n);
    case 'd': return argument->text == NULL && n == floor(n) && n >= INT32_MIN && n <= INT32_MAX;
    case 'l': return argument->text == NULL && n == floor(n) && n >= INT32_MIN && n <= INT32_MAX;
    case 'L': return argument->text == NULL && n == floor(n) && fabs(n) <= 9007199254740992.0;
    default:  return 0;
    }
}

int ComposeNamedMessage(const char *name, const MessageArgument *args, size_t count,
                        char *status, size_t statusBytes, char **whole)
{
    *whole = NULL;
    // status is emptied first, so every refusal below leaves the empty text rather than an earlier
    // message.
    if (statusBytes > 0)
        status[0] = '\0';
    const MessageEntry *entry = FindMessage(name);
    // The argument count must equal the length of the kind list exactly. Too many or too few
    // arguments refuse the message, as do an unknown name and statusBytes 0.
    if (entry == NULL || statusBytes == 0 || strlen(entry->arguments) != count)
        return 0;
    for (size_t i = 0; i < count; i++)
        if (!ArgumentFits(entry->arguments[i], &args[i]))
            return 0;
    // Each kind list gets its own branch, so every value reaches the variadic call with the C type
    // its conversion reads. When the list is empty, the format is passed through "%s", so any "%"
    // in it is printed as it stands.
    const char *kinds = entry->arguments;
    const char *f = entry->format;
    const MessageArgument *a = args;
    /* One call per kind list: a format's arguments are passed with their own types. */
    if (strcmp(kinds, "") == 0)
        ComposeReport(status, statusBytes, whole, "%s", f);
    else if (strcmp(kinds, "s") == 0)
        ComposeReport(status, statusBytes, whole, f, a[0].text);
    else if (strcmp(kinds, "d") == 0)
        ComposeReport(status, statusBytes, whole, f, (int)a[0].number);
    else if (strcmp(kinds, "ss") == 0)
        ComposeReport(status, statusBytes, whole, f, a[0].text, a[1].text);
    else if (strcmp(kinds, "sss") == 0)
        ComposeReport(status, statusBytes, whole, f, a[0].text, a[1].text, a[2].text);
    else if (strcmp(kinds, "sf") == 0)
        ComposeReport(status, statusBytes, whole, f, a[0].text, a[1].number);
    else if (strcmp(kinds, "sd") == 0)
        ComposeReport(status, statusBytes, whole, f, a[0].text, (int)a[1].number);
    else if (strcmp(kinds, "sl") == 0)
        ComposeReport(status, statusBytes, whole, f, a[0].text, (long)a[1].number);
    else if (strcmp(kinds, "ds") == 0)
        ComposeReport(status, statusBytes, whole, f, (int)a[0].number, a[1].text);
    else if (strcmp(kinds, "dL") == 0)
        ComposeReport(status, statusBytes, whole, f, (int)a[0].number, (int64_t)a[1].number);
    else if (strcmp(kinds, "sfd") == 0)
        ComposeReport(status, statusBytes, whole, f, a[0].text, a[1].number, (int)a[2].number);
    else if (strcmp(kinds, "dds") == 0)
        ComposeReport(status, statusBytes, whole, f, (int)a[0].number, (int)a[1].number,
                      a[2].text);
    else
        return 0;                         /* a kind list this composer was not given */
    // Returns 1 even when the text was cut to fit status or the full copy could not be allocated.
    // The caller tells these cases apart by *whole.
    return 1;
}
