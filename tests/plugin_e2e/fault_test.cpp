/* fault_test.cpp - what can go wrong between the server, the browser and the plug-in: a
 * connection dropped in the middle of a file, a list or a listing, entries answered with
 * 404, a list naming a file twice, files already downloaded, lists written on other
 * systems, signed and script URLs (named by their path or their query's last name), and a
 * listing whose links try to leave the download folder or carry quotes and markup */
#include "site_fixture.h"

#include "html_page.h"

class FaultTest : public PluginSiteTest {};

/* Nothing on the drive outside the download folder and the activity log. */
static void ExpectOnlyDownloadFolder(const std::map<std::string, std::string> &tree)
{
    for (const auto &e : tree)
        EXPECT_TRUE(e.first.rfind("download\\", 0) == 0 || e.first == "status.txt")
            << "written outside the download folder: " << e.first;
}

TEST_F(FaultTest, DroppedConnectionLeavesNoPartialFile)
{
    Publish("/lists/cut.tvn", Url("/files/readme.txt") + "\r\n" + Url("/files/cut.bin") + "\r\n" +
                                  Url("/files/empty.dat") + "\r\n");

    ChildRun run = Browse(Url("/lists/cut.tvn"), {});

    EXPECT_EQ(1u, run.exitCode) << "a failed transfer must fail the run\n" << run.output;
    ExpectDownloads({"/files/readme.txt", "/files/empty.dat"});
    EXPECT_NE(std::string::npos, run.output.find("[browser] GET " + Url("/files/cut.bin") + " failed after"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("[console] " + Url("/files/cut.bin") + ": Unable to download"))
        << run.output;
    ExpectOnlyDownloadFolder(DriveTree());
}

TEST_F(FaultTest, NotFoundEntriesAreReportedAndNotStored)
{
    Publish("/lists/missing.tvn", Url("/files/nothing.txt") + "\r\n" + Url("/files/readme.txt") + "\r\n" +
                                      Url("/nowhere/else.bin") + "\r\n");

    ChildRun run = Browse(Url("/lists/missing.tvn"), {});

    EXPECT_EQ(1u, run.exitCode) << run.output;
    ExpectDownloads({"/files/readme.txt"});
    for (const char *path : {"/files/nothing.txt", "/nowhere/else.bin"}) {
        EXPECT_NE(std::string::npos, run.output.find("[browser] GET " + Url(path) + " failed: 404")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("[console] " + Url(path) + ": Unable to download"))
            << run.output;
    }
    ExpectOnlyDownloadFolder(DriveTree());
}

TEST_F(FaultTest, SameFileTwiceIsFetchedOnce)
{
    Publish("/lists/twice.tvn", Url("/files/data.bin") + "\r\n" + Url("/files/data.bin") + "\r\n");

    ChildRun run = Browse(Url("/lists/twice.tvn"), {});

    EXPECT_EQ(0u, run.exitCode) << run.output;
    ExpectDownloads({"/files/data.bin"});
    EXPECT_EQ(1u, LinesWithPrefix(run.output, ("[browser] GET " + Url("/files/data.bin") + ":").c_str()).size())
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("[console] " + Url("/files/data.bin") +
                                                 " is listed twice in this batch - fetched once, as \\download\\DATA.BIN..."))
        << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("already exists")) << "the batch wrote that file itself\n" << run.output;
}

TEST_F(FaultTest, FilesAlreadyThereAreKept)
{
    MakeFolder(DOWNLOAD_DIR);
    WriteBytes(DOWNLOAD_DIR + "README.TXT", "kept as it was");
    Publish("/lists/existing.tvn", Url("/files/readme.txt") + "\r\n" + Url("/files/empty.dat") + "\r\n");

    ChildRun run = Browse(Url("/lists/existing.tvn"), {});

    EXPECT_EQ(0u, run.exitCode) << run.output;
    std::string kept;
    ASSERT_TRUE(ReadBytes(DOWNLOAD_DIR + "README.TXT", &kept));
    EXPECT_EQ("kept as it was", kept);
    EXPECT_TRUE(PathExists(DOWNLOAD_DIR + "EMPTY.DAT"));
    EXPECT_NE(std::string::npos, run.output.find("[console] \\download\\readme.txt already exists...")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("GET " + Url("/files/readme.txt"))) << "requested anyway";
}

TEST_F(FaultTest, HostileListingWritesOnlyIntoTheDownloadFolder)
{
    ChildRun run = Browse(Url("/hostile/"), {"--tick", "all", "--add", "--download", "--save-page",
                                             OnTestDrive("site\\saved\\hostile.htm")});

    /* The window reads back every link target exactly, quotes and markup included: the
     * names are the listing's address followed by the target, and nothing was injected. */
    std::string html;
    ASSERT_TRUE(ReadBytes(OnTestDrive("site\\saved\\hostile.htm"), &html)) << run.output;
    HtmlPage page = ParseHtmlPage(html);
    const char *targets[] = {"..\\..\\evil1.txt", "../../evil2.txt", "q\"uote.txt",
                             "x.txt><script>alert(1)</script>", "it's.txt", "ok.txt"};
    ASSERT_EQ(6u, page.checkboxes.size()) << html;
    for (size_t i = 0; i < 6; i++)
        EXPECT_EQ(Url("/hostile/") + targets[i], page.checkboxes[i].name) << "box " << i + 1;
    EXPECT_EQ(1u, page.embeds.size()) << "markup of the listing became an element";
    EXPECT_EQ(2u, page.buttons.size());

    /* "../../evil2.txt" is fetched from the site's root (the browser removes dot segments)
     * and stored under its own name in the download folder; unsafe names are skipped. */
    std::map<std::string, std::string> downloads = TreeOf(DOWNLOAD_DIR, {});
    for (const auto &d : downloads)
        EXPECT_TRUE(d.first == "EVIL2.TXT" || d.first == "IT'S.TXT" || d.first == "OK.TXT")
            << "unexpected file: " << d.first;
    EXPECT_TRUE(downloads["EVIL2.TXT"] == Served("/evil2.txt"));
    EXPECT_TRUE(downloads["IT'S.TXT"] == Served("/hostile/it's.txt"));
    EXPECT_TRUE(downloads["OK.TXT"] == Served("/hostile/ok.txt"));
    EXPECT_NE(std::string::npos, run.output.find("not a safe file name - skipped...")) << run.output;
    ExpectOnlyDownloadFolder(DriveTree());
    EXPECT_FALSE(PathExists(OnTestDrive("evil1.txt")));
    EXPECT_FALSE(PathExists(OnTestDrive("EVIL2.TXT")));
}

/* A list cut short by the server: none of its entries is fetched, a queue left from
 * before is not run in its place but kept as it was, and the console says what happened. */
TEST_F(FaultTest, CutListFetchesNothing)
{
    std::string list;
    for (const char *path : {"/files/readme.txt", "/files/data.bin", "/files/empty.dat"})
        list += Url(path) + "\r\n";
    ASSERT_GT(list.size(), (size_t)CUT_LIST_BYTES);
    Publish("/lists/cut-list.tvn", list);
    MakeFolder(DOWNLOAD_DIR);
    WriteBytes(DOWNLOAD_DIR + "brenmar.txt", Url("/files/data.bin") + "\r\n");

    ChildRun run = Browse(Url("/lists/cut-list.tvn"), {});

    EXPECT_EQ(1u, run.exitCode) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("GET " + Url("/files/"))) << "fetched from a cut list\n" << run.output;
    EXPECT_NE(std::string::npos,
              run.output.find("[console] " + Url("/lists/cut-list.tvn") +
                              ": the list did not arrive whole - nothing was fetched, and "
                              "\\download\\brenmar.txt was left as it was.  Try again later."))
        << run.output;
    /* The queue that waited is kept as it was (the list arrived beside it), not run. */
    std::string queue;
    EXPECT_TRUE(ReadBytes(DOWNLOAD_DIR + "brenmar.txt", &queue) &&
                queue == Url("/files/data.bin") + "\r\n") << "the waiting queue was not kept";
    EXPECT_TRUE(TreeOf(DOWNLOAD_DIR, {"brenmar.txt"}).empty()) << "a file was fetched or left";
    ExpectOnlyDownloadFolder(DriveTree());
}

/* A listing cut short builds no Batch Download Window, so no half listing is offered. */
TEST_F(FaultTest, CutListingBuildsNoPage)
{
    ChildRun run = Browse(Url("/cutdir/"), {"--tick", "all", "--add", "--download"});

    EXPECT_EQ(std::string::npos, run.output.find("GET " + Url("/files/"))) << run.output;
    EXPECT_NE(std::string::npos,
              run.output.find("[console] " + Url("/cutdir/listing.htm") +
                              ": the listing did not arrive whole - nothing was fetched.  Try again later."))
        << run.output;
    ExpectDownloads({});
}

/* A list written on another system (byte-order mark, CR alone) with a signed URL and a
 * script's URL: the signed URL's query holds no "/" and no storable name, so the file is
 * stored under its path's name (README.TXT); the script's query ends in a name Windows can
 * store, so that is the name (VICTIM.TXT, holding what the server sent), inside the
 * download folder whatever "/../" stands before it. */
TEST_F(FaultTest, ForeignListAndSignedUrls)
{
    std::string list = "\xEF\xBB\xBF" + Url("/files/readme.txt?sig=x&exp=1") + "\r" +
                       Url("/files/data.bin?f=x/../victim.txt") + "\r" + Url("/files/empty.dat") + "\r";
    Publish("/lists/foreign.tvn", list);

    ChildRun run = Browse(Url("/lists/foreign.tvn"), {});

    EXPECT_EQ(0u, run.exitCode) << run.output;
    const std::map<std::string, std::string> expected = {
        {"README.TXT", Served("/files/readme.txt")},
        {"VICTIM.TXT", Served("/files/data.bin")},
        {"EMPTY.DAT", Served("/files/empty.dat")},
    };
    std::map<std::string, std::string> actual = TreeOf(DOWNLOAD_DIR, {});
    EXPECT_EQ(expected.size(), actual.size()) << run.output;
    for (const auto &e : expected)
        EXPECT_TRUE(actual.count(e.first) == 1 && actual[e.first] == e.second) << e.first << "\n" << run.output;
    ExpectOnlyDownloadFolder(DriveTree());
}
