/* script_calls.h - the calls the plug-in makes into a later browser's scripting interface
 * (objects and identifiers), through the same saved table as every browser call. Each
 * call reads its member only when the browser's table is long enough to hold it. */
#ifndef SCRIPT_CALLS_H
#define SCRIPT_CALLS_H

#include "plugin_state.h"

/* Whether the browser offers scripting objects: minor version 14 or more and a table that
 * holds every member an object of the plug-in needs (identifiers, createobject,
 * retainobject, releaseobject). Cannot fail. */
int ScriptingOffered(void);

/* A new object of the class with one reference (the caller's), or null (not offered, or
 * the browser refused). */
NPObject *NPN_CreateObject(NPP instance, NPClass *objectClass);
/* One more reference to the object; returns it (null for null or when not offered). */
NPObject *NPN_RetainObject(NPObject *object);
/* Gives up one reference; nothing for null or when not offered. */
void      NPN_ReleaseObject(NPObject *object);
/* Whether the identifier names a string (not an integer index); 0 when not offered. */
int       NPN_IdentifierIsString(NPIdentifier identifier);
/* The identifier's name, NUL-ended, in a block of the browser's allocator that the caller
 * gives back with NPN_MemFree; null when not offered or not known. */
NPUTF8   *NPN_UTF8FromIdentifier(NPIdentifier identifier);
/* Raises a script exception with the message on the object's caller; nothing when the
 * browser's table has no setexception. */
void      NPN_SetException(NPObject *object, const char *message);

#endif /* SCRIPT_CALLS_H */
