/* java_binding_test.cpp - binding and unbinding both Java classes against a fake runtime:
 * the order and arguments of every lookup, the native table, and what an unbind leaves. */
#include <gtest/gtest.h>

#include <string>

#include "fake_jri.h"
#include "java_bindings.h"
#include "page_natives.h"
#include "plugin_load.h"

/* One expected JRI call: slot, operation number, name and signature passed. */
struct Lookup {
    // The runtime operation slot the call went through, as JRI_SLOT gives it.
    int         slot;
    // The operation number the fake records alongside the slot.
    int         op;
    const char *name;
    // Empty for FindClass and NewGlobalRef, which pass no signature.
    const char *signature;
};

// Binding Simple makes one FindClass, then the ten members in the binding's id order (a field, a
// static method, then instance methods ending with the constructor), then one global reference to
// the class: 12 calls in all.
static const Lookup kSimpleLookups[] = {
    { JRI_SLOT(FindClass), JRI_OP_FindClass, "Simple",        "" },
    { JRI_SLOT(GetFieldID), JRI_OP_GetFieldID, "count",         "I" },
    { JRI_SLOT(GetStaticMethodID), JRI_OP_GetStaticMethodID, "fact",          "(I)I" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "printToStdout", "(Ljava/lang/String;)V" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "saveString",    "(Ljava/lang/String;I)V" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "getIt",         "()I" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "tricky",        "(Lnetscape/javascript/JSObject;I)V" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "getString",     "(Ljava/lang/String;)Z" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "doit",          "(Ljava/lang/String;)V" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "close",         "()V" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "<init>",        "()V" },
    { JRI_SLOT(NewGlobalRef), JRI_OP_NewGlobalRef, "",              "" },
};

// The same pattern for netscape/plugin/Plugin: FindClass, eight members, one global reference, 10
// calls.
static const Lookup kPluginLookups[] = {
    { JRI_SLOT(FindClass), JRI_OP_FindClass, "netscape/plugin/Plugin", "" },
    { JRI_SLOT(GetFieldID), JRI_OP_GetFieldID, "peer",      "I" },
    { JRI_SLOT(GetFieldID), JRI_OP_GetFieldID, "window",    "Lnetscape/javascript/JSObject;" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "getPeer",   "()I" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "init",      "()V" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "destroy",   "()V" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "isActive",  "()Z" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "getWindow", "()Lnetscape/javascript/JSObject;" },
    { JRI_SLOT(GetMethodID), JRI_OP_GetMethodID, "<init>",    "()V" },
    { JRI_SLOT(NewGlobalRef), JRI_OP_NewGlobalRef, "",          "" },
};

/* Checks the calls recorded from index first on against the expected lookups: slot,
 * number, name, signature, and that every lookup and the global reference work on the
 * class FindClass answered. */
static void ExpectLookups(const FakeJri &jri, size_t first, const Lookup *expected, size_t count,
                          jref clazz, const char *what)
{
    // The count is exact, so a bind that makes any call after the last expected one fails here.
    ASSERT_EQ(first + count, jri.calls.size()) << what;
    for (size_t i = 0; i < count; i++) {
        const FakeJriCall &call = jri.calls[first + i];
        std::string row = std::string(what) + " call " + std::to_string(i) + " " + expected[i].name;
        EXPECT_EQ(expected[i].slot, call.slot) << row;
        EXPECT_EQ(expected[i].op, call.op) << row;
        EXPECT_EQ(expected[i].name, call.name) << row;
        EXPECT_EQ(expected[i].signature, call.signature) << row;
        // The first call is the FindClass itself and has no class to target; every later lookup
        // and the global reference must act on clazz.
        if (i > 0) {
            EXPECT_EQ(clazz, call.target) << row;
        }
    }
}

// Expands to the array and its element count, e.g. 12 for kSimpleLookups; it needs a real array,
// not a pointer.
#define LOOKUPS(table) table, sizeof table / sizeof table[0]

// Member names indexed as the binding's ids are, so ids[i] is checked against the fake's id for
// the name at i.
static const char *const kSimpleMemberNames[SIMPLE_MEMBER_COUNT] = {
    "count", "fact", "printToStdout", "saveString", "getIt", "tricky", "getString", "doit",
    "close", "<init>"
};
static const char *const kPluginMemberNames[PLUGIN_MEMBER_COUNT] = {
    "peer", "window", "getPeer", "init", "destroy", "isActive", "getWindow", "<init>"
};

/* Binding one class: its use operation, binding record, expected calls and members. */
struct UseCase {
    const char *className;
    // The bind operation under test, given the runtime environment.
    jref (*use)(JRIEnv *);
    // The global record the bind fills and the test reads.
    JavaClassBinding *binding;
    const Lookup *lookups;
    size_t lookupCount;
    const char *const *members;
    int memberCount;
};

TEST(JavaBinding, UseResolvesEveryMemberInOrder)
{
    const UseCase cases[] = {
        { "Simple", use_Simple, &gSimpleBinding, LOOKUPS(kSimpleLookups),
          kSimpleMemberNames, SIMPLE_MEMBER_COUNT },
        { "netscape/plugin/Plugin", use_netscape_plugin_Plugin, &gPluginClassBinding,
          LOOKUPS(kPluginLookups), kPluginMemberNames, PLUGIN_MEMBER_COUNT },
    };
    for (const UseCase &c : cases) {
        // State is reset and a new runtime made for each class, so each bind starts unbound with
        // an empty call record.
        ReloadPluginState();
        FakeJri jri;
        jref clazz = c.use(jri.env());
        EXPECT_EQ(jri.ClassOf(c.className), clazz) << c.className;
        ExpectLookups(jri, 0, c.lookups, c.lookupCount, clazz, c.className);
        for (int i = 0; i < c.memberCount; i++)
            EXPECT_EQ(jri.IdOf(c.className, c.members[i]), c.binding->ids[i]) << c.className << " " << c.members[i];
        // Slots past the class's member count keep -1; Simple fills 10, and the rest up to
        // JAVA_BINDING_MAX_MEMBERS stay untouched.
        for (int i = c.memberCount; i < JAVA_BINDING_MAX_MEMBERS; i++)
            EXPECT_EQ(-1, c.binding->ids[i]) << c.className << ": unused id " << i;
        EXPECT_NE(nullptr, c.binding->classRef) << c.className;
        // A bound class holds exactly one global reference.
        EXPECT_EQ(1u, jri.LiveGlobalRefs()) << c.className;
    }
}

TEST(JavaBinding, SecondUseResolvesNothingAndOneUnuseUndoesAll)
{
    ReloadPluginState();
    FakeJri jri;
    jref clazz = use_Simple(jri.env());
    JRIGlobalRef ref = gSimpleBinding.classRef;
    size_t before = jri.calls.size();

    // Each further use makes a single call, a GetGlobalRef on the saved reference, and answers the
    // same class; no member is looked up again.
    EXPECT_EQ(clazz, use_Simple(jri.env()));
    EXPECT_EQ(clazz, use_Simple(jri.env()));
    ASSERT_EQ(before + 2, jri.calls.size());
    // Only the first of the two repeat calls is inspected.
    EXPECT_EQ(JRI_SLOT(GetGlobalRef), jri.calls[before].slot);
    EXPECT_EQ(JRI_OP_GetGlobalRef, jri.calls[before].op);
    EXPECT_EQ(ref, jri.calls[before].globalRef);

    // One unuse disposes the reference although use ran three times: uses are not counted.
    unuse_Simple(jri.env());
    ASSERT_EQ(before + 3, jri.calls.size());
    EXPECT_EQ(JRI_SLOT(DisposeGlobalRef), jri.calls.back().slot);
    EXPECT_EQ(JRI_OP_DisposeGlobalRef, jri.calls.back().op);
    EXPECT_EQ(ref, jri.calls.back().globalRef);
    EXPECT_EQ(nullptr, gSimpleBinding.classRef);
    for (int i = 0; i < JAVA_BINDING_MAX_MEMBERS; i++)
        EXPECT_EQ(-1, gSimpleBinding.ids[i]) << "id " << i;
    EXPECT_EQ(0u, jri.LiveGlobalRefs());

    size_t afterUnuse = jri.calls.size();
    // Binding again after an unuse repeats the full sequence of 12 lookups.
    EXPECT_EQ(clazz, use_Simple(jri.env()));
    ExpectLookups(jri, afterUnuse, LOOKUPS(kSimpleLookups), clazz, "use after unuse");
    EXPECT_TRUE(jri.misuse.empty());
}

TEST(JavaBinding, UnuseOfAnUnboundClassMakesNoCall)
{
    ReloadPluginState();
    FakeJri jri;
    unuse_Simple(jri.env());
    unuse_netscape_plugin_Plugin(jri.env());
    EXPECT_TRUE(jri.calls.empty());
}

TEST(JavaBinding, ClassNotFoundLeavesTheBindingUnbound)
{
    ReloadPluginState();
    // The runtime knows only a class named Other, so every FindClass below fails.
    FakeJri jri({ FakeJavaClass{ "Other", {} } });
    EXPECT_EQ(nullptr, use_Simple(jri.env()));
    EXPECT_EQ(nullptr, use_netscape_plugin_Plugin(jri.env()));
    // register_Simple also stops at its failed FindClass and makes no RegisterNatives call.
    EXPECT_EQ(nullptr, register_Simple(jri.env()));
    ASSERT_EQ(3u, jri.calls.size()) << "one FindClass each, nothing else";
    for (const FakeJriCall &call : jri.calls)
        EXPECT_EQ(JRI_SLOT(FindClass), call.slot);
    EXPECT_EQ(nullptr, gSimpleBinding.classRef);
    EXPECT_EQ(nullptr, gPluginClassBinding.classRef);
    for (int i = 0; i < JAVA_BINDING_MAX_MEMBERS; i++) {
        EXPECT_EQ(-1, gSimpleBinding.ids[i]) << "Simple id " << i;
        EXPECT_EQ(-1, gPluginClassBinding.ids[i]) << "Plugin id " << i;
    }
    // unregister_Simple looks the class up itself; with none found it neither unregisters natives
    // nor unbinds.
    unregister_Simple(jri.env());
    ASSERT_EQ(4u, jri.calls.size()) << "unregister finds no class: no UnregisterNatives, no unbind";
    EXPECT_EQ(JRI_SLOT(FindClass), jri.calls.back().slot);
}

/* A member the class lacks is not noticed at bind time: its id is kept as the runtime
 * answered, and only a call through it goes wrong. */
TEST(JavaBinding, MissingMemberIdIsKeptAsAnswered)
{
    ReloadPluginState();
    FakeJavaClass simple = FakeJri::SimpleClass();
    // Removes close from the fake class; indexing by SIMPLE_CLOSE relies on the fake's member list
    // being in the binding's id order.
    simple.members.erase(simple.members.begin() + SIMPLE_CLOSE);
    FakeJri jri({ simple });
    // The id the fake answers for any member the class lacks.
    jri.missingMemberId = -77;
    ASSERT_NE(nullptr, use_Simple(jri.env()));
    // The answered id is stored as is, and the members on either side, doit and <init>, still
    // resolve to their own ids.
    EXPECT_EQ(-77, gSimpleBinding.ids[SIMPLE_CLOSE]);
    EXPECT_EQ(jri.IdOf("Simple", "doit"), gSimpleBinding.ids[SIMPLE_DOIT]);
    EXPECT_EQ(jri.IdOf("Simple", "<init>"), gSimpleBinding.ids[SIMPLE_NEW]);
    EXPECT_NE(nullptr, gSimpleBinding.classRef);
}

TEST(JavaBinding, RegisterSimpleRegistersTheFiveNativesInOrderThenBinds)
{
    ReloadPluginState();
    FakeJri jri;
    jref clazz = register_Simple(jri.env());
    EXPECT_EQ(jri.ClassOf("Simple"), clazz);
    ASSERT_GE(jri.calls.size(), 2u);
    // FindClass comes first, then RegisterNatives on the class it found, before any member lookup.
    EXPECT_EQ(JRI_SLOT(FindClass), jri.calls[0].slot);
    EXPECT_EQ("Simple", jri.calls[0].name);
    const FakeJriCall &reg = jri.calls[1];
    EXPECT_EQ(JRI_SLOT(RegisterNatives), reg.slot);
    EXPECT_EQ(JRI_OP_RegisterNatives, reg.op);
    EXPECT_EQ(clazz, reg.target);
    // Each native is named by method name plus signature, in the same order as entries 3 to 7 of
    // kSimpleLookups.
    const std::vector<std::string> names = {
        "printToStdout(Ljava/lang/String;)V",
        "saveString(Ljava/lang/String;I)V",
        "getIt()I",
        "tricky(Lnetscape/javascript/JSObject;I)V",
        "getString(Ljava/lang/String;)Z",
    };
    // Function pointers compared in that same order, so a swapped pair fails even when both are
    // present.
    const std::vector<void *> procs = {
        (void *)native_Simple_printToStdout, (void *)native_Simple_saveString,
        (void *)native_Simple_getIt, (void *)native_Simple_tricky, (void *)native_Simple_getString,
    };
    EXPECT_EQ(names, reg.nativeNames);
    EXPECT_EQ(procs, reg.nativeProcs);
    // The bind that follows starts at index 2 with its own FindClass, and the record must end
    // after its global reference: 2 + 12 = 14 calls.
    ExpectLookups(jri, 2, LOOKUPS(kSimpleLookups), clazz, "register_Simple's bind");
    EXPECT_NE(nullptr, gSimpleBinding.classRef);
}

TEST(JavaBinding, UnregisterSimpleUnregistersThenUnbinds)
{
    ReloadPluginState();
    FakeJri jri;
    jref clazz = register_Simple(jri.env());
    JRIGlobalRef ref = gSimpleBinding.classRef;
    size_t before = jri.calls.size();
    unregister_Simple(jri.env());
    // Three calls: a FindClass, UnregisterNatives on the found class, then one DisposeGlobalRef of
    // the binding's reference.
    ASSERT_EQ(before + 3, jri.calls.size());
    EXPECT_EQ(JRI_SLOT(FindClass), jri.calls[before].slot);
    EXPECT_EQ("Simple", jri.calls[before].name);
    EXPECT_EQ(JRI_SLOT(UnregisterNatives), jri.calls[before + 1].slot);
    EXPECT_EQ(JRI_OP_UnregisterNatives, jri.calls[before + 1].op);
    EXPECT_EQ(clazz, jri.calls[before + 1].target);
    EXPECT_EQ(JRI_SLOT(DisposeGlobalRef), jri.calls[before + 2].slot);
    EXPECT_EQ(ref, jri.calls[before + 2].globalRef);
    EXPECT_EQ(nullptr, gSimpleBinding.classRef);
    EXPECT_EQ(0u, jri.LiveGlobalRefs());
}

TEST(JavaBinding, NullEnvironmentIsRefusedWithoutACall)
{
    // No runtime is made here; each operation must return null or do nothing when given a null
    // environment, and the binding stays empty.
    ReloadPluginState();
    EXPECT_EQ(nullptr, use_Simple(nullptr));
    EXPECT_EQ(nullptr, use_netscape_plugin_Plugin(nullptr));
    EXPECT_EQ(nullptr, register_Simple(nullptr));
    unregister_Simple(nullptr);
    unuse_Simple(nullptr);
    unuse_netscape_plugin_Plugin(nullptr);
    EXPECT_EQ(nullptr, gSimpleBinding.classRef);
}
