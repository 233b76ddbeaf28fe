/* script_object.h - the scriptable object of an instance, for browsers that offer a page's
 * script no Java but their scripting interface: `document.Simple.saveString(url, i)` and
 * the other natives of the class Simple reach the same page procedures as through Java. */
#ifndef SCRIPT_OBJECT_H
#define SCRIPT_OBJECT_H

#include "np_interface.h"

/* Answers NPPVpluginScriptableNPObject with the instance's object (made at the first
 * question, one reference kept by the plug-in), retained once more for the caller.
 * Returns NPERR_NO_ERROR; NPERR_INVALID_INSTANCE_ERROR for a null instance or one without
 * its record; NPERR_INVALID_PARAM for a null value pointer; NPERR_GENERIC_ERROR for any
 * other variable or when the plug-in does not run on the scripting interface (a browser
 * with Java, or an inert plug-in); NPERR_OUT_OF_MEMORY_ERROR when the browser makes no
 * object. *value is written only on success. */
NPError NPP_GetValue(NPP instance, NPPVariable variable, void *value);

/* The instance is being destroyed: its object, if it has one, is cut from it (every later
 * call raises a script exception and changes nothing) and the plug-in's reference is
 * given up. Cannot fail. */
void DropScriptObject(NPP instance);

#endif /* SCRIPT_OBJECT_H */
