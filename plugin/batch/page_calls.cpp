/* page_calls.cpp - the procedures behind the Batch Download Window's two buttons:
 * PageSaveString fills the queue (ADD TO BATCH), PageGetIt starts the batch (BATCH
 * DOWNLOAD); PageGetString and PagePrintToStdout serve the page class's other calls. One
 * body, whichever bridge the page used: the Java natives and the scriptable object only
 * convert what their host handed over and call these. */
#include "page_calls.h"

#include <string.h>

#include "file_calls.h"
#include "local_name.h"
#include "queue.h"
#include "queue_append.h"
#include "reports.h"
#include "streams.h"

/* One ADD TO BATCH press, from its index 0 call to its index -1 call. The files it added
 * are counted in gPlugin.queueCount. */
typedef struct AddPress {
    int32_t refusal;        /* QUEUE_ADD_* answer that stopped the press, or 0: the press
                               adds nothing after it (the queue will not change meanwhile) */
    int32_t notAdded;       /* addresses of the press not added because of it */
    double  queueVersion;   /* with QUEUE_ADD_QUEUE_TOO_NEW: the version the queue names */
    int32_t listed;         /* addresses the queue held already */
    int32_t notAddresses;   /* addresses the queue cannot hold (QUEUE_ADD_REFUSED) */
    int32_t notWritten;     /* addresses whose append failed (QUEUE_ADD_FAILED) */
} AddPress;

static AddPress sPress;

/* The caller's instance: the scriptable object's own, or the one its bridge finds (the
 * Java peer's), asked only when a report needs it (as the natives always did). */
static NPP CallerInstance(const PageCaller *caller)
{
    if (caller->instance != NULL)
        return caller->instance;
    return caller->findInstance != NULL ? caller->findInstance(caller->context) : NULL;
}

/* Reports the end of a press that a refusal stopped: why nothing more was added, naming
 * the queue file, and how many addresses were not added. Logged too: the user may look
 * for them later. */
static void ReportRefusedPress(NPP instance)
{
    char path[QUEUE_PATH_BYTES] = "";
    ComposeDirFilePath(gPlugin.downloadDir, QUEUE_FILE_NAME, path, sizeof path);
    const int channels = REPORT_SHOW | REPORT_SEND | REPORT_LOG;
    switch (sPress.refusal) {
    case QUEUE_ADD_BATCH_RUNNING:
        ReportStatus(instance, channels, MSG_ADD_WHILE_RUNNING, sPress.notAdded);
        break;
    case QUEUE_ADD_LIST_ARRIVING:
        ReportStatus(instance, channels, MSG_ADD_WHILE_LIST, OutputOwnerUrl(), sPress.notAdded);
        break;
    case QUEUE_ADD_HELD_ELSEWHERE:
        ReportStatus(instance, channels, MSG_ADD_QUEUE_HELD, path, sPress.notAdded);
        break;
    case QUEUE_ADD_QUEUE_IS_PAGE:
        ReportStatus(instance, channels, MSG_ADD_QUEUE_IS_PAGE, path, sPress.notAdded);
        break;
    case QUEUE_ADD_QUEUE_TOO_NEW:
        ReportStatus(instance, channels, MSG_ADD_QUEUE_TOO_NEW, path, sPress.queueVersion,
                     sPress.notAdded);
        break;
    default:
        ReportStatus(instance, channels, MSG_ADD_QUEUE_UNREADABLE, path, sPress.notAdded);
        break;
    }
}

/* Reports the end of a press that nothing stopped: the files added ("Nothing to add..."
 * only when every address was listed already), or, when some address was not added, the
 * counts of added, listed already and not added with the reason (logged too). */
static void ReportPressEnd(NPP instance)
{
    int32_t notAdded = sPress.notAddresses + sPress.notWritten;
    if (notAdded == 0) {
        if (gPlugin.queueCount != 0)      /* the files this press added */
            ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_ADDED, gPlugin.queueCount);
        else
            ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_NOTHING);
        return;
    }
    const char *reason = sPress.notWritten == 0   ? MSG_REASON_NOT_ADDRESS
                       : sPress.notAddresses == 0 ? MSG_REASON_NOT_WRITTEN
                                                  : MSG_REASON_NOT_ADDRESS "; " MSG_REASON_NOT_WRITTEN;
    ReportStatus(instance, REPORT_SHOW | REPORT_SEND | REPORT_LOG, MSG_ADD_NOT_ALL,
                 gPlugin.queueCount, sPress.listed, notAdded, reason);
}

/* Index 0 opens an "ADD TO BATCH" press: the count of added files goes to 0 and the queue
 * file will be read afresh at the first append; the string is not looked at. Index -1
 * closes it: the index of the queue file is freed, the outcome is shown and sent
 * (ReportPressEnd) and the count kept. Any other index appends the URL to the queue file
 * unless an entry there equals it, and counts it; a URL the queue cannot hold or a queue
 * that cannot be written is reported, logged and counted as not added; a null URL is
 * ignored. A queue that must not be added to (a list arrives that will replace it, a
 * batch starts or reads it, here or in another process, the batch would refuse it, it
 * cannot be read) stops the press: nothing more is tried, and its end says why and how
 * many addresses were not added, instead of a count of added files. */
void PageSaveString(const PageCaller *caller, const char *url, int32_t index)
{
    if (index == 0) {
        gPlugin.queueCount = 0;           /* queueCount as the files added, from here */
        sPress = AddPress{};
        ForgetQueueIndex();               /* the press reads the queue file once, afresh */
        return;
    }
    if (index == -1) {
        ForgetQueueIndex();               /* the press is over: its index is freed */
        NPP instance = CallerInstance(caller);
        if (sPress.refusal != 0)
            ReportRefusedPress(instance);
        else
            ReportPressEnd(instance);
        sPress = AddPress{};
        return;
    }
    if (url == NULL)
        return;
    if (sPress.refusal != 0) {
        sPress.notAdded++;
        return;
    }
    double queueVersion = 0.0;
    int answer = AppendToQueue(url, &queueVersion);
    switch (answer) {
    case QUEUE_ADD_ADDED:
        gPlugin.queueCount++;             /* one more file added */
        break;
    case QUEUE_ADD_REFUSED:
        sPress.notAddresses++;
        ReportStatus(CallerInstance(caller), REPORT_SHOW | REPORT_SEND | REPORT_LOG,
                     MSG_NOT_QUEUED, url);
        break;
    case QUEUE_ADD_FAILED:
        sPress.notWritten++;
        ReportStatus(CallerInstance(caller), REPORT_SHOW | REPORT_SEND | REPORT_LOG,
                     MSG_QUEUE_FAILED, url);
        break;
    case QUEUE_ADD_DUPLICATE:
        sPress.listed++;                  /* listed already: shows only in the counts */
        break;
    case QUEUE_ADD_LIST_ARRIVING:
    case QUEUE_ADD_HELD_ELSEWHERE:
    case QUEUE_ADD_BATCH_RUNNING:
    case QUEUE_ADD_QUEUE_IS_PAGE:
    case QUEUE_ADD_QUEUE_TOO_NEW:
    case QUEUE_ADD_UNREADABLE:
        sPress.refusal = answer;
        sPress.notAdded = 1;
        sPress.queueVersion = queueVersion;
        break;
    default:
        break;
    }
}

void ForgetPress(void)
{
    sPress = AddPress{};
}

/* Starts the batch download on the caller's instance with startingBatch set around
 * StartBatch, then handles a stream end that arrived meanwhile. Returns 1 always;
 * StartBatch reports its own failures. */
int32_t PageGetIt(const PageCaller *caller)
{
    gPlugin.startingBatch = 1;
    StartBatch(CallerInstance(caller));
    gPlugin.startingBatch = 0;
    RunDeferredStreamEnd();
    return 1;
}

/* Reads the next line of the listing copy (opened at the first call, in pieces of at most
 * NATIVE_LINE_BYTES - 1 characters). Returns 1 while a line was read; at the end
 * closes the listing and returns 0, so the next call starts again at the first line.
 * Returns 0 when the listing copy cannot be opened. */
int PageGetString(void)
{
    if (gPlugin.listingReader == NULL) {
        char path[QUEUE_PATH_BYTES];
        if (ComposeDirFilePath(gPlugin.downloadDir, LISTING_FILE_NAME, path,
                               sizeof path) != 0)
            return 0;
        gPlugin.listingReader = gFileCalls.openStream(path, "r");
        if (gPlugin.listingReader == NULL)
            return 0;
    }
    char line[NATIVE_LINE_BYTES];
    if (fgets(line, sizeof line, gPlugin.listingReader) != NULL) {
        line[strcspn(line, "\n")] = '\0';
        return 1;
    }
    fclose(gPlugin.listingReader);
    gPlugin.listingReader = NULL;
    return 0;
}

/* Writes the text's characters to standard output exactly as they are (no line end, no
 * format directives) and flushes them. A null text writes nothing. */
void PagePrintToStdout(const char *text)
{
    if (text == NULL)
        return;
    fputs(text, stdout);
    fflush(stdout);
}
