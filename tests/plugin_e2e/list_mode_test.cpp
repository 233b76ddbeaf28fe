/* list_mode_test.cpp - an "application/tvn" list opened in the browser host: every entry
 * fetched over HTTP into the download folder, the queue file's life, the console lines, the
 * settings file, refused lists, and the browser versions the plug-in gates on */
#include "site_fixture.h"

// Everything comes from PluginSiteTest; the table-driven tests below call its SetUp again for each
// row.
class ListModeTest : public PluginSiteTest {};

// "*TVN-LIST " is 10 characters long, which puts the version at offset 10; the refused-list test
// uses "0.61" after the same prefix.
static const char kHeader[] = "*TVN-LIST 0.6\r\n";   /* version 0.6 at offset 10 */

TEST_F(ListModeTest, FetchesEveryEntryByteForByteAndDeletesTheQueue)
{
    // Three entry forms: an absolute URL, a relative one resolved against /lists/good.tvn to
    // /files/data.bin, and a final line with no line break.
    std::string list = std::string(kHeader) + Url("/files/readme.txt") + "\r\n../files/data.bin\r\n" +
                       Url("/files/empty.dat");   /* last line without a line break */
    Publish("/lists/good.tvn", list);

    ChildRun run = Browse(Url("/lists/good.tvn"), {});

    EXPECT_EQ(0u, run.exitCode) << run.output;
    ExpectDownloads({"/files/readme.txt", "/files/data.bin", "/files/empty.dat"});
    EXPECT_FALSE(PathExists(DOWNLOAD_DIR + "brenmar.txt")) << "the queue file outlived its batch";
    std::vector<std::string> console = LinesWithPrefix(run.output, "[console] ");
    std::vector<std::string> expectedInOrder = {
        "* * * Torvane Plugin - NPTORV32.dll vs 0.6b * * *",
        "To download to a directory other than \\download,",
        "place the name of the directory in the file: \\brenmar.ini",
        "Creating download directory: \\download\\",
    };
    // at advances only on the next expected line, so the four lines must appear in this order with
    // anything in between; at ends at 4 only when all four were seen.
    size_t at = 0;
    for (const std::string &line : console)
        if (at < expectedInOrder.size() && line == expectedInOrder[at])
            at++;
    EXPECT_EQ(expectedInOrder.size(), at) << "start-up line missing: "
                                          << (at < expectedInOrder.size() ? expectedInOrder[at] : "") << "\n"
                                          << run.output;
    // One "Downloading file #" line per entry, three entries in all.
    int downloading = 0;
    for (const std::string &line : console)
        if (line.rfind("Downloading file #", 0) == 0)
            downloading++;
    EXPECT_EQ(3, downloading) << run.output;
    // The expected figure is the list's own size plus the served sizes of readme.txt and data.bin,
    // e.g. 100 + 50 + 4096 gives "4246 bytes were in queue".
    long total = (long)(list.size() + Served("/files/readme.txt").size() + Served("/files/data.bin").size());
    std::string end = std::to_string(total) + " bytes were in queue.  No more files to download...";
    // Checked first because back() on an empty vector is undefined.
    ASSERT_FALSE(console.empty());
    EXPECT_NE(std::string::npos, console.back().find(end)) << console.back();
    /* Nothing but the download folder on the drive. */
    for (const auto &e : DriveTree())
        EXPECT_EQ(0u, e.first.rfind("download\\", 0)) << "written outside the download folder: " << e.first;
}

/* Two entries that differ only in their query are stored under one local name: the first
 * is fetched, the second is not, and the user is told which and why, with both URLs, on
 * the console and in "\status.txt"; never that a file "already exists". */
TEST_F(ListModeTest, QueryOnlyDifferentEntriesAreToldApart)
{
    // These two URLs differ only in their query, so both map to the local name README.TXT.
    const std::string first = Url("/files/readme.txt?v=1"), second = Url("/files/readme.txt?v=2");
    Publish("/lists/query.tvn", first + "\r\n" + second + "\r\n" + Url("/files/empty.dat") + "\r\n");

    ChildRun run = Browse(Url("/lists/query.tvn"), {});

    EXPECT_EQ(0u, run.exitCode) << run.output;
    ExpectDownloads({"/files/readme.txt", "/files/empty.dat"});
    // The exact console sentence, naming both URLs; the log must hold it followed by CRLF, that
    // is, as one whole line.
    const std::string told = "\\download\\README.TXT is the local name of " + first +
                             ", listed earlier in this batch - " + second + " not fetched...";
    EXPECT_NE(std::string::npos, run.output.find("[console] " + told)) << run.output;
    std::string log;
    ASSERT_TRUE(ReadBytes(OnTestDrive("status.txt"), &log)) << "no activity log";
    EXPECT_NE(std::string::npos, log.find(told + "\r\n")) << "logged whole\n" << log;
    EXPECT_EQ(std::string::npos, run.output.find("already exists")) << run.output;
    // The ":" right after the URL means only lines naming exactly that URL count: the second entry
    // is never requested and the first exactly once.
    EXPECT_TRUE(LinesWithPrefix(run.output, ("[browser] GET " + second).c_str()).empty())
        << "the second entry was requested\n" << run.output;
    EXPECT_EQ(1u, LinesWithPrefix(run.output, ("[browser] GET " + first + ":").c_str()).size()) << run.output;
}

TEST_F(ListModeTest, SettingsFileNamesTheDownloadFolder)
{
    // The settings file names "\mine", so files go there, no "download" folder is made, and the
    // hint about the settings file is not printed.
    WriteBytes(OnTestDrive("brenmar.ini"), "\\mine\r\n");
    Publish("/lists/one.tvn", Url("/files/readme.txt") + "\r\n");

    ChildRun run = Browse(Url("/lists/one.tvn"), {});

    EXPECT_EQ(0u, run.exitCode) << run.output;
    std::string bytes;
    ASSERT_TRUE(ReadBytes(OnTestDrive("mine\\README.TXT"), &bytes)) << run.output;
    EXPECT_TRUE(bytes == Served("/files/readme.txt"));
    EXPECT_FALSE(PathExists(OnTestDrive("download"))) << "the default folder was made although the settings name another";
    EXPECT_EQ(std::string::npos, run.output.find("place the name of the directory")) << run.output;
}

TEST_F(ListModeTest, RefusedListsFetchNothingAndKeepTheQueue)
{
    // Each row is a list that is refused: a header newer than 0.6, and a list holding a markup
    // line.
    struct Row {
        const char *name;
        std::string list;
    } rows[] = {
        {"newer", "*TVN-LIST 0.61\r\n" + Url("/files/readme.txt") + "\r\n"},
        {"markup", Url("/files/readme.txt") + "\r\n<HTML>not a list</HTML>\r\n"},
    };
    for (const Row &row : rows) {
        // Rerunning SetUp gives each row a fresh start; ASSERT_NO_FATAL_FAILURE ends the test if
        // it fails.
        ASSERT_NO_FATAL_FAILURE(SetUp()) << row.name;
        std::string path = std::string("/lists/") + row.name + ".tvn";
        Publish(path, row.list);
        ChildRun run = Browse(Url(path), {});
        EXPECT_FALSE(PathExists(DOWNLOAD_DIR + "README.TXT")) << row.name << ": an entry was fetched";
        std::string queue;
        // A refused list is still kept as the queue, byte for byte as received, and the run exits
        // with 0.
        EXPECT_TRUE(ReadBytes(DOWNLOAD_DIR + "brenmar.txt", &queue) && queue == row.list)
            << row.name << ": the queue file should stay as received";
        EXPECT_EQ(0u, run.exitCode) << row.name << "\n" << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("GET " + Url("/files/"))) << row.name << ": an entry was requested";
    }
}

TEST_F(ListModeTest, BrowserVersionsAndJavaGateThePlugin)
{
    Publish("/lists/gate.tvn", Url("/files/readme.txt") + "\r\n" + Url("/files/empty.dat") + "\r\n");
    // Each row gives browser options, the expected exit code, whether README.TXT gets stored, and
    // a text the output must contain.
    struct Row {
        std::vector<std::string> options;
        DWORD exitCode;
        bool downloads;
        const char *outputHas;
    } rows[] = {
        {{}, 0, true, "Java class given"},
        {{"--np-version", "0x0109"}, 1, false, "NP_Initialize of"},
        {{"--np-version", "0x0008"}, 0, false, "Java class none"},
        {{"--no-java"}, 0, false, "Java class none"},
        {{"--natives", "stubs"}, 0, true, "Java class given"},
    };
    for (const Row &row : rows) {
        ASSERT_NO_FATAL_FAILURE(SetUp()) << row.outputHas;
        // The label is the first and last option, e.g. "--np-version 0x0109"; a single option
        // appears twice.
        std::string label = row.options.empty() ? "defaults" : row.options[0] + " " + row.options.back();
        ChildRun run = Browse(Url("/lists/gate.tvn"), row.options);
        EXPECT_EQ(row.exitCode, run.exitCode) << label << "\n" << run.output;
        EXPECT_EQ(row.downloads, PathExists(DOWNLOAD_DIR + "README.TXT")) << label << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(row.outputHas)) << label << "\n" << run.output;
        // Rows that store nothing must also print no console line at all.
        if (!row.downloads) {
            EXPECT_TRUE(LinesWithPrefix(run.output, "[console] ").empty()) << label << ": console without Java";
        }
    }
}
