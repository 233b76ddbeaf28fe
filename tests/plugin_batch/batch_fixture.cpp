/* batch_fixture.cpp - the loaded plug-in, its fakes and the helpers of the batch tests. */
#include "batch_fixture.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <io.h>

#include "file_calls.h"
#include "instances.h"
#include "plugin_state.h"
#include "streams.h"

// The test whose NoteRequest the recorder calls: set at the end of SetUp and cleared in TearDown.
// While it is null, requests are forwarded unrecorded. sFakeGetURL keeps the fake browser's own
// GetURL so the recorder can forward to it.
static PluginTest *sCurrentTest = nullptr;
static NPN_GetURLProcPtr sFakeGetURL = nullptr;

/* The browser's GetURL as the tests see it: notes the plug-in's state, lets the test act
 * as a browser delivering at once, then answers as the fake does. */
static NPError RecordingGetURL(NPP instance, const char *url, const char *window);

/* Names the tests create at the root of their drive, removed before each test. */
static const char *const kRootNames[] = {
    "\\download", "\\files", "\\other", "\\brenmar.ini", "\\status.txt",
};

/* The tests write root-relative paths: they must run on a drive of their own (CTest maps
 * one), never on the drive that shows the machine's root. */
static bool OnOwnDrive()
{
    char dir[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof dir, dir);
    // Looks only at the first letter of the current directory, refusing C and Z in either case.
    return dir[0] != 'Z' && dir[0] != 'z' && dir[0] != 'C' && dir[0] != 'c';
}

void PluginTest::SetUp()
{
    RestoreFileCalls();
    ASSERT_TRUE(OnOwnDrive()) << "run through ctest: the test needs a drive of its own";
    for (const char *name : kRootNames) {
        std::error_code ignored;
        // Errors are ignored because a name may not exist yet.
        std::filesystem::remove_all(name, ignored);
    }
    // The Java environment and peer are handed to the browser before LoadPlugin, which is expected
    // to leave gPlugin.javaEnv set.
    browser.javaEnv = jri.env();
    peer = jri.NewObjectOf("Simple");
    browser.javaPeer = peer;
    ASSERT_EQ(NPERR_NO_ERROR, LoadPlugin(browser, &table));
    ASSERT_NE(nullptr, gPlugin.javaEnv);
    sCurrentTest = this;
    // On ResetForNextRow the same browser already points at the recorder. Without this check
    // sFakeGetURL would become RecordingGetURL, and forwarding would call itself without end.
    if (browser.funcs.geturl != RecordingGetURL)
        sFakeGetURL = browser.funcs.geturl;
    browser.funcs.geturl = RecordingGetURL;
    /* A table test runs SetUp again for each row: each row sees only its own calls. */
    browser.calls.clear();
    jri.calls.clear();
    requests.clear();
    // Reset together with requests, so ServeBatch starts from this row's first request.
    served_ = 0;
}

void PluginTest::TearDown()
{
    /* Files the plug-in still holds open are closed, so the next test can remove them. */
    if (gPlugin.queueReader != nullptr)
        fclose(gPlugin.queueReader);
    if (gPlugin.listingReader != nullptr)
        fclose(gPlugin.listingReader);
    if (gPlugin.outputOpen && gPlugin.outputHandle >= 0)
        _close(gPlugin.outputHandle);
    free(gPlugin.listUrl);
    ReloadPluginState();
    RestoreFileCalls();
    sCurrentTest = nullptr;
}

void PluginTest::ResetForNextRow()
{
    TearDown();
    SetUp();
}

static NPError RecordingGetURL(NPP instance, const char *url, const char *window)
{
    // The request is noted before the fake answers, so NoteRequest captures gPlugin's status text
    // and batch flag as they were when the plug-in asked, and onRequest runs before any reply.
    PluginTest *test = sCurrentTest;
    if (test != nullptr)
        test->NoteRequest(instance, url);
    return sFakeGetURL(instance, url, window);
}

void PluginTest::NoteRequest(NPP instance, const char *url)
{
    Request request;
    // A null URL is recorded as an empty string, since building a std::string from null is not
    // allowed.
    request.url = url != nullptr ? url : "";
    request.statusText = gPlugin.statusText;
    request.startingBatch = gPlugin.startingBatch;
    request.instance = instance;
    requests.push_back(request);
    if (onRequest)
        onRequest(request);
}

NPP PluginTest::NewInstance(const Params &params, uint16_t mode, NPError *result)
{
    // instances_ is a deque, and emplace_back leaves earlier elements where they are. So each NPP
    // handed out stays valid for the whole test, across rows too.
    instances_.emplace_back();
    NPP instance = &instances_.back();
    std::vector<char *> names, values;
    for (const auto &param : params) {
        // The names and values point into params, which must outlive the NPP_New call; const_cast
        // only matches NPP_New's char ** parameters.
        names.push_back(const_cast<char *>(param.first.c_str()));
        values.push_back(const_cast<char *>(param.second.c_str()));
    }
    NPError answer = NPP_New(const_cast<char *>("application/tvn"), instance, mode,
                             (int16_t)names.size(), names.data(), values.data(), nullptr);
    // When the caller asks for the answer it is not checked here, so a test can expect a refusal.
    if (result != nullptr)
        *result = answer;
    else
        EXPECT_EQ(NPERR_NO_ERROR, answer);
    return instance;
}

NPStream *PluginTest::BeginStream(NPP instance, const std::string &url)
{
    urls_.push_back(url);
    streams_.emplace_back();
    NPStream *stream = &streams_.back();
    // Points into urls_, a deque whose elements never move, so the URL stays valid as more streams
    // begin.
    stream->url = urls_.back().c_str();
    uint16_t type = NP_NORMAL;
    EXPECT_EQ(NPERR_NO_ERROR, NPP_NewStream(instance, const_cast<char *>("text/plain"), stream,
                                            0, &type));
    // The plug-in is expected to ask for the stream as a file.
    EXPECT_EQ(NP_ASFILE, type);
    return stream;
}

void PluginTest::WriteStream(NPP instance, NPStream *stream, const std::string &bytes,
                             size_t piece)
{
    // Example: 25 bytes in pieces of 4 are written at offsets 0, 4, ... 24, and the last piece is
    // 1 byte. Each piece must fit what NPP_WriteReady offers and be taken whole by NPP_Write.
    for (size_t at = 0; at < bytes.size(); at += piece) {
        std::string part = bytes.substr(at, piece);
        EXPECT_GE(NPP_WriteReady(instance, stream), (int32_t)part.size());
        EXPECT_EQ((int32_t)part.size(),
                  NPP_Write(instance, stream, (int32_t)at, (int32_t)part.size(), &part[0]));
    }
}

void PluginTest::EndStream(NPP instance, NPStream *stream, NPReason reason)
{
    // A fixed cache path is handed over before the stream is destroyed, as the browser does for a
    // file stream.
    NPP_StreamAsFile(instance, stream, "C:\\Netscape\\Cache\\M0AB12CD.TMP");
    EXPECT_EQ(NPERR_NO_ERROR, NPP_DestroyStream(instance, stream, reason));
}

void PluginTest::DeliverStream(NPP instance, const std::string &url, const std::string &bytes,
                               NPReason reason, size_t piece)
{
    NPStream *stream = BeginStream(instance, url);
    WriteStream(instance, stream, bytes, piece);
    EndStream(instance, stream, reason);
}

void PluginTest::ServeBatch(NPP instance, const std::map<std::string, NPReason> &reasons)
{
    // Delivering one file can make the plug-in request the next, which the recorder appends to
    // requests, so the loop runs until no request is outstanding. served_ persists between calls,
    // so no request is served twice.
    while (served_ < requests.size()) {
        std::string url = requests[served_++].url;
        auto found = reasons.find(url);
        DeliverStream(instance, url, ContentOf(url),
                      found != reasons.end() ? found->second : (NPReason)NPRES_DONE);
    }
}

std::vector<std::string> PluginTest::RequestedUrls() const
{
    std::vector<std::string> urls;
    for (const Request &request : requests)
        urls.push_back(request.url);
    return urls;
}

std::vector<std::string> PluginTest::ConsoleLines() const
{
    std::vector<std::string> lines;
    // Each console line is a string the plug-in built through the fake's NewStringUTF, kept in
    // call order.
    for (const FakeJriCall &call : jri.CallsAt(JRI_OP_NewStringUTF))
        lines.push_back(call.name);
    return lines;
}

bool PluginTest::Sent(const std::string &line) const
{
    std::vector<std::string> lines = ConsoleLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void PluginTest::PeerIs(NPP instance)
{
    // Makes getPeer answer with this instance's pointer, so the natives resolve the peer to it.
    jri.SetResult(jri.IdOf("netscape/plugin/Plugin", "getPeer"), (intptr_t)instance);
}

std::string ReadFileText(const std::string &path)
{
    // Binary mode reads the bytes without line-ending translation; a file that cannot be opened
    // reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFileText(const std::string &path, const std::string &text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

bool PathExists(const std::string &path)
{
    // True for folders as well as files.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> FilesIn(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code ignored;
    // The error is ignored, so a missing folder gives an empty list.
    for (const auto &entry : std::filesystem::directory_iterator(dir, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string LogText()
{
    return ReadFileText("\\status.txt");
}

std::string OwnTempName(const char *suffix)
{
    char name[48];
    // Example: process id 6699 with ".part" gives "brenmar.1a2b.part", in lowercase hex.
    snprintf(name, sizeof name, "brenmar.%lx%s", (unsigned long)GetCurrentProcessId(), suffix);
    return name;
}
