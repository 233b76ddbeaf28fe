/* map_test.cpp - the URL-map work against real folders and files in the test's temporary
 * drive, with the settings in the real registry: which path a request ends with, the log
 * it leaves, the host's buffer limits and the setting errors. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ascii_case.h"
#include "config_store.h"
#include "guarded_buffer.h"
#include "map_cases.h"
#include "map_default_page.h"
#include "registry_fixture.h"
#include "test_files.h"
#include "vcl_exception.h"
#include "vcl_registry_calls.h"

/* What one URL-map call left behind. */
struct MapOutcome {
    std::string path;   /* the physical path after the call */
    std::string raised; /* message of an error raised, or empty */
    bool guardIntact;   /* nothing written past cbPathBuff */
};

static MapOutcome MapWithBuffer(const std::string &url, const std::string &mapped, DWORD cbPathBuff)
{
    GuardedBuffer buffer = MakeGuardedBuffer(mapped, cbPathBuff);
    HTTP_FILTER_URL_MAP urlMap = {url.c_str(), buffer.bytes.data(), cbPathBuff};

    MapOutcome outcome = {std::string(), std::string(), true};
    try {
        MapDefaultPage(&urlMap);
    } catch (const Exception &e) {
        outcome.raised = e.Message();
    }
    outcome.path = GuardedText(buffer);
    outcome.guardIntact = GuardIntact(buffer);
    return outcome;
}

static MapOutcome Map(const std::string &url, const std::string &mapped)
{
    return MapWithBuffer(url, mapped, MAX_PATH);
}

class UrlMap : public ::testing::Test {
protected:
    std::string site; /* ...\Site\ (map_cases.h) */

    void SetUp() override
    {
        ASSERT_TRUE(ClearFilterKey());
        site = CurrentDirectory() + "Site\\";
        for (const char *folder : kMapSiteFolders)
            ASSERT_TRUE(MakeDirectory(site + folder));
        ASSERT_TRUE(MakeDirectory(CurrentDirectory() + "Logs"));
        for (const char *file : kMapSiteFiles)
            ASSERT_TRUE(MakeFile(site + file, file));
    }

    void TearDown() override { ClearFilterKey(); }

    void Settings(const std::string &list, const std::string &logFile, const std::string &notFound)
    {
        ClearFilterKey();
        if (!list.empty()) {
            ASSERT_TRUE(SetSetting(VALUE_DEFAULT_LOAD_FILES, list));
        }
        if (!logFile.empty()) {
            ASSERT_TRUE(SetSetting(VALUE_LOG_FILE, logFile));
        }
        if (!notFound.empty()) {
            ASSERT_TRUE(SetSetting(VALUE_NOT_FOUND_PAGE, notFound));
        }
    }
};

TEST_F(UrlMap, ChoosesThePathOfEachRequest)
{
    for (const MapCase &c : MapCases()) {
        Settings(c.list, "", c.notFound.empty() ? "" : site + c.notFound);
        std::string mapped = site + c.mapped;
        std::string expected = c.expected == "=" ? mapped : site + c.expected;
        if (c.expected == "nf.htm")
            expected = LowerAscii(site + c.notFound); /* read as a lowercased setting */
        MapOutcome outcome = Map(c.url, mapped);
        EXPECT_EQ(expected, outcome.path) << c.what;
        EXPECT_EQ("", outcome.raised) << c.what;
        EXPECT_TRUE(outcome.guardIntact) << c.what;
    }
}

TEST_F(UrlMap, LogsEachSubstitutionFromTheList)
{
    std::string log = CurrentDirectory() + "Logs\\Filter.LOG";
    Settings("index.htm", log, site + "nf.htm");
    ASSERT_EQ(site + "Docs\\index.htm", Map("/Docs/", site + "Docs\\").path);
    ASSERT_EQ(site + "index.htm", Map("/", site).path);
    ASSERT_EQ(site + "Docs\\page.htm", Map("/Docs/page.htm", site + "Docs\\page.htm").path);
    ASSERT_EQ(LowerAscii(site + "nf.htm"), Map("/Only/", site + "Only\\").path);
    EXPECT_EQ("/Docs/, " + site + "Docs\\, " + site + "Docs\\index.htm\r\n"
              "/, " + site + ", " + site + "index.htm\r\n",
              ReadWholeFile(log))
        << "file URLs and the not-found page are not logged";
}

TEST_F(UrlMap, UnusableLogCostsOnlyTheLine)
{
    std::string noFolder = CurrentDirectory() + "NoSuchFolder\\filter.log";
    Settings("index.htm", noFolder, "");
    EXPECT_EQ(site + "Docs\\index.htm", Map("/Docs/", site + "Docs\\").path);
    EXPECT_EQ("<missing>", ReadWholeFile(noFolder));

    Settings("index.htm", site + "Docs", ""); /* a folder, not a file */
    EXPECT_EQ(site + "Docs\\index.htm", Map("/Docs/", site + "Docs\\").path);
}

TEST_F(UrlMap, ReplacementThatDoesNotFitLeavesThePathAsMapped)
{
    std::string log = CurrentDirectory() + "Logs\\fit.log";
    Settings("index.htm", log, site + "nf.htm");
    std::string mapped = site + "Docs\\";
    std::string candidate = mapped + "index.htm";
    struct Case {
        DWORD cbPathBuff;
        std::string expected;
    } cases[] = {
        {(DWORD)candidate.size() + 1, candidate}, /* exactly fits with its NUL */
        {(DWORD)candidate.size(), mapped},        /* one byte short */
        {(DWORD)mapped.size() + 1, mapped},
    };
    for (const Case &c : cases) {
        MapOutcome outcome = MapWithBuffer("/Docs/", mapped, c.cbPathBuff);
        EXPECT_EQ(c.expected, outcome.path) << "cbPathBuff " << c.cbPathBuff;
        EXPECT_TRUE(outcome.guardIntact) << "cbPathBuff " << c.cbPathBuff;
    }
    EXPECT_EQ("/Docs/, " + mapped + ", " + candidate + "\r\n", ReadWholeFile(log))
        << "a refused replacement is not logged";

    Settings("gone.htm", "", site + "nf.htm");
    MapOutcome outcome = MapWithBuffer("/Docs/", mapped, (DWORD)mapped.size() + 1);
    EXPECT_EQ(mapped, outcome.path) << "not-found page too long for the buffer";
    EXPECT_TRUE(outcome.guardIntact);
}

TEST_F(UrlMap, SettingErrors)
{
    const std::string number("\x07\x00\x00\x00", 4);
    struct Case {
        const char *what;
        const char *badValue;
        std::string list, expected, raised;
    } cases[] = {
        {"list is a number", VALUE_DEFAULT_LOAD_FILES, "", "=",
         "Invalid data type for 'DefaultLoadFiles'"},
        {"log file is a number", VALUE_LOG_FILE, "index.htm", "=",
         "Invalid data type for 'LogFile'"},
        {"not-found page is a number, nothing found", VALUE_NOT_FOUND_PAGE, "gone.htm", "=",
         "Invalid data type for 'NotFoundPage'"},
        {"not-found page is a number, not needed", VALUE_NOT_FOUND_PAGE, "index.htm",
         "Docs\\index.htm", ""},
    };
    for (const Case &c : cases) {
        Settings(c.list, "", "");
        ASSERT_TRUE(SetRawValue(c.badValue, REG_DWORD, number)) << c.what;
        MapOutcome outcome = Map("/Docs/", site + "Docs\\");
        EXPECT_EQ(c.expected == "=" ? site + "Docs\\" : site + c.expected, outcome.path) << c.what;
        EXPECT_EQ(c.raised, outcome.raised) << c.what;
    }

    ASSERT_TRUE(ClearFilterKey());
    MapOutcome outcome = Map("/Docs/", site + "Docs\\");
    EXPECT_EQ(site + "Docs\\", outcome.path) << "no key at all";
    EXPECT_EQ("", outcome.raised) << "no key at all";
}

TEST_F(UrlMap, DegenerateNotificationsAreLeftAlone)
{
    Settings("index.htm", "", "");
    MapDefaultPage(NULL);

    char path[MAX_PATH] = "unchanged";
    HTTP_FILTER_URL_MAP noUrl = {NULL, path, sizeof(path)};
    MapDefaultPage(&noUrl);
    HTTP_FILTER_URL_MAP noPath = {"/", NULL, sizeof(path)};
    MapDefaultPage(&noPath);
    HTTP_FILTER_URL_MAP noRoom = {"/", path, 0};
    MapDefaultPage(&noRoom);
    EXPECT_STREQ("unchanged", path);

    /* A mapped path that fills its buffer with no NUL is read within the buffer only. */
    std::string full = site + "Docs\\";
    MapOutcome outcome = MapWithBuffer("/Docs/", full, (DWORD)full.size());
    EXPECT_EQ(full, outcome.path);
    EXPECT_TRUE(outcome.guardIntact);
}

/* The system opens a device, not a file, for a name such as con, aux.htm or conin$ in any
 * folder (where the file system may even report it as existing): such an entry names no
 * file, so the request goes to the next entry that exists, and only that one is logged. */
TEST_F(UrlMap, DeviceNamesNameNoFile)
{
    std::string log = CurrentDirectory() + "Logs\\devices.log";
    std::string lines; /* one line per substitution from the list, none naming a device */
    for (const DeviceCase &c : DeviceCases()) {
        Settings(c.list, log, site + "nf.htm");
        std::string expected = c.expected == "nf.htm" ? LowerAscii(site + "nf.htm") : site + c.expected;
        EXPECT_EQ(expected, Map("/Docs/", site + "Docs\\").path) << "list: " << c.list;
        if (c.expected != "nf.htm")
            lines += "/Docs/, " + site + "Docs\\, " + site + c.expected + "\r\n";
    }
    EXPECT_EQ(lines, ReadWholeFile(log));
}

/* An entry that could leave the requested folder names no file in it, even where the file
 * it reaches exists (map_cases.h: the site's root files, a secret beside the site): the
 * request gets the next entry that exists, and only that one is logged. The not-found
 * page is the administrator's full path and may hold "..". */
TEST_F(UrlMap, EntriesThatLeaveTheFolderAreSkipped)
{
    ASSERT_TRUE(MakeDirectory(CurrentDirectory() + "Outside"));
    ASSERT_TRUE(MakeFile(CurrentDirectory() + kMapOutsideFile, "secret"));
    std::string log = CurrentDirectory() + "Logs\\escapes.log";
    std::string lines; /* one line per substitution from the list */
    for (const EscapeCase &c : EscapeCases()) {
        Settings(c.list, log, site + kMapPathNotFound);
        std::string expected =
            c.expected == "nf.htm" ? LowerAscii(site + kMapPathNotFound) : site + c.expected;
        EXPECT_EQ(expected, Map("/Docs/", site + "Docs\\").path) << "list: " << c.list;
        if (c.expected != "nf.htm")
            lines += "/Docs/, " + site + "Docs\\, " + site + c.expected + "\r\n";
    }
    EXPECT_EQ(lines, ReadWholeFile(log));
}

/* A path with the long-path prefix \\?\ holds a "?" that is no pattern: only the last
 * component of a name is looked at for patterns. */
TEST_F(UrlMap, LongPathPrefix)
{
    const std::string longSite = "\\\\?\\" + site;
    std::string log = CurrentDirectory() + "Logs\\Long.log";
    struct Case {
        const char *what;
        std::string list, logFile, notFound, mapped, expected; /* expected "=": as mapped */
    } cases[] = {
        {"mapped path", "default.htm", "", "", longSite + "Docs\\", longSite + "Docs\\default.htm"},
        {"not-found page", "gone.htm", "", longSite + "nf.htm", site + "Only\\",
         LowerAscii(longSite + "nf.htm")},
        {"not-found page missing", "gone.htm", "", longSite + "gone.htm", site + "Only\\", "="},
        {"a pattern in the last component", "*.htm;index.ht?;index.htm", "", "", longSite + "Docs\\",
         longSite + "Docs\\index.htm"},
        {"a pattern not-found page", "gone.htm", "", longSite + "*.htm", site + "Only\\", "="},
        {"log file", "index.htm", "\\\\?\\" + log, "", site + "Docs\\", site + "Docs\\index.htm"},
    };
    for (const Case &c : cases) {
        Settings(c.list, c.logFile, c.notFound);
        MapOutcome outcome = Map("/Docs/", c.mapped);
        EXPECT_EQ(c.expected == "=" ? c.mapped : c.expected, outcome.path) << c.what;
        EXPECT_EQ("", outcome.raised) << c.what;
    }

    /* the log is found and appended to, not created anew for every line */
    Settings("index.htm", "\\\\?\\" + log, "");
    Map("/Docs/", site + "Docs\\");
    std::string line = "/Docs/, " + site + "Docs\\, " + site + "Docs\\index.htm\r\n";
    EXPECT_EQ(line + line, ReadWholeFile(log));
}

/* Registry calls of one request, counted through the wrapper's call table, with the value
 * name of each query in the order asked. */
static int requestOpens, requestQueries, requestCloses;
static std::vector<std::string> requestValueNames;

static LONG WINAPI CountOpen(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key)
{
    requestOpens++;
    return RegOpenKeyExA(root, path, options, access, key);
}

static LONG WINAPI CountQuery(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                              LPDWORD size)
{
    requestQueries++;
    requestValueNames.push_back(name != NULL ? name : "<null>");
    return RegQueryValueExA(key, name, reserved, type, data, size);
}

static LONG WINAPI CountClose(HKEY key)
{
    requestCloses++;
    return RegCloseKey(key);
}

/* Settings are read afresh for every directory request, in their order ("DefaultLoadFiles",
 * then "LogFile", then "NotFoundPage" only when no entry exists), and with no call beyond
 * what each read needs (open, size, data when there are any, close); a file URL costs
 * none. */
TEST_F(UrlMap, RegistryCallsOfARequest)
{
    const std::string list = VALUE_DEFAULT_LOAD_FILES, log = VALUE_LOG_FILE,
                      notFound = VALUE_NOT_FOUND_PAGE;
    struct Case {
        const char *what;
        std::string list, notFound, url;
        int opens, queries, closes;
        std::vector<std::string> valueNames; /* of the queries, in order */
    } cases[] = {
        {"file URL", "index.htm", "NF.HTM", "/Docs/page.htm", 0, 0, 0, {}},
        {"entry found: list and log name", "index.htm", "NF.HTM", "/Docs/", 2, 3, 2,
         {list, list, log}},
        {"nothing found: the not-found page too", "gone.htm", "NF.HTM", "/Docs/", 3, 5, 3,
         {list, list, log, notFound, notFound}},
        {"no list: inactive", "", "NF.HTM", "/Docs/", 2, 2, 2, {list, log}},
    };
    for (const Case &c : cases) {
        Settings(c.list, "", site + c.notFound); /* LogFile absent: one query finds no value */
        requestOpens = requestQueries = requestCloses = 0;
        requestValueNames.clear();
        vclRegistryCalls.openKeyEx = CountOpen;
        vclRegistryCalls.queryValueEx = CountQuery;
        vclRegistryCalls.closeKey = CountClose;
        MapOutcome outcome = Map(c.url, site + (c.url == "/Docs/" ? "Docs\\" : "Docs\\page.htm"));
        RestoreRegistryCalls();
        EXPECT_EQ("", outcome.raised) << c.what;
        EXPECT_EQ(c.opens, requestOpens) << c.what;
        EXPECT_EQ(c.queries, requestQueries) << c.what;
        EXPECT_EQ(c.closes, requestCloses) << c.what;
        EXPECT_EQ(c.valueNames, requestValueNames) << c.what;
    }
}
