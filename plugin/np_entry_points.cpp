/* np_entry_points.cpp - the three entry points the browser finds by name: hand over the
 * plug-in's callbacks, keep the browser's table, bind Java (or, in a browser without Java
 * that offers its scripting interface, hand out scriptable objects instead), and let go
 * at unload. The one file that sees all four parts (host/, batch/, java/, script/): it
 * also fills the host's table of calls into the parts above it (gPluginHooks). */
#include "np_entry_points.h"

#include "browser_calls.h"
#include "instances.h"
#include "java_bindings.h"
#include "page_calls.h"
#include "plugin_hooks.h"
#include "queue.h"
#include "queue_append.h"
#include "script_calls.h"
#include "script_object.h"
#include "streams.h"

const PluginHooks gPluginHooks = {
    AbandonBatch,   /* abandonBatch */
    DropStreamOf,   /* dropStreamOf */
    Simple_doit,    /* sendToPeer */
    DropScriptObject, /* dropScriptObject */
};

/* The browser's version word: major version in the high byte, minor in the low. */
#define VERSION_MAJOR(word)  (((word) >> 8) & 0xFF)
#define VERSION_MINOR(word)  ((word) & 0xFF)

/* The plug-in's own start of a load: nothing to prepare beyond the load values. Returns
 * NPERR_NO_ERROR; cannot fail. */
static NPError NPP_Initialize(void)
{
    return NPERR_NO_ERROR;
}

/* The plug-in's own end of a load: undoes the Java bindings, Simple first, when the
 * plug-in has a Java environment. Keeps javaEnv and every open file as they are. Cannot
 * fail. */
static void NPP_Shutdown(void)
{
    if (gPlugin.javaEnv == NULL)
        return;
    unuse_Simple(gPlugin.javaEnv);
    unuse_netscape_plugin_Plugin(gPlugin.javaEnv);
}

/* Fills the browser-owned plug-in table in place (all but urlnotify and javaClass, which
 * wait for the browser's version) and keeps its address for NP_Initialize. The size
 * member is neither read nor written.
 * Returns NPERR_NO_ERROR, or NPERR_INVALID_FUNCTABLE_ERROR for a null table (nothing
 * changed). */
extern "C" NPError WINAPI NP_GetEntryPoints(NPPluginFuncs *pFuncs)
{
    if (pFuncs == NULL)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    pFuncs->version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
    pFuncs->newp = NPP_New;
    pFuncs->destroy = NPP_Destroy;
    pFuncs->setwindow = NPP_SetWindow;
    pFuncs->newstream = NPP_NewStream;
    pFuncs->destroystream = NPP_DestroyStream;
    pFuncs->asfile = NPP_StreamAsFile;
    pFuncs->writeready = NPP_WriteReady;
    pFuncs->write = NPP_Write;
    pFuncs->print = NPP_Print;
    pFuncs->event = NULL;                 /* the plug-in handles no platform events */
    gPlugin.pluginFuncs = pFuncs;
    return NPERR_NO_ERROR;
}

/* Whether the browser's plug-in table is long enough to hold a member. */
#define TABLE_HOLDS(table, member) NP_TABLE_HAS(table, NPPluginFuncs, member)

/* Completes the plug-in table for a browser with URL notification and Java: the
 * notification callback and a global reference to the class Simple (null when the
 * plug-in runs without its Java bridge). Without a Java environment, a browser that offers its
 * scripting interface gets NPP_GetValue instead, and the plug-in runs with scripting
 * objects (gPlugin.scripting); a user agent that refuses Java gets neither. A member is
 * written only when the browser's table, by its size, holds it. Cannot fail. */
static void CompletePluginTable(NPPluginFuncs *table)
{
    if (TABLE_HOLDS(table, urlnotify))
        table->urlnotify = NPP_URLNotify;
    if (TABLE_HOLDS(table, javaClass))
        table->javaClass = NULL;
    jref javaClass = NPP_GetJavaClass();
    if (javaClass == NULL) {
        /* A browser whose Java environment lacks the class Simple stays inert, as before:
         * only one without Java gets the scripting objects. */
        if (!UserAgentRefusesJava() && ScriptingOffered() && TABLE_HOLDS(table, getvalue) &&
            NPN_GetJavaEnv() == NULL) {
            table->getvalue = NPP_GetValue;
            gPlugin.scripting = 1;
        }
        return;
    }
    /* The reference is made through the environment the browser gives now; the browser
     * owns it from here, the plug-in never releases it. */
    JRIEnv *env = NPN_GetJavaEnv();
    if (env != NULL && TABLE_HOLDS(table, javaClass))
        table->javaClass = (*env)->NewGlobalRef(env, JRI_OP_NewGlobalRef, javaClass);
}

/* Keeps the browser's table (also when its version is refused) and, for a browser of
 * minor version 9 or more, completes the plug-in table and binds the Java classes.
 * The bridge is chosen for this browser alone: what an earlier NP_Initialize in the same
 * process chose (its Java environment, or the scripting objects) is forgotten first, so a
 * browser that offers neither gets inert instances, never a bridge to a browser gone.
 * Called before NP_GetEntryPoints there is no plug-in table to complete: the plug-in
 * then runs without its Java bridge, as with an older browser.
 * Returns NPERR_NO_ERROR; NPERR_INVALID_FUNCTABLE_ERROR for a null table (nothing
 * changed); NPERR_INCOMPATIBLE_VERSION_ERROR for a major version other than 0 (no
 * bridge). */
extern "C" NPError WINAPI NP_Initialize(NPNetscapeFuncs *pFuncs)
{
    if (pFuncs == NULL)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    gPlugin.navigatorFuncs = pFuncs;
    gPlugin.javaEnv = NULL;
    gPlugin.scripting = 0;
    if (VERSION_MAJOR(pFuncs->version) != NP_VERSION_MAJOR)
        return NPERR_INCOMPATIBLE_VERSION_ERROR;
    if (VERSION_MINOR(pFuncs->version) >= NPVERS_HAS_NOTIFICATION && gPlugin.pluginFuncs != NULL)
        CompletePluginTable(gPlugin.pluginFuncs);
    return NPP_Initialize();
}

/* Releases the Java bindings and the queue index, forgets a press left open, and forgets the browser's table and its
 * scripting objects: no browser call can be made after this, and no NPP_GetValue hands
 * out an object. javaEnv is kept (the bindings were undone through it); the next
 * NP_Initialize chooses the bridge afresh. Returns NPERR_NO_ERROR; cannot fail. */
extern "C" NPError WINAPI NP_Shutdown(void)
{
    NPP_Shutdown();
    ForgetQueueIndex();
    ForgetPress();
    gPlugin.navigatorFuncs = NULL;
    gPlugin.scripting = 0;
    return NPERR_NO_ERROR;
}
