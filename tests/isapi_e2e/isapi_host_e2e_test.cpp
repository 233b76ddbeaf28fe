/* isapi_host_e2e_test.cpp - isapi_server over real HTTP with the test filters: serving,
 * redirects, refusals before any filter, what a filter is handed, filter answers,
 * concurrency, large files, the drop fault, "Filter DLLs" and the clean stop */
#include "e2e_env.h"
#include "filter_list.h"
#include "http_client.h"
#include "isapi_filter.h"
#include "child_process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

// Starts one server for the whole HostE2E suite with the URL-map test filter, four threads and a
// connection drop on /drop.bin, then checks each behaviour through real HTTP requests. The filter
// appends one line per call to the trace file named by HOST_TEST_FILTER_TRACE, and TraceLines
// reads it back, so tests can count the calls and check what the filter was handed. Because the
// server and trace are shared, tests that read lines.back() rely on each request finishing before
// the next one starts. FilterDllsE2E instead starts a fresh server per case, after setting the
// "Filter DLLs" machine value, and deletes that value again in TearDown.
#define BIG_FILE_BYTES (8 << 20)
#define DROP_AFTER_BYTES 1000

static std::string ServerExe() { return WinePath(ISAPI_SERVER_EXE); }
static std::string UrlMapFilterDll() { return WinePath(URL_MAP_TEST_FILTER); }
static std::string LogOnlyFilterDll() { return WinePath(LOG_ONLY_TEST_FILTER); }

// Makes content whose bytes depend on their offset. For example, i = 1 gives 7, and i = 251 gives
// (1757 + 1) & 0xFF = 222. Without the i / 251 term the bytes would repeat every 256 bytes, so a
// shifted or repeated block would still compare equal.
static std::string Pattern(size_t bytes)
{
    std::string data(bytes, '\0');
    for (size_t i = 0; i < bytes; i++)
        data[i] = (char)((i * 7 + i / 251) & 0xFF);
    return data;
}

/* The lines of the trace written by the URL-map test filter. */
static std::vector<std::string> TraceLines(const std::string &trace)
{
    // Splits the trace only at '\n'. A last line without its '\n' is not returned, and a missing
    // or empty trace gives no lines.
    std::vector<std::string> lines;
    std::string text = ReadTextFile(trace), line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

class HostE2E : public ::testing::Test
{
protected:
    // Shared by every test in the suite. They are set once in SetUpTestSuite and freed in
    // TearDownTestSuite.
    static std::string scratch, site, trace;
    static ServerProcess *server;

    static void SetUpTestSuite()
    {
        scratch = MakeScratchFolder("host_e2e");
        site = scratch + "\\site";
        trace = scratch + "\\trace.txt";
        WriteTextFile(site + "\\index.html", "root index");
        WriteTextFile(site + "\\docs\\index.html", "docs index");
        WriteTextFile(site + "\\docs\\page.htm", "docs page");
        WriteTextFile(site + "\\docs\\notes.txt", "notes");
        WriteTextFile(site + "\\empty\\readme.txt", "readme");
        WriteTextFile(site + "\\a b\\x.gif", "gif");
        WriteTextFile(site + "\\barrier-met.txt", "met");
        WriteTextFile(site + "\\__vars.txt", "vars");
        WriteTextFile(site + "\\big.bin", Pattern(BIG_FILE_BYTES));
        WriteTextFile(site + "\\drop.bin", Pattern(BIG_FILE_BYTES));
        // Set before StartServer so the server process started next sees the trace path the filter
        // writes to.
        SetEnvironmentVariableA("HOST_TEST_FILTER_TRACE", trace.c_str());
        server = new ServerProcess();
        std::string error;
        // A failed start only adds a failure here. SetUp then stops each test with a clear
        // message, because server->port stays 0.
        if (!StartServer(ServerExe(),
                         {"--root", site, "--filter", UrlMapFilterDll(), "--threads", "4", "--drop-after",
                          std::to_string(DROP_AFTER_BYTES) + ":/drop.bin"},
                         server, &error))
            ADD_FAILURE() << error;
    }

    static void TearDownTestSuite()
    {
        // A clean stop means exit code 0 and the "stopped" line in the output. This also covers
        // every test that ran before it on this shared server.
        int code = StopServer(server);
        std::string output = ServerOutput(server);
        EXPECT_EQ(0, code) << output;
        EXPECT_NE(std::string::npos, output.find("isapi_server: stopped")) << output;
        delete server;
        server = nullptr;
        RemoveFolder(scratch);
    }

    void SetUp() override { ASSERT_NE(0, server->port) << "server did not start"; }
};

std::string HostE2E::scratch, HostE2E::site, HostE2E::trace;
ServerProcess *HostE2E::server = nullptr;

TEST_F(HostE2E, PrintsTheLoadedFilterWithItsDescription)
{
    std::string output = ServerOutput(server);
    EXPECT_NE(std::string::npos, output.find("loaded filter " + UrlMapFilterDll() + ": url-map test filter")) << output;
    // The server was given the filter with --filter, so its output must not mention the registry
    // value.
    EXPECT_EQ(std::string::npos, output.find("Filter DLLs")) << "--filter must not read the registry: " << output;
}

TEST_F(HostE2E, ServesFilesWithTheirTypeAndDirectoriesThroughTheFilter)
{
    struct Case {
        const char *target;
        int status;
        const char *type;
        const char *body;
    };
    // "/DOCS/PAGE.HTM" matches in any letter case, and "%20" is decoded to a space. "/docs/./" and
    // doubled slashes reduce to the same files. "/empty/" holds no index.html, so it still names a
    // folder after the filter and gets 403 rather than a file.
    const Case cases[] = {
        {"/docs/page.htm", 200, "text/html", "docs page"},
        {"/docs/notes.txt", 200, "text/plain", "notes"},
        {"/DOCS/PAGE.HTM", 200, "text/html", "docs page"},
        {"/a%20b/x.gif", 200, "image/gif", "gif"},
        {"/docs/", 200, "text/html", "docs index"},         /* the filter chose index.html */
        {"/", 200, "text/html", "root index"},
        {"/docs/./", 200, "text/html", "docs index"},
        {"//docs//page.htm", 200, "text/html", "docs page"},
        {"/empty/", 403, "text/plain", "403 Forbidden\r\n"},  /* still a folder after the filter */
        {"/missing.htm", 404, "text/plain", "404 Not Found\r\n"},
        {"/missing/", 404, "text/plain", "404 Not Found\r\n"},
    };
    for (const Case &c : cases) {
        HttpAnswer a = HttpGet(server->port, c.target);
        EXPECT_EQ(c.status, a.status) << "target: " << c.target << " " << a.error;
        EXPECT_EQ(c.type, a.fields["content-type"]) << "target: " << c.target;
        EXPECT_EQ(c.body, a.body) << "target: " << c.target;
        EXPECT_TRUE(a.complete) << "target: " << c.target << " " << a.error;
    }
}

TEST_F(HostE2E, RedirectsADirectoryUrlWithoutSlash)
{
    // The redirect keeps the query string and the letter case of the request, and adds the slash
    // before the query: "/docs?x=1" becomes "/docs/?x=1".
    const std::pair<const char *, const char *> cases[] = {
        {"/docs", "/docs/"},
        {"/empty", "/empty/"},
        {"/a%20b", "/a%20b/"},
        {"/docs?x=1", "/docs/?x=1"},
        {"/Docs", "/Docs/"},
    };
    for (const auto &c : cases) {
        HttpAnswer a = HttpGet(server->port, c.first);
        EXPECT_EQ(301, a.status) << "target: " << c.first;
        EXPECT_EQ(c.second, a.fields["location"]) << "target: " << c.first;
    }
}

TEST_F(HostE2E, RefusesUrlsLeavingTheRootBeforeAnyFilterSeesThem)
{
    // Targets that climb out of the root, name a drive, name an NTFS stream or hold an encoded NUL
    // get 400. "/con" and names with a trailing dot or space pass those checks but are not found.
    const std::pair<const char *, int> cases[] = {
        {"/../site/index.html", 400},
        {"/docs/../../trace.txt", 400},
        {"/%2e%2e/trace.txt", 400},
        {"/docs/..%5c..%5ctrace.txt", 400},
        {"/docs/%2E%2E/%2e%2e/trace.txt", 400},
        {"/C:/windows/win.ini", 400},
        {"/docs/page.htm::$DATA", 400},
        {"/docs%00/page.htm", 400},
        {"/con", 404},
        {"/docs/page.htm.", 404},
        {"/docs/page.htm%20", 404},
    };
    // Each call of the filter adds one trace line. An equal count before and after proves that
    // none of these requests, including the 404s and the POST, reached the filter.
    size_t before = TraceLines(trace).size();
    for (const auto &c : cases) {
        HttpAnswer a = HttpGet(server->port, c.first);
        EXPECT_EQ(c.second, a.status) << "target: " << c.first;
        // The answer body must not contain the word "trace" for any of these targets.
        EXPECT_EQ(std::string::npos, a.body.find("trace")) << "target: " << c.first;
    }
    HttpAnswer post = HttpRequest(server->port, "POST", "/docs/");
    EXPECT_EQ(405, post.status);
    EXPECT_EQ("GET, HEAD", post.fields["allow"]);
    EXPECT_EQ(before, TraceLines(trace).size()) << "a refused request reached the filter";
}

TEST_F(HostE2E, HandsTheFilterTheMappedPathInAMaxPathBuffer)
{
    struct Case {
        const char *target;
        std::string url;
        std::string path;
    };
    // The URL handed over is decoded and has no query, so "/a%20b/x.gif" becomes "/a b/x.gif". The
    // physical path keeps the trailing backslash of a folder URL.
    const Case cases[] = {
        {"/docs/", "/docs/", site + "\\docs\\"},
        {"/docs", "/docs", site + "\\docs"},
        {"/", "/", site + "\\"},
        {"/a%20b/x.gif", "/a b/x.gif", site + "\\a b\\x.gif"},
        {"/docs/page.htm?q=1", "/docs/page.htm", site + "\\docs\\page.htm"},
    };
    for (const Case &c : cases) {
        HttpGet(server->port, c.target);
        std::vector<std::string> lines = TraceLines(trace);
        ASSERT_FALSE(lines.empty()) << "target: " << c.target;
        // The filter's line holds fields separated by '|': the notification type, the URL, the
        // physical path, cbPathBuff, the size of the context it received, and "ok". The test
        // expects cbPathBuff to be MAX_PATH.
        std::string expected = "url-map|" + std::to_string(SF_NOTIFY_URL_MAP) + "|" + c.url + "|" + c.path + "|" +
                               std::to_string(MAX_PATH) + "|" + std::to_string(sizeof(HTTP_FILTER_CONTEXT)) + "|ok";
        // lines.back() is this request's line only because HttpGet returns after the answer, so
        // the requests do not overlap.
        EXPECT_EQ(expected, lines.back()) << "target: " << c.target;
    }
}

TEST_F(HostE2E, TurnsFilterFaultsAndAnswersIntoStatuses)
{
    // An answer status of 0 means no status line came back before the connection closed.
    const std::pair<const char *, int> cases[] = {
        {"/__overrun", 500},      /* wrote past cbPathBuff: caught by the guard */
        {"/__unterminated", 500}, /* no NUL left in the buffer */
        {"/__error", 500},        /* SF_STATUS_REQ_ERROR */
        {"/__finished", 0},       /* SF_STATUS_REQ_FINISHED: closed without answer */
    };
    for (const auto &c : cases) {
        HttpAnswer a = HttpGet(server->port, c.first);
        EXPECT_EQ(c.second, a.status) << "target: " << c.first << " " << a.error;
    }
    // The overrun is also reported in the server's output, not only as a 500. WaitForServerOutput
    // allows for that line arriving after the answer.
    EXPECT_TRUE(WaitForServerOutput(server, "wrote past the 260-byte path buffer")) << ServerOutput(server);
    EXPECT_EQ(200, HttpGet(server->port, "/docs/page.htm").status) << "server no longer serves";
}

TEST_F(HostE2E, GivesFiltersServerVariablesMemoryAndResponseFields)
{
    HttpAnswer a = HttpRequest(server->port, "GET", "/__vars.txt?q=1", {{"X-Probe", "hello"}});
    EXPECT_EQ(200, a.status);
    EXPECT_EQ("vars", a.body);
    // The filter puts what it read into an X-Vars response field. An unknown variable fails with
    // ERROR_INVALID_INDEX, and a buffer that is too small fails with ERROR_INSUFFICIENT_BUFFER and
    // a needed size of 12. That is the 11 characters of "/__vars.txt" plus a NUL.
    EXPECT_EQ("URL=/__vars.txt;REQUEST_METHOD=GET;QUERY_STRING=q=1;HTTP_X_PROBE=hello;NO_SUCH_VARIABLE!" +
                  std::to_string(ERROR_INVALID_INDEX) + ";small=" + std::to_string(ERROR_INSUFFICIENT_BUFFER) +
                  "/12;alloc=ok",
              a.fields["x-vars"]);
}

TEST_F(HostE2E, HeadGivesTheLengthWithoutBody)
{
    HttpAnswer a = HttpRequest(server->port, "HEAD", "/docs/page.htm");
    EXPECT_EQ(200, a.status);
    // 9 is the length of "docs page". The 10 below is the length of "docs index", the file the
    // filter chose for "/docs/".
    EXPECT_EQ("9", a.fields["content-length"]);
    EXPECT_EQ("", a.body);
    HttpAnswer dir = HttpRequest(server->port, "HEAD", "/docs/");
    EXPECT_EQ("10", dir.fields["content-length"]);
    EXPECT_EQ(404, HttpRequest(server->port, "HEAD", "/missing.htm").status);
    EXPECT_EQ(200, HttpGet(server->port, "/docs/notes.txt").status) << "HEAD left the server confused";
}

TEST_F(HostE2E, RunsSeveralRequestsInsideTheFilterAtOnce)
{
    /* each call waits in the filter until three are inside; one at a time they never meet */
    HttpAnswer answers[3];
    std::vector<std::thread> clients;
    for (HttpAnswer &a : answers)
        clients.emplace_back([&a] { a = HttpGet(server->port, "/__barrier.txt"); });
    for (std::thread &t : clients)
        t.join();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(200, answers[i].status) << "client " << i;
        EXPECT_EQ("met", answers[i].body) << "client " << i;
    }
}

TEST_F(HostE2E, SendsALargeFileWhole)
{
    // The server runs with --threads 4, so three clients fit inside the filter at once. With fewer
    // threads the filter's wait could not end.
    HttpAnswer a = HttpGet(server->port, "/big.bin");
    EXPECT_EQ(200, a.status);
    EXPECT_EQ("application/octet-stream", a.fields["content-type"]);
    EXPECT_TRUE(a.complete) << a.error;
    // Comparing with == keeps a failure message to the byte count instead of printing two 8 MiB
    // strings.
    EXPECT_TRUE(a.body == Pattern(BIG_FILE_BYTES)) << "got " << a.body.size() << " bytes";
}

TEST_F(HostE2E, DropsTheConnectionInTheMiddleOfTheChosenFile)
{
    HttpAnswer a = HttpGet(server->port, "/drop.bin");
    EXPECT_EQ(200, a.status);
    // The header still announces the whole 8 MiB, but only the first DROP_AFTER_BYTES arrive
    // before the close. The answer is therefore incomplete, and its body is the exact prefix of
    // the pattern.
    EXPECT_EQ(std::to_string(BIG_FILE_BYTES), a.fields["content-length"]);
    EXPECT_FALSE(a.complete);
    EXPECT_EQ(Pattern(BIG_FILE_BYTES).substr(0, DROP_AFTER_BYTES), a.body);
    EXPECT_EQ(200, HttpGet(server->port, "/docs/page.htm").status) << "server no longer serves";
}

/* ---- "Filter DLLs" read at start ---- */

class FilterDllsE2E : public ::testing::Test
{
protected:
    // These are per test, unlike HostE2E, because each case starts and stops its own server.
    std::string scratch, site, trace;

    void SetUp() override
    {
        scratch = MakeScratchFolder("filter_dlls_e2e");
        site = scratch + "\\site";
        trace = scratch + "\\trace.txt";
        WriteTextFile(site + "\\docs\\index.html", "docs index");
        SetEnvironmentVariableA("HOST_TEST_FILTER_TRACE", trace.c_str());
    }

    void TearDown() override
    {
        // Removes the machine-wide value so no other test or case starts with a leftover filter
        // list.
        DeleteMachineValue(IIS_PARAMETERS_KEY, FILTER_DLLS_VALUE);
        RemoveFolder(scratch);
    }
};

TEST_F(FilterDllsE2E, LoadsTheListedFiltersThatAskForUrlMapping)
{
    std::string missing = scratch + "\\missing.dll";
    // The list has blank and empty entries around three paths: the log-only filter, the URL-map
    // filter and a DLL that does not exist. The output must count three.
    ASSERT_TRUE(SetMachineValue(IIS_PARAMETERS_KEY, FILTER_DLLS_VALUE,
                                " ," + LogOnlyFilterDll() + " , " + UrlMapFilterDll() + ",," + missing));
    ServerProcess server;
    std::string error;
    ASSERT_TRUE(StartServer(ServerExe(), {"--root", site}, &server, &error)) << error;
    HttpAnswer a = HttpGet(server.port, "/docs/");
    std::string output = ServerOutput(&server);
    EXPECT_NE(std::string::npos, output.find("\"Filter DLLs\" lists 3 filter(s)")) << output;
    // The log-only filter is loaded and reported as skipped. Only the filter that asks for URL
    // mapping stays in the chain.
    EXPECT_NE(std::string::npos, output.find("skipped filter " + LogOnlyFilterDll() + ": log-only test filter")) << output;
    EXPECT_NE(std::string::npos, output.find("loaded filter " + UrlMapFilterDll() + ": url-map test filter")) << output;
    // A DLL that cannot be loaded is reported, and the server still starts and serves.
    EXPECT_NE(std::string::npos, output.find("cannot load filter " + missing + ": LoadLibraryA")) << output;
    EXPECT_EQ(200, a.status);
    EXPECT_EQ("docs index", a.body);
    std::vector<std::string> lines = TraceLines(trace);
    // Exactly one trace line is expected: the URL-map filter's call for the single request.
    ASSERT_EQ(1u, lines.size()) << ReadTextFile(trace);
    EXPECT_EQ(0u, lines[0].find("url-map|")) << lines[0];
    EXPECT_EQ(0, StopServer(&server));
}

TEST_F(FilterDllsE2E, RunsWithoutFiltersWhenTheListIsMissingOrNoText)
{
    struct Case {
        const char *name;
        bool set;
        const char *value;
        bool isNumber;
        const char *outputPart;
    };
    const Case cases[] = {
        {"missing", false, "", false, "\"Filter DLLs\" lists 0 filter(s)"},
        {"only commas", true, ",, ,", false, "\"Filter DLLs\" lists 0 filter(s)"},
        {"a number", true, "7", true, "cannot read \"Filter DLLs\""},
    };
    for (const Case &c : cases) {
        // Clears any value left by the previous case before this one sets its own, or leaves it
        // unset.
        DeleteMachineValue(IIS_PARAMETERS_KEY, FILTER_DLLS_VALUE);
        if (c.set) {
            ASSERT_TRUE(SetMachineValue(IIS_PARAMETERS_KEY, FILTER_DLLS_VALUE, c.value, c.isNumber)) << c.name;
        }
        ServerProcess server;
        std::string error;
        ASSERT_TRUE(StartServer(ServerExe(), {"--root", site}, &server, &error)) << c.name << ": " << error;
        // Without the URL-map filter nothing turns "/docs/" into its index file, so the folder
        // gets 403 while the file itself still gets 200.
        EXPECT_EQ(403, HttpGet(server.port, "/docs/").status) << c.name << ": no filter, so the folder stays";
        EXPECT_EQ(200, HttpGet(server.port, "/docs/index.html").status) << c.name;
        EXPECT_NE(std::string::npos, ServerOutput(&server).find(c.outputPart)) << c.name << ": " << ServerOutput(&server);
        EXPECT_EQ(0, StopServer(&server)) << c.name;
    }
}
