/* script_runtime.h - the scripting interface of the host's "today" personality: what a
 * browser of today offers a plug-in in place of Java (identifiers, objects with reference
 * counts, variants, invoke and hasMethod, exceptions), and the calls the page's script
 * makes through it */
#ifndef SCRIPT_RUNTIME_H
#define SCRIPT_RUNTIME_H

#include <string>
#include <vector>

#include "browser_host.h"

/* Fills the scripting members of the browser table. Cannot fail. */
void FillScriptingFuncs(NPNetscapeFuncs *funcs);

/* The page script's values (ScriptValue, browser_host.h). */
ScriptValue ScriptUndefined(void);
ScriptValue ScriptNull(void);
ScriptValue ScriptNumber(double number);
ScriptValue ScriptText(const std::string &text);

/* The object a script reaches for the instance (document.NAME): asked of the plug-in with
 * NPP_GetValue(NPPVpluginScriptableNPObject) at the first use and kept by the host (one
 * reference) until the instance is destroyed. Null with *error when the plug-in offers
 * none. */
NPObject *ScriptObjectOf(HostInstance *instance, std::string *error);

/* object.method(args...) as a script calls it: hasMethod, then invoke with the arguments
 * as variants, as a script engine converts them: undefined as void, null as null, a whole
 * number within the int32 range as an int32 (any other number as a double), a string as
 * UTF-8 bytes with their count and no NUL after them. Returns
 * true with *result (a number as a double, void for none); false with *error (the
 * plug-in's exception, or why the call could not be made). */
bool ScriptCall(NPObject *object, const char *method, const std::vector<ScriptValue> &args, double *result,
                std::string *error);

/* After NPP_Destroy of an instance: its objects still alive are invalidated and the
 * host's reference is given up. Cannot fail. */
void ScriptInstanceGone(HostInstance *instance);

/* Objects made and not yet deallocated (each still counted is a leak at exit). */
int ScriptLiveObjects(void);

#endif /* SCRIPT_RUNTIME_H */
