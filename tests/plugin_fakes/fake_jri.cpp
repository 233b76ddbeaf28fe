/* fake_jri.cpp - the recording JRI function table of the plug-in's tests. */
#include "fake_jri.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Every jref, class and global reference the fake hands out is the address of an Object of one of
// these kinds, and the kind decides which of the Object's other fields mean anything.
enum TokenKind { TOKEN_CLASS, TOKEN_OBJECT, TOKEN_STRING, TOKEN_GLOBAL };

// A token owned by the fake. NewToken makes every one with a null referent and disposed false, and
// the destructor alone frees it, so a pointer given to the plug-in stays readable for the fake's
// whole life.
struct FakeJri::Object {
    TokenKind   kind;
    int         classIndex;   /* TOKEN_CLASS, TOKEN_OBJECT */
    std::string text;         /* TOKEN_STRING */
    jref        referent;     /* TOKEN_GLOBAL */
    bool        disposed;     /* TOKEN_GLOBAL */
};

// Member ids encode place, not name: (class index + 1) * kIdsPerClass + member index + 1. MemberOf
// can decode them only while each class has fewer than kIdsPerClass members.
static const int kIdsPerClass = 1000;

// Member order is part of the contract, because ids come from position. With StandardClasses
// "fact" is member 1 of class 1, so its id is 2 * 1000 + 2 = 2002.
FakeJavaClass FakeJri::SimpleClass()
{
    return { "Simple", {
        { FAKE_FIELD,         "count",         "I" },
        { FAKE_STATIC_METHOD, "fact",          "(I)I" },
        { FAKE_METHOD,        "printToStdout", "(Ljava/lang/String;)V" },
        { FAKE_METHOD,        "saveString",    "(Ljava/lang/String;I)V" },
        { FAKE_METHOD,        "getIt",         "()I" },
        { FAKE_METHOD,        "tricky",        "(Lnetscape/javascript/JSObject;I)V" },
        { FAKE_METHOD,        "getString",     "(Ljava/lang/String;)Z" },
        { FAKE_METHOD,        "doit",          "(Ljava/lang/String;)V" },
        { FAKE_METHOD,        "close",         "()V" },
        { FAKE_METHOD,        "<init>",        "()V" },
    } };
}

// The plug-in's base class. As the first class of StandardClasses, its "init" (member 3) gets id 1
// * 1000 + 4 = 1004.
FakeJavaClass FakeJri::PluginClass()
{
    return { "netscape/plugin/Plugin", {
        { FAKE_FIELD,  "peer",      "I" },
        { FAKE_FIELD,  "window",    "Lnetscape/javascript/JSObject;" },
        { FAKE_METHOD, "getPeer",   "()I" },
        { FAKE_METHOD, "init",      "()V" },
        { FAKE_METHOD, "destroy",   "()V" },
        { FAKE_METHOD, "isActive",  "()Z" },
        { FAKE_METHOD, "getWindow", "()Lnetscape/javascript/JSObject;" },
        { FAKE_METHOD, "<init>",    "()V" },
    } };
}

// The order sets the class indexes: Plugin is 0 and Simple is 1. The class tokens are made in this
// order too.
std::vector<FakeJavaClass> FakeJri::StandardClasses()
{
    return { PluginClass(), SimpleClass() };
}

// env() points at box_.table, the first member of EnvBox, so the environment address is also the
// box address. Box copies that layout to reach the owner. A null environment aborts, so the test
// stops at the first call made without one.
FakeJri &FakeJriOf(JRIEnv *env)
{
    struct Box { const JRIEnvInterface *table; FakeJri *owner; };
    if (env == nullptr) {
        fprintf(stderr, "fake JRI: called with a null environment\n");
        abort();
    }
    return *reinterpret_cast<Box *>(env)->owner;
}

/* Number of parameters in a method signature "(...)R"; 0 for a field signature. */
static int ParameterCount(const std::string &signature)
{
    // An empty or field signature has no parameter list.
    if (signature.empty() || signature[0] != '(')
        return 0;
    int count = 0;
    // Each pass consumes one parameter type: array markers '[' are skipped, and an object type
    // "L...;" jumps to its ';'. For "(Ljava/lang/String;I)V", i=1 jumps to the ';' and counts 1,
    // 'I' counts 2, and ')' ends the loop, giving 2.
    for (size_t i = 1; i < signature.size() && signature[i] != ')'; i++) {
        while (signature[i] == '[')
            i++;
        if (signature[i] == 'L')
            i = signature.find(';', i);
        count++;
        // A class type with no closing ';' leaves npos, and the loop stops before i++ would wrap
        // it.
        if (i == std::string::npos)
            break;
    }
    return count;
}

// Fills only what every slot shares; each caller adds the fields of its own slot.
static FakeJriCall CallAt(int slot, jint op, jref target)
{
    FakeJriCall call;
    call.slot = slot;
    call.op = op;
    call.target = target;
    return call;
}

/* Reads one argument per parameter of the member the id names. Every argument the
 * plug-in passes is pointer-sized (objects, and jint in this build). */
static void TakeArguments(FakeJri &fake, FakeJriCall &call, va_list ap)
{
    // An id that names no described member reads no arguments, so the recorded args stay empty and
    // the va_list is left untouched.
    const FakeJavaMember *member = fake.MemberOf(call.id);
    int count = member != nullptr ? ParameterCount(member->signature) : 0;
    for (int i = 0; i < count; i++)
        call.args.push_back(va_arg(ap, intptr_t));
}

// The name is recorded as given, with null as the empty string. The answer is the class token made
// by the constructor, or null for a class that was not described.
static jref FakeFindClass(JRIEnv *env, jint op, const char *name)
{
    FakeJri &fake = FakeJriOf(env);
    FakeJriCall call = CallAt(JRI_SLOT(FindClass), op, nullptr);
    call.name = name != nullptr ? name : "";
    fake.calls.push_back(call);
    return fake.ClassOf(call.name);
}

// The call is recorded even for a null reference, which answers null with no token. Each call
// makes a fresh token, so two globals to one object differ and each must be disposed.
static JRIGlobalRef FakeNewGlobalRef(JRIEnv *env, jint op, jref ref)
{
    FakeJri &fake = FakeJriOf(env);
    fake.calls.push_back(CallAt(JRI_SLOT(NewGlobalRef), op, ref));
    if (ref == nullptr)
        return nullptr;
    FakeJri::Object *global = fake.NewToken(TOKEN_GLOBAL, -1, "");
    global->referent = ref;
    fake.liveGlobals.insert(global);
    return global;
}

// A disposed token is only marked and stays in objects_, so a second disposal finds it and is
// reported as misuse instead of reading freed memory.
static void FakeDisposeGlobalRef(JRIEnv *env, jint op, JRIGlobalRef ref)
{
    FakeJri &fake = FakeJriOf(env);
    FakeJriCall call = CallAt(JRI_SLOT(DisposeGlobalRef), op, nullptr);
    call.globalRef = ref;
    fake.calls.push_back(call);
    FakeJri::Object *global = fake.ObjectOf(ref);
    if (global == nullptr || global->kind != TOKEN_GLOBAL || global->disposed)
        fake.misuse.push_back("DisposeGlobalRef of an unknown or disposed reference");
    else {
        global->disposed = true;
        fake.liveGlobals.erase(ref);
    }
}

// On misuse the answer is null, so the plug-in sees a failed lookup rather than a stale referent.
static jref FakeGetGlobalRef(JRIEnv *env, jint op, JRIGlobalRef ref)
{
    FakeJri &fake = FakeJriOf(env);
    FakeJriCall call = CallAt(JRI_SLOT(GetGlobalRef), op, nullptr);
    call.globalRef = ref;
    fake.calls.push_back(call);
    FakeJri::Object *global = fake.ObjectOf(ref);
    if (global == nullptr || global->kind != TOKEN_GLOBAL || global->disposed) {
        fake.misuse.push_back("GetGlobalRef of an unknown or disposed reference");
        return nullptr;
    }
    return global->referent;
}

// The constructor's arguments are read by its signature before the call is recorded. Any described
// member id is accepted as the constructor. The answer is null unless clazz is one of this fake's
// class tokens.
static jref FakeNewObject(JRIEnv *env, jint op, jref clazz, JRIMethodID ctor, ...)
{
    FakeJri &fake = FakeJriOf(env);
    FakeJriCall call = CallAt(JRI_SLOT(NewObject), op, clazz);
    call.id = ctor;
    va_list ap;
    va_start(ap, ctor);
    TakeArguments(fake, call, ap);
    va_end(ap);
    fake.calls.push_back(call);
    FakeJri::Object *cls = fake.ObjectOf(clazz);
    if (cls == nullptr || cls->kind != TOKEN_CLASS || fake.MemberOf(ctor) == nullptr)
        return nullptr;
    return reinterpret_cast<jref>(fake.NewToken(TOKEN_OBJECT, cls->classIndex, ""));
}

/* A lookup: the id of the class's member of that name, signature and kind. */
static int32_t Lookup(JRIEnv *env, int slot, jint op, jref clazz, const char *name,
                      const char *sig, FakeMemberKind kind)
{
    // The lookup matches kind, name and signature exactly. On Simple, GetMethodID("fact", "(I)I")
    // answers missingMemberId, because fact is described as a static method.
    FakeJri &fake = FakeJriOf(env);
    FakeJriCall call = CallAt(slot, op, clazz);
    call.name = name != nullptr ? name : "";
    call.signature = sig != nullptr ? sig : "";
    fake.calls.push_back(call);
    FakeJri::Object *cls = fake.ObjectOf(clazz);
    if (cls == nullptr || cls->kind != TOKEN_CLASS)
        return fake.missingMemberId;
    const FakeJavaClass &described = fake.classes[cls->classIndex];
    for (const FakeJavaMember &member : described.members)
        if (member.kind == kind && member.name == call.name && member.signature == call.signature)
            return fake.IdOf(described.name, member.name);
    return fake.missingMemberId;
}

static JRIMethodID FakeGetMethodID(JRIEnv *env, jint op, jref clazz, const char *name, const char *sig)
{
    return Lookup(env, JRI_SLOT(GetMethodID), op, clazz, name, sig, FAKE_METHOD);
}

static JRIFieldID FakeGetFieldID(JRIEnv *env, jint op, jref clazz, const char *name, const char *sig)
{
    return Lookup(env, JRI_SLOT(GetFieldID), op, clazz, name, sig, FAKE_FIELD);
}

static JRIMethodID FakeGetStaticMethodID(JRIEnv *env, jint op, jref clazz, const char *name,
                                         const char *sig)
{
    return Lookup(env, JRI_SLOT(GetStaticMethodID), op, clazz, name, sig, FAKE_STATIC_METHOD);
}

/* Every call variant: record slot, number, target, id and arguments; answer the
 * member's set result. */
static intptr_t Call(JRIEnv *env, int slot, jint op, jref target, int32_t id, va_list ap)
{
    FakeJri &fake = FakeJriOf(env);
    FakeJriCall call = CallAt(slot, op, target);
    call.id = id;
    TakeArguments(fake, call, ap);
    fake.calls.push_back(call);
    if (fake.onCall)
        fake.onCall(call);             /* a Java method that calls back into the plug-in */
    return fake.ResultOf(id);
}

// Each call variant shares Call and only narrows the intptr_t answer to its own return type.
static jref FakeCallMethod(JRIEnv *env, jint op, jref obj, JRIMethodID method, ...)
{
    va_list ap;
    va_start(ap, method);
    intptr_t result = Call(env, JRI_SLOT(CallMethod), op, obj, method, ap);
    va_end(ap);
    return reinterpret_cast<jref>(result);
}

static jbool FakeCallMethodBoolean(JRIEnv *env, jint op, jref obj, JRIMethodID method, ...)
{
    va_list ap;
    va_start(ap, method);
    intptr_t result = Call(env, JRI_SLOT(CallMethodBoolean), op, obj, method, ap);
    va_end(ap);
    return static_cast<jbool>(result);
}

static jint FakeCallMethodInt(JRIEnv *env, jint op, jref obj, JRIMethodID method, ...)
{
    va_list ap;
    va_start(ap, method);
    intptr_t result = Call(env, JRI_SLOT(CallMethodInt), op, obj, method, ap);
    va_end(ap);
    return static_cast<jint>(result);
}

static jint FakeCallStaticMethodInt(JRIEnv *env, jint op, jref clazz, JRIMethodID method, ...)
{
    va_list ap;
    va_start(ap, method);
    intptr_t result = Call(env, JRI_SLOT(CallStaticMethodInt), op, clazz, method, ap);
    va_end(ap);
    return static_cast<jint>(result);
}

// The answer is whatever SetField* last stored for this (object, field) pair, or 0. Neither the
// object nor the id is checked.
static intptr_t FieldRead(JRIEnv *env, int slot, jint op, jref obj, int32_t field)
{
    FakeJri &fake = FakeJriOf(env);
    FakeJriCall call = CallAt(slot, op, obj);
    call.id = field;
    fake.calls.push_back(call);
    return fake.FieldValue(obj, field);
}

// Stores keyed by (object, field), so the same field of two objects is kept apart. The value is
// also kept in args for the test.
static void FieldWrite(JRIEnv *env, int slot, jint op, jref obj, int32_t field, intptr_t value)
{
    FakeJri &fake = FakeJriOf(env);
    FakeJriCall call = CallAt(slot, op, obj);
    call.id = field;
    call.args.push_back(value);
    fake.calls.push_back(call);
    fake.fields[{ obj, field }] = value;
}

static jref FakeGetField(JRIEnv *env, jint op, jref obj, JRIFieldID field)
{
    return reinterpret_cast<jref>(FieldRead(env, JRI_SLOT(GetField), op, obj, field));
}

static jint FakeGetFieldInt(JRIEnv *env, jint op, jref obj, JRIFieldID field)
{
    return static_cast<jint>(FieldRead(env, JRI_SLOT(GetFieldInt), op, obj, field));
}

static void FakeSetField(JRIEnv *env, jint op, jref obj, JRIFieldID field, jref value)
{
    FieldWrite(env, JRI_SLOT(SetField), op, obj, field, reinterpret_cast<intptr_t>(value));
}

static void FakeSetFieldInt(JRIEnv *env, jint op, jref obj, JRIFieldID field, jint value)
{
    // The jint is widened to intptr_t. FieldRead narrows it back in GetFieldInt.
    FieldWrite(env, JRI_SLOT(SetFieldInt), op, obj, field, value);
}

// Exactly length bytes are copied, with no scan for a NUL. Null bytes or a length of 0 or less
// leave the text empty, yet the length passed is still recorded.
static jref FakeNewStringUTF(JRIEnv *env, jint op, const char *bytes, jint length)
{
    FakeJri &fake = FakeJriOf(env);
    FakeJriCall call = CallAt(JRI_SLOT(NewStringUTF), op, nullptr);
    if (bytes != nullptr && length > 0)
        call.name.assign(bytes, static_cast<size_t>(length));
    call.args.push_back(length);
    fake.calls.push_back(call);
    return reinterpret_cast<jref>(fake.NewToken(TOKEN_STRING, -1, call.name));
}

// The pointer refers to the token's own text, which is NUL-terminated and never changed. It stays
// valid until the fake is destroyed.
static const char *FakeGetStringUTFChars(JRIEnv *env, jint op, jref string)
{
    FakeJri &fake = FakeJriOf(env);
    fake.calls.push_back(CallAt(JRI_SLOT(GetStringUTFChars), op, string));
    FakeJri::Object *object = fake.ObjectOf(string);
    if (object == nullptr || object->kind != TOKEN_STRING)
        return nullptr;
    return object->text.c_str();
}

// Names and procedures are each read up to their first null entry, so the two recorded lists may
// differ in length.
static void FakeRegisterNatives(JRIEnv *env, jint op, jref clazz, char **names, void **procs)
{
    FakeJri &fake = FakeJriOf(env);
    FakeJriCall call = CallAt(JRI_SLOT(RegisterNatives), op, clazz);
    for (int i = 0; names != nullptr && names[i] != nullptr; i++)
        call.nativeNames.push_back(names[i]);
    for (int i = 0; procs != nullptr && procs[i] != nullptr; i++)
        call.nativeProcs.push_back(procs[i]);
    fake.calls.push_back(call);
}

static void FakeUnregisterNatives(JRIEnv *env, jint op, jref clazz)
{
    FakeJriOf(env).calls.push_back(CallAt(JRI_SLOT(UnregisterNatives), op, clazz));
}

// The table is zeroed first, so every slot this fake does not implement is a null pointer.
static JRIEnvInterface MakeTable()
{
    JRIEnvInterface table;
    std::memset(&table, 0, sizeof table);
    table.FindClass = FakeFindClass;
    table.NewGlobalRef = FakeNewGlobalRef;
    table.DisposeGlobalRef = FakeDisposeGlobalRef;
    table.GetGlobalRef = FakeGetGlobalRef;
    table.NewObject = FakeNewObject;
    table.GetMethodID = FakeGetMethodID;
    table.CallMethod = FakeCallMethod;
    table.CallMethodBoolean = FakeCallMethodBoolean;
    table.CallMethodInt = FakeCallMethodInt;
    table.GetFieldID = FakeGetFieldID;
    table.GetField = FakeGetField;
    table.GetFieldInt = FakeGetFieldInt;
    table.SetField = FakeSetField;
    table.SetFieldInt = FakeSetFieldInt;
    table.GetStaticMethodID = FakeGetStaticMethodID;
    table.CallStaticMethodInt = FakeCallStaticMethodInt;
    table.NewStringUTF = FakeNewStringUTF;
    table.GetStringUTFChars = FakeGetStringUTFChars;
    table.RegisterNatives = FakeRegisterNatives;
    table.UnregisterNatives = FakeUnregisterNatives;
    return table;
}

// One table is shared by every fake. Each environment finds its own fake through the owner stored
// beside the table pointer.
static const JRIEnvInterface kFakeTable = MakeTable();

// The class tokens are the first tokens made, so objects_[i] is the token of classes[i]. ClassOf
// depends on this.
FakeJri::FakeJri(std::vector<FakeJavaClass> described) : classes(std::move(described))
{
    // env() returns &box_.table, and FakeJriOf reads box_.owner back from it.
    box_.table = &kFakeTable;
    box_.owner = this;
    /* One class token per described class, made up front so FindClass answers the same
     * token each time, as a runtime answers the same class. */
    for (size_t i = 0; i < classes.size(); i++)
        NewToken(TOKEN_CLASS, static_cast<int>(i), "");
}

// Every token ever made is freed here, including disposed globals. Any jref a test still holds is
// invalid afterwards.
FakeJri::~FakeJri()
{
    for (Object *object : objects_)
        delete object;
}

// known_ lets ObjectOf accept only addresses this fake made. objects_ keeps them in creation order
// for ClassOf.
FakeJri::Object *FakeJri::NewToken(int kind, int classIndex, const std::string &text)
{
    Object *object = new Object{ static_cast<TokenKind>(kind), classIndex, text, nullptr, false };
    objects_.push_back(object);
    known_.insert(object);
    return object;
}

// A pointer this fake did not make, such as a token of another FakeJri, answers null and is never
// dereferenced.
FakeJri::Object *FakeJri::ObjectOf(const void *token) const
{
    if (token == nullptr || known_.count(token) == 0)
        return nullptr;
    return static_cast<Object *>(const_cast<void *>(token));
}

// The first class with that name wins; -1 means it was not described.
int FakeJri::ClassIndexOf(const std::string &name) const
{
    for (size_t i = 0; i < classes.size(); i++)
        if (classes[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Relies on the constructor's invariant that objects_[index] is the token of classes[index].
jref FakeJri::ClassOf(const std::string &className) const
{
    int index = ClassIndexOf(className);
    return index < 0 ? nullptr : reinterpret_cast<jref>(objects_[index]);
}

// The first member with that name is used, whatever its kind. For "Simple", "getIt" (member 4 of
// class 1) this gives 2005.
int32_t FakeJri::IdOf(const std::string &className, const std::string &memberName) const
{
    int index = ClassIndexOf(className);
    if (index < 0)
        return 0;
    const std::vector<FakeJavaMember> &members = classes[index].members;
    for (size_t i = 0; i < members.size(); i++)
        if (members[i].name == memberName)
            return (index + 1) * kIdsPerClass + static_cast<int32_t>(i) + 1;
    return 0;
}

// Decodes IdOf's encoding. 2002 gives index 1 and member 1, which is Simple's "fact". Ids 1000 and
// 0 give member -1 and answer null.
const FakeJavaMember *FakeJri::MemberOf(int32_t id) const
{
    int index = id / kIdsPerClass - 1;
    int member = id % kIdsPerClass - 1;
    if (id <= 0 || index < 0 || index >= static_cast<int>(classes.size()) || member < 0 ||
        member >= static_cast<int>(classes[index].members.size()))
        return nullptr;
    return &classes[index].members[member];
}

// A member that was never given a result answers 0, which is null for object-returning calls.
intptr_t FakeJri::ResultOf(int32_t id) const
{
    auto found = results_.find(id);
    return found != results_.end() ? found->second : 0;
}

intptr_t FakeJri::FieldValue(jref object, int32_t id) const
{
    auto found = fields.find({ object, id });
    return found != fields.end() ? found->second : 0;
}

// Not recorded. An undescribed class gives the token class index -1.
jref FakeJri::NewObjectOf(const std::string &className)
{
    return reinterpret_cast<jref>(NewToken(TOKEN_OBJECT, ClassIndexOf(className), ""));
}

// Not recorded. A null text gives the null jref, not an empty string token.
jref FakeJri::NewString(const char *text)
{
    if (text == nullptr)
        return nullptr;
    return reinterpret_cast<jref>(NewToken(TOKEN_STRING, -1, text));
}

// A jref that is not one of this fake's string tokens gives the empty string.
std::string FakeJri::TextOf(jref string) const
{
    Object *object = ObjectOf(string);
    return object != nullptr && object->kind == TOKEN_STRING ? object->text : std::string();
}

std::vector<FakeJriCall> FakeJri::CallsAt(int slot) const
{
    std::vector<FakeJriCall> found;
    for (const FakeJriCall &call : calls)
        if (call.slot == slot)
            found.push_back(call);
    return found;
}

// Each call whose slot matches adds 1, since the bool comparison converts to 1 or 0.
int FakeJri::CountAt(int slot) const
{
    int n = 0;
    for (const FakeJriCall &call : calls)
        n += call.slot == slot;
    return n;
}
