/* script_object.cpp - the scriptable object of an instance (browsers without Java that
 * offer their scripting interface). A page's script calls it as it called the instance's
 * Java peer: the five natives of the class Simple, by name, with the same arguments; each
 * call is checked and converted here and then runs the very procedure the Java native
 * runs (batch/page_calls.cpp), so texts, files and checks are the same whichever bridge the
 * page used, and a script gets nothing more than Java gave it.
 *
 * What arrives is checked before anything runs: the count of arguments, and each one's
 * type. A text is a string (UTF-8 bytes with a count, no NUL after them), null or
 * undefined; a string is copied into a NUL-ended block of its own length before a
 * procedure sees it, so no procedure reads past the script's bytes, and one holding a NUL
 * byte is refused (a C text would end there; a Java string never gave the natives one).
 * Undefined is taken as null wherever null is taken (a text, tricky's object): a script
 * engine passes an array slot or variable never set as undefined (the page's saveArray()
 * sends adata[0], which no script line fills, at the start of every press), and LiveConnect
 * turned undefined into a null String before a native saw it. A number is an int32, or a
 * double that is a whole number within the int32 range. Anything else raises a script
 * exception and changes nothing: the script's loop stops there, as at any exception.
 *
 * Life of an object: made by the browser (NPN_CreateObject) at the first NPP_GetValue of
 * its instance, which keeps one reference in InstanceData; each NPP_GetValue retains it
 * once more for the browser. NPP_Destroy cuts it from its instance and gives up the
 * plug-in's reference (DropScriptObject); the browser's references may outlive the
 * instance, so every call checks that the instance is still there. */
#include "script_object.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "browser_calls.h"
#include "page_calls.h"
#include "script_calls.h"

/* The object the browser sees: an NPObject with the instance it belongs to after it. */
typedef struct ScriptObject {
    NPObject header;
    NPP      instance;      /* null once the instance is destroyed */
} ScriptObject;

/* What a method takes in each place. */
typedef enum ScriptArgKind {
    ARG_TEXT,               /* a string, null or undefined: the characters, or null */
    ARG_NUMBER,             /* an int32, or a double holding a whole int32 */
    ARG_OBJECT              /* an object, null or undefined: not looked at (tricky's
                               JavaScript object) */
} ScriptArgKind;

#define SCRIPT_MAX_ARGS 2

/* The arguments of one call as the procedures take them. */
typedef struct ScriptArgs {
    char   *text[SCRIPT_MAX_ARGS];      /* malloc'ed copies, or null */
    int32_t number[SCRIPT_MAX_ARGS];
} ScriptArgs;

typedef void (*ScriptMethodProc)(const PageCaller *caller, const ScriptArgs *args,
                                 NPVariant *result);

typedef struct ScriptMethod {
    const char      *name;
    uint32_t         argCount;
    ScriptArgKind    args[SCRIPT_MAX_ARGS];
    const char      *usage;             /* for the exception text */
    ScriptMethodProc run;
} ScriptMethod;

static void RunSaveString(const PageCaller *caller, const ScriptArgs *args, NPVariant *result)
{
    PageSaveString(caller, args->text[0], args->number[1]);
    result->type = NPVariantType_Void;
}

static void RunGetIt(const PageCaller *caller, const ScriptArgs *args, NPVariant *result)
{
    (void)args;
    result->type = NPVariantType_Int32;
    result->value.intValue = PageGetIt(caller);
}

static void RunGetString(const PageCaller *caller, const ScriptArgs *args, NPVariant *result)
{
    (void)caller;
    (void)args;                           /* the string is not used, as with Java */
    result->type = NPVariantType_Bool;
    result->value.boolValue = PageGetString() != 0;
}

static void RunPrintToStdout(const PageCaller *caller, const ScriptArgs *args, NPVariant *result)
{
    (void)caller;
    PagePrintToStdout(args->text[0]);
    result->type = NPVariantType_Void;
}

static void RunTricky(const PageCaller *caller, const ScriptArgs *args, NPVariant *result)
{
    (void)caller;
    (void)args;                           /* does nothing, as the native */
    result->type = NPVariantType_Void;
}

/* The natives of the class Simple, with the Java signatures' arguments. */
static const ScriptMethod kMethods[] = {
    { "saveString",    2, { ARG_TEXT, ARG_NUMBER },   "saveString(string or null, number)", RunSaveString },
    { "getIt",         0, { ARG_TEXT, ARG_TEXT },     "getIt()",                            RunGetIt },
    { "getString",     1, { ARG_TEXT, ARG_TEXT },     "getString(string or null)",          RunGetString },
    { "printToStdout", 1, { ARG_TEXT, ARG_TEXT },     "printToStdout(string or null)",      RunPrintToStdout },
    { "tricky",        2, { ARG_OBJECT, ARG_NUMBER }, "tricky(object or null, number)",     RunTricky },
};
#define METHOD_COUNT ((int)(sizeof kMethods / sizeof kMethods[0]))

/* The method an identifier names, or null (an integer identifier, or no such name). */
static const ScriptMethod *FindMethod(NPIdentifier name)
{
    if (name == NULL || !NPN_IdentifierIsString(name))
        return NULL;
    NPUTF8 *text = NPN_UTF8FromIdentifier(name);
    if (text == NULL)
        return NULL;
    const ScriptMethod *found = NULL;
    for (int i = 0; i < METHOD_COUNT && found == NULL; i++)
        if (strcmp(text, kMethods[i].name) == 0)
            found = &kMethods[i];
    NPN_MemFree(text);
    return found;
}

/* Whether a script passed no value: null, or undefined (a slot or variable never set),
 * which a Java native received as null alike. */
static int IsNullOrUndefined(const NPVariant *arg)
{
    return arg->type == NPVariantType_Null || arg->type == NPVariantType_Void;
}

/* Converts one argument into args at place. Returns NULL, or the reason it is refused. */
static const char *TakeArgument(ScriptArgKind kind, const NPVariant *arg, int place, ScriptArgs *args)
{
    switch (kind) {
    case ARG_TEXT: {
        if (IsNullOrUndefined(arg))
            return NULL;                  /* a null string */
        if (arg->type != NPVariantType_String)
            return "must be a string or null";
        const NPString *string = &arg->value.stringValue;
        uint32_t length = string->UTF8Length;
        if (length > 0 && string->UTF8Characters == NULL)
            return "is a string without characters";
        if (length > 0 && memchr(string->UTF8Characters, '\0', length) != NULL)
            return "holds a NUL character";
        if (length == UINT32_MAX)
            return "is too long";
        char *copy = (char *)malloc((size_t)length + 1);
        if (copy == NULL)
            return "is too long";
        if (length > 0)
            memcpy(copy, string->UTF8Characters, length);
        copy[length] = '\0';
        args->text[place] = copy;
        return NULL;
    }
    case ARG_NUMBER:
        if (arg->type == NPVariantType_Int32) {
            args->number[place] = arg->value.intValue;
            return NULL;
        }
        if (arg->type == NPVariantType_Double) {
            double value = arg->value.doubleValue;
            if (!(value >= -2147483648.0 && value <= 2147483647.0) || floor(value) != value)
                return "must be a whole number from -2147483648 to 2147483647";
            args->number[place] = (int32_t)value;
            return NULL;
        }
        return "must be a number";
    case ARG_OBJECT:
    default:
        if (IsNullOrUndefined(arg) || arg->type == NPVariantType_Object)
            return NULL;
        return "must be an object or null";
    }
}

static void FreeArguments(ScriptArgs *args)
{
    for (int i = 0; i < SCRIPT_MAX_ARGS; i++) {
        free(args->text[i]);
        args->text[i] = NULL;
    }
}

/* Raises "<usage>: <reason>" on the object. */
static void Refuse(NPObject *object, const ScriptMethod *method, const char *reason)
{
    char message[200];
    snprintf(message, sizeof message, "%s: %s", method != NULL ? method->usage : "Simple", reason);
    NPN_SetException(object, message);
}

/* The class's procedures. */

static NPObject *AllocateObject(NPP instance, NPClass *objectClass)
{
    ScriptObject *object = (ScriptObject *)calloc(1, sizeof(ScriptObject));
    if (object == NULL)
        return NULL;
    object->header._class = objectClass;
    object->instance = instance;
    return &object->header;
}

static void DeallocateObject(NPObject *object)
{
    free(object);
}

/* The browser gives the object up with its instance: later calls are refused. */
static void InvalidateObject(NPObject *object)
{
    ((ScriptObject *)object)->instance = NULL;
}

static bool HasMethod(NPObject *object, NPIdentifier name)
{
    (void)object;
    return FindMethod(name) != NULL;
}

static bool Invoke(NPObject *object, NPIdentifier name, const NPVariant *args, uint32_t argCount,
                   NPVariant *result)
{
    if (result != NULL)
        result->type = NPVariantType_Void;
    const ScriptMethod *method = FindMethod(name);
    if (method == NULL) {
        Refuse(object, NULL, "no such method");
        return false;
    }
    NPP instance = ((ScriptObject *)object)->instance;
    if (instance == NULL) {
        Refuse(object, method, "the plug-in instance is gone");
        return false;
    }
    if (argCount != method->argCount || (argCount > 0 && args == NULL)) {
        char reason[80];
        snprintf(reason, sizeof reason, "takes %u argument%s, not %u", (unsigned)method->argCount,
                 method->argCount == 1 ? "" : "s", (unsigned)argCount);
        Refuse(object, method, reason);
        return false;
    }
    ScriptArgs taken = {};
    for (uint32_t i = 0; i < argCount; i++) {
        const char *refused = TakeArgument(method->args[i], &args[i], (int)i, &taken);
        if (refused != NULL) {
            char reason[120];
            snprintf(reason, sizeof reason, "argument %u %s", (unsigned)i + 1, refused);
            FreeArguments(&taken);
            Refuse(object, method, reason);
            return false;
        }
    }
    const PageCaller caller = { instance, NULL, NULL };
    NPVariant answer = {};
    method->run(&caller, &taken, &answer);
    FreeArguments(&taken);
    if (result != NULL)
        *result = answer;
    return true;
}

static bool InvokeDefault(NPObject *object, const NPVariant *args, uint32_t argCount, NPVariant *result)
{
    (void)args;
    (void)argCount;
    if (result != NULL)
        result->type = NPVariantType_Void;
    Refuse(object, NULL, "the object itself cannot be called");
    return false;
}

/* The object has methods only: no property can be read, written or removed. */
static bool HasProperty(NPObject *object, NPIdentifier name)
{
    (void)object;
    (void)name;
    return false;
}

static bool GetProperty(NPObject *object, NPIdentifier name, NPVariant *result)
{
    (void)object;
    (void)name;
    if (result != NULL)
        result->type = NPVariantType_Void;
    return false;
}

static bool SetProperty(NPObject *object, NPIdentifier name, const NPVariant *value)
{
    (void)object;
    (void)name;
    (void)value;
    return false;
}

static bool RemoveProperty(NPObject *object, NPIdentifier name)
{
    (void)object;
    (void)name;
    return false;
}

static NPClass sScriptClass = {
    NP_CLASS_STRUCT_VERSION_1,
    AllocateObject,
    DeallocateObject,
    InvalidateObject,
    HasMethod,
    Invoke,
    InvokeDefault,
    HasProperty,
    GetProperty,
    SetProperty,
    RemoveProperty,
    NULL,                   /* enumerate: not in version 1 */
    NULL,                   /* construct: not in version 1 */
};

NPError NPP_GetValue(NPP instance, NPPVariable variable, void *value)
{
    if (instance == NULL)
        return NPERR_INVALID_INSTANCE_ERROR;
    if (variable != NPPVpluginScriptableNPObject || !gPlugin.scripting)
        return NPERR_GENERIC_ERROR;
    if (value == NULL)
        return NPERR_INVALID_PARAM;
    InstanceData *data = (InstanceData *)instance->pdata;
    if (data == NULL)
        return NPERR_INVALID_INSTANCE_ERROR;
    if (data->scriptObject == NULL) {
        data->scriptObject = NPN_CreateObject(instance, &sScriptClass);
        if (data->scriptObject == NULL)
            return NPERR_OUT_OF_MEMORY_ERROR;
    }
    *(NPObject **)value = NPN_RetainObject(data->scriptObject);
    return NPERR_NO_ERROR;
}

void DropScriptObject(NPP instance)
{
    InstanceData *data = instance != NULL ? (InstanceData *)instance->pdata : NULL;
    if (data == NULL || data->scriptObject == NULL)
        return;
    NPObject *object = data->scriptObject;
    data->scriptObject = NULL;
    ((ScriptObject *)object)->instance = NULL;
    NPN_ReleaseObject(object);
}
