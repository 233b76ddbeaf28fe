/* page_natives.h - the native methods of the Java class Simple that the Batch Download
 * Window's script calls: exported under their C names; and the procedures behind them,
 * which the scriptable object of a browser without Java calls as well. */
#ifndef PAGE_NATIVES_H
#define PAGE_NATIVES_H

#include <stdint.h>

#include "np_interface.h"

extern "C" {
void native_Simple_saveString(JRIEnv *env, jref self, jref url, jint index);
jint native_Simple_getIt(JRIEnv *env, jref self);
jbool native_Simple_getString(JRIEnv *env, jref self, jref s);
void native_Simple_printToStdout(JRIEnv *env, jref self, jref text);
void native_Simple_tricky(JRIEnv *env, jref self, jref jsobj, jint i);
}

/* Who called a page procedure: the Java runtime (env and the receiving Simple object: the
 * instance is found through the object's peer, when a report needs it) or an instance's
 * scriptable object (instance set, env and self null). */
typedef struct NativeCaller {
    JRIEnv *env;
    jref    self;
    NPP     instance;
} NativeCaller;

/* The procedures behind the natives, taking the characters of a string (UTF-8, ended by
 * a NUL, null for a null string) instead of a Java string. Each native is one call of its
 * procedure; the scriptable object calls them after checking the script's arguments. */
void    PageSaveString(const NativeCaller *caller, const char *url, int32_t index);
int32_t PageGetIt(const NativeCaller *caller);
int     PageGetString(void);
void    PagePrintToStdout(const char *text);

#endif /* PAGE_NATIVES_H */
