/* np_entry_points.h - the three entry points the browser finds by name in NPTORV32.dll. */
#ifndef NP_ENTRY_POINTS_H
#define NP_ENTRY_POINTS_H

#include "np_interface.h"

extern "C" NPError WINAPI NP_GetEntryPoints(NPPluginFuncs *pFuncs);
extern "C" NPError WINAPI NP_Initialize(NPNetscapeFuncs *pFuncs);
extern "C" NPError WINAPI NP_Shutdown(void);

#endif /* NP_ENTRY_POINTS_H */
