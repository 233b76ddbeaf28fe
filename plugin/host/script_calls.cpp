/* script_calls.cpp - the calls into a later browser's scripting interface. The table the
 * browser gave NP_Initialize may end before any of them (every browser of the Java era
 * does): a member is read only when the table's size says the browser has it. */
#include "script_calls.h"

/* The browser's member, or null when there is no table, the table is too short to hold
 * it, or the browser left it empty. */
#define SCRIPT_FUNC(member)                                                              \
    (gPlugin.navigatorFuncs != NULL &&                                                   \
             NP_TABLE_HAS(gPlugin.navigatorFuncs, NPNetscapeFuncs, member)               \
         ? gPlugin.navigatorFuncs->member                                                \
         : NULL)

int ScriptingOffered(void)
{
    const NPNetscapeFuncs *funcs = gPlugin.navigatorFuncs;
    if (funcs == NULL || (funcs->version & 0xFF) < NPVERS_HAS_NPRUNTIME_SCRIPTING)
        return 0;
    return SCRIPT_FUNC(identifierisstring) != NULL && SCRIPT_FUNC(utf8fromidentifier) != NULL &&
           SCRIPT_FUNC(createobject) != NULL && SCRIPT_FUNC(retainobject) != NULL &&
           SCRIPT_FUNC(releaseobject) != NULL;
}

NPObject *NPN_CreateObject(NPP instance, NPClass *objectClass)
{
    NPN_CreateObjectProcPtr call = SCRIPT_FUNC(createobject);
    return call != NULL ? call(instance, objectClass) : NULL;
}

NPObject *NPN_RetainObject(NPObject *object)
{
    NPN_RetainObjectProcPtr call = SCRIPT_FUNC(retainobject);
    if (object == NULL || call == NULL)
        return NULL;
    return call(object);
}

void NPN_ReleaseObject(NPObject *object)
{
    NPN_ReleaseObjectProcPtr call = SCRIPT_FUNC(releaseobject);
    if (object != NULL && call != NULL)
        call(object);
}

int NPN_IdentifierIsString(NPIdentifier identifier)
{
    NPN_IdentifierIsStringProcPtr call = SCRIPT_FUNC(identifierisstring);
    return call != NULL && call(identifier);
}

NPUTF8 *NPN_UTF8FromIdentifier(NPIdentifier identifier)
{
    NPN_UTF8FromIdentifierProcPtr call = SCRIPT_FUNC(utf8fromidentifier);
    return call != NULL ? call(identifier) : NULL;
}

void NPN_SetException(NPObject *object, const char *message)
{
    NPN_SetExceptionProcPtr call = SCRIPT_FUNC(setexception);
    if (call != NULL)
        call(object, message);
}
