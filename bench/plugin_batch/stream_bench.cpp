/* stream_bench.cpp - prints what the plug-in's handling of one downloaded file costs (its
 * NPP_NewStream, the NPP_Write calls, NPP_StreamAsFile with the cache path, and
 * NPP_DestroyStream: close, rename of the part file, existence test of the next entry and
 * its request) beside the floor: the same file system calls made raw in the same run
 * (the part file opened emptied, the writes, close, rename, existence test), through the
 * same C runtime and system calls the plug-in makes, each file's floor right after the
 * plug-in's handling of it. A batch of 1,000
 * files of 4 KB, the bytes in pieces of 1,460 (one network packet each), best of RUNS;
 * the ratio with its goal (<= 1.2). Figures only, never a verdict. */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "fake_browser.h"
#include "fake_jri.h"
#include "plugin_load.h"
#include "plugin_state.h"
#include "streams.h"

#define FILES        1000    /* files of one batch */
#define FILE_BYTES   4096    /* bytes of each */
#define PIECE_BYTES  1460    /* bytes of one NPP_Write */
#define RUNS         5       /* the best of these runs is reported */

static std::string sRequested;   /* the URL the plug-in asked for last */

/* The browser's GetURL: notes the URL, answers later (as a browser does). */
static NPError NotingGetURL(NPP, const char *url, const char *)
{
    sRequested = url != nullptr ? url : "";
    return NPERR_NO_ERROR;
}

static std::string FileName(int i)
{
    char name[32];
    snprintf(name, sizeof name, "FILE%05d.BIN", i);
    return name;
}

/* Empties dir of the files a run left (it stays). */
static void EmptyFolder(const std::string &dir)
{
    WIN32_FIND_DATAA found = {};
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileA((dir + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

/* The floor of file i: the part file opened emptied, the same writes, closed, renamed to
 * its name, and the existence test of the next entry's name. Returns ms. */
static double RawFile(const std::string &dir, int i, const std::vector<char> &bytes)
{
    std::string part = dir + "brenmar.part";
    std::string name = dir + FileName(i);
    std::string next = dir + FileName(i + 1);
    double start = NowMs();
    int file = _sopen(part.c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _SH_DENYNO,
                      _S_IREAD | _S_IWRITE);
    for (size_t at = 0; at < bytes.size(); at += PIECE_BYTES)
        _write(file, &bytes[at],
               (unsigned)(bytes.size() - at < PIECE_BYTES ? bytes.size() - at : PIECE_BYTES));
    _close(file);
    MoveFileExA(part.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (i + 1 < FILES)
        GetFileAttributesA(next.c_str());
    return NowMs() - start;
}

struct RunTimes {
    double pluginMs;   /* the plug-in's handling of every file */
    double rawMs;      /* the floor of every file */
    int    served;     /* files the plug-in asked for and got */
};

/* One batch of FILES downloads through the plug-in's stream callbacks, the queue document
 * delivered first (not timed); after each file the floor of the same file is made raw in
 * a folder of its own, so both see the machine in the same moment. */
static RunTimes BatchRun(FakeBrowser &browser, FakeJri &jri, const std::string &pluginDir,
                         const std::string &rawDir, const std::vector<char> &bytes)
{
    EmptyFolder(pluginDir);
    EmptyFolder(rawDir);
    std::string queue;
    for (int i = 0; i < FILES; i++)
        queue += "http://server.example/files/" + FileName(i) + "\n";
    NPP_t instance = {};
    NPStream document = {};
    uint16_t type = 0;
    gPlugin.filesRequested = 0;
    gPlugin.bytesReceived = 0;
    sRequested.clear();
    NPP_NewStream(&instance, (NPMIMEType)"application/tvn", &document, 0, &type);
    NPP_Write(&instance, &document, 0, (int32_t)queue.size(), &queue[0]);
    NPP_StreamAsFile(&instance, &document, "C:\\Netscape\\Cache\\M0000001.TVN");
    NPP_DestroyStream(&instance, &document, NPRES_DONE);

    RunTimes times = {};
    while (!sRequested.empty()) {
        std::string url = sRequested;
        sRequested.clear();
        NPStream stream = {};
        stream.url = url.c_str();
        double start = NowMs();
        NPP_NewStream(&instance, (NPMIMEType)"application/octet-stream", &stream, 0, &type);
        for (int32_t at = 0; at < (int32_t)bytes.size(); at += PIECE_BYTES) {
            int32_t piece = (int32_t)bytes.size() - at < PIECE_BYTES ? (int32_t)bytes.size() - at
                                                                      : PIECE_BYTES;
            NPP_Write(&instance, &stream, at, piece, (void *)&bytes[at]);
        }
        NPP_StreamAsFile(&instance, &stream, "C:\\Netscape\\Cache\\M0000002.BIN");
        NPP_DestroyStream(&instance, &stream, NPRES_DONE);
        times.pluginMs += NowMs() - start;
        times.rawMs += RawFile(rawDir, times.served, bytes);
        times.served++;
        if (times.served % 100 == 0) {  /* the fakes record every call; a browser keeps none */
            browser.calls.clear();
            jri.calls.clear();
        }
    }
    return times;
}

int main()
{
    FakeBrowser browser;
    FakeJri jri;
    browser.javaEnv = jri.env();
    browser.javaPeer = jri.NewObjectOf("Simple");
    NPPluginFuncs table = {};
    if (LoadPlugin(browser, &table) != NPERR_NO_ERROR) {
        printf("the plug-in did not load\n");
        return 0;
    }
    browser.funcs.geturl = NotingGetURL;

    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    /* Folders of this process's own: two runs at once never share files. */
    std::string own = std::to_string(GetCurrentProcessId());
    std::string pluginDir = std::string(temp) + "plugin_stream_bench_" + own + "\\";
    std::string rawDir = std::string(temp) + "plugin_stream_bench_raw_" + own + "\\";
    CreateDirectoryA(pluginDir.c_str(), nullptr);
    CreateDirectoryA(rawDir.c_str(), nullptr);
    snprintf(gPlugin.downloadDir, DOWNLOAD_DIR_BYTES, "%s", pluginDir.c_str());
    std::vector<char> bytes(FILE_BYTES);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (char)('a' + i % 26);

    double plugin = 1e30, raw = 1e30;
    for (int run = 0; run < RUNS; run++) {
        RunTimes times = BatchRun(browser, jri, pluginDir, rawDir, bytes);
        if (times.served != FILES) {
            printf("  (!) the plug-in fetched %d of %d files\n", times.served, FILES);
            return 0;
        }
        if (times.pluginMs < plugin)
            plugin = times.pluginMs;
        if (times.rawMs < raw)
            raw = times.rawMs;
    }
    printf("per downloaded file, %d files of %d bytes in writes of %d, best of %d runs\n",
           FILES, FILE_BYTES, PIECE_BYTES, RUNS);
    printf("  plug-in stream handling: %8.1f us a file\n", plugin * 1000.0 / FILES);
    printf("  floor, the file calls raw: %8.1f us a file  (create, %d writes, close, rename,"
           " existence test)\n", raw * 1000.0 / FILES, (FILE_BYTES + PIECE_BYTES - 1) / PIECE_BYTES);
    printf("  ratio plug-in / floor: %.2f  (goal <= 1.2)\n", plugin / raw);
    EmptyFolder(pluginDir);
    EmptyFolder(rawDir);
    RemoveDirectoryA(pluginDir.c_str());
    RemoveDirectoryA(rawDir.c_str());
    return 0;
}
