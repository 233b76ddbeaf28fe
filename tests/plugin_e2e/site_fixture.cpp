/* site_fixture.cpp - builds and serves the sample site (a listing page with the plug-in's
 * embed, files of several sizes, lists), and cleans the test's drive before each test */
#include "site_fixture.h"

ServerProcess PluginSiteTest::server_;
std::map<std::string, std::string> PluginSiteTest::files_;

static std::string UpperName(const std::string &urlPath)
{
    // Everything after the last '/' is kept; with no '/', rfind gives npos and npos + 1 wraps to
    // 0, so the whole path is kept. Only ASCII a-z are raised, so "/files/readme.txt" becomes
    // "README.TXT" and digits and dots are left as they are.
    std::string name = urlPath.substr(urlPath.rfind('/') + 1);
    for (char &c : name)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return name;
}

/* The site folder path of a URL path. */
static std::string SitePath(const std::string &urlPath)
{
    // SITE_ROOT expands to a call, so each use builds the path again. "/files/readme.txt" is
    // appended to it and every '/' is then turned into '\\', which gives
    // "<site>\\files\\readme.txt".
    std::string p = SITE_ROOT + urlPath;
    for (char &c : p)
        if (c == '/')
            c = '\\';
    return p;
}

/* A directory listing as a server of the time wrote it, with the plug-in's embed first. */
static std::string ListingPage(const std::string &folderUrl, const std::vector<std::string> &links)
{
    // The embed comes before the PRE block and carries folderUrl unescaped as its URL attribute,
    // so the plug-in is pointed at whatever URL the caller passes, not necessarily the page's own
    // folder.
    std::string page = "<HTML><HEAD><TITLE>Index of a folder</TITLE></HEAD><BODY>\n"
                       "<H1>Index of a folder</H1>\n"
                       "<embed type=application/tvn URL=\"" + folderUrl + "\" width=600 height=26>\n"
                       "</embed>\n<PRE>\n";
    // The links are added raw, one per line, so any markup or entities in them reach the page
    // exactly as written.
    for (const std::string &l : links)
        page += l + "\n";
    return page + "</PRE>\n</BODY></HTML>\n";
}

void PluginSiteTest::SetUpTestSuite()
{
    RemoveTree(SITE_ROOT);
    // The site folder is removed and made again before publishing, so files left by an earlier run
    // cannot be served.
    MakeFolder(SITE_ROOT);
    for (const char *folder : {"\\files", "\\files\\sub", "\\lists", "\\hostile", "\\saved", "\\cutdir", "\\one", "\\two",
                               "\\pair"})
        MakeFolder(std::string(SITE_ROOT) + folder);
    // This registers index.htm as the default page, which the folder URLs used below, such as
    // Url("/files/"), depend on.
    ASSERT_TRUE(SetDefaultPages("index.htm")) << "registry refused the filter's settings";
    std::string error;
    std::string filter = WinePath(VELMORIN_DLL);
    // The server's arguments are fixed for the whole suite, so every truncation rule is given
    // here. Each "--drop-after N:path" makes the server stop after N bytes of that path.
    // /lists/cut-list.tvn is not published here; tests publish it themselves.
    ASSERT_TRUE(StartSiteServer(SITE_ROOT,
                                {"--filter", filter, "--drop-after",
                                 std::to_string(CUT_AFTER_BYTES) + ":/files/cut.bin", "--drop-after",
                                 std::to_string(CUT_LIST_BYTES) + ":/lists/cut-list.tvn", "--drop-after",
                                 std::to_string(CUT_LIST_BYTES) + ":/cutdir/listing.htm"},
                                &server_, &error))
        << error;

    // files_ is static and survives a repeated suite run, so it is emptied before publishing
    // again.
    files_.clear();
    Publish("/files/readme.txt", PatternBytes(1500, 1));
    Publish("/files/data.bin", PatternBytes(300000, 2));
    // A zero-byte file; its listing line says 0 bytes.
    Publish("/files/empty.dat", "");
    // 300000 bytes are published, but the server drops the connection after 100000 of them. No
    // listing links to this file.
    Publish("/files/cut.bin", PatternBytes(CUT_FILE_BYTES, 3));
    // The three file links are in a fixed order, and tests tick by position: TodayTest's "--tick
    // 1,2" expects readme.txt and data.bin to be queued.
    Publish("/files/index.htm",
            ListingPage(Url("/files/"), {"<A HREF=\"../\">Parent Directory</A>", "<A HREF=\"sub/\">sub/</A>",
                                         "<A HREF=\"readme.txt\">readme.txt</A>     1500 bytes",
                                         "<A HREF=\"data.bin\">data.bin</A>   300000 bytes",
                                         "<A HREF=\"empty.dat\">empty.dat</A>        0 bytes"}));
    /* A folder whose page is whole but whose listing (the embed's URL) is cut short. */
    std::vector<std::string> cutLinks = {"<A HREF=\"../files/readme.txt\">readme.txt</A>",
                                         "<A HREF=\"../files/data.bin\">data.bin</A>"};
    // The index page is served in full, but its embed points at listing.htm, which the server cuts
    // after 60 bytes.
    Publish("/cutdir/index.htm", ListingPage(Url("/cutdir/listing.htm"), cutLinks));
    Publish("/cutdir/listing.htm", ListingPage(Url("/cutdir/listing.htm"), cutLinks));
    /* Two folders whose listings name a file of the same name with other bytes, and a page
     * that embeds both listings. */
    Publish("/one/same.txt", PatternBytes(600, 7));
    // The two same.txt files differ in size (600 and 650 bytes), so their contents can never
    // match.
    Publish("/one/first.txt", PatternBytes(500, 8));
    Publish("/one/index.htm", ListingPage(Url("/one/"), {"<A HREF=\"same.txt\">same.txt</A>",
                                                         "<A HREF=\"first.txt\">first.txt</A>"}));
    Publish("/two/same.txt", PatternBytes(650, 9));
    Publish("/two/second.txt", PatternBytes(550, 10));
    Publish("/two/index.htm", ListingPage(Url("/two/"), {"<A HREF=\"same.txt\">same.txt</A>",
                                                         "<A HREF=\"second.txt\">second.txt</A>"}));
    // A page with no listing of its own. Its two embeds name the /one/ and /two/ folders.
    Publish("/pair/index.htm",
            "<HTML><HEAD><TITLE>Two folders</TITLE></HEAD><BODY>\n"
            "<embed type=application/tvn URL=\"" + Url("/one/") + "\" width=600 height=26></embed>\n"
            "<embed type=application/tvn URL=\"" + Url("/two/") + "\" width=600 height=26></embed>\n"
            "</BODY></HTML>\n");
    // Published at the site root, where "../../evil2.txt" from /hostile/ would lead.
    Publish("/evil2.txt", PatternBytes(700, 4));
    Publish("/hostile/it's.txt", PatternBytes(900, 5));
    Publish("/hostile/ok.txt", PatternBytes(800, 6));
    // Each link exercises a different case: a backslash climb, a forward-slash climb, an
    // entity-escaped quote, escaped markup in the name, an apostrophe, and live markup in the link
    // text.
    Publish("/hostile/index.htm",
            ListingPage(Url("/hostile/"),
                        {"<A HREF=\"..\\..\\evil1.txt\">evil1</A>", "<A HREF=\"../../evil2.txt\">evil2</A>",
                         "<A HREF=\"q&quot;uote.txt\">quote</A>",
                         "<A HREF=\"x.txt&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">markup</A>",
                         "<A HREF=\"it's.txt\">it's</A>",
                         "<A HREF=\"ok.txt\"><b>ok</b><script>alert(2)</script></A>"}));
}

void PluginSiteTest::TearDownTestSuite()
{
    StopServer(&server_);
}

void PluginSiteTest::SetUp()
{
    // Port 0 means SetUpTestSuite's assertion ended it before the server ran. FAIL returns from
    // SetUp, so the drive is not cleaned either.
    if (server_.port == 0)
        FAIL() << "the site server did not start";
    // DriveTree leaves out "site", so the served files survive. Top-level entries (no backslash)
    // and keys ending in a backslash, which are folders, are removed with everything under them.
    for (const auto &entry : DriveTree())
        if (entry.first.find('\\') == std::string::npos || entry.first.back() == '\\')
            RemoveTree(OnTestDrive(entry.first));
}

std::string PluginSiteTest::Url(const std::string &path)
{
    // The path must start with '/', and the port comes from the running server, so this is only
    // usable after SetUpTestSuite.
    return "http://127.0.0.1:" + std::to_string(server_.port) + path;
}

const std::string &PluginSiteTest::Served(const std::string &urlPath)
{
    // A static empty string is returned for unknown paths, so the returned reference stays valid.
    static const std::string none;
    auto it = files_.find(urlPath);
    if (it == files_.end()) {
        // The failure is non-fatal: the caller goes on with an empty expected body.
        ADD_FAILURE() << "the site has no " << urlPath;
        return none;
    }
    return it->second;
}

void PluginSiteTest::Publish(const std::string &urlPath, const std::string &bytes)
{
    // The disk and files_ are written together, because expected bytes are read from files_.
    // Publishing the same path again replaces both.
    WriteBytes(SitePath(urlPath), bytes);
    files_[urlPath] = bytes;
}

ChildRun PluginSiteTest::Browse(const std::string &url, const std::vector<std::string> &options)
{
    std::vector<std::string> args = options;
    // The URL always goes last, after every option.
    args.push_back(url);
    ChildRun run = RunBrowser(args);
    EXPECT_FALSE(run.timedOut) << "the browser did not end:\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("[jri]")) << "Java runtime faults:\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("fault:")) << "browser interface faults:\n" << run.output;
    return run;
}

std::map<std::string, std::string> PluginSiteTest::DriveTree()
{
    // TestDriveRoot's "site" folder is excluded, so only what the browser left is listed.
    return TreeOf(TestDriveRoot(), {"site"});
}

void PluginSiteTest::ExpectDownloads(const std::vector<std::string> &urlPaths)
{
    std::map<std::string, std::string> expected;
    // Expected files are keyed by upper-cased base name, so two paths with the same base name,
    // such as /one/same.txt and /two/same.txt, collapse into one SAME.TXT key and the later one
    // wins.
    for (const std::string &p : urlPaths)
        expected[UpperName(p)] = Served(p);
    // The download folder is read in full, so a queue file such as brenmar.txt counts as an
    // unexpected file here.
    std::map<std::string, std::string> actual = TreeOf(DOWNLOAD_DIR, {});
    // The sizes are compared first, then each expected name is checked for presence and exact
    // bytes.
    EXPECT_EQ(expected.size(), actual.size()) << "files in the download folder";
    for (const auto &e : expected) {
        auto it = actual.find(e.first);
        if (it == actual.end()) {
            ADD_FAILURE() << e.first << " was not downloaded";
            continue;
        }
        EXPECT_TRUE(it->second == e.second) << e.first << " differs: " << it->second.size() << " bytes, expected "
                                            << e.second.size();
    }
    // This catches files beyond the expected set, which the size check alone cannot name.
    for (const auto &a : actual)
        if (expected.count(a.first) == 0)
            ADD_FAILURE() << "unexpected file in the download folder: " << a.first << " (" << a.second.size()
                          << " bytes)";
}
