/* fake_browser.cpp - the recording browser function table of the plug-in's tests. */
#include "fake_browser.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

// NPN functions carry no user-data pointer, so every fake entry point reaches the live fake
// through this one pointer. It is set by the constructor and cleared by the destructor.
static FakeBrowser *sCurrent = nullptr;

// Indexed by FakeBrowserOp, so the order must match the enum.
static const char *const kOpNames[FAKE_NPN_OP_COUNT] = {
    "GetURL", "NewStream", "Write", "DestroyStream", "MemAlloc", "MemFree",
    "GetJavaEnv", "GetJavaPeer", "script", "other"
};

const char *FakeBrowserOpName(FakeBrowserOp op)
{
    // Values outside 0 to FAKE_NPN_OP_COUNT-1 give "?" rather than reading past the table.
    return op >= 0 && op < FAKE_NPN_OP_COUNT ? kOpNames[op] : "?";
}

FakeBrowser *FakeBrowser::Current()
{
    return sCurrent;
}

/* The current fake; a call with none is a test bug, reported loudly. */
static FakeBrowser &Fake()
{
    if (sCurrent == nullptr) {
        fprintf(stderr, "fake browser: called with no fake browser alive\n");
        // This aborts instead of throwing, so the error does not have to unwind through the
        // plug-in's C frames.
        abort();
    }
    return *sCurrent;
}

static FakeBrowserCall CallOf(FakeBrowserOp op, NPP instance)
{
    FakeBrowserCall call;
    call.op = op;
    call.instance = instance;
    return call;
}

static void TakeTarget(FakeBrowserCall &call, const char *window)
{
    // A null window is kept apart from an empty string: target is "" in both cases, and only
    // targetNull tells them apart.
    call.targetNull = window == nullptr;
    call.target = window != nullptr ? window : "";
}

static NPError FakeGetURL(NPP instance, const char *url, const char *window)
{
    FakeBrowser &fake = Fake();
    FakeBrowserCall call = CallOf(FAKE_NPN_GETURL, instance);
    call.url = url != nullptr ? url : "";
    TakeTarget(call, window);
    // The call is recorded whether or not it is made to fail. A failing call returns failError,
    // and a successful one returns the test-chosen getUrlResult.
    call.failed = fake.ShouldFail(FAKE_NPN_GETURL);
    fake.Record(call);
    return call.failed ? fake.failError : fake.getUrlResult;
}

static NPError FakeNewStream(NPP instance, NPMIMEType type, const char *window, NPStream **stream)
{
    FakeBrowser &fake = Fake();
    FakeBrowserCall call = CallOf(FAKE_NPN_NEWSTREAM, instance);
    call.mimeType = type != nullptr ? type : "";
    TakeTarget(call, window);
    call.failed = fake.ShouldFail(FAKE_NPN_NEWSTREAM);
    // On success a FakeOutStream is appended, and the plug-in receives the address of its record
    // field. StreamOf later finds the stream by that address.
    if (!call.failed) {
        fake.streams.emplace_back();
        FakeOutStream &out = fake.streams.back();
        out.mimeType = call.mimeType;
        out.target = call.target;
        call.stream = &out.record;
    }
    if (stream != nullptr)
        *stream = call.stream;
    fake.Record(call);
    return call.failed ? fake.failError : NPERR_NO_ERROR;
}

static int32_t FakeWrite(NPP instance, NPStream *stream, int32_t len, void *buffer)
{
    FakeBrowser &fake = Fake();
    FakeBrowserCall call = CallOf(FAKE_NPN_WRITE, instance);
    call.stream = stream;
    call.length = len;
    // ShouldFail runs before the checks, so even a misused Write advances this op's failure
    // counter.
    call.failed = fake.ShouldFail(FAKE_NPN_WRITE);
    int32_t taken = -1;
    FakeOutStream *out = fake.StreamOf(stream);
    if (out == nullptr || out->destroyed)
        fake.misuse.push_back("Write to an unknown or closed stream");
    else if (len < 0 || (len > 0 && buffer == nullptr))
        fake.misuse.push_back("Write with a negative count or null buffer");
    else if (!call.failed) {
        // A negative writeLimit means no limit. With writeLimit 10 and len 25, only 10 bytes are
        // taken and 10 is returned, so the plug-in must write the other 15 again.
        taken = fake.writeLimit >= 0 && len > fake.writeLimit ? fake.writeLimit : len;
        call.bytes.assign(static_cast<const char *>(buffer), taken);
        out->data += call.bytes;
    }
    fake.Record(call);
    // The return is -1 on misuse or injected failure, and otherwise the count actually appended.
    return taken;
}

static NPError FakeDestroyStream(NPP instance, NPStream *stream, NPReason reason)
{
    FakeBrowser &fake = Fake();
    FakeBrowserCall call = CallOf(FAKE_NPN_DESTROYSTREAM, instance);
    call.stream = stream;
    call.reason = reason;
    call.failed = fake.ShouldFail(FAKE_NPN_DESTROYSTREAM);
    FakeOutStream *out = fake.StreamOf(stream);
    // A second DestroyStream on the same stream is recorded as misuse. A failed destroy leaves the
    // stream open, so it may be destroyed again.
    if (out == nullptr || out->destroyed)
        fake.misuse.push_back("DestroyStream of an unknown or closed stream");
    else if (!call.failed) {
        out->destroyed = true;
        out->reason = reason;
    }
    fake.Record(call);
    return call.failed ? fake.failError : NPERR_NO_ERROR;
}

static void *FakeMemAlloc(uint32_t size)
{
    FakeBrowser &fake = Fake();
    FakeBrowserCall call = CallOf(FAKE_NPN_MEMALLOC, nullptr);
    call.size = size;
    call.failed = fake.ShouldFail(FAKE_NPN_MEMALLOC);
    if (!call.failed)
        call.block = fake.Allocate(size);
    fake.Record(call);
    return call.block;
}

static void FakeMemFree(void *ptr)
{
    FakeBrowser &fake = Fake();
    FakeBrowserCall call = CallOf(FAKE_NPN_MEMFREE, nullptr);
    call.block = ptr;
    // A null pointer is accepted silently. MemFree has no injected failure, and a second free of
    // the same block is misuse because Release no longer knows it.
    if (ptr != nullptr && !fake.Release(ptr))
        fake.misuse.push_back("MemFree of a block not from MemAlloc or freed twice");
    fake.Record(call);
}

static JRIEnv *FakeGetJavaEnv(void)
{
    FakeBrowser &fake = Fake();
    FakeBrowserCall call = CallOf(FAKE_NPN_GETJAVAENV, nullptr);
    call.failed = fake.ShouldFail(FAKE_NPN_GETJAVAENV);
    fake.Record(call);
    // A failure yields a null env, and success yields whatever the test put in javaEnv.
    return call.failed ? nullptr : fake.javaEnv;
}

static jref FakeGetJavaPeer(NPP instance)
{
    FakeBrowser &fake = Fake();
    FakeBrowserCall call = CallOf(FAKE_NPN_GETJAVAPEER, instance);
    call.failed = fake.ShouldFail(FAKE_NPN_GETJAVAPEER);
    fake.Record(call);
    return call.failed ? nullptr : fake.javaPeer;
}

/* Members the plug-in must never call: each records its name. */
static void RecordOther(const char *member, NPP instance)
{
    // The call is recorded under FAKE_NPN_OTHER with the member's name, so a test can check which
    // unexpected member was used.
    FakeBrowserCall call = CallOf(FAKE_NPN_OTHER, instance);
    call.member = member;
    Fake().Record(call);
}

static NPError FakePostURL(NPP instance, const char *, const char *, uint32_t, const char *, NPBool)
{
    RecordOther("posturl", instance);
    return NPERR_GENERIC_ERROR;
}
static NPError FakeRequestRead(NPStream *, void *)
{
    RecordOther("requestread", nullptr);
    return NPERR_GENERIC_ERROR;
}
static void FakeStatus(NPP instance, const char *)
{
    RecordOther("status", instance);
}
static const char *FakeUserAgent(NPP instance)
{
    RecordOther("uagent", instance);
    // The fixed agent string is returned after recording, so a plug-in that does call it still
    // gets a usable value.
    return "FakeBrowser/3.0";
}
static uint32_t FakeMemFlush(uint32_t)
{
    RecordOther("memflush", nullptr);
    return 0;
}
static void FakeReloadPlugins(NPBool)
{
    RecordOther("reloadplugins", nullptr);
}
static NPError FakeGetURLNotify(NPP instance, const char *, const char *, void *)
{
    RecordOther("geturlnotify", instance);
    return NPERR_GENERIC_ERROR;
}
static NPError FakePostURLNotify(NPP instance, const char *, const char *, uint32_t, const char *,
                                 NPBool, void *)
{
    RecordOther("posturlnotify", instance);
    return NPERR_GENERIC_ERROR;
}

/* The scripting interface: each call is recorded under FAKE_NPN_SCRIPT with its name. */
static void RecordScript(const char *member, NPP instance = nullptr)
{
    // The instance defaults to null because most scripting entry points receive none.
    FakeBrowserCall call = CallOf(FAKE_NPN_SCRIPT, instance);
    call.member = member;
    Fake().Record(call);
}

static NPIdentifier FakeGetStringIdentifier(const NPUTF8 *name)
{
    RecordScript("getstringidentifier");
    // A null name yields a null identifier without interning anything.
    return name != nullptr ? Fake().StringId(name) : nullptr;
}

static void FakeGetStringIdentifiers(const NPUTF8 **names, int32_t count, NPIdentifier *ids)
{
    RecordScript("getstringidentifiers");
    // The arrays are not checked: names and ids must each hold count entries, and a count of 0 or
    // less does nothing.
    for (int32_t i = 0; i < count; i++)
        ids[i] = names[i] != nullptr ? Fake().StringId(names[i]) : nullptr;
}

static NPIdentifier FakeGetIntIdentifier(int32_t number)
{
    RecordScript("getintidentifier");
    return Fake().IntId(number);
}

static bool FakeIdentifierIsString(NPIdentifier id)
{
    RecordScript("identifierisstring");
    // An unknown identifier answers false and is also logged as misuse.
    const FakeBrowser::Identifier *known = Fake().IdentifierOf(id);
    if (known == nullptr)
        Fake().misuse.push_back("identifierisstring of an unknown identifier");
    return known != nullptr && known->isString;
}

static NPUTF8 *FakeUTF8FromIdentifier(NPIdentifier id)
{
    RecordScript("utf8fromidentifier");
    FakeBrowser &fake = Fake();
    const FakeBrowser::Identifier *known = fake.IdentifierOf(id);
    if (known == nullptr) {
        fake.misuse.push_back("utf8fromidentifier of an unknown identifier");
        return nullptr;
    }
    if (!known->isString)
        return nullptr;
    // The copy is made through Allocate, so the plug-in must give it back with MemFree; otherwise
    // the destructor frees it. An integer identifier yields null without any misuse entry.
    char *copy = static_cast<char *>(fake.Allocate((uint32_t)known->name.size() + 1));
    std::memcpy(copy, known->name.c_str(), known->name.size() + 1);
    return copy;
}

static int32_t FakeIntFromIdentifier(NPIdentifier id)
{
    RecordScript("intfromidentifier");
    const FakeBrowser::Identifier *known = Fake().IdentifierOf(id);
    // Unknown and string identifiers both give 0, and neither is logged.
    return known != nullptr && !known->isString ? known->number : 0;
}

static NPObject *FakeCreateObject(NPP instance, NPClass *objectClass)
{
    RecordScript("createobject", instance);
    return Fake().CreateObject(instance, objectClass);
}

static NPObject *FakeRetainObject(NPObject *object)
{
    RecordScript("retainobject");
    return Fake().RetainObject(object);
}

static void FakeReleaseObject(NPObject *object)
{
    RecordScript("releaseobject");
    Fake().ReleaseObject(object);
}

static void FakeReleaseVariantValue(NPVariant *variant)
{
    RecordScript("releasevariantvalue");
    FakeBrowser &fake = Fake();
    if (variant == nullptr)
        return;
    // Only strings that came from MemAlloc may be freed. A string built by Text lives in texts_,
    // not in the live blocks, so releasing it logs misuse.
    if (variant->type == NPVariantType_String && variant->value.stringValue.UTF8Characters != nullptr &&
        !fake.Release(const_cast<NPUTF8 *>(variant->value.stringValue.UTF8Characters)))
        fake.misuse.push_back("releasevariantvalue of a string not from MemAlloc");
    if (variant->type == NPVariantType_Object)
        fake.ReleaseObject(variant->value.objectValue);
    // The variant is always left Void, so a second release does nothing.
    variant->type = NPVariantType_Void;
}

static void FakeSetException(NPObject *object, const NPUTF8 *message)
{
    RecordScript("setexception");
    FakeBrowser &fake = Fake();
    // The message is stored even when the object is not live, so a test sees both the misuse and
    // the exception text.
    if (!fake.IsLive(object))
        fake.misuse.push_back("setexception on an object that is not live");
    fake.exceptions.push_back(message != nullptr ? message : "");
}

/* Members of the scripting interface the plug-in has no use for. */
static NPError FakeGetValue(NPP instance, NPNVariable, void *)
{
    RecordOther("getvalue", instance);
    return NPERR_GENERIC_ERROR;
}
static NPError FakeSetValue(NPP instance, NPPVariable, void *)
{
    RecordOther("setvalue", instance);
    return NPERR_GENERIC_ERROR;
}
static void FakeInvalidateRect(NPP instance, NPRect *)
{
    RecordOther("invalidaterect", instance);
}
static void FakeInvalidateRegion(NPP instance, void *)
{
    RecordOther("invalidateregion", instance);
}
static void FakeForceRedraw(NPP instance)
{
    RecordOther("forceredraw", instance);
}
static bool FakeInvoke(NPP instance, NPObject *, NPIdentifier, const NPVariant *, uint32_t, NPVariant *)
{
    RecordOther("invoke", instance);
    return false;
}
static bool FakeInvokeDefault(NPP instance, NPObject *, const NPVariant *, uint32_t, NPVariant *)
{
    RecordOther("invokeDefault", instance);
    return false;
}
static bool FakeEvaluate(NPP instance, NPObject *, NPString *, NPVariant *)
{
    RecordOther("evaluate", instance);
    return false;
}
static bool FakeGetProperty(NPP instance, NPObject *, NPIdentifier, NPVariant *)
{
    RecordOther("getproperty", instance);
    return false;
}
static bool FakeSetProperty(NPP instance, NPObject *, NPIdentifier, const NPVariant *)
{
    RecordOther("setproperty", instance);
    return false;
}
static bool FakeRemoveProperty(NPP instance, NPObject *, NPIdentifier)
{
    RecordOther("removeproperty", instance);
    return false;
}
static bool FakeHasProperty(NPP instance, NPObject *, NPIdentifier)
{
    RecordOther("hasproperty", instance);
    return false;
}
static bool FakeHasMethod(NPP instance, NPObject *, NPIdentifier)
{
    RecordOther("hasmethod", instance);
    return false;
}
static bool FakePushPopups(NPP instance, NPBool)
{
    RecordOther("pushpopupsenabledstate", instance);
    return false;
}
static bool FakePopPopups(NPP instance)
{
    RecordOther("poppopupsenabledstate", instance);
    return false;
}
static bool FakeEnumerate(NPP instance, NPObject *, NPIdentifier **, uint32_t *)
{
    RecordOther("enumerate", instance);
    return false;
}
static void FakeAsyncCall(NPP instance, void (*)(void *), void *)
{
    RecordOther("pluginthreadasynccall", instance);
}
static bool FakeConstruct(NPP instance, NPObject *, const NPVariant *, uint32_t, NPVariant *)
{
    RecordOther("construct", instance);
    return false;
}

FakeBrowser::FakeBrowser(uint16_t version)
{
    // Because sCurrent is a single pointer, a second fake would take over every call, so a second
    // construction throws instead.
    if (sCurrent != nullptr)
        throw std::logic_error("fake browser: only one may exist at a time");
    sCurrent = this;
    for (int i = 0; i < FAKE_NPN_OP_COUNT; i++) {
        // -1 means this op never fails; ShouldFail only fails once failAfter_ is 0 or more.
        failAfter_[i] = -1;
        seen_[i] = 0;
    }
    // The table is zeroed first, so any member not assigned below is null.
    std::memset(&funcs, 0, sizeof funcs);
    funcs.size = sizeof funcs;
    // The version is the caller's, so a test can present an older or newer table to the plug-in.
    funcs.version = version;
    funcs.geturl = FakeGetURL;
    funcs.posturl = FakePostURL;
    funcs.requestread = FakeRequestRead;
    funcs.newstream = FakeNewStream;
    funcs.write = FakeWrite;
    funcs.destroystream = FakeDestroyStream;
    funcs.status = FakeStatus;
    funcs.uagent = FakeUserAgent;
    funcs.memalloc = FakeMemAlloc;
    funcs.memfree = FakeMemFree;
    funcs.memflush = FakeMemFlush;
    funcs.reloadplugins = FakeReloadPlugins;
    funcs.getJavaEnv = FakeGetJavaEnv;
    funcs.getJavaPeer = FakeGetJavaPeer;
    funcs.geturlnotify = FakeGetURLNotify;
    funcs.posturlnotify = FakePostURLNotify;
    funcs.getvalue = FakeGetValue;
    funcs.setvalue = FakeSetValue;
    funcs.invalidaterect = FakeInvalidateRect;
    funcs.invalidateregion = FakeInvalidateRegion;
    funcs.forceredraw = FakeForceRedraw;
    funcs.getstringidentifier = FakeGetStringIdentifier;
    funcs.getstringidentifiers = FakeGetStringIdentifiers;
    funcs.getintidentifier = FakeGetIntIdentifier;
    funcs.identifierisstring = FakeIdentifierIsString;
    funcs.utf8fromidentifier = FakeUTF8FromIdentifier;
    funcs.intfromidentifier = FakeIntFromIdentifier;
    funcs.createobject = FakeCreateObject;
    funcs.retainobject = FakeRetainObject;
    funcs.releaseobject = FakeReleaseObject;
    funcs.invoke = FakeInvoke;
    funcs.invokeDefault = FakeInvokeDefault;
    funcs.evaluate = FakeEvaluate;
    funcs.getproperty = FakeGetProperty;
    funcs.setproperty = FakeSetProperty;
    funcs.removeproperty = FakeRemoveProperty;
    funcs.hasproperty = FakeHasProperty;
    funcs.hasmethod = FakeHasMethod;
    funcs.releasevariantvalue = FakeReleaseVariantValue;
    funcs.setexception = FakeSetException;
    funcs.pushpopupsenabledstate = FakePushPopups;
    funcs.poppopupsenabledstate = FakePopPopups;
    funcs.enumerate = FakeEnumerate;
    funcs.pluginthreadasynccall = FakeAsyncCall;
    funcs.construct = FakeConstruct;
}

FakeBrowser::~FakeBrowser()
{
    /* Objects still live are left alone: their class's code may be gone with its test. */
    for (void *block : liveBlocks_)
        std::free(block);
    // Clearing the pointer lets the next test construct its own fake.
    sCurrent = nullptr;
}

bool FakeBrowser::ShouldFail(FakeBrowserOp op)
{
    // Every call is counted, including failed ones. With failAfter_ 2, calls 0 and 1 succeed and
    // call 2 and each later one fail.
    int seen = seen_[op]++;
    return failAfter_[op] >= 0 && seen >= failAfter_[op];
}

int FakeBrowser::CountOf(FakeBrowserOp op) const
{
    int n = 0;
    // Counts recorded calls, not seen_, so calls that did not reach Record are not included.
    for (const FakeBrowserCall &call : calls)
        n += call.op == op;
    return n;
}

std::vector<FakeBrowserCall> FakeBrowser::CallsOf(FakeBrowserOp op) const
{
    std::vector<FakeBrowserCall> found;
    for (const FakeBrowserCall &call : calls)
        if (call.op == op)
            found.push_back(call);
    return found;
}

FakeOutStream *FakeBrowser::StreamOf(NPStream *stream)
{
    // Streams are matched by the address of their record field, which is the pointer NewStream
    // gave out.
    for (FakeOutStream &out : streams)
        if (&out.record == stream)
            return &out;
    return nullptr;
}

void *FakeBrowser::Allocate(uint32_t size)
{
    // A request of 0 still mallocs 1 byte, so the block is non-null and distinct, while memset
    // then touches 0 bytes.
    void *block = std::malloc(size > 0 ? size : 1);
    if (block != nullptr) {
        std::memset(block, 0xCD, size);    /* never zeroed: the plug-in must set its fields */
        liveBlocks_.insert(block);
    }
    return block;
}

bool FakeBrowser::Release(void *block)
{
    // erase returns 0 for a pointer never allocated or already released, so the caller can log
    // misuse.
    if (liveBlocks_.erase(block) == 0)
        return false;
    std::free(block);
    return true;
}

NPIdentifier FakeBrowser::StringId(const std::string &name)
{
    // Identifiers are interned: the same name always returns the address of the same stored entry,
    // so the plug-in can compare identifiers as pointers.
    for (Identifier &id : identifiers_)
        if (id.isString && id.name == name)
            return &id;
    identifiers_.push_back({ true, name, 0 });
    return &identifiers_.back();
}

NPIdentifier FakeBrowser::IntId(int32_t number)
{
    for (Identifier &id : identifiers_)
        if (!id.isString && id.number == number)
            return &id;
    identifiers_.push_back({ false, "", number });
    return &identifiers_.back();
}

const FakeBrowser::Identifier *FakeBrowser::IdentifierOf(NPIdentifier id) const
{
    // Identity is the entry's address, so a pointer not handed out by StringId or IntId is
    // unknown.
    for (const Identifier &known : identifiers_)
        if (&known == id)
            return &known;
    return nullptr;
}

NPVariant FakeBrowser::Text(const std::string &bytes)
{
    // The guard text follows the bytes with no terminator between them, and UTF8Length excludes
    // it. Text("ab") has length 2 over "ab#GUARD#...", so a plug-in that reads to a NUL instead of
    // the length picks up the guard.
    texts_.push_back(bytes + "#GUARD#not-part-of-the-string#");
    NPVariant v = {};
    v.type = NPVariantType_String;
    v.value.stringValue.UTF8Characters = texts_.back().data();
    v.value.stringValue.UTF8Length = (uint32_t)bytes.size();
    return v;
}

NPVariant FakeBrowser::Number(double value)
{
    // Each variant is zero-initialised before its type and value are set, so unused union bytes
    // are 0.
    NPVariant v = {};
    v.type = NPVariantType_Double;
    v.value.doubleValue = value;
    return v;
}

NPVariant FakeBrowser::Int(int32_t value)
{
    NPVariant v = {};
    v.type = NPVariantType_Int32;
    v.value.intValue = value;
    return v;
}

NPVariant FakeBrowser::Null()
{
    NPVariant v = {};
    v.type = NPVariantType_Null;
    return v;
}

NPVariant FakeBrowser::Void()
{
    NPVariant v = {};
    v.type = NPVariantType_Void;
    return v;
}

NPVariant FakeBrowser::Bool(bool value)
{
    NPVariant v = {};
    v.type = NPVariantType_Bool;
    v.value.boolValue = value;
    return v;
}

NPVariant FakeBrowser::ObjectValue(NPObject *object)
{
    NPVariant v = {};
    v.type = NPVariantType_Object;
    v.value.objectValue = object;
    return v;
}

NPObject *FakeBrowser::BrowserObject()
{
    // A classless object, calloc'd, starting with one reference, for a test to pass as the
    // browser's own object.
    return CreateObject(nullptr, nullptr);
}

NPObject *FakeBrowser::CreateObject(NPP instance, NPClass *objectClass)
{
    // A class's allocate is used when it has one; otherwise a zeroed bare NPObject is made. Either
    // way the fake then sets _class and referenceCount itself.
    NPObject *object = objectClass != nullptr && objectClass->allocate != nullptr
                           ? objectClass->allocate(instance, objectClass)
                           : static_cast<NPObject *>(std::calloc(1, sizeof(NPObject)));
    if (object == nullptr)
        return nullptr;
    // These are set after allocate returns, so they are correct even if allocate left them unset.
    object->_class = objectClass;
    object->referenceCount = 1;
    // Only objects in this set count as live for retain, release and setexception.
    liveObjects_.insert(object);
    return object;
}

NPObject *FakeBrowser::RetainObject(NPObject *object)
{
    if (!IsLive(object)) {
        misuse.push_back("retainobject of an object that is not live");
        // A non-live object comes back unchanged, with its count untouched.
        return object;
    }
    object->referenceCount++;
    return object;
}

void FakeBrowser::ReleaseObject(NPObject *object)
{
    if (!IsLive(object)) {
        misuse.push_back("releaseobject of an object that is not live");
        return;
    }
    if (object->referenceCount == 0) {
        misuse.push_back("releaseobject of an object without references");
        return;
    }
    // The object is only destroyed when the count reaches 0.
    if (--object->referenceCount > 0)
        return;
    // The object is removed from the live set before deallocate runs, so during deallocate it is
    // no longer live.
    liveObjects_.erase(object);
    // The class's deallocate is used when present; any other object is freed with std::free.
    if (object->_class != nullptr && object->_class->deallocate != nullptr)
        object->_class->deallocate(object);
    else
        std::free(object);
}
