/* script_runtime.cpp - the scripting interface of a browser of today, as the host's
 * "today" personality offers it: identifiers (one per name or integer, kept for the whole
 * run), objects made through a class with a reference count (deallocated at 0), variants
 * and their release, exceptions. Every object and identifier the plug-in passes back is
 * checked; misuse is a fault, and objects never released are counted at exit. No script
 * engine: the page's script is played by page_actions.cpp through ScriptCall. */
#include "script_runtime.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <map>
#include <set>

// Appended after the bytes of each string argument in ScriptCall, so a plug-in that reads past
// UTF8Length finds these bytes and not a NUL.
#define STRING_GUARD "\x7F<not-part-of-the-string>"   /* after a string argument's bytes */

// One interned name or integer; isString tells whether name or number holds the value.
struct Identifier {
    bool isString;
    std::string name;
    int32_t number;
};

struct ObjectInfo {
    NPP owner;           /* the instance it was made for (null: none) */
    // Set by ScriptInstanceGone once the class's invalidate has been called, so a second pass
    // skips the object.
    bool invalidated;
};

// A deque keeps the addresses of earlier elements when it grows at the end, so every identifier
// handed out stays valid for the whole run.
static std::deque<Identifier> sIdentifiers;          /* NPIdentifier: an element's address */
// The two lookup maps point into sIdentifiers, so the string "1" and the integer 1 are separate
// identifiers.
static std::map<std::string, Identifier *> sByName;
static std::map<int32_t, Identifier *> sByNumber;
static std::map<NPObject *, ObjectInfo> sObjects;    /* live objects */
static std::string sException;                       /* set by setexception during a call */
// Pushes minus pops; the enabled flag itself is not kept.
static int sPopupDepth;

static const Identifier *KnownIdentifier(NPIdentifier id, const char *what)
{
    // A linear scan over every identifier, so a pointer that merely looks like one is never
    // dereferenced before it is found.
    for (const Identifier &known : sIdentifiers)
        if (&known == id)
            return &known;
    // Returns null after Fault, so each caller treats the id as unknown and answers false, null or
    // 0.
    Fault("%s: %p is no identifier of this browser", what, id);
    return nullptr;
}

static bool KnownObject(NPObject *object, const char *what)
{
    if (sObjects.count(object) != 0)
        return true;
    Fault("%s: %p is no live object of this browser", what, (void *)object);
    return false;
}

static NPIdentifier Script_GetStringIdentifier(const NPUTF8 *name)
{
    if (name == nullptr) {
        Fault("NPN_GetStringIdentifier: null name");
        return nullptr;
    }
    // Repeated requests for the same name return the same pointer.
    auto found = sByName.find(name);
    if (found != sByName.end())
        return found->second;
    // The name is copied into the element, so the caller's buffer need not outlive the call.
    sIdentifiers.push_back({true, name, 0});
    sByName[name] = &sIdentifiers.back();
    return &sIdentifiers.back();
}

static void Script_GetStringIdentifiers(const NPUTF8 **names, int32_t count, NPIdentifier *ids)
{
    // Does nothing when either array is null or count is zero or negative.
    for (int32_t i = 0; names != nullptr && ids != nullptr && i < count; i++)
        ids[i] = Script_GetStringIdentifier(names[i]);
}

static NPIdentifier Script_GetIntIdentifier(int32_t number)
{
    auto found = sByNumber.find(number);
    if (found != sByNumber.end())
        return found->second;
    sIdentifiers.push_back({false, "", number});
    sByNumber[number] = &sIdentifiers.back();
    return &sIdentifiers.back();
}

static bool Script_IdentifierIsString(NPIdentifier id)
{
    const Identifier *known = KnownIdentifier(id, "NPN_IdentifierIsString");
    return known != nullptr && known->isString;
}

static NPUTF8 *Script_UTF8FromIdentifier(NPIdentifier id)
{
    const Identifier *known = KnownIdentifier(id, "NPN_UTF8FromIdentifier");
    if (known == nullptr || !known->isString)
        return nullptr;
    // The copy is made with the host's memalloc and includes the NUL, so the plug-in can free it
    // with NPN_MemFree; null if that allocation fails.
    char *copy = (char *)gHost.navigatorFuncs.memalloc((uint32_t)known->name.size() + 1);
    if (copy != nullptr)
        memcpy(copy, known->name.c_str(), known->name.size() + 1);
    return copy;
}

static int32_t Script_IntFromIdentifier(NPIdentifier id)
{
    const Identifier *known = KnownIdentifier(id, "NPN_IntFromIdentifier");
    // A string or unknown identifier gives 0, the same as the integer identifier 0.
    return known != nullptr && !known->isString ? known->number : 0;
}

static NPObject *Script_CreateObject(NPP npp, NPClass *objectClass)
{
    if (objectClass == nullptr) {
        Fault("NPN_CreateObject: null class");
        return nullptr;
    }
    // A null npp is accepted and recorded as an object with no owner; a non-null one must be a
    // live instance.
    if (npp != nullptr && FindInstance(npp) == nullptr) {
        Fault("NPN_CreateObject: %p is no live instance", (void *)npp);
        return nullptr;
    }
    // Without an allocate function the object is zeroed with calloc, which matches the free in
    // Script_ReleaseObject.
    NPObject *object = objectClass->allocate != nullptr ? objectClass->allocate(npp, objectClass)
                                                        : (NPObject *)calloc(1, sizeof(NPObject));
    if (object == nullptr)
        return nullptr;
    // Class and count are set here even after the class's allocate, so every object starts with
    // exactly one reference.
    object->_class = objectClass;
    object->referenceCount = 1;
    sObjects[object] = {npp, false};
    return object;
}

static NPObject *Script_RetainObject(NPObject *object)
{
    // An unknown object is returned as given, with no count changed.
    if (KnownObject(object, "NPN_RetainObject"))
        object->referenceCount++;
    return object;
}

static void Script_ReleaseObject(NPObject *object)
{
    if (!KnownObject(object, "NPN_ReleaseObject"))
        return;
    // A count already at 0 is reported and left alone, not wrapped around.
    if (object->referenceCount == 0) {
        Fault("NPN_ReleaseObject: %p has no reference left", (void *)object);
        return;
    }
    if (--object->referenceCount > 0)
        return;
    // Erased before deallocation, so the object no longer counts as live and any later call with
    // this address faults unless a new object reuses it.
    sObjects.erase(object);
    if (object->_class->deallocate != nullptr)
        object->_class->deallocate(object);
    else
        free(object);
}

static bool Script_Invoke(NPP, NPObject *object, NPIdentifier name, const NPVariant *args, uint32_t count,
                          NPVariant *result)
{
    // A class without an invoke member makes the call fail without a fault; the NPP argument is
    // not used.
    if (!KnownObject(object, "NPN_Invoke") || object->_class->invoke == nullptr)
        return false;
    return object->_class->invoke(object, name, args, count, result);
}

static bool Script_InvokeDefault(NPP, NPObject *object, const NPVariant *args, uint32_t count, NPVariant *result)
{
    if (!KnownObject(object, "NPN_InvokeDefault") || object->_class->invokeDefault == nullptr)
        return false;
    return object->_class->invokeDefault(object, args, count, result);
}

static bool Script_Evaluate(NPP, NPObject *, NPString *, NPVariant *)
{
    // Always fails, since no script text is ever run.
    Report("NPN_Evaluate: this browser runs no script text");
    return false;
}

static bool Script_GetProperty(NPP, NPObject *object, NPIdentifier name, NPVariant *result)
{
    if (!KnownObject(object, "NPN_GetProperty") || object->_class->getProperty == nullptr)
        return false;
    return object->_class->getProperty(object, name, result);
}

static bool Script_SetProperty(NPP, NPObject *object, NPIdentifier name, const NPVariant *value)
{
    if (!KnownObject(object, "NPN_SetProperty") || object->_class->setProperty == nullptr)
        return false;
    return object->_class->setProperty(object, name, value);
}

static bool Script_RemoveProperty(NPP, NPObject *object, NPIdentifier name)
{
    if (!KnownObject(object, "NPN_RemoveProperty") || object->_class->removeProperty == nullptr)
        return false;
    return object->_class->removeProperty(object, name);
}

static bool Script_HasProperty(NPP, NPObject *object, NPIdentifier name)
{
    if (!KnownObject(object, "NPN_HasProperty") || object->_class->hasProperty == nullptr)
        return false;
    return object->_class->hasProperty(object, name);
}

static bool Script_HasMethod(NPP, NPObject *object, NPIdentifier name)
{
    if (!KnownObject(object, "NPN_HasMethod") || object->_class->hasMethod == nullptr)
        return false;
    return object->_class->hasMethod(object, name);
}

static void Script_ReleaseVariantValue(NPVariant *variant)
{
    if (variant == nullptr)
        return;
    // Strings are freed with the host's memfree, so a string a plug-in returns must come from
    // NPN_MemAlloc; an object variant gives up one reference.
    if (variant->type == NPVariantType_String && variant->value.stringValue.UTF8Characters != nullptr)
        gHost.navigatorFuncs.memfree((void *)variant->value.stringValue.UTF8Characters);
    else if (variant->type == NPVariantType_Object)
        Script_ReleaseObject(variant->value.objectValue);
    // Set to void so that releasing the same variant again does nothing.
    variant->type = NPVariantType_Void;
}

static void Script_SetException(NPObject *object, const NPUTF8 *message)
{
    // The object is only checked; the message is stored either way, and the last one set during a
    // call wins.
    if (object != nullptr)
        KnownObject(object, "NPN_SetException");
    sException = message != nullptr ? message : "";
}

static bool Script_PushPopupsEnabledState(NPP, NPBool)
{
    sPopupDepth++;
    return true;
}

static bool Script_PopPopupsEnabledState(NPP)
{
    if (sPopupDepth == 0) {
        Fault("NPN_PopPopupsEnabledState without a push");
        return false;
    }
    sPopupDepth--;
    return true;
}

static bool Script_Enumerate(NPP, NPObject *object, NPIdentifier **ids, uint32_t *count)
{
    // Class structs older than version 2 have no enumerate member, so the version is checked
    // before the member is read.
    if (!KnownObject(object, "NPN_Enumerate") || object->_class->structVersion < NP_CLASS_STRUCT_VERSION_2 ||
        object->_class->enumerate == nullptr)
        return false;
    return object->_class->enumerate(object, ids, count);
}

static void Script_PluginThreadAsyncCall(NPP, void (*)(void *), void *)
{
    Report("NPN_PluginThreadAsyncCall: not supported by this browser");
}

static bool Script_Construct(NPP, NPObject *object, const NPVariant *args, uint32_t count, NPVariant *result)
{
    // The same rule for construct, which exists only from class struct version 3.
    if (!KnownObject(object, "NPN_Construct") || object->_class->structVersion < NP_CLASS_STRUCT_VERSION_3 ||
        object->_class->construct == nullptr)
        return false;
    return object->_class->construct(object, args, count, result);
}

static NPError Script_GetValue(NPP, NPNVariable, void *)
{
    return NPERR_GENERIC_ERROR;   /* the plug-in asks nothing of this browser */
}

static NPError Script_SetValue(NPP, NPPVariable, void *)
{
    return NPERR_GENERIC_ERROR;
}

// Drawing requests are accepted and ignored.
static void Script_InvalidateRect(NPP, NPRect *)
{
}

static void Script_InvalidateRegion(NPP, void *)
{
}

static void Script_ForceRedraw(NPP)
{
}

// Sets only the drawing, value and scripting members; the table's other members are left as they
// are.
void FillScriptingFuncs(NPNetscapeFuncs *f)
{
    f->getvalue = Script_GetValue;
    f->setvalue = Script_SetValue;
    f->invalidaterect = Script_InvalidateRect;
    f->invalidateregion = Script_InvalidateRegion;
    f->forceredraw = Script_ForceRedraw;
    f->getstringidentifier = Script_GetStringIdentifier;
    f->getstringidentifiers = Script_GetStringIdentifiers;
    f->getintidentifier = Script_GetIntIdentifier;
    f->identifierisstring = Script_IdentifierIsString;
    f->utf8fromidentifier = Script_UTF8FromIdentifier;
    f->intfromidentifier = Script_IntFromIdentifier;
    f->createobject = Script_CreateObject;
    f->retainobject = Script_RetainObject;
    f->releaseobject = Script_ReleaseObject;
    f->invoke = Script_Invoke;
    f->invokeDefault = Script_InvokeDefault;
    f->evaluate = Script_Evaluate;
    f->getproperty = Script_GetProperty;
    f->setproperty = Script_SetProperty;
    f->removeproperty = Script_RemoveProperty;
    f->hasproperty = Script_HasProperty;
    f->hasmethod = Script_HasMethod;
    f->releasevariantvalue = Script_ReleaseVariantValue;
    f->setexception = Script_SetException;
    f->pushpopupsenabledstate = Script_PushPopupsEnabledState;
    f->poppopupsenabledstate = Script_PopPopupsEnabledState;
    f->enumerate = Script_Enumerate;
    f->pluginthreadasynccall = Script_PluginThreadAsyncCall;
    f->construct = Script_Construct;
}

ScriptValue ScriptUndefined(void)
{
    // The initializers give kind, number and text, in that order.
    return {ScriptValue::UNDEFINED, 0, ""};
}

ScriptValue ScriptNull(void)
{
    return {ScriptValue::NUL, 0, ""};
}

ScriptValue ScriptNumber(double number)
{
    return {ScriptValue::NUMBER, number, ""};
}

ScriptValue ScriptText(const std::string &text)
{
    return {ScriptValue::TEXT, 0, text};
}

/* Whether an engine passes number as an int32: a whole number within the int32 range,
 * not the negative zero (which an int32 cannot hold). */
static bool IsWholeInt32(double number)
{
    // 3.0 goes as int32 3; 3.5, 2147483648.0, -0.0 and NaN (every comparison with NaN is false) go
    // as doubles.
    return number >= -2147483648.0 && number <= 2147483647.0 && floor(number) == number &&
           !(number == 0 && signbit(number));
}

NPObject *ScriptObjectOf(HostInstance *hi, std::string *error)
{
    // Cached after the first success, so the plug-in is asked at most once per instance.
    if (hi->scriptObject != nullptr)
        return hi->scriptObject;
    const NPPluginFuncs &funcs = hi->module->funcs;
    if (!NP_TABLE_HAS(&funcs, NPPluginFuncs, getvalue) || funcs.getvalue == nullptr) {
        *error = "the plug-in offers no scriptable object (no NPP_GetValue)";
        return nullptr;
    }
    NPObject *object = nullptr;
    NPError err = funcs.getvalue(&hi->npp, NPPVpluginScriptableNPObject, &object);
    if (err != NPERR_NO_ERROR || object == nullptr) {
        *error = "NPP_GetValue(NPPVpluginScriptableNPObject): error " + std::to_string((int)err);
        return nullptr;
    }
    // The plug-in must hand out an object made through Script_CreateObject; any other pointer is
    // refused and not kept.
    if (!KnownObject(object, "NPP_GetValue(NPPVpluginScriptableNPObject)")) {
        *error = "the plug-in handed out an object this browser did not make";
        return nullptr;
    }
    hi->scriptObject = object;          /* the reference NPP_GetValue retained for us */
    return object;
}

bool ScriptCall(NPObject *object, const char *method, const std::vector<ScriptValue> &args, double *result,
                std::string *error)
{
    // The method name is interned and so stays in sIdentifiers for the rest of the run.
    NPIdentifier name = Script_GetStringIdentifier(method);
    // Also false for an unknown object or for a class without hasMethod, in both cases reported as
    // "not a function".
    if (!Script_HasMethod(nullptr, object, name)) {
        *error = std::string(method) + " is not a function";
        return false;
    }
    /* The arguments as a script engine hands them over: undefined as void (never as
     * null), numbers that are whole int32 values as int32, strings as their bytes with a
     * count, followed by other bytes, never by a NUL. */
    std::deque<std::string> texts;
    std::vector<NPVariant> variants(args.size());
    for (size_t i = 0; i < args.size(); i++) {
        NPVariant &v = variants[i];
        v = {};
        switch (args[i].kind) {
        case ScriptValue::UNDEFINED:
            v.type = NPVariantType_Void;
            break;
        case ScriptValue::NUL:
            v.type = NPVariantType_Null;
            break;
        case ScriptValue::NUMBER:
            if (IsWholeInt32(args[i].number)) {
                v.type = NPVariantType_Int32;
                v.value.intValue = (int32_t)args[i].number;
            } else {
                v.type = NPVariantType_Double;
                v.value.doubleValue = args[i].number;
            }
            break;
        case ScriptValue::TEXT:
            // For "ab" the buffer holds "ab" and then the guard bytes, while UTF8Length stays 2.
            texts.push_back(args[i].text + STRING_GUARD);
            v.type = NPVariantType_String;
            v.value.stringValue.UTF8Characters = texts.back().data();
            v.value.stringValue.UTF8Length = (uint32_t)args[i].text.size();
            break;
        }
    }
    NPVariant answer = {};
    answer.type = NPVariantType_Void;
    // Cleared first, so only an exception set during this invoke is reported.
    sException.clear();
    // No arguments are passed as a null array with count 0.
    bool ok = Script_Invoke(nullptr, object, name, variants.empty() ? nullptr : variants.data(),
                            (uint32_t)variants.size(), &answer);
    if (!ok) {
        *error = sException.empty() ? "the call failed" : "exception: " + sException;
        return false;
    }
    // A call that succeeds but set an exception still fails, and its answer is released.
    if (!sException.empty()) {
        *error = "exception: " + sException;
        Script_ReleaseVariantValue(&answer);
        return false;
    }
    *result = answer.type == NPVariantType_Int32    ? answer.value.intValue
              : answer.type == NPVariantType_Double ? answer.value.doubleValue
              : answer.type == NPVariantType_Bool   ? (answer.value.boolValue ? 1 : 0)
                                                    : 0;
    // Frees a returned string or drops the reference to a returned object; the argument variants
    // are not released, since their bytes belong to texts.
    Script_ReleaseVariantValue(&answer);
    return true;
}

void ScriptInstanceGone(HostInstance *hi)
{
    // Collected before any callback runs, since an invalidate function may create or release
    // objects and so change sObjects while it is being walked.
    std::set<NPObject *> invalidate;
    for (auto &entry : sObjects)
        if (entry.second.owner == &hi->npp && !entry.second.invalidated)
            invalidate.insert(entry.first);
    for (NPObject *object : invalidate) {
        // Marked before the callback, so the object is never invalidated twice.
        sObjects[object].invalidated = true;
        if (object->_class->invalidate != nullptr)
            object->_class->invalidate(object);
    }
    if (hi->scriptObject != nullptr) {
        NPObject *object = hi->scriptObject;
        // Cleared before the release, so the instance never holds a pointer to a deallocated
        // object.
        hi->scriptObject = nullptr;
        Script_ReleaseObject(object);
    }
}

int ScriptLiveObjects(void)
{
    // Invalidated objects whose count has not reached 0 are still counted.
    return (int)sObjects.size();
}
