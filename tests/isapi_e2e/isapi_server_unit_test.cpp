/* isapi_server_unit_test.cpp - the server's own rules as tables: the "Filter DLLs" list,
 * the command line, content types, and the filter call contract with in-process fake
 * filters (URL checks and mapping: url_path_test.cpp) */
#include "content_type.h"
#include "filter_call.h"
#include "filter_list.h"
#include "server_options.h"

#include <gtest/gtest.h>

#include <cstring>

// Tests the server's pure rules as tables: splitting the "Filter DLLs" list, parsing the command
// line, choosing content types and running the URL-map chain. RunUrlMap is driven with in-process
// fake filters built by Fake, and fed the fixed request from ProbeRequest. The fakes record what
// they saw or got back in file-level globals, so each test sets or resets those globals before
// calling RunUrlMap and reads them afterwards. The callback tests ignore RunUrlMap's own result
// and check only what the fake captured and what was added. The first test shows that the list is
// split at commas, each entry is trimmed, and empty entries are dropped.
TEST(SplitFilterDllList, SplitsAtCommasAndSkipsEmptyEntries)
{
    const std::pair<const char *, std::vector<std::string>> cases[] = {
        {"", {}},
        {",", {}},
        {" , ,", {}},
        {",C:\\kit\\Velmorin.dll", {"C:\\kit\\Velmorin.dll"}},
        {"a.dll, b.dll", {"a.dll", "b.dll"}},
        {" a.dll ,, ,b.dll,", {"a.dll", "b.dll"}},
        {"C:\\Program Files\\x.dll", {"C:\\Program Files\\x.dll"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.second, SplitFilterDllList(c.first)) << "list: \"" << c.first << "\"";
}

TEST(ParseServerOptions, AcceptsTheDocumentedOptionsOnly)
{
    struct Case {
        std::vector<const char *> args;
        bool ok;
        const char *errorPart;  /* part of the error text when !ok */
    };
    // The table accepts a port of 65535 and threads of 64, and rejects 65536, -1, "8x", 0 threads
    // and 65 threads. --drop-after must have the form "bytes:/url" with a leading slash. A word
    // left after an option's value is reported as an unknown option by name.
    const Case cases[] = {
        {{"--root", "C:\\s"}, true, ""},
        {{"--root", "C:\\s", "--port", "65535", "--threads", "64", "--max-seconds", "5"}, true, ""},
        {{"--port", "80"}, false, "--root DIR is required"},
        {{"--root", "C:\\s", "--port", "65536"}, false, "--port"},
        {{"--root", "C:\\s", "--port", "-1"}, false, "--port"},
        {{"--root", "C:\\s", "--port", "8x"}, false, "--port"},
        {{"--root", "C:\\s", "--port"}, false, "missing value"},
        {{"--root", "C:\\s", "--threads", "0"}, false, "--threads"},
        {{"--root", "C:\\s", "--threads", "65"}, false, "--threads"},
        {{"--root", "C:\\s", "--drop-after", "1000"}, false, "--drop-after"},
        {{"--root", "C:\\s", "--drop-after", "x:/a"}, false, "--drop-after"},
        {{"--root", "C:\\s", "--drop-after", "10:big.bin"}, false, "--drop-after"},
        {{"--root", ""}, false, "--root"},
        {{"--root", "C:\\s", "--bogus", "1"}, false, "unknown option"},
        {{"--root", "C:\\s", "--filter", "a.dll", "b.dll"}, false, "b.dll: unknown option"},
        {{"--root", "C:\\s", "--filter", ""}, false, "--filter needs a DLL path"},
        {{"--root", "C:\\s", "--max-seconds", "1000001"}, false, "--max-seconds"},
    };
    for (const Case &c : cases) {
        // ParseServerOptions takes argc and argv like main, so the program name is put first and
        // the option words start at index 1.
        std::vector<const char *> argv = {"isapi_server"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ServerOptions opts;
        std::string error;
        std::string row = "args:";
        for (const char *a : c.args)
            row += std::string(" ") + a;
        EXPECT_EQ(c.ok, ParseServerOptions((int)argv.size(), argv.data(), &opts, &error)) << row;
        if (!c.ok) {
            EXPECT_NE(std::string::npos, error.find(c.errorPart)) << row << " error: " << error;
        }
    }
}

TEST(ParseServerOptions, FillsTheRecord)
{
    const char *argv[] = {"isapi_server", "--root", "C:\\s", "--filter", "a.dll", "--filter", "b.dll",
                          "--drop-after", "1000:/big.bin", "--stop-on-eof", "--verbose", "--port", "0"};
    ServerOptions opts;
    std::string error;
    // The 13 counts every element of argv, including the program name.
    ASSERT_TRUE(ParseServerOptions(13, argv, &opts, &error)) << error;
    EXPECT_EQ("C:\\s", opts.root);
    EXPECT_EQ(0u, opts.port);
    // --filter may be given more than once. Its values are kept in command-line order, and options
    // that are not given keep their defaults.
    EXPECT_EQ((std::vector<std::string>{"a.dll", "b.dll"}), opts.filters);
    ASSERT_EQ(1u, opts.drops.size());
    EXPECT_EQ("/big.bin", opts.drops[0].url);
    EXPECT_EQ(1000u, opts.drops[0].bytes);
    EXPECT_TRUE(opts.stopOnEof);
    EXPECT_TRUE(opts.verbose);
    EXPECT_EQ((unsigned)SERVER_DEFAULT_THREADS, opts.threads);
    EXPECT_EQ(0u, opts.maxSeconds);
}

TEST(ContentTypeFor, ChoosesByExtensionOfTheLastComponent)
{
    // Only the last path component counts, so the dot in "s.d" gives no extension. A trailing dot
    // and a 17-letter extension both fall back to application/octet-stream.
    const std::pair<const char *, const char *> cases[] = {
        {"C:\\s\\index.html", "text/html"},
        {"C:\\s\\DEFAULT.HTM", "text/html"},
        {"C:\\s\\list.tvn", "application/tvn"},
        {"C:\\s\\a.txt", "text/plain"},
        {"C:\\s.d\\noext", "application/octet-stream"},
        {"C:\\s\\a.", "application/octet-stream"},
        {"C:\\s\\a.abcdefghijklmnopq", "application/octet-stream"},
        {"C:\\s\\a.gif", "image/gif"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(c.second, ContentTypeFor(c.first)) << "path: " << c.first;
}

/* ---- RunUrlMap with fake filters ---- */

static int g_calls = 0;  /* fake filter calls in the current test */
static std::string g_seenPaths;

static DWORD WINAPI AppendIndex(HTTP_FILTER_CONTEXT *, DWORD, LPVOID n)
{
    // Appends "index.htm" after whatever path the earlier filters left. lstrcpynA is given only
    // the bytes left in cbPathBuff, so it truncates and keeps the terminating NUL.
    HTTP_FILTER_URL_MAP *map = (HTTP_FILTER_URL_MAP *)n;
    g_calls++;
    g_seenPaths += std::string(map->pszPhysicalPath) + ";";
    size_t used = std::strlen(map->pszPhysicalPath);
    lstrcpynA(map->pszPhysicalPath + used, "index.htm", (int)(map->cbPathBuff - used));
    return SF_STATUS_REQ_NEXT_NOTIFICATION;
}
static DWORD WINAPI Overrun(HTTP_FILTER_CONTEXT *, DWORD, LPVOID n)
{
    HTTP_FILTER_URL_MAP *map = (HTTP_FILTER_URL_MAP *)n;
    // Writes cbPathBuff + 1 bytes, one byte past the buffer, for the chain's guard to catch.
    std::memset(map->pszPhysicalPath, 'x', map->cbPathBuff + 1);
    return SF_STATUS_REQ_NEXT_NOTIFICATION;
}
static DWORD WINAPI NoNul(HTTP_FILTER_CONTEXT *, DWORD, LPVOID n)
{
    HTTP_FILTER_URL_MAP *map = (HTTP_FILTER_URL_MAP *)n;
    // Fills the whole buffer and leaves no NUL inside cbPathBuff.
    std::memset(map->pszPhysicalPath, 'x', map->cbPathBuff);
    return SF_STATUS_REQ_NEXT_NOTIFICATION;
}
static DWORD WINAPI Finished(HTTP_FILTER_CONTEXT *, DWORD, LPVOID) { g_calls++; return SF_STATUS_REQ_FINISHED; }
static DWORD WINAPI Handled(HTTP_FILTER_CONTEXT *, DWORD, LPVOID) { g_calls++; return SF_STATUS_REQ_HANDLED_NOTIFICATION; }
// Failing and Unknown do not count their calls, so their table rows expect 0 calls.
static DWORD WINAPI Failing(HTTP_FILTER_CONTEXT *, DWORD, LPVOID) { return SF_STATUS_REQ_ERROR; }
static DWORD WINAPI Unknown(HTTP_FILTER_CONTEXT *, DWORD, LPVOID) { return 12345; }

static LoadedFilter Fake(PFN_HTTP_FILTER_PROC proc, const char *name)
{
    // Zero-initialised so that every member other than path, proc and flags is empty. The flag
    // makes RunUrlMap call proc.
    LoadedFilter f = {};
    f.path = name;
    f.proc = proc;
    f.flags = SF_NOTIFY_URL_MAP;
    return f;
}

static RequestInfo ProbeRequest()
{
    RequestInfo r;
    r.method = "GET";
    r.url = "/docs/";
    r.query = "a=1";
    r.remoteAddr = "127.0.0.1";
    r.serverPort = 8080;
    // The header names show how variables are formed: "X-Long-Name" is read as HTTP_X_LONG_NAME.
    // There is no Accept header, so HTTP_ACCEPT is absent.
    r.headers = {{"Host", "127.0.0.1"}, {"User-Agent", "probe/1"}, {"X-Long-Name", "v"}};
    return r;
}

TEST(RunUrlMap, ChainsFiltersAndChecksWhatTheyLeave)
{
    struct Case {
        const char *name;
        std::vector<LoadedFilter> filters;
        UrlMapOutcome outcome;
        const char *finalPath;    /* for URL_MAP_DONE */
        int calls;                /* calls of the counting fakes */
        const char *failurePart;  /* for URL_MAP_ERROR */
    };
    // "handled" stops the chain, and the second filter is never called, so the path stays as
    // given. "finished" also stops it, with URL_MAP_FINISHED. The chained row shows that the
    // second fake appends to the first fake's result.
    const Case cases[] = {
        {"no filter", {}, URL_MAP_DONE, "C:\\site\\docs\\", 0, ""},
        {"one", {Fake(AppendIndex, "a")}, URL_MAP_DONE, "C:\\site\\docs\\index.htm", 1, ""},
        {"second sees first's path", {Fake(AppendIndex, "a"), Fake(AppendIndex, "b")}, URL_MAP_DONE,
         "C:\\site\\docs\\index.htmindex.htm", 2, ""},
        {"handled ends the chain", {Fake(Handled, "h"), Fake(AppendIndex, "a")}, URL_MAP_DONE, "C:\\site\\docs\\", 1, ""},
        {"finished", {Fake(Finished, "f"), Fake(AppendIndex, "a")}, URL_MAP_FINISHED, "", 1, ""},
        {"error status", {Fake(Failing, "e")}, URL_MAP_ERROR, "", 0, "returned status"},
        {"unknown status", {Fake(Unknown, "u")}, URL_MAP_ERROR, "", 0, "returned status 12345"},
        {"overrun", {Fake(Overrun, "o.dll")}, URL_MAP_ERROR, "", 0, "o.dll wrote past the 260-byte path buffer"},
        {"no NUL", {Fake(NoNul, "n.dll")}, URL_MAP_ERROR, "", 0, "n.dll left the path buffer without its NUL"},
    };
    for (const Case &c : cases) {
        g_calls = 0;
        // "unchanged" is compared only when the outcome is URL_MAP_DONE. In the "no filter" row
        // the mapped path itself must come back.
        std::string finalPath = "unchanged", failure;
        std::vector<HeaderField> added;
        UrlMapOutcome outcome = RunUrlMap(c.filters, ProbeRequest(), "C:\\site\\docs\\", &finalPath, &added, &failure);
        EXPECT_EQ(c.outcome, outcome) << c.name;
        EXPECT_EQ(c.calls, g_calls) << c.name;
        if (c.outcome == URL_MAP_DONE) {
            EXPECT_EQ(c.finalPath, finalPath) << c.name;
        }
        if (c.outcome == URL_MAP_ERROR) {
            EXPECT_NE(std::string::npos, failure.find(c.failurePart)) << c.name << ": " << failure;
        }
    }
}

TEST(RunUrlMap, HandsEachFilterTheWholeBufferAndMappedPath)
{
    g_seenPaths.clear();
    std::string finalPath, failure;
    std::vector<HeaderField> added;
    // PATH_BUFFER_BYTES - 1 characters leave exactly one byte for the NUL. AppendIndex is
    // therefore given a single byte and copies only the NUL. One more character does not fit at
    // all, and RunUrlMap fails even with no filter.
    std::string longest(PATH_BUFFER_BYTES - 1, 'p');  /* fills the buffer up to its NUL */
    EXPECT_EQ(URL_MAP_DONE, RunUrlMap({Fake(AppendIndex, "a")}, ProbeRequest(), longest, &finalPath, &added, &failure));
    EXPECT_EQ(longest + ";", g_seenPaths);
    EXPECT_EQ(longest, finalPath);  /* nothing fitted after it */
    std::string tooLong(PATH_BUFFER_BYTES, 'p');
    EXPECT_EQ(URL_MAP_ERROR, RunUrlMap({}, ProbeRequest(), tooLong, &finalPath, &added, &failure));
}

/* What the context callbacks answer, captured by a fake filter. */
struct VariableCase {
    const char *name;
    DWORD bufferBytes;
    BOOL ok;
    DWORD error;       /* when !ok */
    const char *value; /* when ok */
    DWORD size;        /* *lpdwSize after the call */
};
// Points at the current table row while RunUrlMap calls ReadOneVariable. The g_var* globals below
// hold what that call answered.
static const VariableCase *g_variable = nullptr;
static BOOL g_varOk;
static DWORD g_varError, g_varSize;
static std::string g_varValue;

static DWORD WINAPI ReadOneVariable(HTTP_FILTER_CONTEXT *pfc, DWORD, LPVOID)
{
    char buffer[64] = {};
    DWORD size = g_variable->bufferBytes;
    // Clears the error first so a stale code is not read as the call's answer. The zeroed buffer
    // gives an empty value when the call fails.
    SetLastError(0);
    g_varOk = pfc->GetServerVariable(pfc, (LPSTR)g_variable->name, buffer, &size);
    g_varError = GetLastError();
    g_varSize = size;
    g_varValue = buffer;
    return SF_STATUS_REQ_NEXT_NOTIFICATION;
}

TEST(FilterContext, GetServerVariableAnswersAndReportsSizes)
{
    // Sizes include the NUL: "/docs/" needs 7 bytes, so a 7-byte buffer succeeds and a 6-byte one
    // fails and reports 7. A variable that is not found leaves *lpdwSize at 64.
    const VariableCase cases[] = {
        {"URL", 64, TRUE, 0, "/docs/", 7},
        {"PATH_INFO", 64, TRUE, 0, "/docs/", 7},
        {"QUERY_STRING", 64, TRUE, 0, "a=1", 4},
        {"REQUEST_METHOD", 64, TRUE, 0, "GET", 4},
        {"SERVER_PORT", 64, TRUE, 0, "8080", 5},
        {"REMOTE_ADDR", 64, TRUE, 0, "127.0.0.1", 10},
        {"HTTP_USER_AGENT", 64, TRUE, 0, "probe/1", 8},
        {"HTTP_X_LONG_NAME", 64, TRUE, 0, "v", 2},
        {"URL", 7, TRUE, 0, "/docs/", 7},                 /* exactly enough */
        {"URL", 6, FALSE, ERROR_INSUFFICIENT_BUFFER, "", 7}, /* one short */
        {"HTTP_ACCEPT", 64, FALSE, ERROR_INVALID_INDEX, "", 64},
        {"NO_SUCH", 64, FALSE, ERROR_INVALID_INDEX, "", 64},
    };
    for (const VariableCase &c : cases) {
        g_variable = &c;
        std::string finalPath, failure;
        std::vector<HeaderField> added;
        RunUrlMap({Fake(ReadOneVariable, "v")}, ProbeRequest(), "C:\\s\\", &finalPath, &added, &failure);
        std::string row = std::string("variable: ") + c.name + " buffer: " + std::to_string(c.bufferBytes);
        EXPECT_EQ(c.ok, g_varOk) << row;
        EXPECT_EQ(c.size, g_varSize) << row;
        if (c.ok) {
            EXPECT_EQ(c.value, g_varValue) << row;
        } else {
            EXPECT_EQ(c.error, g_varError) << row;
        }
    }
}

static const char *g_headerText = nullptr;
static BOOL g_headerOk;
static DWORD WINAPI AddHeaders(HTTP_FILTER_CONTEXT *pfc, DWORD, LPVOID)
{
    g_headerOk = pfc->AddResponseHeaders(pfc, (LPSTR)g_headerText, 0);
    return SF_STATUS_REQ_NEXT_NOTIFICATION;
}

TEST(FilterContext, AddResponseHeadersTakesOnlyWellFormedLines)
{
    struct Case {
        const char *text;
        BOOL ok;
        std::vector<HeaderField> fields;
    };
    // Each line must be "Name: value", ending in CRLF except for the last. A bare CR or LF inside
    // a value, a blank line, a name with a space and an empty name are refused. A refusal adds
    // nothing at all, not even the valid "X-A: 1" before a blank line.
    const Case cases[] = {
        {"X-A: 1\r\n", TRUE, {{"X-A", "1"}}},
        {"X-A: 1\r\nX-B:2\r\n", TRUE, {{"X-A", "1"}, {"X-B", "2"}}},
        {"X-A: 1", TRUE, {{"X-A", "1"}}},
        {"", TRUE, {}},
        {"Bad Name: 1\r\n", FALSE, {}},
        {"NoColon\r\n", FALSE, {}},
        {"X-A: 1\r\n\r\n", FALSE, {}},
        {"X-A: a\rb\r\n", FALSE, {}},
        {"X-A: a\nSet-Cookie: b\r\n", FALSE, {}},
        {": v\r\n", FALSE, {}},
    };
    for (const Case &c : cases) {
        g_headerText = c.text;
        std::string finalPath, failure;
        std::vector<HeaderField> added;
        RunUrlMap({Fake(AddHeaders, "h")}, ProbeRequest(), "C:\\s\\", &finalPath, &added, &failure);
        EXPECT_EQ(c.ok, g_headerOk) << "text: " << c.text;
        EXPECT_EQ(c.fields, added) << "text: " << c.text;
    }
}

static void *g_blocks[3];
static bool g_zeroed;
static DWORD WINAPI Allocate(HTTP_FILTER_CONTEXT *pfc, DWORD, LPVOID)
{
    // The first block must come back zeroed; g_zeroed stays false if it is null. A further request
    // of MAX_FILTER_ALLOC after those 100 bytes must fail, yet a zero-byte request must still
    // return a block.
    g_blocks[0] = pfc->AllocMem(pfc, 100, 0);
    g_zeroed = g_blocks[0] != nullptr;
    for (int i = 0; g_zeroed && i < 100; i++)
        g_zeroed = ((char *)g_blocks[0])[i] == '\0';
    g_blocks[1] = pfc->AllocMem(pfc, MAX_FILTER_ALLOC, 0);  /* past what is left */
    g_blocks[2] = pfc->AllocMem(pfc, 0, 0);
    if (g_blocks[0] != nullptr)
        std::memset(g_blocks[0], 'x', 100);  /* must be writable */
    return SF_STATUS_REQ_NEXT_NOTIFICATION;
}

TEST(FilterContext, AllocMemGivesZeroedBlocksUpToItsLimit)
{
    std::string finalPath, failure;
    std::vector<HeaderField> added;
    RunUrlMap({Fake(Allocate, "m")}, ProbeRequest(), "C:\\s\\", &finalPath, &added, &failure);
    EXPECT_NE(nullptr, g_blocks[0]);
    EXPECT_TRUE(g_zeroed);
    EXPECT_EQ(nullptr, g_blocks[1]);
    EXPECT_NE(nullptr, g_blocks[2]);
}
