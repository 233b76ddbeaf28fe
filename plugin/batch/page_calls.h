/* page_calls.h - what the Batch Download Window's script asks of the plug-in: ADD TO BATCH
 * (PageSaveString), BATCH DOWNLOAD (PageGetIt) and the class's other calls. Both bridges
 * call these procedures, the Java natives and the scriptable object alike, each after
 * converting what its host handed over. */
#ifndef PAGE_CALLS_H
#define PAGE_CALLS_H

#include <stdint.h>

#include "np_interface.h"
#include "messages.h"

/* Who called a page procedure: an instance's scriptable object (instance set), or the
 * Java runtime, whose instance is found through findInstance(context) only when a report
 * needs it (the receiving object's peer). */
typedef struct PageCaller {
    NPP         instance;
    NPP       (*findInstance)(const void *context);
    const void *context;
} PageCaller;

/* The procedures behind the page's calls, taking the characters of a string (UTF-8, ended
 * by a NUL, null for a null string). */
void    PageSaveString(const PageCaller *caller, const char *url, int32_t index);
int32_t PageGetIt(const PageCaller *caller);
int     PageGetString(void);
void    PagePrintToStdout(const char *text);

/* Forgets an ADD TO BATCH press left open (no closing call came), as at load: the next
 * press's end counts only its own addresses. Called when the plug-in is shut down.
 * Cannot fail. */
void    ForgetPress(void);

#endif /* PAGE_CALLS_H */
