/* page_calls.h - what the Batch Download Window's script asks of the plug-in: ADD TO BATCH
 * (PageSaveString), BATCH DOWNLOAD (PageGetIt) and the class's other calls. Both bridges
 * call these procedures, the Java natives and the scriptable object alike, each after
 * converting what its host handed over. */
#ifndef PAGE_CALLS_H
#define PAGE_CALLS_H

#include <stdint.h>

#include "np_interface.h"

/* Who called a page procedure: an instance's scriptable object (instance set), or the
 * Java runtime, whose instance is found through findInstance(context) only when a report
 * needs it (the receiving object's peer). */
typedef struct PageCaller {
    NPP         instance;
    NPP       (*findInstance)(const void *context);
    const void *context;
} PageCaller;

/* Messages of ADD TO BATCH. */
#define MSG_ADDED        "%d new files added to batch.  Click [BATCH DOWNLOAD] button to actually download..."
#define MSG_NOTHING      "Nothing to add..."
#define MSG_NOT_QUEUED   "%s: not a file address the batch queue can hold - not added"
#define MSG_QUEUE_FAILED "Unable to write the Batch Download Queue - %s not added"
#define MSG_ADD_WHILE_RUNNING "Sorry - a batch download is running.  %d files not added: press [ADD TO BATCH] again when it is done..."
#define MSG_ADD_QUEUE_IS_PAGE "%s holds a web page, not a download list - %d files not added.  Delete it to start a new batch."
#define MSG_ADD_QUEUE_TOO_NEW "%s was written for plugin vs %03.1f - %d files not added.  Upgrade the plugin, or delete the file to start a new batch."
#define MSG_ADD_QUEUE_UNREADABLE "%s cannot be read - %d files not added.  Check the download folder, then press [ADD TO BATCH] again."

/* The procedures behind the page's calls, taking the characters of a string (UTF-8, ended
 * by a NUL, null for a null string). */
void    PageSaveString(const PageCaller *caller, const char *url, int32_t index);
int32_t PageGetIt(const PageCaller *caller);
int     PageGetString(void);
void    PagePrintToStdout(const char *text);

#endif /* PAGE_CALLS_H */
