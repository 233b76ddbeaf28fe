/* java_wrappers_test.cpp - every member wrapper makes exactly one JRI call: the right
 * slot, the operation number of its family (21 for typed instance calls, 69 for typed
 * static calls), the member's id, its arguments in order, and the result unchanged. */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_jri.h"
#include "java_bindings.h"
#include "plugin_load.h"

/* What the tests hand each wrapper. */
struct WrapperArgs {
    // The handles a wrapper may receive: object and clazz are of the row's class, string is a
    // runtime string holding "a text", and jsobject is an instance of
    // netscape/javascript/JSObject.
    JRIEnv *env;
    jref    object;
    jref    clazz;
    jref    string;
    jref    jsobject;
};

// One wrapper and the single JRI call it must make. slot and op name the call, className and
// member give the id that must be passed, and target and args give the rest.
struct WrapperCase {
    const char *wrapper;
    // Void wrappers return 0 from the lambda so every row fits one signature; a value is compared
    // only for rows with hasResult.
    std::function<intptr_t(const WrapperArgs &)> call;   /* returns the wrapper's result */
    int         slot;
    int         op;
    const char *className;
    const char *member;
    int         target;              /* 0: the object, 1: the class */
    // A code table: saveString's { 1, -1 } expects the string handle, then the integer -1. The
    // literal integers 1 and 2 can therefore not be expected as arguments, which is why the rows
    // use 12, 5, 7 and 99.
    std::vector<int> args;           /* 1: string, 2: JS object, other: that integer */
    // False for the constructors as well: a new object cannot equal the preset answer, so those
    // rows check for a non-zero result instead.
    bool        hasResult;
};

static const char *const kSimple = "Simple";
static const char *const kPlugin = "netscape/plugin/Plugin";

static std::vector<WrapperCase> Cases()
{
    typedef const WrapperArgs &A;
    // The slot follows the wrapper's return type (CallMethodInt, CallMethodBoolean, CallMethod),
    // while the instance calls share the operation JRI_OP_CallMethod. fact is the static call, and
    // both constructors use the member "<init>" on the class.
    return {
        { "get_Simple_count", [](A a) { return (intptr_t)get_Simple_count(a.env, a.object); },
          JRI_SLOT(GetFieldInt), JRI_OP_GetFieldInt, kSimple, "count", 0, {}, true },
        { "set_Simple_count", [](A a) { set_Simple_count(a.env, a.object, 12); return (intptr_t)0; },
          JRI_SLOT(SetFieldInt), JRI_OP_SetFieldInt, kSimple, "count", 0, { 12 }, false },
        { "Simple_fact", [](A a) { return (intptr_t)Simple_fact(a.env, a.clazz, 5); },
          JRI_SLOT(CallStaticMethodInt), JRI_OP_CallStaticMethod, kSimple, "fact", 1, { 5 }, true },
        { "Simple_printToStdout", [](A a) { Simple_printToStdout(a.env, a.object, a.string); return (intptr_t)0; },
          JRI_SLOT(CallMethod), JRI_OP_CallMethod, kSimple, "printToStdout", 0, { 1 }, false },
        { "Simple_saveString", [](A a) { Simple_saveString(a.env, a.object, a.string, -1); return (intptr_t)0; },
          JRI_SLOT(CallMethod), JRI_OP_CallMethod, kSimple, "saveString", 0, { 1, -1 }, false },
        { "Simple_getIt", [](A a) { return (intptr_t)Simple_getIt(a.env, a.object); },
          JRI_SLOT(CallMethodInt), JRI_OP_CallMethod, kSimple, "getIt", 0, {}, true },
        { "Simple_tricky", [](A a) { Simple_tricky(a.env, a.object, a.jsobject, 7); return (intptr_t)0; },
          JRI_SLOT(CallMethod), JRI_OP_CallMethod, kSimple, "tricky", 0, { 2, 7 }, false },
        { "Simple_getString", [](A a) { return (intptr_t)Simple_getString(a.env, a.object, a.string); },
          JRI_SLOT(CallMethodBoolean), JRI_OP_CallMethod, kSimple, "getString", 0, { 1 }, true },
        { "Simple_doit", [](A a) { Simple_doit(a.env, a.object, a.string); return (intptr_t)0; },
          JRI_SLOT(CallMethod), JRI_OP_CallMethod, kSimple, "doit", 0, { 1 }, false },
        { "Simple_close", [](A a) { Simple_close(a.env, a.object); return (intptr_t)0; },
          JRI_SLOT(CallMethod), JRI_OP_CallMethod, kSimple, "close", 0, {}, false },
        { "Simple_new", [](A a) { return (intptr_t)Simple_new(a.env, a.clazz); },
          JRI_SLOT(NewObject), JRI_OP_NewObject, kSimple, "<init>", 1, {}, false },
        { "get_netscape_plugin_Plugin_peer", [](A a) { return (intptr_t)get_netscape_plugin_Plugin_peer(a.env, a.object); },
          JRI_SLOT(GetFieldInt), JRI_OP_GetFieldInt, kPlugin, "peer", 0, {}, true },
        { "set_netscape_plugin_Plugin_peer", [](A a) { set_netscape_plugin_Plugin_peer(a.env, a.object, 99); return (intptr_t)0; },
          JRI_SLOT(SetFieldInt), JRI_OP_SetFieldInt, kPlugin, "peer", 0, { 99 }, false },
        { "get_netscape_plugin_Plugin_window", [](A a) { return (intptr_t)get_netscape_plugin_Plugin_window(a.env, a.object); },
          JRI_SLOT(GetField), JRI_OP_GetField, kPlugin, "window", 0, {}, true },
        { "set_netscape_plugin_Plugin_window", [](A a) { set_netscape_plugin_Plugin_window(a.env, a.object, a.jsobject); return (intptr_t)0; },
          JRI_SLOT(SetField), JRI_OP_SetField, kPlugin, "window", 0, { 2 }, false },
        { "netscape_plugin_Plugin_getPeer", [](A a) { return (intptr_t)netscape_plugin_Plugin_getPeer(a.env, a.object); },
          JRI_SLOT(CallMethodInt), JRI_OP_CallMethod, kPlugin, "getPeer", 0, {}, true },
        { "netscape_plugin_Plugin_init", [](A a) { netscape_plugin_Plugin_init(a.env, a.object); return (intptr_t)0; },
          JRI_SLOT(CallMethod), JRI_OP_CallMethod, kPlugin, "init", 0, {}, false },
        { "netscape_plugin_Plugin_destroy", [](A a) { netscape_plugin_Plugin_destroy(a.env, a.object); return (intptr_t)0; },
          JRI_SLOT(CallMethod), JRI_OP_CallMethod, kPlugin, "destroy", 0, {}, false },
        { "netscape_plugin_Plugin_isActive", [](A a) { return (intptr_t)netscape_plugin_Plugin_isActive(a.env, a.object); },
          JRI_SLOT(CallMethodBoolean), JRI_OP_CallMethod, kPlugin, "isActive", 0, {}, true },
        { "netscape_plugin_Plugin_getWindow", [](A a) { return (intptr_t)netscape_plugin_Plugin_getWindow(a.env, a.object); },
          JRI_SLOT(CallMethod), JRI_OP_CallMethod, kPlugin, "getWindow", 0, {}, true },
        { "netscape_plugin_Plugin_new", [](A a) { return (intptr_t)netscape_plugin_Plugin_new(a.env, a.clazz); },
          JRI_SLOT(NewObject), JRI_OP_NewObject, kPlugin, "<init>", 1, {}, false },
    };
}

TEST(JavaWrappers, EachMakesOneCallWithItsSlotNumberIdAndArguments)
{
    for (const WrapperCase &c : Cases()) {
        // Each row starts from load state with a fresh runtime, so ids and bindings from the
        // previous row cannot leak in.
        ReloadPluginState();
        FakeJri jri;
        // Both classes are bound against this runtime before any wrapper runs; without this the
        // wrappers pass the unresolved id, as the second test shows.
        ASSERT_NE(nullptr, use_netscape_plugin_Plugin(jri.env()));
        ASSERT_NE(nullptr, use_Simple(jri.env()));
        // The handles are made before the call count is taken, so whatever the fake records while
        // making them is excluded.
        WrapperArgs a = { jri.env(), jri.NewObjectOf(c.className), jri.ClassOf(c.className),
                          jri.NewString("a text"), jri.NewObjectOf("netscape/javascript/JSObject") };
        // The id the fake assigned to this member; the wrapper must hand this exact value on.
        int32_t id = jri.IdOf(c.className, c.member);
        /* Results are set both for calls and for field reads, so "unchanged" is checked
         * with a value the wrapper could not make up. */
        const intptr_t answer = 0x41;
        // One value is set in two places: SetResult answers calls made with this id, and the
        // fields map, keyed by object and id, answers field reads.
        jri.SetResult(id, answer);
        if (c.slot == JRI_SLOT(GetFieldInt) || c.slot == JRI_SLOT(GetField))
            jri.fields[{ a.object, id }] = answer;
        size_t before = jri.calls.size();

        intptr_t result = c.call(a);

        // An ASSERT rather than an EXPECT, so that calls.back() below is the wrapper's own call.
        ASSERT_EQ(before + 1, jri.calls.size()) << c.wrapper << ": exactly one JRI call";
        const FakeJriCall &call = jri.calls.back();
        EXPECT_EQ(c.slot, call.slot) << c.wrapper;
        EXPECT_EQ(c.op, call.op) << c.wrapper;
        EXPECT_EQ(id, call.id) << c.wrapper;
        // Static calls and constructors are made on the class, and the rest on the object.
        EXPECT_EQ(c.target == 0 ? a.object : a.clazz, call.target) << c.wrapper;
        std::vector<intptr_t> expected;
        // Maps the codes to the handles; for tricky, { 2, 7 } becomes { jsobject, 7 }.
        for (int arg : c.args)
            expected.push_back(arg == 1 ? (intptr_t)a.string : arg == 2 ? (intptr_t)a.jsobject : arg);
        EXPECT_EQ(expected, call.args) << c.wrapper;
        if (c.hasResult) {
            EXPECT_EQ(answer, result) << c.wrapper << ": result handed back unchanged";
        }
        // The NewObject rows check for some object rather than for the preset answer.
        if (c.slot == JRI_SLOT(NewObject)) {
            EXPECT_NE(0, result) << c.wrapper << ": the new object";
        }
    }
}

/* The wrappers do not check the binding: unbound, they pass the unresolved id -1 on. */
TEST(JavaWrappers, UnboundClassPassesTheUnresolvedId)
{
    // Load state only and no use_Simple call, so Simple's binding stays unresolved and the
    // wrapper's call is the only one recorded.
    ReloadPluginState();
    FakeJri jri;
    jref peer = jri.NewObjectOf("Simple");
    Simple_doit(jri.env(), peer, jri.NewString("x"));
    ASSERT_EQ(1u, jri.calls.size());
    EXPECT_EQ(-1, jri.calls[0].id);
}
