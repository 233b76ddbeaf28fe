/* page_natives.cpp - the native methods of the Java class Simple behind the Batch Download
 * Window's two buttons: saveString fills the queue, getIt starts the batch; getString,
 * printToStdout and tricky serve the class's other callers. Each native hands the Java
 * string's characters to its page procedure (page_calls.h), with a way to find its
 * instance through the receiving object's peer. */
#include "page_natives.h"

#include <stdint.h>

#include "java_bindings.h"
#include "page_calls.h"

/* The Java side of one native call: what finds its instance when a report needs it. */
typedef struct JavaCaller {
    JRIEnv *env;
    jref    self;
} JavaCaller;

/* The plug-in instance of the receiving Simple object (its peer), or null. */
static NPP PeerInstance(const void *context)
{
    const JavaCaller *java = (const JavaCaller *)context;
    if (java->env == NULL || java->self == NULL)
        return NULL;
    return (NPP)(intptr_t)netscape_plugin_Plugin_getPeer(java->env, java->self);
}

/* The characters of a Java string (UTF-8), or null. */
static const char *StringChars(JRIEnv *env, jref string)
{
    if (env == NULL || string == NULL)
        return NULL;
    return (*env)->GetStringUTFChars(env, JRI_OP_GetStringUTFChars, string);
}

/* The string is looked at only for an appending index, as the press's first and last
 * calls carry none. */
extern "C" void native_Simple_saveString(JRIEnv *env, jref self, jref url, jint index)
{
    const JavaCaller java = { env, self };
    const PageCaller caller = { NULL, PeerInstance, &java };
    const char *text = index == 0 || index == -1 ? NULL : StringChars(env, url);
    PageSaveString(&caller, text, index);
}

extern "C" jint native_Simple_getIt(JRIEnv *env, jref self)
{
    const JavaCaller java = { env, self };
    const PageCaller caller = { NULL, PeerInstance, &java };
    return PageGetIt(&caller);
}

/* The argument is not used. */
extern "C" jbool native_Simple_getString(JRIEnv *env, jref self, jref s)
{
    (void)env;
    (void)self;
    (void)s;
    return (jbool)PageGetString();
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
