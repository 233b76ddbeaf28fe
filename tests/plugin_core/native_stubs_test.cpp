/* native_stubs_test.cpp - the native stubs against natives of this test that record their
 * arguments: slots unpacked in order, environment passed on, results in slot 0, and the
 * slot pointer advanced by the number of result slots. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_stubs.h"
#include "page_natives.h"

/* What the last native call received, and what the next one answers. */
static std::string sCalled;
// The environment first, then the arguments in order, as the native received them.
static std::vector<intptr_t> sReceived;
// What getIt and getString return on their next call.
static intptr_t sAnswer;

// Overwrites the previous record, so each check sees only the last call.
static void Received(const char *name, std::vector<intptr_t> args)
{
    sCalled = name;
    sReceived = args;
}

extern "C" {
// Given C linkage so the stubs under test reach these recorders by name; each one records env,
// self and its arguments in declaration order.
void native_Simple_saveString(JRIEnv *env, jref self, jref url, jint index)
{
    Received("saveString", { (intptr_t)env, (intptr_t)self, (intptr_t)url, index });
}
jint native_Simple_getIt(JRIEnv *env, jref self)
{
    Received("getIt", { (intptr_t)env, (intptr_t)self });
    return (jint)sAnswer;
}
jbool native_Simple_getString(JRIEnv *env, jref self, jref s)
{
    Received("getString", { (intptr_t)env, (intptr_t)self, (intptr_t)s });
    // The value is cast as it stands; the table expects the stub itself to turn any non-zero
    // answer into 1.
    return (jbool)sAnswer;
}
void native_Simple_printToStdout(JRIEnv *env, jref self, jref text)
{
    Received("printToStdout", { (intptr_t)env, (intptr_t)self, (intptr_t)text });
}
void native_Simple_tricky(JRIEnv *env, jref self, jref jsobj, jint i)
{
    Received("tricky", { (intptr_t)env, (intptr_t)self, (intptr_t)jsobj, i });
}
}

// A stub takes the argument slots and the environment, and returns the slot pointer advanced past
// its results.
typedef JRISlot *(*Stub)(JRISlot *, JRIEnv *);

struct StubCase {
    const char *stub;
    Stub        call;
    const char *native;
    // The slots handed on after the environment, starting with slot 0, which holds the object the
    // method runs on.
    int         argSlots;       /* slots passed on after the environment */
    intptr_t    answer;         /* what the native answers */
    int         advance;        /* result slots */
    intptr_t    slot0After;     /* slot 0 afterwards */
};

// An address that the recorders only compare and never dereference.
static JRIEnv *const kEnv = reinterpret_cast<JRIEnv *>(0xE0E0);
static const JRISlot kSlot0 = 0x1000;

// Void stubs leave slot 0 as kSlot0 and return slots unmoved. getIt stores its int as it is.
// getString stores 0 or 1, so answers of 2 and 255 both come out as 1.
static const StubCase kCases[] = {
    { "printToStdout", Java_Simple_printToStdout_stub, "printToStdout", 2, 0,   0, kSlot0 },
    { "saveString",    Java_Simple_saveString_stub,    "saveString",    3, 0,   0, kSlot0 },
    { "tricky",        Java_Simple_tricky_stub,        "tricky",        3, 0,   0, kSlot0 },
    { "getIt 1",       Java_Simple_getIt_stub,         "getIt",         1, 1,   1, 1 },
    { "getIt 42",      Java_Simple_getIt_stub,         "getIt",         1, 42,  1, 42 },
    { "getString 0",   Java_Simple_getString_stub,     "getString",     2, 0,   1, 0 },
    { "getString 1",   Java_Simple_getString_stub,     "getString",     2, 1,   1, 1 },
    { "getString 2",   Java_Simple_getString_stub,     "getString",     2, 2,   1, 1 },
    { "getString 255", Java_Simple_getString_stub,     "getString",     2, 255, 1, 1 },
};

TEST(NativeStubs, UnpackSlotsStoreResultsAndAdvance)
{
    for (const StubCase &c : kCases) {
        // Slot 3 is a guard that no stub may touch, since no stub here takes more than three
        // argument slots.
        JRISlot slots[4] = { kSlot0, 0x2000, 7, 0x4000 };
        sCalled.clear();
        sAnswer = c.answer;

        JRISlot *returned = c.call(slots, kEnv);

        EXPECT_EQ(c.native, sCalled) << c.stub;
        std::vector<intptr_t> expected = { (intptr_t)kEnv };
        // The expected values by position are kSlot0, 0x2000 and 7, so saveString expects env,
        // kSlot0, 0x2000, 7.
        for (int i = 0; i < c.argSlots; i++)
            expected.push_back(i == 0 ? kSlot0 : (intptr_t)(i == 1 ? 0x2000 : 7));
        EXPECT_EQ(expected, sReceived) << c.stub;
        // advance is 1 for the stubs with a result and 0 for the void ones.
        EXPECT_EQ(slots + c.advance, returned) << c.stub;
        EXPECT_EQ(c.slot0After, slots[0]) << c.stub;
        EXPECT_EQ(0x4000, slots[3]) << c.stub << ": no slot beyond the arguments is touched";
    }
}

TEST(NativeStubs, NullSlotsAreNotCalled)
{
    const Stub stubs[] = { Java_Simple_printToStdout_stub, Java_Simple_saveString_stub,
                           Java_Simple_getIt_stub, Java_Simple_tricky_stub,
                           Java_Simple_getString_stub };
    // Cleared once before all five calls, so reaching a native through any stub fails the last
    // check.
    sCalled.clear();
    for (Stub stub : stubs)
        EXPECT_EQ(nullptr, stub(nullptr, kEnv));
    EXPECT_TRUE(sCalled.empty());
}
