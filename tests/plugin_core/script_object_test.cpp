/* script_object_test.cpp - the plug-in in a browser without Java that offers its scripting
 * interface: who gets the scriptable object, which table members are written and read,
 * the object's argument handling, that its calls leave the same queue, status line and
 * activity log as the Java natives, and that every reference is given back. */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fake_browser.h"
#include "fake_jri.h"
#include "instances.h"
#include "java_bindings.h"
#include "np_entry_points.h"
#include "page_natives.h"
#include "plugin_load.h"
#include "plugin_state.h"
#include "script_object.h"
#include "streams.h"

// The gate rows find minor 14 (0x000E) to be the first version that gets the scripting object, and
// minor 13 to be inert.
#define TODAY_VERSION 0x001D        /* minor 29: a browser of today */
// At the root of the current drive, which CleanDrive empties before each run.
#define QUEUE_FILE "\\download\\brenmar.txt"

static std::string ReadText(const std::string &path)
{
    // Read in binary mode so the queue's "\r\n" line ends come back as written; a missing file
    // reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

static bool Exists(const std::string &path)
{
    std::error_code ignored;
    // The error_code overload answers false instead of throwing when the path cannot be checked.
    return std::filesystem::exists(path, ignored);
}

/* "\status.txt" without the time stamps: the text of each line. */
static std::vector<std::string> LogLines()
{
    std::vector<std::string> lines;
    std::istringstream log(ReadText("\\status.txt"));
    std::string line;
    while (std::getline(log, line)) {
        // The second space ends the time stamp. A line with one space or none gets npos here and
        // is kept whole; with no space, npos + 1 wraps to 0 and the second search also finds
        // nothing.
        size_t stamp = line.find(' ', line.find(' ') + 1);   /* "M/DD/YY H:MM:SS " */
        lines.push_back(stamp == std::string::npos ? line : line.substr(stamp + 1));
    }
    return lines;
}

static void SetUserAgent(const char *agent)
{
    std::string assignment = std::string(USER_AGENT_VARIABLE "=") + (agent != nullptr ? agent : "");
    _putenv(assignment.c_str());
}

/* Marks in the members of the plug-in table the plug-in must not write. */
static NPP_GetValueProcPtr const kGetValueMark = reinterpret_cast<NPP_GetValueProcPtr>(0x3333);
// Distinct non-null values that are compared and never called; a changed member shows that the
// plug-in wrote it.
static NPP_SetValueProcPtr const kSetValueMark = reinterpret_cast<NPP_SetValueProcPtr>(0x4444);

// Each test loads the plug-in through a fake browser that the fixture owns. Browser and runtime
// sit in unique_ptr so each load can replace them, and TearDown unloads whatever is left.
class ScriptTest : public ::testing::Test {
protected:
    std::unique_ptr<FakeBrowser> browser;
    std::unique_ptr<FakeJri> jri;
    NPPluginFuncs table = {};
    jref peer = nullptr;
    // A deque, because emplace_back leaves earlier elements in place, and the plug-in holds NPP
    // pointers into it.
    std::deque<NPP_t> instances;

    void SetUp() override
    {
        // The test removes \download, \brenmar.ini and \status.txt at the root of the drive it
        // runs on, so it refuses to start on drive C or Z.
        char dir[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof dir, dir);
        ASSERT_TRUE(dir[0] != 'Z' && dir[0] != 'z' && dir[0] != 'C' && dir[0] != 'c')
            << "run through ctest: the test needs a drive of its own";
        CleanDrive();
        SetUserAgent(nullptr);
    }

    void TearDown() override
    {
        Unload();
        SetUserAgent(nullptr);
    }

    static void CleanDrive()
    {
        for (const char *name : { "\\download", "\\brenmar.ini", "\\status.txt" }) {
            std::error_code ignored;
            std::filesystem::remove_all(name, ignored);
        }
    }

    /* Destroys what is left and puts the plug-in back to its load values. */
    void Unload()
    {
        // Only instances that still hold plug-in data are destroyed here.
        for (NPP_t &instance : instances)
            if (instance.pdata != nullptr)
                NPP_Destroy(&instance, nullptr);
        instances.clear();
        // Shutdown runs only after a load that set navigatorFuncs, and it comes before the browser
        // and runtime are released below, since it may still call them.
        if (gPlugin.navigatorFuncs != nullptr)
            NP_Shutdown();
        // The listing reader and listUrl belong to gPlugin; they are closed and freed here before
        // ReloadPluginState writes over the pointers.
        if (gPlugin.listingReader != nullptr)
            fclose(gPlugin.listingReader);
        free(gPlugin.listUrl);
        ReloadPluginState();
        browser.reset();
        jri.reset();
    }

    /* A browser of today: no Java, the scripting interface, a table of today's size. */
    void LoadToday(uint16_t version = TODAY_VERSION)
    {
        Unload();
        // version is the browser's minor number, which decides whether objects are offered.
        browser = std::make_unique<FakeBrowser>(version);
        ASSERT_EQ(NPERR_NO_ERROR, LoadPlugin(*browser, &table));
    }

    /* A browser of the Java era, with the class Simple and a peer for every native. */
    void LoadJava()
    {
        Unload();
        jri = std::make_unique<FakeJri>();
        // Minor 9 with a Java environment: the Java-era browser, which gets the bridge.
        browser = std::make_unique<FakeBrowser>(0x0009);
        browser->javaEnv = jri->env();
        // A Simple object handed to the browser as the plug-in's Java peer; PressByJava passes it
        // to each native.
        peer = jri->NewObjectOf("Simple");
        browser->javaPeer = peer;
        ASSERT_EQ(NPERR_NO_ERROR, LoadPlugin(*browser, &table));
        ASSERT_NE(nullptr, gPlugin.javaEnv);
    }

    NPP NewInstance(std::vector<std::pair<std::string, std::string>> params = {})
    {
        // emplace_back() value-initializes the NPP_t, so pdata starts out null.
        instances.emplace_back();
        NPP instance = &instances.back();
        std::vector<char *> names, values;
        // The name and value pointers point into params and stay valid for the length of this
        // call.
        for (auto &param : params) {
            names.push_back(&param.first[0]);
            values.push_back(&param.second[0]);
        }
        // An embed of type "application/tvn" with no saved data.
        EXPECT_EQ(NPERR_NO_ERROR, NPP_New(const_cast<char *>("application/tvn"), instance, NP_EMBED,
                                          (int16_t)names.size(), names.data(), values.data(), nullptr));
        return instance;
    }

    /* The status-line embed of the Batch Download Window, named "Simple". */
    NPP StatusEmbed()
    {
        return NewInstance({ { "NAME", "Simple" }, { "INWINDOW", "yes" } });
    }

    /* document.Simple as a script sees it: the object NPP_GetValue hands out (retained
     * for the caller), or null. */
    NPObject *ObjectOf(NPP instance)
    {
        // getvalue stays null when the plug-in did not write it, as with a table that has no
        // scripting.
        if (table.getvalue == nullptr)
            return nullptr;
        NPObject *object = nullptr;
        // Any error from getvalue reads as "no object".
        if (table.getvalue(instance, NPPVpluginScriptableNPObject, &object) != NPERR_NO_ERROR)
            return nullptr;
        return object;
    }

    /* object.method(args...) as a script calls it: hasMethod, then invoke. Returns
     * invoke's answer; *result gets the value (released by the caller when needed). */
    bool Call(NPObject *object, const char *method, const std::vector<NPVariant> &args,
              NPVariant *result = nullptr)
    {
        NPIdentifier name = browser->StringId(method);
        NPVariant answer = FakeBrowser::Void();
        // Both are asked, as a script engine would ask them; the check after invoke fails if
        // invoke succeeds for a name that hasMethod denied.
        bool known = object->_class->hasMethod(object, name);
        // An empty argument list is passed as a null pointer with a count of 0.
        bool ok = object->_class->invoke(object, name, args.empty() ? nullptr : args.data(),
                                         (uint32_t)args.size(), &answer);
        EXPECT_TRUE(known || !ok) << method << ": invoke succeeded for a method hasMethod denies";
        if (result != nullptr)
            *result = answer;
        return ok;
    }

    /* One "ADD TO BATCH" press as the page's saveArray() makes it, through the object,
     * with the values a script engine passes: adata[0], never set, as undefined; the
     * loop's index as an int32. */
    void PressByScript(NPObject *object, const std::vector<std::string> &ticked)
    {
        // Two ticked URLs give four calls: (undefined, 0), (first, 1), (second, 2), (null, -1). If
        // the opening call fails, the message shows the first exception.
        EXPECT_TRUE(Call(object, "saveString", { FakeBrowser::Void(), FakeBrowser::Int(0) }))
            << (browser->exceptions.empty() ? "" : browser->exceptions.front());
        for (size_t i = 0; i < ticked.size(); i++)
            EXPECT_TRUE(Call(object, "saveString", { browser->Text(ticked[i]), FakeBrowser::Int((int32_t)i + 1) }));
        EXPECT_TRUE(Call(object, "saveString", { FakeBrowser::Null(), FakeBrowser::Int(-1) }));
    }

    /* The same press through the Java natives. */
    void PressByJava(const std::vector<std::string> &ticked)
    {
        // The same four-call shape as PressByScript, with null jrefs for the opening and closing
        // calls.
        native_Simple_saveString(jri->env(), peer, nullptr, 0);
        for (size_t i = 0; i < ticked.size(); i++)
            native_Simple_saveString(jri->env(), peer, jri->NewString(ticked[i].c_str()), (jint)(i + 1));
        native_Simple_saveString(jri->env(), peer, nullptr, -1);
    }

    void PeerIs(NPP instance)
    {
        // From now on, getPeer calls answer with this instance's address, so the peer leads to the
        // status embed.
        jri->SetResult(jri->IdOf("netscape/plugin/Plugin", "getPeer"), (intptr_t)instance);
    }
};

/* Who gets what: Java as before, an "MSIE" agent nothing, a browser of today without Java
 * the scripting object, an older or shorter table nothing. */
struct GateCase {
    // One load: the version and both table sizes as the browser gives them, the Java offer and the
    // agent, followed by what the load must leave behind.
    const char *name;
    uint16_t    version;
    uint16_t    browserSize;    /* 0: the full table */
    // The size the browser writes into the plug-in's table before NP_GetEntryPoints.
    uint16_t    pluginSize;     /* the plug-in table's size as the browser set it */
    bool        java;
    const char *agent;
    bool        scripting;      /* gPlugin.scripting afterwards */
    bool        getValueWritten;
    bool        active;         /* NPP_New reads the settings (download folder set) */
};

// The whole table; kJavaEraPluginSize ends before getvalue, as the last gate row shows.
static const uint16_t kFullPluginSize = sizeof(NPPluginFuncs);
static const uint16_t kJavaEraPluginSize = NP_PLUGIN_FUNCS_JAVA_ERA_SIZE;
// The browser table cut just before createobject, or just after the releaseobject pointer.
static const uint16_t kBeforeCreateObject = (uint16_t)offsetof(NPNetscapeFuncs, createobject);
static const uint16_t kThroughReleaseObject =
    (uint16_t)(offsetof(NPNetscapeFuncs, releaseobject) + sizeof(void *));

// Java gets the bridge at minor 9 and at minor 29. Without Java, the object needs minor 14 or
// more, no "MSIE" agent, a browser table reaching through releaseobject and a plug-in table that
// holds getvalue; the other rows are inert.
static const GateCase kGateCases[] = {
    { "Java browser: the bridge, no object",        0x0009, 0, kFullPluginSize,    true,  nullptr, false, false, true },
    { "Java browser of minor 29: still the bridge", TODAY_VERSION, 0, kFullPluginSize, true, nullptr, false, false, true },
    { "today: the object",                          TODAY_VERSION, 0, kFullPluginSize, false, nullptr, true, true, true },
    { "minor 14 is the first with objects",         0x000E, 0, kFullPluginSize,    false, nullptr, true,  true,  true },
    { "minor 13: inert",                            0x000D, 0, kFullPluginSize,    false, nullptr, false, false, false },
    { "today with an MSIE agent: inert",            TODAY_VERSION, 0, kFullPluginSize, false, "Mozilla/4.0 (compatible; MSIE 6.0)", false, false, false },
    { "browser table ends before createobject",     TODAY_VERSION, kBeforeCreateObject, kFullPluginSize, false, nullptr, false, false, false },
    { "browser table ends after releaseobject",     TODAY_VERSION, kThroughReleaseObject, kFullPluginSize, false, nullptr, true, true, true },
    { "plug-in table without getvalue: inert",      TODAY_VERSION, 0, kJavaEraPluginSize, false, nullptr, false, false, false },
};

TEST_F(ScriptTest, WhoGetsTheObjectAndWhatIsWrittenIntoTheTable)
{
    for (const GateCase &c : kGateCases) {
        // Unload and CleanDrive run for each row, so neither settings nor a batch carry over.
        Unload();
        CleanDrive();
        SetUserAgent(c.agent);
        if (c.java) {
            jri = std::make_unique<FakeJri>();
            browser = std::make_unique<FakeBrowser>(c.version);
            browser->javaEnv = jri->env();
        } else {
            browser = std::make_unique<FakeBrowser>(c.version);
        }
        if (c.browserSize != 0)
            browser->funcs.size = c.browserSize;
        // The table is cleared and marked after the state reset, so a mark still present later
        // shows the member was not written.
        ReloadPluginState();
        std::memset(&table, 0, sizeof table);
        table.size = c.pluginSize;
        table.getvalue = kGetValueMark;
        table.setvalue = kSetValueMark;
        // Entry points first, then NP_Initialize, in the browser's order; whether getvalue is
        // written depends on the version, which reaches the plug-in only in NP_Initialize.
        ASSERT_EQ(NPERR_NO_ERROR, NP_GetEntryPoints(&table)) << c.name;
        ASSERT_EQ(NPERR_NO_ERROR, NP_Initialize(&browser->funcs)) << c.name;

        EXPECT_EQ(c.scripting, gPlugin.scripting != 0) << c.name;
        EXPECT_EQ(c.java, gPlugin.javaEnv != nullptr) << c.name;
        if (c.getValueWritten) {
            EXPECT_EQ(NPP_GetValue, table.getvalue) << c.name;
        } else {
            EXPECT_EQ(kGetValueMark, table.getvalue) << c.name << ": getvalue written";
        }
        EXPECT_EQ(kSetValueMark, table.setvalue) << c.name << ": setvalue is never written";
        EXPECT_EQ(NPP_URLNotify, table.urlnotify) << c.name;

        // downloadDir is empty after the reset, so a folder set now shows that this instance read
        // the settings.
        NewInstance();
        EXPECT_EQ(c.active, gPlugin.downloadDir[0] != '\0') << c.name << ": active instance";
        // No row may make a browser call that the fake files under FAKE_NPN_OTHER.
        EXPECT_EQ(0, browser->CountOf(FAKE_NPN_OTHER)) << c.name;
        if (!c.scripting) {
            EXPECT_EQ(0, browser->CountOf(FAKE_NPN_SCRIPT)) << c.name << ": scripting call without objects";
        }
        /* A browser that asks anyway gets no object from a plug-in not running on them. */
        NPObject *object = reinterpret_cast<NPObject *>(0x5555);
        // The marker 0x5555 shows whether NPP_GetValue wrote the out parameter; a refusal must
        // leave it as it was.
        NPError answer = NPP_GetValue(&instances.back(), NPPVpluginScriptableNPObject, &object);
        EXPECT_EQ(c.scripting ? NPERR_NO_ERROR : NPERR_GENERIC_ERROR, answer) << c.name;
        if (c.scripting) {
            // The object comes retained for the caller, so the test gives that reference back.
            browser->ReleaseObject(object);
        } else {
            EXPECT_EQ(reinterpret_cast<NPObject *>(0x5555), object) << c.name;
        }
    }
}

/* A table that ends early is read no further: the members past its size are left as
 * traps that would record a call. */
static int sTrapCalls = 0;
// Each trap counts its call. The createobject trap also returns null, which
// GetValueAnswersOnlyTheScriptableObject uses to play a browser out of memory.
static NPObject *TrapCreateObject(NPP, NPClass *) { sTrapCalls++; return nullptr; }
static NPObject *TrapRetainObject(NPObject *o) { sTrapCalls++; return o; }
static void TrapReleaseObject(NPObject *) { sTrapCalls++; }
static void TrapSetException(NPObject *, const NPUTF8 *) { sTrapCalls++; }

TEST_F(ScriptTest, MembersPastTheBrowserTableSizeAreNeverRead)
{
    browser = std::make_unique<FakeBrowser>(TODAY_VERSION);
    /* Ends right after releaseobject: setexception and everything later are not there. */
    browser->funcs.size = kThroughReleaseObject;
    // setexception lies past the table's size, so the trap placed there must stay uncalled.
    browser->funcs.setexception = TrapSetException;
    ASSERT_EQ(NPERR_NO_ERROR, LoadPlugin(*browser, &table));
    ASSERT_TRUE(gPlugin.scripting);
    NPObject *object = ObjectOf(StatusEmbed());
    ASSERT_NE(nullptr, object);
    sTrapCalls = 0;
    // A single bool for a two-argument method is refused; the refusal would normally raise an
    // exception through setexception, which this table does not have.
    EXPECT_FALSE(Call(object, "saveString", { FakeBrowser::Bool(true) }));
    EXPECT_EQ(0, sTrapCalls) << "setexception read past the table's size";
    EXPECT_TRUE(browser->exceptions.empty());
    browser->ReleaseObject(object);

    /* Shorter still: createobject is past the end, so the plug-in stays inert and never
     * reaches for it. */
    Unload();
    browser = std::make_unique<FakeBrowser>(TODAY_VERSION);
    browser->funcs.size = kBeforeCreateObject;
    // All three object functions lie past the end. With createobject missing no object is offered,
    // so none of them may be called.
    browser->funcs.createobject = TrapCreateObject;
    browser->funcs.retainobject = TrapRetainObject;
    browser->funcs.releaseobject = TrapReleaseObject;
    ASSERT_EQ(NPERR_NO_ERROR, LoadPlugin(*browser, &table));
    sTrapCalls = 0;
    NPP instance = StatusEmbed();
    // getvalue was not written, so ObjectOf has nothing to ask.
    EXPECT_EQ(nullptr, ObjectOf(instance));
    NPP_Destroy(instance, nullptr);
    EXPECT_EQ(0, sTrapCalls);
}

/* The object's argument handling: what a script passes, and what the call leaves. */
struct ArgCase {
    const char *name;
    const char *method;
    // Built from the row's browser, so strings and objects belong to it and can be released
    // through it.
    std::vector<NPVariant> (*args)(FakeBrowser &b);
    bool        ok;                 /* invoke answers true */
    const char *exception;          /* part of the exception text when refused */
    // The exact content of the queue file afterwards.
    std::string queue;              /* the queue file afterwards ("-": none) */
    const char *status;             /* part of the status line afterwards ("" : unchanged) */
};

// 250 bytes, which makes LongUrl 259 characters long.
static const std::string kLong(250, 'x');          /* more than any fixed buffer of a line */
static std::string LongUrl() { return "http://h/" + kLong; }

// An index is taken as an int32 or as a whole double within int32; a string, 1.5, 2^32, NaN and
// undefined are refused. A URL argument takes a string or null, with undefined counting as null;
// numbers, bools, objects and strings holding a NUL are refused. Argument counts must be exact,
// and doit and unknown names are no methods.
static const ArgCase kArgCases[] = {
    { "string and double index: added", "saveString",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text("http://h/a.zip"), FakeBrowser::Number(1) }; },
      true, "", "http://h/a.zip\r\n", "" },
    { "string and int32 index: added", "saveString",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text("http://h/a.zip"), FakeBrowser::Int(7) }; },
      true, "", "http://h/a.zip\r\n", "" },
    { "the string's own bytes only: the guard after them is not read", "saveString",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text("http://h/b.zip"), FakeBrowser::Number(2) }; },
      true, "", "http://h/b.zip\r\n", "" },
    { "250-byte URL without a NUL: refused by the queue and reported, nothing written", "saveString",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text(LongUrl()), FakeBrowser::Number(1) }; },
      true, "", "-", "http://h/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" },
    { "null URL at an appending index: ignored, as with Java", "saveString",
      [](FakeBrowser &) { return std::vector<NPVariant>{ FakeBrowser::Null(), FakeBrowser::Number(3) }; },
      true, "", "-", "" },
    { "closing call: the report", "saveString",
      [](FakeBrowser &) { return std::vector<NPVariant>{ FakeBrowser::Null(), FakeBrowser::Number(-1) }; },
      true, "", "-", "Nothing to add..." },
    { "index as a string: refused", "saveString",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text("http://h/a.zip"), b.Text("1") }; },
      false, "argument 2 must be a number", "-", "" },
    { "index 1.5: refused", "saveString",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text("http://h/a.zip"), FakeBrowser::Number(1.5) }; },
      false, "argument 2 must be a whole number", "-", "" },
    { "index beyond int32: refused", "saveString",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text("http://h/a.zip"), FakeBrowser::Number(4294967296.0) }; },
      false, "argument 2 must be a whole number", "-", "" },
    { "index NaN: refused", "saveString",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text("http://h/a.zip"), FakeBrowser::Number(std::nan("")) }; },
      false, "argument 2 must be a whole number", "-", "" },
    { "URL as a number: refused", "saveString",
      [](FakeBrowser &) { return std::vector<NPVariant>{ FakeBrowser::Number(5), FakeBrowser::Number(1) }; },
      false, "argument 1 must be a string or null", "-", "" },
    { "URL as an object: refused", "saveString",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ FakeBrowser::ObjectValue(b.BrowserObject()), FakeBrowser::Number(1) }; },
      false, "argument 1 must be a string or null", "-", "" },
    /* Undefined (a slot or variable a script never set) is taken as null in every place
     * that takes null, as LiveConnect passed it to the natives. */
    { "URL undefined at index 0 (the never-set adata[0] of every press): the press begins", "saveString",
      [](FakeBrowser &) { return std::vector<NPVariant>{ FakeBrowser::Void(), FakeBrowser::Int(0) }; },
      true, "", "-", "" },
    { "URL undefined at an appending index: ignored, as null", "saveString",
      [](FakeBrowser &) { return std::vector<NPVariant>{ FakeBrowser::Void(), FakeBrowser::Number(3) }; },
      true, "", "-", "" },
    { "URL undefined in the closing call: the report", "saveString",
      [](FakeBrowser &) { return std::vector<NPVariant>{ FakeBrowser::Void(), FakeBrowser::Int(-1) }; },
      true, "", "-", "Nothing to add..." },
    { "getString with undefined: as with null", "getString",
      [](FakeBrowser &) { return std::vector<NPVariant>{ FakeBrowser::Void() }; },
      true, "", "-", "" },
    { "printToStdout with undefined: taken as null", "printToStdout",
      [](FakeBrowser &) { return std::vector<NPVariant>{ FakeBrowser::Void() }; },
      true, "", "-", "" },
    { "tricky with undefined for its object: nothing happens", "tricky",
      [](FakeBrowser &) { return std::vector<NPVariant>{ FakeBrowser::Void(), FakeBrowser::Int(3) }; },
      true, "", "-", "" },
    { "undefined index: refused", "saveString",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text("http://h/a.zip"), FakeBrowser::Void() }; },
      false, "argument 2 must be a number", "-", "" },
    { "URL as a bool: refused", "saveString",
      [](FakeBrowser &) { return std::vector<NPVariant>{ FakeBrowser::Bool(false), FakeBrowser::Number(1) }; },
      false, "argument 1 must be a string or null", "-", "" },
    { "URL holding a NUL: refused, not cut", "saveString",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text(std::string("http://h/a.zip\0.exe", 20)), FakeBrowser::Number(1) }; },
      false, "argument 1 holds a NUL character", "-", "" },
    { "one argument missing: refused", "saveString",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text("http://h/a.zip") }; },
      false, "takes 2 arguments, not 1", "-", "" },
    { "no arguments: refused", "saveString",
      [](FakeBrowser &) { return std::vector<NPVariant>{}; },
      false, "takes 2 arguments, not 0", "-", "" },
    { "one argument too many: refused", "saveString",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text("http://h/a.zip"), FakeBrowser::Number(1), FakeBrowser::Number(1) }; },
      false, "takes 2 arguments, not 3", "-", "" },
    { "getIt with an argument: refused, no batch", "getIt",
      [](FakeBrowser &) { return std::vector<NPVariant>{ FakeBrowser::Number(1) }; },
      false, "takes 0 arguments, not 1", "-", "" },
    { "getString with a number: refused", "getString",
      [](FakeBrowser &) { return std::vector<NPVariant>{ FakeBrowser::Number(1) }; },
      false, "argument 1 must be a string or null", "-", "" },
    { "printToStdout without its text: refused", "printToStdout",
      [](FakeBrowser &) { return std::vector<NPVariant>{}; },
      false, "takes 1 argument, not 0", "-", "" },
    { "tricky with a string for its object: refused", "tricky",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text("x"), FakeBrowser::Number(1) }; },
      false, "argument 1 must be an object or null", "-", "" },
    { "tricky with null and a number: nothing happens", "tricky",
      [](FakeBrowser &) { return std::vector<NPVariant>{ FakeBrowser::Null(), FakeBrowser::Int(3) }; },
      true, "", "-", "" },
    { "unknown method: refused", "deleteEverything",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text("\\") }; },
      false, "no such method", "-", "" },
    { "a Java method that is no native is not offered", "doit",
      [](FakeBrowser &b) { return std::vector<NPVariant>{ b.Text("x") }; },
      false, "no such method", "-", "" },
};

TEST_F(ScriptTest, ArgumentsAreCheckedBeforeAnythingRuns)
{
    for (const ArgCase &c : kArgCases) {
        CleanDrive();
        // LoadToday unloads first, so each row gets a fresh plug-in, browser and status embed.
        LoadToday();
        NPP instance = StatusEmbed();
        NPObject *object = ObjectOf(instance);
        ASSERT_NE(nullptr, object) << c.name;
        // Taken before the call, so it can be shown that a refused call changed neither.
        std::string statusBefore = gPlugin.statusText;
        int32_t countBefore = gPlugin.queueCount;
        std::vector<NPVariant> args = c.args(*browser);
        // Preset to a non-void value, so it can be seen that a refusal sets the result to void.
        NPVariant result = FakeBrowser::Bool(true);

        bool ok = Call(object, c.method, args, &result);

        EXPECT_EQ(c.ok, ok) << c.name;
        if (c.ok) {
            EXPECT_TRUE(browser->exceptions.empty()) << c.name << ": " << browser->exceptions.front();
        } else {
            // A refusal raises exactly one exception, and its text must contain the row's phrase.
            ASSERT_EQ(1u, browser->exceptions.size()) << c.name;
            EXPECT_NE(std::string::npos, browser->exceptions[0].find(c.exception))
                << c.name << ": " << browser->exceptions[0];
            EXPECT_EQ(statusBefore, gPlugin.statusText) << c.name << ": a refused call changed the status line";
            EXPECT_EQ(countBefore, gPlugin.queueCount) << c.name;
            EXPECT_EQ(NPVariantType_Void, result.type) << c.name;
        }
        // "-" means the file must not exist at all, not merely be empty.
        if (c.queue == "-") {
            EXPECT_FALSE(Exists(QUEUE_FILE)) << c.name << ": " << ReadText(QUEUE_FILE);
        } else {
            EXPECT_EQ(c.queue, ReadText(QUEUE_FILE)) << c.name;
        }
        if (c.status[0] != '\0') {
            EXPECT_NE(std::string::npos, std::string(gPlugin.statusText).find(c.status))
                << c.name << ": " << gPlugin.statusText;
        }
        // No row's status line may hold "GUARD", the guard named by the third row.
        EXPECT_EQ(std::string::npos, std::string(gPlugin.statusText).find("GUARD")) << c.name;
        // The object arguments a row made are the test's to release; the checks below then expect
        // no live object or block.
        for (NPVariant &arg : args)
            if (arg.type == NPVariantType_Object)
                browser->ReleaseObject(arg.value.objectValue);
        // Gives back the reference that ObjectOf took, before the instance is destroyed.
        browser->ReleaseObject(object);
        NPP_Destroy(instance, nullptr);
        EXPECT_EQ(0u, browser->LiveObjects()) << c.name << ": an object was not released";
        EXPECT_EQ(0u, browser->LiveBlocks()) << c.name << ": a browser block was not freed";
        EXPECT_TRUE(browser->misuse.empty()) << c.name << ": " << browser->misuse.front();
    }
}

TEST_F(ScriptTest, ResultsAreThoseOfTheNatives)
{
    LoadToday();
    NPObject *object = ObjectOf(StatusEmbed());
    ASSERT_NE(nullptr, object);
    NPVariant result = FakeBrowser::Void();
    // With no queue, getIt answers 1 as an int32 and sets the status line.
    ASSERT_TRUE(Call(object, "getIt", {}, &result));
    EXPECT_EQ(NPVariantType_Int32, result.type);
    EXPECT_EQ(1, result.value.intValue);
    EXPECT_EQ(std::string("Batch Download Queue is empty"), gPlugin.statusText);

    /* getString walks the listing copy: true per line, then false. */
    std::filesystem::create_directories("\\download");
    // Two lines in the listing copy give true, true, and then false on the third call.
    std::ofstream("\\download\\brenmar.tmp", std::ios::binary) << "one\ntwo\n";
    std::vector<bool> answers;
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(Call(object, "getString", { FakeBrowser::Null() }, &result));
        ASSERT_EQ(NPVariantType_Bool, result.type);
        answers.push_back(result.value.boolValue);
    }
    EXPECT_EQ((std::vector<bool>{ true, true, false }), answers);
    /* An integer identifier names no method. */
    EXPECT_FALSE(object->_class->hasMethod(object, browser->IntId(0)));
    browser->ReleaseObject(object);
}

/* The same presses and the same download button, once through the Java natives and once
 * through the object: the same queue file, status line and activity log. */
TEST_F(ScriptTest, SameQueueStatusLineAndLogAsTheJavaNatives)
{
    // Each row runs twice, once through each bridge, and the four collected results must match.
    struct Press {
        const char *name;
        std::vector<std::vector<std::string>> presses;
        bool download;
    } rows[] = {
        { "one press of three", { { "http://h/a.zip", "http://h/b.zip", "http://h/c.zip" } }, false },
        { "a duplicate in a later press", { { "http://h/a.zip" }, { "http://h/a.zip", "http://h/b.zip" } }, false },
        { "nothing ticked", { {} }, false },
        { "a URL the queue cannot hold", { { "http://h/a.zip", LongUrl(), "http://h/a<b.zip" } }, false },
        { "press and download", { { "http://h/a.zip", "http://h/b.zip" } }, true },
    };
    for (const Press &row : rows) {
        // Index 0 holds the Java run's results and index 1 the script run's.
        std::string queue[2], status[2];
        std::vector<std::string> log[2];
        std::vector<std::string> requested[2];
        for (int bridge = 0; bridge < 2; bridge++) {
            Unload();             /* the last row's batch ends (and logs so) before the drive is cleaned */
            CleanDrive();
            if (bridge == 0) {
                LoadJava();
                // The status embed becomes the peer's instance before any native runs.
                PeerIs(StatusEmbed());
                for (const auto &ticked : row.presses)
                    PressByJava(ticked);
                if (row.download) {
                    // The Java getIt must return 1 in this row; the script run checks only that
                    // invoke succeeds.
                    EXPECT_EQ(1, native_Simple_getIt(jri->env(), peer));
                }
            } else {
                LoadToday();
                NPObject *object = ObjectOf(StatusEmbed());
                ASSERT_NE(nullptr, object) << row.name;
                for (const auto &ticked : row.presses)
                    PressByScript(object, ticked);
                if (row.download) {
                    EXPECT_TRUE(Call(object, "getIt", {}));
                }
                browser->ReleaseObject(object);
            }
            // "-" stands for no queue file, so a file present in just one run fails the
            // comparison.
            queue[bridge] = Exists(QUEUE_FILE) ? ReadText(QUEUE_FILE) : "-";
            status[bridge] = gPlugin.statusText;
            log[bridge] = LogLines();
            // The URLs the plug-in asked the browser to fetch, in order.
            for (const FakeBrowserCall &call : browser->CallsOf(FAKE_NPN_GETURL))
                requested[bridge].push_back(call.url);
        }
        EXPECT_EQ(queue[0], queue[1]) << row.name;
        EXPECT_EQ(status[0], status[1]) << row.name;
        EXPECT_EQ(log[0], log[1]) << row.name;
        EXPECT_EQ(requested[0], requested[1]) << row.name;
        // This is the script run's browser, the last one loaded.
        EXPECT_TRUE(browser->exceptions.empty()) << row.name;
    }
}

TEST_F(ScriptTest, ReferencesBalanceAndAnObjectOutlivingItsInstanceChangesNothing)
{
    LoadToday();
    NPP instance = StatusEmbed();
    // Asking twice for the same instance must give the same object.
    NPObject *first = ObjectOf(instance);
    NPObject *second = ObjectOf(instance);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second) << "one object per instance";
    // One reference is the plug-in's and one comes from each NPP_GetValue; releasing second leaves
    // 2.
    EXPECT_EQ(3u, first->referenceCount) << "the plug-in's own and one per NPP_GetValue";
    browser->ReleaseObject(second);

    /* The page keeps its reference past the instance: the object is cut from it. */
    NPP_Destroy(instance, nullptr);
    // After NPP_Destroy, the page's reference keeps the object alive with a count of 1, since the
    // plug-in gave its own back.
    ASSERT_TRUE(browser->IsLive(first));
    EXPECT_EQ(1u, first->referenceCount);
    // A call on an object whose instance is gone is refused with an exception and writes no queue.
    EXPECT_FALSE(Call(first, "saveString", { browser->Text("http://h/a.zip"), FakeBrowser::Number(1) }));
    ASSERT_EQ(1u, browser->exceptions.size());
    EXPECT_NE(std::string::npos, browser->exceptions[0].find("the plug-in instance is gone"));
    EXPECT_FALSE(Exists(QUEUE_FILE));
    browser->ReleaseObject(first);
    // The page's release was the last reference.
    EXPECT_EQ(0u, browser->LiveObjects());

    /* An instance no script asked about gives nothing back and makes no scripting call. */
    size_t before = browser->calls.size();
    // Never asked for its object, this instance must make no scripting call between its creation
    // and its destruction.
    NPP quiet = StatusEmbed();
    NPP_Destroy(quiet, nullptr);
    for (size_t i = before; i < browser->calls.size(); i++)
        EXPECT_NE(FAKE_NPN_SCRIPT, browser->calls[i].op) << browser->calls[i].member;
    // No browser memory block remains allocated.
    EXPECT_EQ(0u, browser->LiveBlocks());
    EXPECT_TRUE(browser->misuse.empty());
}

TEST_F(ScriptTest, GetValueAnswersOnlyTheScriptableObject)
{
    LoadToday();
    NPP instance = StatusEmbed();
    void *value = reinterpret_cast<void *>(0x6666);
    // Other variables get NPERR_GENERIC_ERROR and leave the out parameter as it was.
    EXPECT_EQ(NPERR_GENERIC_ERROR, NPP_GetValue(instance, NPPVpluginNameString, &value));
    EXPECT_EQ(NPERR_GENERIC_ERROR, NPP_GetValue(instance, NPPVjavaClass, &value));
    EXPECT_EQ(reinterpret_cast<void *>(0x6666), value);
    // A null out parameter and a null instance each get their own error code.
    EXPECT_EQ(NPERR_INVALID_PARAM, NPP_GetValue(instance, NPPVpluginScriptableNPObject, nullptr));
    EXPECT_EQ(NPERR_INVALID_INSTANCE_ERROR, NPP_GetValue(nullptr, NPPVpluginScriptableNPObject, &value));

    /* The browser makes no object (out of memory): the answer says so, nothing is handed
     * out or kept, and the next question asks the browser again. */
    NPN_CreateObjectProcPtr createObject = browser->funcs.createobject;
    // The trap returns null, as a browser out of memory would.
    browser->funcs.createobject = TrapCreateObject;
    sTrapCalls = 0;
    EXPECT_EQ(NPERR_OUT_OF_MEMORY_ERROR, NPP_GetValue(instance, NPPVpluginScriptableNPObject, &value));
    EXPECT_EQ(1, sTrapCalls) << "the browser was not asked for the object";
    EXPECT_EQ(reinterpret_cast<void *>(0x6666), value) << "written although no object was made";
    EXPECT_EQ(0u, browser->LiveObjects());
    // The browser's createobject is put back; the failed attempt kept nothing, so the next
    // question makes the object.
    browser->funcs.createobject = createObject;
    NPObject *object = nullptr;
    ASSERT_EQ(NPERR_NO_ERROR, NPP_GetValue(instance, NPPVpluginScriptableNPObject, &object));
    ASSERT_NE(nullptr, object);
    // 2, not 3: the failed question left no extra reference behind.
    EXPECT_EQ(2u, object->referenceCount) << "the plug-in's own and the caller's";
    browser->ReleaseObject(object);
    NPP_Destroy(instance, nullptr);
    EXPECT_EQ(0u, browser->LiveObjects());
}

/* The bridge is chosen by the browser that loads the plug-in, never kept from an earlier
 * load in the same process: after a browser of today is shut down, a later browser gets
 * the bridge it offers, or none. */
TEST_F(ScriptTest, TheBridgeIsChosenAfreshAtEachLoad)
{
    // The first load sets up either bridge; the second is a different browser in the same process.
    struct Row {
        const char *name;
        bool        firstJava;      /* the first browser: Java (else: today) */
        uint16_t    version;        /* the second browser */
        bool        java;           /* the second offers Java */
        const char *agent;          /* during the second load */
        bool        scripting;      /* gPlugin.scripting afterwards */
        bool        bridge;         /* gPlugin.javaEnv set afterwards */
        bool        active;         /* NPP_New reads the settings */
    } rows[] = {
        { "today, then a Java browser: the Java bridge only", false, 0x0009, true, nullptr, false, true, true },
        { "today, then minor 13 without Java: inert", false, 0x000D, false, nullptr, false, false, false },
        { "today, then today with an MSIE agent: inert", false, TODAY_VERSION, false, "Mozilla/4.0 (compatible; MSIE 6.0)", false, false, false },
        { "today, then minor 8: inert", false, 0x0008, false, nullptr, false, false, false },
        { "today, then today: the object again", false, TODAY_VERSION, false, nullptr, true, false, true },
        { "Java, then minor 8: inert, no Java environment of the browser gone", true, 0x0008, false, nullptr, false, false, false },
        { "Java, then today: the object", true, TODAY_VERSION, false, nullptr, true, false, true },
    };
    for (const Row &row : rows) {
        Unload();
        CleanDrive();
        if (row.firstJava)
            LoadJava();
        else
            LoadToday();
        // The first load must have the bridge the row intends before it is shut down.
        ASSERT_TRUE(row.firstJava ? gPlugin.javaEnv != nullptr : gPlugin.scripting != 0) << row.name;
        NPP first = StatusEmbed();
        NPObject *object = ObjectOf(first);
        if (object != nullptr)
            browser->ReleaseObject(object);
        NPP_Destroy(first, nullptr);
        // Once NP_Shutdown has returned, scripting must already be cleared.
        ASSERT_EQ(NPERR_NO_ERROR, NP_Shutdown()) << row.name;
        EXPECT_EQ(0, gPlugin.scripting) << row.name << ": the choice outlived NP_Shutdown";

        /* The same process, the DLL not reloaded: no ReloadPluginState here. */
        browser.reset();
        // There is no ReloadPluginState, so anything NP_Shutdown did not clear is still there for
        // the second load.
        jri.reset();
        // The agent is set only across NP_GetEntryPoints and NP_Initialize. The MSIE row still
        // ends up inert, so the agent is read during the load and not at NPP_New.
        SetUserAgent(row.agent);
        if (row.java)
            jri = std::make_unique<FakeJri>();
        browser = std::make_unique<FakeBrowser>(row.version);
        browser->javaEnv = row.java ? jri->env() : nullptr;
        std::memset(&table, 0, sizeof table);
        // A whole table, so only the browser decides.
        table.size = sizeof table;
        ASSERT_EQ(NPERR_NO_ERROR, NP_GetEntryPoints(&table)) << row.name;
        ASSERT_EQ(NPERR_NO_ERROR, NP_Initialize(&browser->funcs)) << row.name;
        SetUserAgent(nullptr);

        EXPECT_EQ(row.scripting, gPlugin.scripting != 0) << row.name;
        EXPECT_EQ(row.bridge, gPlugin.javaEnv != nullptr) << row.name;
        if (row.bridge) {
            EXPECT_EQ(jri->env(), gPlugin.javaEnv) << row.name;
        }
        CleanDrive();
        // Cleared by hand since there was no reload; a folder set afterwards shows that the second
        // instance read the settings.
        gPlugin.downloadDir[0] = '\0';
        NPP second = NewInstance();
        EXPECT_EQ(row.active, gPlugin.downloadDir[0] != '\0') << row.name << ": active instance";
        NPObject *answer = reinterpret_cast<NPObject *>(0x5555);
        // The same check as in the gate test: an object only when the second load chose scripting.
        EXPECT_EQ(row.scripting ? NPERR_NO_ERROR : NPERR_GENERIC_ERROR,
                  NPP_GetValue(second, NPPVpluginScriptableNPObject, &answer)) << row.name;
        if (row.scripting)
            browser->ReleaseObject(answer);
        if (!row.scripting) {
            EXPECT_EQ(0, browser->CountOf(FAKE_NPN_SCRIPT)) << row.name << ": scripting call without objects";
        }
        EXPECT_EQ(0, browser->CountOf(FAKE_NPN_OTHER)) << row.name;
    }
}

/* The plug-in table as long as the browser says: members past its size are left alone,
 * for a browser with Java as for one without. */
TEST_F(ScriptTest, PluginTableMembersPastItsSizeAreLeftAlone)
{
    // The rows cut the plug-in table before urlnotify, before javaClass, at the Java-era size, and
    // not at all.
    struct Row {
        const char *name;
        bool java;
        uint16_t size;
        bool urlNotifyWritten, javaClassWritten, getValueWritten;
    } rows[] = {
        { "Java, table ends before urlnotify", true, (uint16_t)offsetof(NPPluginFuncs, urlnotify), false, false, false },
        { "Java, table ends before javaClass", true, (uint16_t)offsetof(NPPluginFuncs, javaClass), true, false, false },
        { "Java, table of its era", true, kJavaEraPluginSize, true, true, false },
        { "today, table ends before getvalue", false, kJavaEraPluginSize, true, true, false },
        { "today, whole table", false, kFullPluginSize, true, true, true },
    };
    // Distinct values that are compared and never called.
    static NPP_URLNotifyProcPtr const urlNotifyMark = reinterpret_cast<NPP_URLNotifyProcPtr>(0x7777);
    static JRIGlobalRef const javaClassMark = reinterpret_cast<JRIGlobalRef>(0x8888);
    for (const Row &row : rows) {
        Unload();
        if (row.java)
            jri = std::make_unique<FakeJri>();
        browser = std::make_unique<FakeBrowser>(row.java ? 0x0009 : TODAY_VERSION);
        browser->javaEnv = row.java ? jri->env() : nullptr;
        // The reset comes after the browser is made and before the table is marked.
        ReloadPluginState();
        std::memset(&table, 0, sizeof table);
        table.size = row.size;
        table.urlnotify = urlNotifyMark;
        table.javaClass = javaClassMark;
        table.getvalue = kGetValueMark;
        ASSERT_EQ(NPERR_NO_ERROR, NP_GetEntryPoints(&table)) << row.name;
        ASSERT_EQ(NPERR_NO_ERROR, NP_Initialize(&browser->funcs)) << row.name;
        // A member counts as written when its mark has changed.
        EXPECT_EQ(row.urlNotifyWritten, table.urlnotify != urlNotifyMark) << row.name;
        EXPECT_EQ(row.javaClassWritten, table.javaClass != javaClassMark) << row.name;
        EXPECT_EQ(row.getValueWritten, table.getvalue != kGetValueMark) << row.name;
        EXPECT_EQ(row.java, gPlugin.javaEnv != nullptr) << row.name << ": the Java bridge does not depend on the table";
    }
}
