/* page_natives.cpp - the native methods of the Java class Simple behind the Batch Download
 * Window's two buttons: saveString fills the queue, getIt starts the batch; getString,
 * printToStdout and tricky serve the class's other callers. Each native hands the Java
 * string's characters to its procedure (PageSaveString ...), which the scriptable object
 * of a browser without Java calls too: one body, whichever bridge the page used. */
#include "page_natives.h"

#include <string.h>

#include "file_calls.h"
#include "java_bindings.h"
#include "local_name.h"
#include "queue.h"
#include "queue_append.h"
#include "reports.h"
#include "streams.h"

#define MSG_ADDED        "%d new files added to batch.  Click [BATCH DOWNLOAD] button to actually download..."
#define MSG_NOTHING      "Nothing to add..."
#define MSG_NOT_QUEUED   "%s: not a file address the batch queue can hold - not added"
#define MSG_QUEUE_FAILED "Unable to write the Batch Download Queue - %s not added"

/* The plug-in instance of the receiving Simple object (its peer), or null. */
static NPP PeerInstance(JRIEnv *env, jref self)
{
    if (env == NULL || self == NULL)
        return NULL;
    return (NPP)(intptr_t)netscape_plugin_Plugin_getPeer(env, self);
}

/* The caller's instance: the scriptable object's own, or the Java peer's, asked only
 * when a report needs it (as the natives always did). */
static NPP CallerInstance(const NativeCaller *caller)
{
    if (caller->instance != NULL)
        return caller->instance;
    return PeerInstance(caller->env, caller->self);
}

/* The characters of a Java string (UTF-8), or null. */
static const char *StringChars(JRIEnv *env, jref string)
{
    if (env == NULL || string == NULL)
        return NULL;
    return (*env)->GetStringUTFChars(env, JRI_OP_GetStringUTFChars, string);
}

/* Index 0 opens an "ADD TO BATCH" press: the count of added files goes to 0 and the queue
 * file will be read afresh at the first append; the string is not looked at. Index -1
 * closes it: the index of the queue file is freed, the count is shown and sent
 * ("Nothing to add..." for 0) and kept. Any other index appends the URL to the queue file
 * unless a line there equals it, and counts it; a URL the queue cannot hold or a queue
 * that cannot be written is reported and not counted; a null URL is ignored. */
void PageSaveString(const NativeCaller *caller, const char *url, int32_t index)
{
    if (index == 0) {
        gPlugin.queueCount = 0;           /* queueCount as the files added, from here */
        ForgetQueueIndex();               /* the press reads the queue file once, afresh */
        return;
    }
    if (index == -1) {
        ForgetQueueIndex();               /* the press is over: its index is freed */
        NPP instance = CallerInstance(caller);
        if (gPlugin.queueCount != 0)      /* the files this press added */
            ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_ADDED, gPlugin.queueCount);
        else
            ReportStatus(instance, REPORT_SHOW | REPORT_SEND, MSG_NOTHING);
        return;
    }
    if (url == NULL)
        return;
    switch (AppendToQueue(url)) {
    case QUEUE_ADD_ADDED:
        gPlugin.queueCount++;             /* one more file added */
        break;
    case QUEUE_ADD_REFUSED:
        ReportStatus(CallerInstance(caller), REPORT_SHOW | REPORT_SEND, MSG_NOT_QUEUED, url);
        break;
    case QUEUE_ADD_FAILED:
        ReportStatus(CallerInstance(caller), REPORT_SHOW | REPORT_SEND, MSG_QUEUE_FAILED, url);
        break;
    default:
        break;                            /* already queued: shows only in the count */
    }
}

/* The string is looked at only for an appending index, as the press's first and last
 * calls carry none. */
extern "C" void native_Simple_saveString(JRIEnv *env, jref self, jref url, jint index)
{
    const NativeCaller caller = { env, self, NULL };
    const char *text = index == 0 || index == -1 ? NULL : StringChars(env, url);
    PageSaveString(&caller, text, index);
}

/* Starts the batch download on the caller's instance with startingBatch set around
 * StartBatch, then handles a stream end that arrived meanwhile. Returns 1 always;
 * StartBatch reports its own failures. */
int32_t PageGetIt(const NativeCaller *caller)
{
    gPlugin.startingBatch = 1;
    StartBatch(CallerInstance(caller));
    gPlugin.startingBatch = 0;
    RunDeferredStreamEnd();
    return 1;
}

extern "C" jint native_Simple_getIt(JRIEnv *env, jref self)
{
    const NativeCaller caller = { env, self, NULL };
    return PageGetIt(&caller);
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

/* The argument is not used. */
extern "C" jbool native_Simple_getString(JRIEnv *env, jref self, jref s)
{
    (void)env;
    (void)self;
    (void)s;
    return (jbool)PageGetString();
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

extern "C" void native_Simple_printToStdout(JRIEnv *env, jref self, jref text)
{
    (void)self;
    PagePrintToStdout(StringChars(env, text));
}

/* Does nothing. */
extern "C" void native_Simple_tricky(JRIEnv *env, jref self, jref jsobj, jint i)
{
    (void)env;
    (void)self;
    (void)jsobj;
    (void)i;
}
