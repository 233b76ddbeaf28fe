/* stream_bench.cpp - prints what the plug-in's handling of one downloaded file costs (its
 * NPP_NewStream, the NPP_Write calls, NPP_StreamAsFile with the cache path, and
 * NPP_DestroyStream: close, rename of the part file, existence test of the next entry and
 * its request) beside the floor: the same file system calls made raw in the same run
 * (the part file opened emptied, the writes, close, rename, existence test), through the
 * same C runtime and system calls the plug-in makes. A batch of 1,000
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

/* One batch of FILES downloads through the plug-in's stream callbacks, the queue document
 * delivered first (not timed). Returns the time of the downloads in ms, or -1 when the
 * plug-in did not ask for every file. */
static double PluginRun(FakeBrowser &browser, FakeJri &jri, const std::string &dir,
                        const std::vector<char> &bytes)
{
    EmptyFolder(dir);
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

    int served = 0;
    double start = NowMs();
    while (!sRequested.empty()) {
        std::string url = sRequested;
        sRequested.clear();
        NPStream stream = {};
        stream.url = url.c_str();
        NPP_NewStream(&instance, (NPMIMEType)"application/octet-stream", &stream, 0, &type);
        for (int32_t at = 0; at < (int32_t)bytes.size(); at += PIECE_BYTES) {
            int32_t piece = (int32_t)bytes.size() - at < PIECE_BYTES ? (int32_t)bytes.size() - at
                                                                      : PIECE_BYTES;
            NPP_Write(&instance, &stream, at, piece, (void *)&bytes[at]);
        }
        NPP_StreamAsFile(&instance, &stream, "C:\\Netscape\\Cache\\M0000002.BIN");
        NPP_DestroyStream(&instance, &stream, NPRES_DONE);
        served++;
        if (served % 100 == 0) {        /* the fakes record every call; a browser keeps none */
            browser.calls.clear();
            jri.calls.clear();
        }
    }
    double elapsed = NowMs() - start;
    return served == FILES ? elapsed : -1.0;
}

/* The floor: per file the part file created emptied, the same writes, closed, renamed to
 * its name, and the existence test of the next entry's name. Returns ms. */
static double RawRun(const std::string &dir, const std::vector<char> &bytes)
{
    EmptyFolder(dir);
    std::string part = dir + "brenmar.part";
    double start = NowMs();
    GetFileAttributesA((dir + FileName(0)).c_str());
    for (int i = 0; i < FILES; i++) {
        int file = _sopen(part.c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _SH_DENYNO,
                          _S_IREAD | _S_IWRITE);
        for (size_t at = 0; at < bytes.size(); at += PIECE_BYTES)
            _write(file, &bytes[at],
                   (unsigned)(bytes.size() - at < PIECE_BYTES ? bytes.size() - at : PIECE_BYTES));
        _close(file);
        MoveFileExA(part.c_str(), (dir + FileName(i)).c_str(), MOVEFILE_REPLACE_EXISTING);
        if (i + 1 < FILES)
            GetFileAttributesA((dir + FileName(i + 1)).c_str());
    }
    return NowMs() - start;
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
    for (int run = 0; run < RUNS; run++) {       /* interleaved, each first in turn */
        double r = run % 2 ? RawRun(rawDir, bytes) : 0.0;
        double p = PluginRun(browser, jri, pluginDir, bytes);
        if (run % 2 == 0)
            r = RawRun(rawDir, bytes);
        if (p < 0) {
            printf("  (!) the plug-in did not fetch all %d files\n", FILES);
            return 0;
        }
        if (p < plugin)
            plugin = p;
        if (r < raw)
            raw = r;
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
