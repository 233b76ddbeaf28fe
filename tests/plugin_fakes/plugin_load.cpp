/* plugin_load.cpp - back to load values, and the browser's loading sequence. */
#include "plugin_load.h"

#include <cstring>

#include "java_bindings.h"
#include "np_entry_points.h"
#include "page_calls.h"
#include "plugin_state.h"
#include "queue_append.h"
#include "queue_file.h"

void ReloadPluginState(void)
{
    ForgetQueueIndex();                   /* the only memory the record holds */
    ForgetPress();
    gPlugin = PluginGlobalsAtLoad();
    QueueFileReset();
    gSimpleBinding = JavaClassBindingUnbound();
    gPluginClassBinding = JavaClassBindingUnbound();
}

NPError LoadPlugin(FakeBrowser &browser, NPPluginFuncs *table)
{
    ReloadPluginState();
    std::memset(table, 0, sizeof *table);
    table->size = sizeof *table;
    NPError result = NP_GetEntryPoints(table);
    if (result != NPERR_NO_ERROR)
        return result;
    return NP_Initialize(&browser.funcs);
}
