/* save_bench.cpp - prints how long ADD TO BATCH takes through the page's native entry
 * point (the procedure the plug-in registers for Simple.saveString, called as the Java
 * runtime calls it for saveArray(): index 0, one call per ticked box, index -1): presses
 * of 10,000 and 20,000 new boxes and their ratio (goal <= 2.2) beside the same ratio of
 * the floor, a press of 50,000 boxes
 * (goal < 5 s), a press of 100 boxes onto a queue of 50,000, and beside them the floor:
 * the same lines appended raw, one open/append/close per line, alone and with the one
 * look-up of the file by its path per line that a press's change check makes. Figures
 * only, never a verdict. */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_natives.h"
#include "fake_browser.h"
#include "fake_jri.h"
#include "java_bindings.h"
#include "plugin_load.h"
#include "plugin_state.h"

#define RUNS 3   /* the best of these runs is reported for the 10,000 and 20,000 presses
                    and for their floors */

struct Bench {
    FakeJri       *jri;
    jref           peer;
    SaveStringProc saveString;
    std::string    dir;
    std::string    queuePath;
};

static std::vector<jref> Urls(FakeJri &jri, int first, int count)
{
    std::vector<jref> urls;
    for (int i = first; i < first + count; i++) {
        char url[128];
        snprintf(url, sizeof url, "http://server.example/files/archive-%06d.zip", i);
        urls.push_back(jri.NewString(url));
    }
    return urls;
}

/* One press with these ticked boxes, as saveArray() makes it. Returns its time in ms. */
static double Press(Bench &b, const std::vector<jref> &urls, int expectAdded)
{
    JRIEnv *env = b.jri->env();
    double start = NowMs();
    b.saveString(env, b.peer, nullptr, 0);
    for (size_t i = 0; i < urls.size(); i++) {
        b.saveString(env, b.peer, urls[i], (jint)(i + 1));
        if (i % 1000 == 999)
            b.jri->calls.clear();   /* the fake records every call; a runtime keeps none */
    }
    b.saveString(env, b.peer, nullptr, -1);
    double elapsed = NowMs() - start;
    if (gPlugin.queueCount != expectAdded)
        printf("  (!) %d URLs added, %d expected\n", (int)gPlugin.queueCount, expectAdded);
    b.jri->calls.clear();
    return elapsed;
}

/* The floor of a press: the same lines appended to a file of their own with one open,
 * append and close each (what any add that keeps the file whole between calls makes);
 * with lookups > 0, each line also looks the file's size and times up by its path that
 * many times (what a check that nobody else changed the file costs the platform). */
static double RawAppends(const std::string &path, int count, int lookups = 0);

/* A press of count new boxes onto no queue, its floor and the floor with one look-up by
 * the path per line, in turns RUNS times, so that a change of the machine's load falls on
 * all alike: the best of each. */
static void BestFreshPressAndFloor(Bench &b, int count, double *press, double *floor,
                                   double *floorLookedUp)
{
    std::vector<jref> urls = Urls(*b.jri, 0, count);
    *press = *floor = *floorLookedUp = 1e30;
    for (int run = 0; run < RUNS; run++) {
        DeleteFileA(b.queuePath.c_str());
        double ms = Press(b, urls, count);
        if (ms < *press)
            *press = ms;
        ms = RawAppends(b.dir + "raw_floor.txt", count);
        if (ms < *floor)
            *floor = ms;
        ms = RawAppends(b.dir + "raw_floor.txt", count, 1);
        if (ms < *floorLookedUp)
            *floorLookedUp = ms;
    }
}

static double RawAppends(const std::string &path, int count, int lookups)
{
    DeleteFileA(path.c_str());
    double start = NowMs();
    for (int i = 0; i < count; i++) {
        char line[128];
        int length = snprintf(line, sizeof line,
                              "http://server.example/files/archive-%06d.zip\r\n", i);
        for (int n = 0; n < lookups; n++) {
            WIN32_FILE_ATTRIBUTE_DATA info;
            GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info);
        }
        int file = _sopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY,
                          _SH_DENYNO, _S_IREAD | _S_IWRITE);
        _write(file, line, (unsigned)length);
        _close(file);
    }
    double elapsed = NowMs() - start;
    DeleteFileA(path.c_str());
    return elapsed;
}

int main()
{
    FakeBrowser browser;
    FakeJri jri;
    browser.javaEnv = jri.env();
    jref peer = jri.NewObjectOf("Simple");
    browser.javaPeer = peer;
    NPPluginFuncs table = {};
    if (LoadPlugin(browser, &table) != NPERR_NO_ERROR || gPlugin.javaEnv == nullptr) {
        printf("the plug-in did not load with its Java runtime\n");
        return 0;
    }
    NPP_t instance = {};
    jri.SetResult(jri.IdOf("netscape/plugin/Plugin", "getPeer"), (intptr_t)&instance);

    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    /* A folder of this process's own: two runs at once never share a queue file. */
    std::string dir = std::string(temp) + "plugin_batch_save_bench_" +
                      std::to_string(GetCurrentProcessId()) + "\\";
    Bench b = { &jri, peer, RegisteredSaveString(jri), dir, "" };
    if (b.saveString == nullptr) {
        printf("no native registered for saveString\n");
        return 0;
    }
    CreateDirectoryA(b.dir.c_str(), nullptr);
    snprintf(gPlugin.downloadDir, DOWNLOAD_DIR_BYTES, "%s", b.dir.c_str());
    b.queuePath = b.dir + QUEUE_FILE_NAME;

    printf("ADD TO BATCH through the registered saveString native (index 0, one call per box, -1)\n");
    double small = 0, smallFloor = 0, smallLooked = 0, large = 0, largeFloor = 0, largeLooked = 0;
    BestFreshPressAndFloor(b, 2000, &small, &smallFloor, &smallLooked);  /* warm-up */
    /* The file calls alone at the same sizes, in turns with the presses: what of the ratio
     * is the platform's own (a growing file, a busy server) and what is the press's. */
    BestFreshPressAndFloor(b, 10000, &small, &smallFloor, &smallLooked);
    BestFreshPressAndFloor(b, 20000, &large, &largeFloor, &largeLooked);
    printf("  10,000 boxes: %9.1f ms  (best of %d; %.1f us a box)\n", small, RUNS, small * 0.1);
    printf("  20,000 boxes: %9.1f ms  (best of %d; %.1f us a box)\n", large, RUNS, large * 0.05);
    printf("  ratio 20,000 / 10,000: %.2f  (goal <= 2.2; linear is 2.0, quadratic 4.0)\n",
           large / small);
    printf("  floor, 10,000 / 20,000 lines appended raw: %9.1f / %9.1f ms (best of %d, in turns"
           " with the presses); ratio %.2f; press / floor %.2f and %.2f (goal <= 1.1)\n",
           smallFloor, largeFloor, RUNS, largeFloor / smallFloor, small / smallFloor,
           large / largeFloor);
    /* A press checks by the queue's path, once per new box, that no other program changed
     * the queue since its last append: the platform's cost of that check alone, and the
     * press against the floor that makes it too. */
    printf("  floor with one look-up by the path per line: %9.1f / %9.1f ms; that look-up alone"
           " %.2f and %.2f of the floor; press / this floor %.2f and %.2f\n", smallLooked,
           largeLooked, smallLooked / smallFloor, largeLooked / largeFloor,
           small / smallLooked, large / largeLooked);

    std::vector<jref> many = Urls(jri, 0, 50000);
    DeleteFileA(b.queuePath.c_str());
    double fifty = Press(b, many, 50000);
    printf("  50,000 boxes: %9.1f ms  (goal < 5000 ms)  status: %s\n", fifty, gPlugin.statusText);
    double again = Press(b, many, 0);
    printf("  the same 50,000 again (all queued): %9.1f ms  status: %s\n", again,
           gPlugin.statusText);
    double hundred = Press(b, Urls(jri, 50000, 100), 100);
    printf("  100 new boxes onto a queue of 50,000: %9.1f ms\n", hundred);

    double raw = RawAppends(b.dir + "raw_floor.txt", 50000);
    printf("  floor, 50,000 lines appended raw (open, append, close each): %9.1f ms;"
           " press / floor: %.2f\n", raw, fifty / raw);

    DeleteFileA(b.queuePath.c_str());
    RemoveDirectoryA(b.dir.c_str());
    return 0;
}
