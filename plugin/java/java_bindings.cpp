/* java_bindings.cpp - the plug-in's two Java classes, Simple and the browser's class of
 * plug-in peers netscape/plugin/Plugin: bound at start-up (NPP_GetJavaClass decides
 * whether the Java bridge is used at all), one thin exported wrapper per bound member,
 * and the registration of the natives of Simple. */
#include "java_bindings.h"

#include <stdlib.h>
#include <string.h>

#include "browser_calls.h"
#include "page_natives.h"

/* Binding one class: its global reference and the ids of its members. */

JavaClassBinding JavaClassBindingUnbound(void)
{
    JavaClassBinding binding = {};
    for (int i = 0; i < JAVA_BINDING_MAX_MEMBERS; i++)
        binding.ids[i] = JRI_UNRESOLVED_ID;
    return binding;
}

JavaClassBinding gSimpleBinding = JavaClassBindingUnbound();
JavaClassBinding gPluginClassBinding = JavaClassBindingUnbound();

/* Resolves one member through the lookup its kind needs. Returns what the runtime
 * answers, unchecked: an unknown member shows only when it is used. */
static int32_t ResolveMember(JRIEnv *env, jref clazz, const JavaMemberSpec *member)
{
    switch (member->kind) {
    case JAVA_FIELD:
        return (*env)->GetFieldID(env, JRI_OP_GetFieldID, clazz, member->name, member->signature);
    case JAVA_STATIC_METHOD:
        return (*env)->GetStaticMethodID(env, JRI_OP_GetStaticMethodID, clazz, member->name,
                                         member->signature);
    case JAVA_METHOD:
    default:
        return (*env)->GetMethodID(env, JRI_OP_GetMethodID, clazz, member->name, member->signature);
    }
}

jref BindJavaClass(JRIEnv *env, JavaClassBinding *binding, const char *className,
                   const JavaMemberSpec *members, int memberCount)
{
    if (env == NULL || memberCount < 0 || memberCount > JAVA_BINDING_MAX_MEMBERS)
        return NULL;
    if (binding->classRef != NULL)
        return (*env)->GetGlobalRef(env, JRI_OP_GetGlobalRef, binding->classRef);
    jref clazz = (*env)->FindClass(env, JRI_OP_FindClass, className);
    if (clazz == NULL)
        return NULL;
    for (int i = 0; i < memberCount; i++)
        binding->ids[i] = ResolveMember(env, clazz, &members[i]);
    binding->classRef = (*env)->NewGlobalRef(env, JRI_OP_NewGlobalRef, clazz);
    return clazz;
}

void UnbindJavaClass(JRIEnv *env, JavaClassBinding *binding)
{
    if (env == NULL || binding->classRef == NULL)
        return;
    for (int i = 0; i < JAVA_BINDING_MAX_MEMBERS; i++)
        binding->ids[i] = JRI_UNRESOLVED_ID;
    (*env)->DisposeGlobalRef(env, JRI_OP_DisposeGlobalRef, binding->classRef);
    binding->classRef = NULL;
}

/* Simple: bound, its natives registered, and its members. */

/* In the order the ids are kept (enum SimpleMember). */
static const JavaMemberSpec kSimpleMembers[SIMPLE_MEMBER_COUNT] = {
    { JAVA_FIELD,         "count",         "I" },
    { JAVA_STATIC_METHOD, "fact",          "(I)I" },
    { JAVA_METHOD,        "printToStdout", "(Ljava/lang/String;)V" },
    { JAVA_METHOD,        "saveString",    "(Ljava/lang/String;I)V" },
    { JAVA_METHOD,        "getIt",         "()I" },
    { JAVA_METHOD,        "tricky",        "(Lnetscape/javascript/JSObject;I)V" },
    { JAVA_METHOD,        "getString",     "(Ljava/lang/String;)Z" },
    { JAVA_METHOD,        "doit",          "(Ljava/lang/String;)V" },
    { JAVA_METHOD,        "close",         "()V" },
    { JAVA_METHOD,        "<init>",        "()V" },
};

/* The native method table: two parallel arrays in a fixed order, each ended by null. The
 * runtime takes them as non-const arrays; it only reads them. */
static char *sNativeNames[] = {
    (char *)"printToStdout(Ljava/lang/String;)V",
    (char *)"saveString(Ljava/lang/String;I)V",
    (char *)"getIt()I",
    (char *)"tricky(Lnetscape/javascript/JSObject;I)V",
    (char *)"getString(Ljava/lang/String;)Z",
    NULL
};
static void *sNativeProcs[] = {
    (void *)native_Simple_printToStdout,
    (void *)native_Simple_saveString,
    (void *)native_Simple_getIt,
    (void *)native_Simple_tricky,
    (void *)native_Simple_getString,
    NULL
};

/* Returns the class Simple, bound; null when it cannot be found (binding unchanged). */
extern "C" jref use_Simple(JRIEnv *env)
{
    return BindJavaClass(env, &gSimpleBinding, SIMPLE_CLASS_NAME, kSimpleMembers,
                         SIMPLE_MEMBER_COUNT);
}

/* Unbinds Simple; nothing happens when it is not bound. */
extern "C" void unuse_Simple(JRIEnv *env)
{
    UnbindJavaClass(env, &gSimpleBinding);
}

/* Registers the natives of Simple and binds it. Returns the class; null when there is no
 * environment or no class Simple (nothing registered or bound). */
extern "C" jref register_Simple(JRIEnv *env)
{
    if (env == NULL)
        return NULL;
    jref clazz = (*env)->FindClass(env, JRI_OP_FindClass, SIMPLE_CLASS_NAME);
    if (clazz == NULL)
        return NULL;
    (*env)->RegisterNatives(env, JRI_OP_RegisterNatives, clazz, sNativeNames, sNativeProcs);
    use_Simple(env);
    return clazz;
}

/* Unregisters the natives of Simple when the class is found, then unbinds it. Does
 * nothing without an environment. */
extern "C" void unregister_Simple(JRIEnv *env)
{
    if (env == NULL)
        return;
    jref clazz = (*env)->FindClass(env, JRI_OP_FindClass, SIMPLE_CLASS_NAME);
    if (clazz != NULL)
        (*env)->UnregisterNatives(env, JRI_OP_UnregisterNatives, clazz);
    unuse_Simple(env);
}

/* One thin exported wrapper per bound member of Simple: one JRI call with the member's id,
 * its result returned unchanged. They do not check that Simple is bound: an unbound
 * member's id is -1 and the runtime reports the failed call. */
#define SIMPLE_ID(member) (gSimpleBinding.ids[member])

extern "C" jint get_Simple_count(JRIEnv *env, jref self)
{
    return (*env)->GetFieldInt(env, JRI_OP_GetFieldInt, self, SIMPLE_ID(SIMPLE_COUNT));
}

extern "C" void set_Simple_count(JRIEnv *env, jref self, jint value)
{
    (*env)->SetFieldInt(env, JRI_OP_SetFieldInt, self, SIMPLE_ID(SIMPLE_COUNT), value);
}

extern "C" jint Simple_fact(JRIEnv *env, jref clazz, jint a)
{
    return (*env)->CallStaticMethodInt(env, JRI_OP_CallStaticMethod, clazz,
                                       SIMPLE_ID(SIMPLE_FACT), a);
}

extern "C" void Simple_printToStdout(JRIEnv *env, jref self, jref text)
{
    (*env)->CallMethod(env, JRI_OP_CallMethod, self, SIMPLE_ID(SIMPLE_PRINT_TO_STDOUT), text);
}

extern "C" void Simple_saveString(JRIEnv *env, jref self, jref url, jint index)
{
    (*env)->CallMethod(env, JRI_OP_CallMethod, self, SIMPLE_ID(SIMPLE_SAVE_STRING), url, index);
}

extern "C" jint Simple_getIt(JRIEnv *env, jref self)
{
    return (*env)->CallMethodInt(env, JRI_OP_CallMethod, self, SIMPLE_ID(SIMPLE_GET_IT));
}

extern "C" void Simple_tricky(JRIEnv *env, jref self, jref jsobj, jint i)
{
    (*env)->CallMethod(env, JRI_OP_CallMethod, self, SIMPLE_ID(SIMPLE_TRICKY), jsobj, i);
}

extern "C" jbool Simple_getString(JRIEnv *env, jref self, jref s)
{
    return (*env)->CallMethodBoolean(env, JRI_OP_CallMethod, self, SIMPLE_ID(SIMPLE_GET_STRING), s);
}

extern "C" void Simple_doit(JRIEnv *env, jref self, jref message)
{
    (*env)->CallMethod(env, JRI_OP_CallMethod, self, SIMPLE_ID(SIMPLE_DOIT), message);
}

extern "C" void Simple_close(JRIEnv *env, jref self)
{
    (*env)->CallMethod(env, JRI_OP_CallMethod, self, SIMPLE_ID(SIMPLE_CLOSE));
}

extern "C" jref Simple_new(JRIEnv *env, jref clazz)
{
    return (*env)->NewObject(env, JRI_OP_NewObject, clazz, SIMPLE_ID(SIMPLE_NEW));
}

/* netscape/plugin/Plugin: bound, and its members. */

/* In the order the ids are kept (enum PluginClassMember). */
static const JavaMemberSpec kPluginClassMembers[PLUGIN_MEMBER_COUNT] = {
    { JAVA_FIELD,  "peer",      "I" },
    { JAVA_FIELD,  "window",    "Lnetscape/javascript/JSObject;" },
    { JAVA_METHOD, "getPeer",   "()I" },
    { JAVA_METHOD, "init",      "()V" },
    { JAVA_METHOD, "destroy",   "()V" },
    { JAVA_METHOD, "isActive",  "()Z" },
    { JAVA_METHOD, "getWindow", "()Lnetscape/javascript/JSObject;" },
    { JAVA_METHOD, "<init>",    "()V" },
};

/* Returns the class, bound; null when it cannot be found (binding unchanged). */
extern "C" jref use_netscape_plugin_Plugin(JRIEnv *env)
{
    return BindJavaClass(env, &gPluginClassBinding, PLUGIN_CLASS_NAME, kPluginClassMembers,
                         PLUGIN_MEMBER_COUNT);
}

/* Unbinds the class; nothing happens when it is not bound. */
extern "C" void unuse_netscape_plugin_Plugin(JRIEnv *env)
{
    UnbindJavaClass(env, &gPluginClassBinding);
}

/* One thin exported wrapper per bound member of netscape/plugin/Plugin: one JRI call with
 * the member's id, its result returned unchanged, no check that the class is bound. */
#define PLUGIN_ID(member) (gPluginClassBinding.ids[member])

extern "C" jint get_netscape_plugin_Plugin_peer(JRIEnv *env, jref self)
{
    return (*env)->GetFieldInt(env, JRI_OP_GetFieldInt, self, PLUGIN_ID(PLUGIN_PEER));
}

extern "C" void set_netscape_plugin_Plugin_peer(JRIEnv *env, jref self, jint value)
{
    (*env)->SetFieldInt(env, JRI_OP_SetFieldInt, self, PLUGIN_ID(PLUGIN_PEER), value);
}

extern "C" jref get_netscape_plugin_Plugin_window(JRIEnv *env, jref self)
{
    return (*env)->GetField(env, JRI_OP_GetField, self, PLUGIN_ID(PLUGIN_WINDOW));
}

extern "C" void set_netscape_plugin_Plugin_window(JRIEnv *env, jref self, jref value)
{
    (*env)->SetField(env, JRI_OP_SetField, self, PLUGIN_ID(PLUGIN_WINDOW), value);
}

/* The result is the plug-in instance (NPP) the peer belongs to. */
extern "C" jint netscape_plugin_Plugin_getPeer(JRIEnv *env, jref self)
{
    return (*env)->CallMethodInt(env, JRI_OP_CallMethod, self, PLUGIN_ID(PLUGIN_GET_PEER));
}

extern "C" void netscape_plugin_Plugin_init(JRIEnv *env, jref self)
{
    (*env)->CallMethod(env, JRI_OP_CallMethod, self, PLUGIN_ID(PLUGIN_INIT));
}

extern "C" void netscape_plugin_Plugin_destroy(JRIEnv *env, jref self)
{
    (*env)->CallMethod(env, JRI_OP_CallMethod, self, PLUGIN_ID(PLUGIN_DESTROY));
}

extern "C" jbool netscape_plugin_Plugin_isActive(JRIEnv *env, jref self)
{
    return (*env)->CallMethodBoolean(env, JRI_OP_CallMethod, self, PLUGIN_ID(PLUGIN_IS_ACTIVE));
}

extern "C" jref netscape_plugin_Plugin_getWindow(JRIEnv *env, jref self)
{
    return (*env)->CallMethod(env, JRI_OP_CallMethod, self, PLUGIN_ID(PLUGIN_GET_WINDOW));
}

extern "C" jref netscape_plugin_Plugin_new(JRIEnv *env, jref clazz)
{
    return (*env)->NewObject(env, JRI_OP_NewObject, clazz, PLUGIN_ID(PLUGIN_NEW));
}

/* Start-up: the Java bridge or none. */

/* Whether the process runs for a user agent that gets no Java bridge (and no scripting
 * object in its place). Cannot fail. */
int UserAgentRefusesJava(void)
{
    const char *agent = getenv(USER_AGENT_VARIABLE);
    return agent != NULL && strstr(agent, NO_JAVA_USER_AGENT_MARK) != NULL;
}

/* Takes the browser's Java environment into javaEnv and binds netscape/plugin/Plugin,
 * then Simple. Returns the class Simple (a local reference), or null with javaEnv null:
 * for a refusing user agent (the browser is not asked), a browser without Java, or no
 * class Simple (the binding of netscape/plugin/Plugin then stays). */
jref NPP_GetJavaClass(void)
{
    if (UserAgentRefusesJava()) {
        gPlugin.javaEnv = NULL;
        return NULL;
    }
    gPlugin.javaEnv = NPN_GetJavaEnv();
    if (gPlugin.javaEnv == NULL)
        return NULL;
    use_netscape_plugin_Plugin(gPlugin.javaEnv);
    jref simple = use_Simple(gPlugin.javaEnv);
    if (simple == NULL)
        gPlugin.javaEnv = NULL;
    return simple;
}
