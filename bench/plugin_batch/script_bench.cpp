/* script_bench.cpp - prints one ADD TO BATCH press of 1,000 ticked boxes through the
 * scriptable object of a browser of today against the same press through the Java bridge,
 * in the same run and the same fake browser: both times and their ratio (goal <= 1.1).
 * The Java press calls the native the plug-in registers for Simple.saveString, as the
 * Java runtime calls it; the script press is what a browser makes of the page's
 * saveArray(): hasMethod, then invoke, with the values an engine passes (adata[0], never
 * set, as undefined, the index as an int32, each name as a counted string). Every press
 * starts from no queue file; the two bridges take turns RUNS times and the best time of
 * each counts, since other work on the machine only ever adds time. Figures only, never a
 * verdict. */
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_natives.h"
#include "fake_browser.h"
#include "fake_jri.h"
#include "java_bindings.h"
#include "np_entry_points.h"
#include "plugin_load.h"
#include "plugin_state.h"
#include "script_object.h"

#define BOXES          1000     /* ticked boxes of one press */
#define RUNS           5        /* turns of each bridge; the best of each counts */
#define TODAY_VERSION  0x001D   /* minor 29: a browser of today */

/* One run's fixtures: the fake browser and Java runtime, the status embed's instance and
 * the download folder of this process. */
struct Bench {
    FakeBrowser   *browser;
    FakeJri       *jri;
    jref           peer;
    NPP_t          instance;
    InstanceData   data;            /* the embed's record, as NPP_New makes it */
    SaveStringProc saveString;
    std::string    dir;
    std::string    queuePath;
    std::vector<std::string> urls;
    std::vector<jref>        javaUrls;
    std::vector<NPVariant>   scriptUrls;
};

/* Loads the plug-in into the browser, with the Java bridge or the scripting interface;
 * false when it did not get the bridge asked for. */
static bool Load(Bench &b, bool java)
{
    b.browser->javaEnv = java ? b.jri->env() : nullptr;
    b.browser->javaPeer = java ? b.peer : nullptr;
    NPPluginFuncs table = {};
    if (LoadPlugin(*b.browser, &table) != NPERR_NO_ERROR)
        return false;
    snprintf(gPlugin.downloadDir, DOWNLOAD_DIR_BYTES, "%s", b.dir.c_str());
    b.data = InstanceData{};
    b.instance.pdata = &b.data;
    return java ? gPlugin.javaEnv != nullptr : gPlugin.scripting != 0;
}

/* What a press left: a note when it did not add every box. */
static void CheckPress(Bench &b, const char *bridge)
{
    if (gPlugin.queueCount != BOXES)
        printf("  (!) %s: %d URLs added, %d expected\n", bridge, (int)gPlugin.queueCount, BOXES);
    if (!b.browser->exceptions.empty())
        printf("  (!) %s: exception: %s\n", bridge, b.browser->exceptions.front().c_str());
}

/* One press through the Java bridge: index 0, one call per box, -1. Returns its ms. */
static double PressJava(Bench &b)
{
    if (!Load(b, true)) {
        printf("  (!) the plug-in did not load with its Java runtime\n");
        return 0;
    }
    JRIEnv *env = b.jri->env();
    DeleteFileA(b.queuePath.c_str());
    b.browser->calls.clear();
    b.jri->calls.clear();
    double start = NowMs();
    b.saveString(env, b.peer, nullptr, 0);
    for (int i = 0; i < BOXES; i++)
        b.saveString(env, b.peer, b.javaUrls[(size_t)i], (jint)(i + 1));
    b.saveString(env, b.peer, nullptr, -1);
    double elapsed = NowMs() - start;
    CheckPress(b, "Java");
    NP_Shutdown();
    return elapsed;
}

/* object.saveString(value, index) as a browser calls it for the script. */
static bool Invoke(NPObject *object, NPIdentifier name, const NPVariant &value, int32_t index)
{
    NPVariant args[2] = { value, FakeBrowser::Int(index) };
    NPVariant result = FakeBrowser::Void();
    return object->_class->hasMethod(object, name) &&
           object->_class->invoke(object, name, args, 2, &result);
}

/* One press through the scriptable object: saveArray()'s calls. Returns its ms. */
static double PressScript(Bench &b)
{
    if (!Load(b, false)) {
        printf("  (!) the plug-in did not offer its scriptable object\n");
        return 0;
    }
    NPObject *object = nullptr;
    if (NPP_GetValue(&b.instance, NPPVpluginScriptableNPObject, &object) != NPERR_NO_ERROR || object == nullptr) {
        printf("  (!) NPP_GetValue gave no object\n");
        return 0;
    }
    NPIdentifier name = b.browser->StringId("saveString");
    DeleteFileA(b.queuePath.c_str());
    b.browser->calls.clear();
    b.browser->exceptions.clear();
    double start = NowMs();
    bool ok = Invoke(object, name, FakeBrowser::Void(), 0);
    for (int i = 0; ok && i < BOXES; i++)
        ok = Invoke(object, name, b.scriptUrls[(size_t)i], i + 1);
    ok = ok && Invoke(object, name, FakeBrowser::Null(), -1);
    double elapsed = NowMs() - start;
    if (!ok)
        printf("  (!) the press stopped at a refused call\n");
    CheckPress(b, "script");
    b.browser->ReleaseObject(object);
    DropScriptObject(&b.instance);
    NP_Shutdown();
    return elapsed;
}

int main()
{
    FakeBrowser browser(TODAY_VERSION);
    FakeJri jri;
    Bench b = {};
    b.browser = &browser;
    b.jri = &jri;
    b.peer = jri.NewObjectOf("Simple");
    jri.SetResult(jri.IdOf("netscape/plugin/Plugin", "getPeer"), (intptr_t)&b.instance);

    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    /* A folder of this process's own: two runs at once never share a queue file. */
    b.dir = std::string(temp) + "plugin_script_bench_" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(b.dir.c_str(), nullptr);
    b.queuePath = b.dir + QUEUE_FILE_NAME;
    for (int i = 0; i < BOXES; i++) {
        char url[128];
        snprintf(url, sizeof url, "http://server.example/files/archive-%06d.zip", i);
        b.urls.push_back(url);
        b.javaUrls.push_back(jri.NewString(url));
        b.scriptUrls.push_back(browser.Text(url));
    }
    if (!Load(b, true) || (b.saveString = RegisteredSaveString(jri)) == nullptr) {
        printf("no native registered for saveString\n");
        return 0;
    }
    NP_Shutdown();

    printf("ADD TO BATCH of %d boxes: the scriptable object (today) against the Java bridge"
           " (registered native), taking turns\n", BOXES);
    PressJava(b);                                 /* warm-up: the process's first files */
    PressScript(b);
    double bestJava = 1e30, bestScript = 1e30;
    for (int run = 1; run <= RUNS; run++) {
        double java = PressJava(b);
        double script = PressScript(b);
        printf("  run %d: Java %7.1f ms, script %7.1f ms\n", run, java, script);
        if (java < bestJava)
            bestJava = java;
        if (script < bestScript)
            bestScript = script;
    }
    printf("  Java bridge:       %7.1f ms  (best of %d; %.1f us a box)\n", bestJava, RUNS, bestJava * 1000.0 / BOXES);
    printf("  scriptable object: %7.1f ms  (best of %d; %.1f us a box)\n", bestScript, RUNS,
           bestScript * 1000.0 / BOXES);
    printf("  ratio script / Java: %.3f  (goal <= 1.1)\n", bestScript / bestJava);

    DeleteFileA(b.queuePath.c_str());
    RemoveDirectoryA(b.dir.c_str());
    return 0;
}
