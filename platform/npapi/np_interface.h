/* np_interface.h - the browser plug-in interface as the plug-in and our browser host use it:
 * the records passed between browser and plug-in, the two function tables, error and reason
 * codes, and the scripting records of later browsers (objects, classes, variants,
 * identifiers) through which a page's script reaches a plug-in without Java. Written for
 * this kit from what the plug-in needs; nothing else of the interface. */
#ifndef NP_INTERFACE_H
#define NP_INTERFACE_H

#include <windows.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "jri_interface.h"

typedef unsigned char NPBool;
typedef int16_t       NPError;
typedef int16_t       NPReason;
typedef char         *NPMIMEType;

/* Error codes (NPError). */
#define NPERR_NO_ERROR                    0
#define NPERR_GENERIC_ERROR               1
#define NPERR_INVALID_INSTANCE_ERROR      2
#define NPERR_INVALID_FUNCTABLE_ERROR     3
#define NPERR_MODULE_LOAD_FAILED_ERROR    4
#define NPERR_OUT_OF_MEMORY_ERROR         5
#define NPERR_INVALID_PLUGIN_ERROR        6
#define NPERR_INVALID_PLUGIN_DIR_ERROR    7
#define NPERR_INCOMPATIBLE_VERSION_ERROR  8
#define NPERR_INVALID_PARAM               9
#define NPERR_INVALID_URL                 10
#define NPERR_FILE_NOT_FOUND              11
#define NPERR_NO_DATA                     12
#define NPERR_STREAM_NOT_SEEKABLE         13

/* Why a stream or a notifying request ended (NPReason). */
#define NPRES_DONE          0
#define NPRES_NETWORK_ERR   1
#define NPRES_USER_BREAK    2

/* How an instance is shown. */
#define NP_EMBED  1
#define NP_FULL   2

/* How the plug-in wants a stream delivered. */
#define NP_NORMAL      1
#define NP_SEEK        2
#define NP_ASFILE      3
#define NP_ASFILEONLY  4

/* The interface version this plug-in speaks: major 0, minor 9. */
#define NP_VERSION_MAJOR 0
#define NP_VERSION_MINOR 9
#define NPVERS_HAS_STREAMOUTPUT      8   /* first minor with NPN_NewStream/Write/DestroyStream */
#define NPVERS_HAS_NOTIFICATION      9   /* first minor with URL notification */
#define NPVERS_HAS_LIVECONNECT       9   /* first minor with the Java bridge */
#define NPVERS_HAS_NPRUNTIME_SCRIPTING 14 /* first minor with scripting objects */

/* One plug-in instance: pdata is the plug-in's, ndata the browser's. */
typedef struct _NPP {
    void *pdata;
    void *ndata;
} NPP_t, *NPP;

typedef struct _NPStream {
    void       *pdata;       /* plug-in's */
    void       *ndata;       /* browser's */
    const char *url;
    uint32_t    end;         /* length in bytes, 0 when unknown */
    uint32_t    lastmodified;
    void       *notifyData;
} NPStream;

typedef struct _NPSavedData {
    int32_t len;
    void   *buf;
} NPSavedData;

typedef struct _NPRect {
    uint16_t top, left, bottom, right;
} NPRect;

typedef struct _NPWindow {
    void    *window;         /* the HWND on Windows */
    int32_t  x, y;
    uint32_t width, height;
    NPRect   clipRect;
} NPWindow;

typedef struct _NPFullPrint {
    NPBool pluginPrinted;    /* set false to let the browser print the page itself */
    NPBool printOne;
    void  *platformPrint;
} NPFullPrint;

typedef struct _NPEmbedPrint {
    NPWindow window;
    void    *platformPrint;
} NPEmbedPrint;

typedef struct _NPPrint {
    uint16_t mode;           /* NP_FULL or NP_EMBED */
    union {
        NPFullPrint  fullPrint;
        NPEmbedPrint embedPrint;
    } print;
} NPPrint;

/* Scripting without Java (minor 14 and later). A page's script reaches a plug-in through
 * an object the plug-in hands out; the browser calls the procedures of its class. */
typedef char          NPUTF8;
typedef void         *NPIdentifier;     /* one per name (or integer), owned by the browser */

typedef struct _NPString {
    const NPUTF8 *UTF8Characters;       /* UTF-8 bytes, NOT ended by a NUL */
    uint32_t      UTF8Length;           /* their count */
} NPString;

typedef enum {
    NPVariantType_Void,
    NPVariantType_Null,
    NPVariantType_Bool,
    NPVariantType_Int32,
    NPVariantType_Double,
    NPVariantType_String,
    NPVariantType_Object
} NPVariantType;

struct NPObject;

typedef struct _NPVariant {
    NPVariantType type;
    union {
        bool             boolValue;
        int32_t          intValue;
        double           doubleValue;
        NPString         stringValue;   /* from the browser's memalloc when handed over */
        struct NPObject *objectValue;
    } value;
} NPVariant;

typedef struct NPClass NPClass;

typedef struct NPObject {
    NPClass  *_class;
    uint32_t  referenceCount;
    /* a class's own fields follow, in the block its allocate procedure made */
} NPObject;

typedef NPObject *(*NPAllocateFunctionPtr)(NPP npp, NPClass *aClass);
typedef void      (*NPDeallocateFunctionPtr)(NPObject *npobj);
typedef void      (*NPInvalidateFunctionPtr)(NPObject *npobj);
typedef bool      (*NPHasMethodFunctionPtr)(NPObject *npobj, NPIdentifier name);
typedef bool      (*NPInvokeFunctionPtr)(NPObject *npobj, NPIdentifier name, const NPVariant *args,
                                         uint32_t argCount, NPVariant *result);
typedef bool      (*NPInvokeDefaultFunctionPtr)(NPObject *npobj, const NPVariant *args,
                                                uint32_t argCount, NPVariant *result);
typedef bool      (*NPHasPropertyFunctionPtr)(NPObject *npobj, NPIdentifier name);
typedef bool      (*NPGetPropertyFunctionPtr)(NPObject *npobj, NPIdentifier name, NPVariant *result);
typedef bool      (*NPSetPropertyFunctionPtr)(NPObject *npobj, NPIdentifier name, const NPVariant *value);
typedef bool      (*NPRemovePropertyFunctionPtr)(NPObject *npobj, NPIdentifier name);
typedef bool      (*NPEnumerationFunctionPtr)(NPObject *npobj, NPIdentifier **value, uint32_t *count);
typedef bool      (*NPConstructFunctionPtr)(NPObject *npobj, const NPVariant *args, uint32_t argCount,
                                            NPVariant *result);

/* structVersion 1 has the procedures up to removeProperty; 2 adds enumerate; 3 construct.
 * A null procedure is one the class does not offer. */
#define NP_CLASS_STRUCT_VERSION_1 1
#define NP_CLASS_STRUCT_VERSION_2 2
#define NP_CLASS_STRUCT_VERSION_3 3

struct NPClass {
    uint32_t                    structVersion;
    NPAllocateFunctionPtr       allocate;       /* null: the browser makes a bare NPObject */
    NPDeallocateFunctionPtr     deallocate;     /* null: the browser frees it */
    NPInvalidateFunctionPtr     invalidate;
    NPHasMethodFunctionPtr      hasMethod;
    NPInvokeFunctionPtr         invoke;
    NPInvokeDefaultFunctionPtr  invokeDefault;
    NPHasPropertyFunctionPtr    hasProperty;
    NPGetPropertyFunctionPtr    getProperty;
    NPSetPropertyFunctionPtr    setProperty;
    NPRemovePropertyFunctionPtr removeProperty;
    NPEnumerationFunctionPtr    enumerate;      /* version 2 and later */
    NPConstructFunctionPtr      construct;      /* version 3 and later */
};

/* What NPP_GetValue is asked for: only the scriptable object is answered by this plug-in. */
typedef enum {
    NPPVpluginNameString = 1,
    NPPVpluginDescriptionString = 2,
    NPPVpluginWindowBool = 3,
    NPPVpluginTransparentBool = 4,
    NPPVjavaClass = 5,
    NPPVpluginWindowSize = 6,
    NPPVpluginTimerInterval = 7,
    NPPVpluginScriptableInstance = 10,
    NPPVpluginScriptableIID = 11,
    NPPVjavascriptPushCallerBool = 12,
    NPPVpluginKeepLibraryInMemory = 13,
    NPPVpluginNeedsXEmbed = 14,
    NPPVpluginScriptableNPObject = 15     /* *(NPObject **)value: the object, retained for the caller */
} NPPVariable;

/* What NPN_GetValue / NPN_SetValue may be asked (the plug-in asks nothing). */
typedef int NPNVariable;

/* Plug-in callbacks, called through the browser's copy of NPPluginFuncs (C calling convention). */
typedef NPError (*NPP_NewProcPtr)(NPMIMEType pluginType, NPP instance, uint16_t mode,
                                  int16_t argc, char *argn[], char *argv[], NPSavedData *saved);
typedef NPError (*NPP_DestroyProcPtr)(NPP instance, NPSavedData **save);
typedef NPError (*NPP_SetWindowProcPtr)(NPP instance, NPWindow *window);
typedef NPError (*NPP_NewStreamProcPtr)(NPP instance, NPMIMEType type, NPStream *stream,
                                        NPBool seekable, uint16_t *stype);
typedef NPError (*NPP_DestroyStreamProcPtr)(NPP instance, NPStream *stream, NPReason reason);
typedef void    (*NPP_StreamAsFileProcPtr)(NPP instance, NPStream *stream, const char *fname);
typedef int32_t (*NPP_WriteReadyProcPtr)(NPP instance, NPStream *stream);
typedef int32_t (*NPP_WriteProcPtr)(NPP instance, NPStream *stream, int32_t offset,
                                    int32_t len, void *buffer);
typedef void    (*NPP_PrintProcPtr)(NPP instance, NPPrint *platformPrint);
typedef int16_t (*NPP_HandleEventProcPtr)(NPP instance, void *event);
typedef void    (*NPP_URLNotifyProcPtr)(NPP instance, const char *url, NPReason reason,
                                        void *notifyData);
typedef NPError (*NPP_GetValueProcPtr)(NPP instance, NPPVariable variable, void *value);
typedef NPError (*NPP_SetValueProcPtr)(NPP instance, NPNVariable variable, void *value);

/* The table the browser owns and the plug-in fills (NP_GetEntryPoints, NP_Initialize). Its
 * size member says how many members the browser's table has: a browser of the Java era
 * ends it at javaClass (NP_PLUGIN_FUNCS_JAVA_ERA_SIZE), later ones go on with getvalue. */
typedef struct _NPPluginFuncs {
    uint16_t                 size;
    uint16_t                 version;        /* major in the high byte, minor in the low */
    NPP_NewProcPtr           newp;
    NPP_DestroyProcPtr       destroy;
    NPP_SetWindowProcPtr     setwindow;
    NPP_NewStreamProcPtr     newstream;
    NPP_DestroyStreamProcPtr destroystream;
    NPP_StreamAsFileProcPtr  asfile;
    NPP_WriteReadyProcPtr    writeready;
    NPP_WriteProcPtr         write;
    NPP_PrintProcPtr         print;
    NPP_HandleEventProcPtr   event;
    NPP_URLNotifyProcPtr     urlnotify;
    JRIGlobalRef             javaClass;      /* the plug-in's Java class, or null */
    NPP_GetValueProcPtr      getvalue;       /* later browsers */
    NPP_SetValueProcPtr      setvalue;
} NPPluginFuncs;

#define NP_PLUGIN_FUNCS_JAVA_ERA_SIZE ((uint16_t)offsetof(NPPluginFuncs, getvalue))

/* Browser functions, called by the plug-in through its saved NPNetscapeFuncs. */
typedef NPError  (*NPN_GetURLProcPtr)(NPP instance, const char *url, const char *window);
typedef NPError  (*NPN_PostURLProcPtr)(NPP instance, const char *url, const char *window,
                                       uint32_t len, const char *buf, NPBool file);
typedef NPError  (*NPN_RequestReadProcPtr)(NPStream *stream, void *rangeList);
typedef NPError  (*NPN_NewStreamProcPtr)(NPP instance, NPMIMEType type, const char *window,
                                         NPStream **stream);
typedef int32_t  (*NPN_WriteProcPtr)(NPP instance, NPStream *stream, int32_t len, void *buffer);
typedef NPError  (*NPN_DestroyStreamProcPtr)(NPP instance, NPStream *stream, NPReason reason);
typedef void     (*NPN_StatusProcPtr)(NPP instance, const char *message);
typedef const char *(*NPN_UserAgentProcPtr)(NPP instance);
typedef void    *(*NPN_MemAllocProcPtr)(uint32_t size);
typedef void     (*NPN_MemFreeProcPtr)(void *ptr);
typedef uint32_t (*NPN_MemFlushProcPtr)(uint32_t size);
typedef void     (*NPN_ReloadPluginsProcPtr)(NPBool reloadPages);
typedef JRIEnv  *(*NPN_GetJavaEnvProcPtr)(void);
typedef jref     (*NPN_GetJavaPeerProcPtr)(NPP instance);
typedef NPError  (*NPN_GetURLNotifyProcPtr)(NPP instance, const char *url, const char *window,
                                            void *notifyData);
typedef NPError  (*NPN_PostURLNotifyProcPtr)(NPP instance, const char *url, const char *window,
                                             uint32_t len, const char *buf, NPBool file,
                                             void *notifyData);
typedef NPError  (*NPN_GetValueProcPtr)(NPP instance, NPNVariable variable, void *value);
typedef NPError  (*NPN_SetValueProcPtr)(NPP instance, NPPVariable variable, void *value);
typedef void     (*NPN_InvalidateRectProcPtr)(NPP instance, NPRect *rect);
typedef void     (*NPN_InvalidateRegionProcPtr)(NPP instance, void *region);
typedef void     (*NPN_ForceRedrawProcPtr)(NPP instance);
typedef NPIdentifier (*NPN_GetStringIdentifierProcPtr)(const NPUTF8 *name);
typedef void     (*NPN_GetStringIdentifiersProcPtr)(const NPUTF8 **names, int32_t nameCount,
                                                    NPIdentifier *identifiers);
typedef NPIdentifier (*NPN_GetIntIdentifierProcPtr)(int32_t intid);
typedef bool     (*NPN_IdentifierIsStringProcPtr)(NPIdentifier identifier);
typedef NPUTF8  *(*NPN_UTF8FromIdentifierProcPtr)(NPIdentifier identifier);  /* memalloc'ed */
typedef int32_t  (*NPN_IntFromIdentifierProcPtr)(NPIdentifier identifier);
typedef NPObject *(*NPN_CreateObjectProcPtr)(NPP npp, NPClass *aClass);
typedef NPObject *(*NPN_RetainObjectProcPtr)(NPObject *obj);
typedef void     (*NPN_ReleaseObjectProcPtr)(NPObject *obj);
typedef bool     (*NPN_InvokeProcPtr)(NPP npp, NPObject *obj, NPIdentifier methodName,
                                      const NPVariant *args, uint32_t argCount, NPVariant *result);
typedef bool     (*NPN_InvokeDefaultProcPtr)(NPP npp, NPObject *obj, const NPVariant *args,
                                             uint32_t argCount, NPVariant *result);
typedef bool     (*NPN_EvaluateProcPtr)(NPP npp, NPObject *obj, NPString *script, NPVariant *result);
typedef bool     (*NPN_GetPropertyProcPtr)(NPP npp, NPObject *obj, NPIdentifier propertyName,
                                           NPVariant *result);
typedef bool     (*NPN_SetPropertyProcPtr)(NPP npp, NPObject *obj, NPIdentifier propertyName,
                                           const NPVariant *value);
typedef bool     (*NPN_RemovePropertyProcPtr)(NPP npp, NPObject *obj, NPIdentifier propertyName);
typedef bool     (*NPN_HasPropertyProcPtr)(NPP npp, NPObject *obj, NPIdentifier propertyName);
typedef bool     (*NPN_HasMethodProcPtr)(NPP npp, NPObject *obj, NPIdentifier methodName);
typedef void     (*NPN_ReleaseVariantValueProcPtr)(NPVariant *variant);
typedef void     (*NPN_SetExceptionProcPtr)(NPObject *obj, const NPUTF8 *message);
typedef bool     (*NPN_PushPopupsEnabledStateProcPtr)(NPP npp, NPBool enabled);
typedef bool     (*NPN_PopPopupsEnabledStateProcPtr)(NPP npp);
typedef bool     (*NPN_EnumerateProcPtr)(NPP npp, NPObject *obj, NPIdentifier **identifier,
                                         uint32_t *count);
typedef void     (*NPN_PluginThreadAsyncCallProcPtr)(NPP instance, void (*func)(void *),
                                                     void *userData);
typedef bool     (*NPN_ConstructProcPtr)(NPP npp, NPObject *obj, const NPVariant *args,
                                         uint32_t argCount, NPVariant *result);

typedef struct _NPNetscapeFuncs {
    uint16_t                 size;
    uint16_t                 version;        /* major in the high byte, minor in the low */
    NPN_GetURLProcPtr        geturl;
    NPN_PostURLProcPtr       posturl;
    NPN_RequestReadProcPtr   requestread;
    NPN_NewStreamProcPtr     newstream;
    NPN_WriteProcPtr         write;
    NPN_DestroyStreamProcPtr destroystream;
    NPN_StatusProcPtr        status;
    NPN_UserAgentProcPtr     uagent;
    NPN_MemAllocProcPtr      memalloc;
    NPN_MemFreeProcPtr       memfree;
    NPN_MemFlushProcPtr      memflush;
    NPN_ReloadPluginsProcPtr reloadplugins;
    NPN_GetJavaEnvProcPtr    getJavaEnv;
    NPN_GetJavaPeerProcPtr   getJavaPeer;
    NPN_GetURLNotifyProcPtr  geturlnotify;
    NPN_PostURLNotifyProcPtr posturlnotify;
    /* Later browsers: the size member tells how far a browser's table really goes. */
    NPN_GetValueProcPtr                getvalue;
    NPN_SetValueProcPtr                setvalue;
    NPN_InvalidateRectProcPtr          invalidaterect;
    NPN_InvalidateRegionProcPtr        invalidateregion;
    NPN_ForceRedrawProcPtr             forceredraw;
    NPN_GetStringIdentifierProcPtr     getstringidentifier;
    NPN_GetStringIdentifiersProcPtr    getstringidentifiers;
    NPN_GetIntIdentifierProcPtr        getintidentifier;
    NPN_IdentifierIsStringProcPtr      identifierisstring;
    NPN_UTF8FromIdentifierProcPtr      utf8fromidentifier;
    NPN_IntFromIdentifierProcPtr       intfromidentifier;
    NPN_CreateObjectProcPtr            createobject;
    NPN_RetainObjectProcPtr            retainobject;
    NPN_ReleaseObjectProcPtr           releaseobject;
    NPN_InvokeProcPtr                  invoke;
    NPN_InvokeDefaultProcPtr           invokeDefault;
    NPN_EvaluateProcPtr                evaluate;
    NPN_GetPropertyProcPtr             getproperty;
    NPN_SetPropertyProcPtr             setproperty;
    NPN_RemovePropertyProcPtr          removeproperty;
    NPN_HasPropertyProcPtr             hasproperty;
    NPN_HasMethodProcPtr               hasmethod;
    NPN_ReleaseVariantValueProcPtr     releasevariantvalue;
    NPN_SetExceptionProcPtr            setexception;
    NPN_PushPopupsEnabledStateProcPtr  pushpopupsenabledstate;
    NPN_PopPopupsEnabledStateProcPtr   poppopupsenabledstate;
    NPN_EnumerateProcPtr               enumerate;
    NPN_PluginThreadAsyncCallProcPtr   pluginthreadasynccall;
    NPN_ConstructProcPtr               construct;
} NPNetscapeFuncs;

/* The size of a browser table of the Java era: it ends at posturlnotify. */
#define NP_NETSCAPE_FUNCS_JAVA_ERA_SIZE ((uint16_t)offsetof(NPNetscapeFuncs, getvalue))

/* Whether a table whose size member is size holds member (a member name of its record). */
#define NP_TABLE_HAS(table, type, member) \
    ((table)->size >= offsetof(type, member) + sizeof(((type *)0)->member))

/* The three entry points the browser finds by name (Windows calling convention). */
typedef NPError (WINAPI *NP_GetEntryPointsFunc)(NPPluginFuncs *pFuncs);
typedef NPError (WINAPI *NP_InitializeFunc)(NPNetscapeFuncs *pFuncs);
typedef NPError (WINAPI *NP_ShutdownFunc)(void);

#if defined(__cplusplus)
/* The layouts the browser sees: NP_LAYOUT(at32, at64) is the size or offset on 32-bit
 * Windows and on 64-bit Windows, taken by this build's pointer size. A 64-bit browser
 * loads only a 64-bit plug-in, and both sides lay the records out by the same rules
 * (every pointer 8 bytes and aligned to 8, a 16-bit or 32-bit member padded up to the
 * pointer after it), so each record is pinned for both. */
#define NP_LAYOUT(at32, at64) (sizeof(void *) == 4 ? (size_t)(at32) : (size_t)(at64))
static_assert(sizeof(void *) == 4 || sizeof(void *) == 8, "a 32-bit or a 64-bit build");
static_assert(sizeof(NPP_t) == NP_LAYOUT(8, 16), "NPP_t");
static_assert(sizeof(NPStream) == NP_LAYOUT(24, 40), "NPStream");
static_assert(offsetof(NPStream, url) == NP_LAYOUT(8, 16) &&
              offsetof(NPStream, end) == NP_LAYOUT(12, 24) &&
              offsetof(NPStream, notifyData) == NP_LAYOUT(20, 32), "NPStream members");
static_assert(sizeof(NPSavedData) == NP_LAYOUT(8, 16) && offsetof(NPSavedData, buf) == NP_LAYOUT(4, 8),
              "NPSavedData");
static_assert(sizeof(NPWindow) == NP_LAYOUT(28, 32) && offsetof(NPWindow, clipRect) == NP_LAYOUT(20, 24),
              "NPWindow");
static_assert(offsetof(NPPrint, print) == NP_LAYOUT(4, 8), "NPPrint union");
static_assert(offsetof(NPPluginFuncs, version) == 2, "plug-in table: version");
static_assert(offsetof(NPPluginFuncs, newp) == NP_LAYOUT(4, 8), "plug-in table: newp");
static_assert(offsetof(NPPluginFuncs, destroy) == NP_LAYOUT(8, 16), "plug-in table: destroy");
static_assert(offsetof(NPPluginFuncs, setwindow) == NP_LAYOUT(12, 24), "plug-in table: setwindow");
static_assert(offsetof(NPPluginFuncs, newstream) == NP_LAYOUT(16, 32), "plug-in table: newstream");
static_assert(offsetof(NPPluginFuncs, destroystream) == NP_LAYOUT(20, 40), "plug-in table: destroystream");
static_assert(offsetof(NPPluginFuncs, asfile) == NP_LAYOUT(24, 48), "plug-in table: asfile");
static_assert(offsetof(NPPluginFuncs, writeready) == NP_LAYOUT(28, 56), "plug-in table: writeready");
static_assert(offsetof(NPPluginFuncs, write) == NP_LAYOUT(32, 64), "plug-in table: write");
static_assert(offsetof(NPPluginFuncs, print) == NP_LAYOUT(36, 72), "plug-in table: print");
static_assert(offsetof(NPPluginFuncs, event) == NP_LAYOUT(40, 80), "plug-in table: event");
static_assert(offsetof(NPPluginFuncs, urlnotify) == NP_LAYOUT(44, 88), "plug-in table: urlnotify");
static_assert(offsetof(NPPluginFuncs, javaClass) == NP_LAYOUT(48, 96), "plug-in table: javaClass");
static_assert(NP_PLUGIN_FUNCS_JAVA_ERA_SIZE == NP_LAYOUT(52, 104), "plug-in table size of the Java era");
static_assert(offsetof(NPPluginFuncs, getvalue) == NP_LAYOUT(52, 104), "plug-in table: getvalue");
static_assert(offsetof(NPPluginFuncs, setvalue) == NP_LAYOUT(56, 112), "plug-in table: setvalue");
static_assert(sizeof(NPPluginFuncs) == NP_LAYOUT(60, 120), "plug-in table size");
static_assert(offsetof(NPNetscapeFuncs, version) == 2, "browser table: version");
static_assert(offsetof(NPNetscapeFuncs, geturl) == NP_LAYOUT(4, 8), "browser table: geturl");
static_assert(offsetof(NPNetscapeFuncs, newstream) == NP_LAYOUT(16, 32), "browser table: newstream");
static_assert(offsetof(NPNetscapeFuncs, write) == NP_LAYOUT(20, 40), "browser table: write");
static_assert(offsetof(NPNetscapeFuncs, destroystream) == NP_LAYOUT(24, 48), "browser table: destroystream");
static_assert(offsetof(NPNetscapeFuncs, memalloc) == NP_LAYOUT(36, 72), "browser table: memalloc");
static_assert(offsetof(NPNetscapeFuncs, memfree) == NP_LAYOUT(40, 80), "browser table: memfree");
static_assert(offsetof(NPNetscapeFuncs, getJavaEnv) == NP_LAYOUT(52, 104), "browser table: getJavaEnv");
static_assert(offsetof(NPNetscapeFuncs, getJavaPeer) == NP_LAYOUT(56, 112), "browser table: getJavaPeer");
static_assert(NP_NETSCAPE_FUNCS_JAVA_ERA_SIZE == NP_LAYOUT(68, 136), "browser table size of the Java era");
static_assert(offsetof(NPNetscapeFuncs, forceredraw) == NP_LAYOUT(84, 168), "browser table: forceredraw");
static_assert(offsetof(NPNetscapeFuncs, getstringidentifier) == NP_LAYOUT(88, 176), "browser table: getstringidentifier");
static_assert(offsetof(NPNetscapeFuncs, utf8fromidentifier) == NP_LAYOUT(104, 208), "browser table: utf8fromidentifier");
static_assert(offsetof(NPNetscapeFuncs, createobject) == NP_LAYOUT(112, 224), "browser table: createobject");
static_assert(offsetof(NPNetscapeFuncs, retainobject) == NP_LAYOUT(116, 232), "browser table: retainobject");
static_assert(offsetof(NPNetscapeFuncs, releaseobject) == NP_LAYOUT(120, 240), "browser table: releaseobject");
static_assert(offsetof(NPNetscapeFuncs, hasmethod) == NP_LAYOUT(152, 304), "browser table: hasmethod");
static_assert(offsetof(NPNetscapeFuncs, releasevariantvalue) == NP_LAYOUT(156, 312), "browser table: releasevariantvalue");
static_assert(offsetof(NPNetscapeFuncs, setexception) == NP_LAYOUT(160, 320), "browser table: setexception");
static_assert(offsetof(NPNetscapeFuncs, construct) == NP_LAYOUT(180, 360), "browser table: construct");
static_assert(sizeof(NPNetscapeFuncs) == NP_LAYOUT(184, 368), "browser table size");
static_assert(sizeof(NPString) == NP_LAYOUT(8, 16) && offsetof(NPString, UTF8Length) == NP_LAYOUT(4, 8), "NPString");
static_assert(sizeof(NPVariant) == NP_LAYOUT(16, 24) && offsetof(NPVariant, value) == 8, "NPVariant");
static_assert(sizeof(NPObject) == NP_LAYOUT(8, 16) && offsetof(NPObject, referenceCount) == NP_LAYOUT(4, 8),
              "NPObject");
static_assert(offsetof(NPClass, allocate) == NP_LAYOUT(4, 8) && offsetof(NPClass, invoke) == NP_LAYOUT(20, 40) &&
              sizeof(NPClass) == NP_LAYOUT(52, 104), "NPClass");
#undef NP_LAYOUT
#endif

#endif /* NP_INTERFACE_H */
