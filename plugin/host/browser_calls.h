/* browser_calls.h - the calls the plug-in makes into the browser, through the table the
 * browser gave NP_Initialize. */
#ifndef BROWSER_CALLS_H
#define BROWSER_CALLS_H

#include "plugin_state.h"

NPError NPN_GetURL(NPP instance, const char *url, const char *window);
NPError NPN_NewStream(NPP instance, NPMIMEType type, const char *window, NPStream **stream);
int32_t NPN_Write(NPP instance, NPStream *stream, int32_t len, void *buffer);
NPError NPN_DestroyStream(NPP instance, NPStream *stream, NPReason reason);
void   *NPN_MemAlloc(uint32_t size);
void    NPN_MemFree(void *ptr);
JRIEnv *NPN_GetJavaEnv(void);
jref    NPN_GetJavaPeer(NPP instance);

#endif /* BROWSER_CALLS_H */
