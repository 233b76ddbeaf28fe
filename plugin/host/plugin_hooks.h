/* plugin_hooks.h - the four calls the host makes into the parts above it (batch/, java/,
 * script/).
 * The host knows them only through this table; np_entry_points.cpp, which sees every
 * part, defines it. */
#ifndef PLUGIN_HOOKS_H
#define PLUGIN_HOOKS_H

#include "np_interface.h"

typedef struct PluginHooks {
    /* Stops the batch fetching for an instance that is destroyed (AbandonBatch). */
    void (*abandonBatch)(NPP instance);
    /* Drops the list or listing still arriving for an instance that is destroyed
     * (DropStreamOf): its stream will not end. */
    void (*dropStreamOf)(NPP instance);
    /* Calls doit(message) on the Java peer of an instance (Simple_doit). */
    void (*sendToPeer)(JRIEnv *env, jref peer, jref message);
    /* Cuts the scriptable object of an instance that is destroyed from it and gives up
     * the plug-in's reference (DropScriptObject). */
    void (*dropScriptObject)(NPP instance);
} PluginHooks;

extern const PluginHooks gPluginHooks;

#endif /* PLUGIN_HOOKS_H */
