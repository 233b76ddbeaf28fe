/* instances.h - the browser's instance callbacks: creation with its embed parameters and
 * settings, the window binding, printing, the write size, and destruction. */
#ifndef INSTANCES_H
#define INSTANCES_H

#include "plugin_state.h"

NPError NPP_New(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc,
                char *argn[], char *argv[], NPSavedData *saved);
NPError NPP_Destroy(NPP instance, NPSavedData **save);
NPError NPP_SetWindow(NPP instance, NPWindow *window);
int32_t NPP_WriteReady(NPP instance, NPStream *stream);
void    NPP_Print(NPP instance, NPPrint *platformPrint);

#endif /* INSTANCES_H */
