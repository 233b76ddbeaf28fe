/* today_test.cpp - the plug-in in a browser of today (plugin_browser --browser today: no
 * Java, the scripting interface, the page's values passed as a script engine passes them:
 * the never-set adata[0] as undefined) against the browser of its era, over HTTP: for the
 * same list, page and clicks (ticks and unticks) both leave the same downloaded files,
 * queue file, "\status.txt" and status line (compared as the window's picture); with an
 * "MSIE" agent the plug-in stays inert; every scripting object is released by the end. */
#include "site_fixture.h"

class TodayTest : public PluginSiteTest {
protected:
    /* What one browser run left behind, to compare between the personalities. */
    struct Outcome {
        DWORD exitCode = 0;
        std::string output;
        std::map<std::string, std::string> downloads;   /* the download folder, the queue file too */
        std::vector<std::string> log;                   /* "\status.txt" without time stamps */
        std::string picture;                            /* the window with its status line */
    };

    /* "\status.txt" as lines, each without its "M/DD/YY H:MM:SS " stamp. */
    static std::vector<std::string> LogWithoutStamps()
    {
        std::string text;
        std::vector<std::string> lines;
        if (!ReadBytes(OnTestDrive("status.txt"), &text))
            return lines;
        for (const std::string &line : LinesWithPrefix(text, "")) {
            size_t first = line.find(' ');
            size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
            lines.push_back(second == std::string::npos ? line : line.substr(second + 1));
        }
        return lines;
    }

    /* One run with the personality, then what it left; the picture goes to the site
     * folder (outside what is compared as files). */
    Outcome Run(const char *personality, const std::string &url, std::vector<std::string> options,
                const std::string &pictureName)
    {
        std::string picture = OnTestDrive("site\\saved\\" + pictureName + "-" + personality + ".bmp");
        DeleteFileA(picture.c_str());
        options.insert(options.begin(), {"--browser", personality, "--screenshot", picture});
        ChildRun run = Browse(url, options);
        Outcome outcome;
        outcome.exitCode = run.exitCode;
        outcome.output = run.output;
        outcome.downloads = TreeOf(DOWNLOAD_DIR, {});
        outcome.log = LogWithoutStamps();
        EXPECT_TRUE(ReadBytes(picture, &outcome.picture)) << personality << ": no picture\n" << run.output;
        return outcome;
    }

    /* The two outcomes agree in everything the user and the files see. */
    static void ExpectSame(const Outcome &navigator, const Outcome &today, const char *what)
    {
        EXPECT_EQ(0u, navigator.exitCode) << what << "\n" << navigator.output;
        EXPECT_EQ(0u, today.exitCode) << what << "\n" << today.output;
        EXPECT_EQ(navigator.downloads.size(), today.downloads.size()) << what;
        for (const auto &file : navigator.downloads) {
            auto found = today.downloads.find(file.first);
            if (found == today.downloads.end())
                ADD_FAILURE() << what << ": today left no " << file.first;
            else
                EXPECT_TRUE(found->second == file.second) << what << ": " << file.first << " differs";
        }
        EXPECT_EQ(navigator.log, today.log) << what << ": \\status.txt";
        EXPECT_FALSE(navigator.picture.empty()) << what;
        EXPECT_TRUE(navigator.picture == today.picture) << what << ": the windows (status lines) differ";
        /* Today has no Java: no console, no Java runtime, every object given back. */
        EXPECT_TRUE(LinesWithPrefix(today.output, "[console] ").empty()) << what << "\n" << today.output;
        EXPECT_NE(std::string::npos, today.output.find("(today, no Java), scriptable objects offered"))
            << what << "\n" << today.output;
        EXPECT_NE(std::string::npos, today.output.find(" 0 scripting objects kept")) << what << "\n" << today.output;
    }
};

TEST_F(TodayTest, ListIsFetchedAsInTheBrowserOfItsEra)
{
    std::string list = "*TVN-LIST 0.6\r\n" + Url("/files/readme.txt") + "\r\n../files/data.bin\r\n" +
                       Url("/files/empty.dat") + "\r\n";
    Publish("/lists/today.tvn", list);

    Outcome navigator = Run("navigator", Url("/lists/today.tvn"), {}, "list");
    ASSERT_NO_FATAL_FAILURE(SetUp());
    Outcome today = Run("today", Url("/lists/today.tvn"), {}, "list");

    ExpectSame(navigator, today, "list");
    ExpectDownloads({"/files/readme.txt", "/files/data.bin", "/files/empty.dat"});
    EXPECT_FALSE(PathExists(DOWNLOAD_DIR + "brenmar.txt")) << "the queue file outlived its batch";
}

TEST_F(TodayTest, BatchDownloadWindowWorksThroughTheScriptableObject)
{
    Outcome added[2], downloaded[2];
    const char *personalities[2] = {"navigator", "today"};
    for (int p = 0; p < 2; p++) {
        ASSERT_NO_FATAL_FAILURE(SetUp());
        /* A first window queues two files; a later one queues one more (one of its two is
         * queued already) and downloads. */
        added[p] = Run(personalities[p], Url("/files/"), {"--tick", "1,2", "--add"}, "added");
        downloaded[p] = Run(personalities[p], Url("/files/"), {"--tick", "2,3", "--add", "--download"}, "downloaded");
    }
    ExpectSame(added[0], added[1], "after ADD TO BATCH");
    EXPECT_EQ(1u, added[1].downloads.count("brenmar.txt")) << "no queue file";
    EXPECT_EQ(Url("/files/readme.txt") + "\r\n" + Url("/files/data.bin") + "\r\n", added[1].downloads["brenmar.txt"]);
    ExpectSame(downloaded[0], downloaded[1], "after BATCH DOWNLOAD");
    EXPECT_FALSE(added[1].picture == downloaded[1].picture) << "the picture does not show the status line";
    ExpectDownloads({"/files/readme.txt", "/files/data.bin", "/files/empty.dat"});
    EXPECT_NE(std::string::npos, downloaded[1].output.find("[browser] getIt() returned 1")) << downloaded[1].output;
    ASSERT_FALSE(downloaded[1].log.empty());
    EXPECT_EQ("Into getIt2()", downloaded[1].log.front());
}

/* Unticking moves the later names down and leaves the freed slot the number 0, as the
 * page's setFile does; a box ticked again takes the next slot. The press sends exactly
 * the names still ticked, in slot order, and no call raises an exception. */
TEST_F(TodayTest, TicksAndUnticksQueueTheNamesStillTicked)
{
    Outcome added[2];
    const char *personalities[2] = {"navigator", "today"};
    for (int p = 0; p < 2; p++) {
        ASSERT_NO_FATAL_FAILURE(SetUp());
        added[p] = Run(personalities[p], Url("/files/"), {"--tick", "1,2,3,1,2,1", "--add"}, "unticked");
    }
    ExpectSame(added[0], added[1], "after ticks and unticks");
    EXPECT_EQ(Url("/files/empty.dat") + "\r\n" + Url("/files/readme.txt") + "\r\n", added[1].downloads["brenmar.txt"]);
    EXPECT_NE(std::string::npos, added[1].output.find("window.status: Add the 2 checked files")) << added[1].output;
    EXPECT_EQ(std::string::npos, added[1].output.find("exception")) << added[1].output;
}

TEST_F(TodayTest, AnMsieAgentLeavesThePluginInertToday)
{
    Publish("/lists/msie.tvn", Url("/files/readme.txt") + "\r\n");
    SetEnvironmentVariableA("HTTP_USER_AGENT", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
    ChildRun list = Browse(Url("/lists/msie.tvn"), {"--browser", "today"});
    ChildRun page = Browse(Url("/files/"), {"--browser", "today", "--tick", "1", "--add"});
    SetEnvironmentVariableA("HTTP_USER_AGENT", nullptr);

    EXPECT_EQ(0u, list.exitCode) << list.output;
    EXPECT_NE(std::string::npos, list.output.find("scriptable objects none")) << list.output;
    EXPECT_FALSE(PathExists(DOWNLOAD_DIR + "README.TXT")) << list.output;
    /* No listing is requested, so no window is written and nothing can be clicked. */
    EXPECT_EQ(std::string::npos, page.output.find("NPN_NewStream")) << page.output;
    EXPECT_FALSE(PathExists(DOWNLOAD_DIR + "brenmar.txt")) << page.output;
}
