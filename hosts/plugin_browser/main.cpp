/* main.cpp - plugin_browser: opens one URL like a browser of the plug-in's era, runs the
 * message loop until nothing is left to do (or the time limit), then shuts down: every
 * instance destroyed, every plug-in shut down and unloaded */
#include "browser_host.h"

#include <stdio.h>

#include "browser_url.h"
#include "http_fetch.h"
#include "java_runtime.h"
#include "script_runtime.h"

#define EXIT_OK        0
#define EXIT_FAILED    1   /* the document could not be opened, or a transfer or action failed */
#define EXIT_USAGE     2
#define EXIT_TIMED_OUT 3
#define EXIT_FAULTS    4   /* the plug-in misused the browser interface or leaked memory */
#define IDLE_WAIT_MS   100
#define PUMP_EVERY_MS  20  /* while work is waiting, window messages are handled this often */

/* "plugins" beside the program. */
static std::string DefaultPluginsDir(void)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path)
        return "plugins";
    std::string p(path, n);
    return p.substr(0, p.find_last_of("\\/") + 1) + "plugins";
}

enum OpenResult { OPEN_DONE, OPEN_FAILED, OPEN_TIMED_OUT };

/* The time limit came; true after reporting it. */
static bool TimeIsUp(void)
{
    if (HttpClockMs() < gHost.deadline && !HttpDeadlinePassed())
        return false;
    Report("time limit of %u seconds reached", gHost.opts.timeLimit);
    return true;
}

/* Fetches the document and hands it to a full-page instance or shows it as a page.
 * Returns OPEN_FAILED after reporting why it cannot be opened. */
static OpenResult OpenDocument(const std::string &url)
{
    HttpHead head;
    std::string error;
    if (!HttpOpen(url, BROWSER_USER_AGENT, &head, &error)) {
        if (TimeIsUp())
            return OPEN_TIMED_OUT;
        Report("cannot open %s: %s", url.c_str(), error.c_str());
        return OPEN_FAILED;
    }
    if (head.status < 200 || head.status > 299) {
        HttpAbandon();
        Report("cannot open %s: %d %s", url.c_str(), head.status, head.reason.c_str());
        return OPEN_FAILED;
    }
    std::string ext = UrlExtension(head.finalUrl);
    bool html = head.contentType == "text/html" || (head.contentType.empty() && (ext == "htm" || ext == "html"));
    const PluginInfo *info = html ? nullptr : MatchPlugin(gHost.plugins, head.contentType, ext);
    if (info != nullptr) {
        PluginModule *module = LoadPluginModule(*info);
        if (module == nullptr) {
            HttpAbandon();
            return OPEN_FAILED;
        }
        std::string mime = head.contentType;
        if (MatchPlugin(gHost.plugins, mime, "") != info)
            mime = info->mimeTypes.front();
        Report("list document %s (%s): full-page instance", head.finalUrl.c_str(), mime.c_str());
        PageWindow *page = NewPage(head.finalUrl, mime, false);
        page->complete = true;
        HostInstance *hi = CreateInstance(module, page, mime, NP_FULL, {}, PAGE_WINDOW_WIDTH - 16, 26);
        if (hi == nullptr) {
            HttpAbandon();
            return OPEN_FAILED;
        }
        StartDeliveryOfOpened(hi, head.finalUrl, mime, head.contentLength);
        return OPEN_DONE;
    }
    if (!html) {
        HttpAbandon();
        Report("no plug-in for %s (type \"%s\", extension \"%s\")", url.c_str(), head.contentType.c_str(),
               ext.c_str());
        return OPEN_FAILED;
    }
    PageWindow *page = NewPage(head.finalUrl, "text/html", false);
    const char *piece;
    long n;
    while ((n = HttpRead(&piece, &error)) > 0)
        page->html.append(piece, (size_t)n);
    if (n < 0) {
        if (TimeIsUp())
            return OPEN_TIMED_OUT;
        Report("cannot read %s: %s", url.c_str(), error.c_str());
        return OPEN_FAILED;
    }
    page->complete = true;
    Report("page %s: %s", head.finalUrl.c_str(), ByteCountText(page->html.size()).c_str());
    ShowPage(page);
    CreateEmbeds(page);
    return OPEN_DONE;
}

/* Runs one queued task. */
static void RunTask(const Task &t)
{
    switch (t.kind) {
    case TASK_FETCH:
        if (t.instance->alive)
            StartFetch(t.instance, t.url, t.notify, t.notifyData);
        break;
    case TASK_CREATE_EMBEDS:
        CreateEmbeds(t.page);
        break;
    case TASK_PAGE_ACTIONS:
        RunPageActions(t.page);
        break;
    }
}

/* The message loop: window messages first, then one piece of work. Returns false when
 * the time limit ended it. */
static bool RunLoop(void)
{
    DWORD lastPump = GetTickCount() - PUMP_EVERY_MS;
    for (;;) {
        /* Messages first whenever the work pauses, and every PUMP_EVERY_MS during it:
         * repaints and input stay timely without a round trip per piece of data. */
        bool busy = DeliveryActive() || !gHost.tasks.empty();
        if (!busy || GetTickCount() - lastPump >= PUMP_EVERY_MS) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            lastPump = GetTickCount();
        }
        if (TimeIsUp())
            return false;
        if (DeliveryActive()) {
            DeliveryStep();
            continue;
        }
        if (!gHost.tasks.empty()) {
            Task t = gHost.tasks.front();
            gHost.tasks.pop_front();
            RunTask(t);
            continue;
        }
        if (!gHost.opts.stay)
            return true;
        bool anyWindow = false;
        for (auto &p : gHost.pages)
            anyWindow = anyWindow || (p->hwnd != nullptr && IsWindow(p->hwnd));
        if (!anyWindow)
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, IDLE_WAIT_MS, QS_ALLINPUT);
    }
}

/* The window to photograph: the newest window a plug-in wrote, else the first. */
static PageWindow *ScreenshotPage(void)
{
    for (auto it = gHost.pages.rbegin(); it != gHost.pages.rend(); ++it)
        if ((*it)->fromPlugin && (*it)->hwnd != nullptr)
            return it->get();
    return gHost.pages.empty() ? nullptr : gHost.pages.front().get();
}

int main(int argc, char **argv)
{
    std::string error;
    if (!ParseBrowserOptions(argc, argv, &gHost.opts, &error)) {
        if (!error.empty())
            fprintf(stderr, "plugin_browser: %s\n", error.c_str());
        fputs(BROWSER_USAGE, stderr);
        return EXIT_USAGE;
    }
    if (gHost.opts.pluginsDir.empty())
        gHost.opts.pluginsDir = DefaultPluginsDir();
    gHost.plugins = FindPlugins(gHost.opts.pluginsDir);
    for (const PluginInfo &p : gHost.plugins)
        Report("plug-in %s: %s (.%s) \"%s\"", p.path.c_str(), p.mimeTypes.front().c_str(),
               p.extents.empty() ? "" : p.extents.front().c_str(), p.openName.c_str());
    if (gHost.plugins.empty())
        Report("no plug-ins in %s", gHost.opts.pluginsDir.c_str());
    if (!RegisterWindowClasses() || !PrepareCache())
        return EXIT_FAILED;

    /* The time limit holds from here on, also while a read waits for a silent server. */
    gHost.deadline = HttpClockMs() + gHost.opts.timeLimit * 1000ull;
    HttpSetDeadline(gHost.deadline);
    OpenResult open = OpenDocument(gHost.opts.url);
    bool opened = open == OPEN_DONE;
    DWORD loopStart = GetTickCount();
    bool finished = opened ? RunLoop() : open != OPEN_TIMED_OUT;
    StopDelivery(NPRES_USER_BREAK);
    Report("message loop: %.2f s, %d requests, %s delivered", (GetTickCount() - loopStart) / 1000.0, gHost.requests,
           ByteCountText(gHost.bytesDelivered.total).c_str());
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    const double f = (double)freq.QuadPart;
    Report("time split: heads %.2f s, body reads %.2f s, plug-in calls %.2f s, cache files %.2f s; %lu socket reads",
           gHost.split.heads / f, gHost.split.reads / f, gHost.split.plugin / f, gHost.split.cache / f,
           HttpReceiveCount());
    if (opened && !gHost.opts.screenshot.empty() && !SaveScreenshot(ScreenshotPage(), gHost.opts.screenshot))
        gHost.failures++;

    DestroyInstances();
    UnloadPluginModules();
    HttpShutdown();
    /* The windows go with the process: destroying a top-level window one by one makes
     * Wine's X11 driver wait for a window manager (two seconds each under Xvfb). */
    RemoveCache();
    int leaked = ReleaseLeakedBlocks();
    if (leaked > 0)
        Fault("%d blocks of NPN_MemAlloc were not freed", leaked);
    int liveObjects = ScriptLiveObjects();
    if (liveObjects > 0)
        Fault("%d scripting objects were never released (reference counts do not balance)", liveObjects);
    int jriFaults = JavaFaultCount();
    Report("done: %d failures, %d faults, %d Java faults, %d global references kept, %d scripting objects kept",
           gHost.failures, gHost.faults, jriFaults, JavaLiveGlobalRefs(), liveObjects);
    JavaShutdown();
    if (!finished)
        return EXIT_TIMED_OUT;
    if (!opened)
        return EXIT_FAILED;
    if (gHost.faults > 0 || jriFaults > 0)
        return EXIT_FAULTS;
    return gHost.failures > 0 ? EXIT_FAILED : EXIT_OK;
}
