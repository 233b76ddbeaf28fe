/* map_decision_test.cpp - the filter's URL-map decision natively, under the sanitizers:
 * settings served from memory through the registry call table, files in the in-memory
 * stand-in, the host's buffer allocated to exactly cbPathBuff bytes so any write past it
 * stops the test. The same rules as the Windows table against real files (map_test). */
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ascii_case.h"
#include "config_store.h"
#include "fake_settings.h"
#include "map_cases.h"
#include "map_default_page.h"
#include "vcl_exception.h"
#include "win_standins.h"

namespace {

const std::string kSite = "C:\\Site\\";

struct Outcome {
    std::string path;   /* the buffer's text after the call */
    std::string raised; /* the message of an error raised, or empty */
};

/* Runs one URL-map call on a buffer of exactly cbPathBuff bytes (0: the mapped path's). */
Outcome Map(const std::string &url, const std::string &mapped, size_t cbPathBuff = 0)
{
    if (cbPathBuff == 0)
        cbPathBuff = mapped.size() + 64;
    std::unique_ptr<char[]> buffer(new char[cbPathBuff]);
    memset(buffer.get(), 0, cbPathBuff);
    memcpy(buffer.get(), mapped.data(), std::min(mapped.size(), cbPathBuff));
    HTTP_FILTER_URL_MAP urlMap = {url.c_str(), buffer.get(), (DWORD)cbPathBuff};
    Outcome outcome;
    try {
        MapDefaultPage(&urlMap);
    } catch (const Exception &e) {
        outcome.raised = e.Message();
    }
    outcome.path = std::string(buffer.get(), strnlen(buffer.get(), cbPathBuff));
    return outcome;
}

void Settings(const std::string &list, const std::string &log, const std::string &notFound)
{
    UseFakeSettings({{VALUE_DEFAULT_LOAD_FILES, TextValue(list)},
                     {VALUE_LOG_FILE, TextValue(log)},
                     {VALUE_NOT_FOUND_PAGE, TextValue(notFound)}});
}

class MapDecision : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetStandinFiles();
        /* A pattern exists here too: it must never be taken. */
        Files().files[kSite + "Docs\\sub\\index.h?m"] = "pattern";
        for (const char *file : kMapSiteFiles)
            Files().files[kSite + file] = file;
        for (const char *folder : kMapSiteFolders)
            Files().directories.insert(kSite + folder);
    }
};

} // namespace

/* The rows of the Windows table (map_cases.h). */
TEST_F(MapDecision, ChoosesThePathOfEachRequest)
{
    for (const MapCase &c : MapCases()) {
        Settings(c.list, "", c.notFound.empty() ? "" : kSite + c.notFound);
        std::string mapped = kSite + c.mapped;
        std::string expected = c.expected == "=" ? mapped : kSite + c.expected;
        if (c.expected == "nf.htm")
            expected = LowerAscii(kSite + c.notFound);
        Files().files[LowerAscii(kSite) + "nf.htm"] = "not found";
        Outcome outcome = Map(c.url, mapped);
        EXPECT_EQ(expected, outcome.path) << c.what;
        EXPECT_EQ("", outcome.raised) << c.what;
    }
}

/* The site of the Windows table in the in-memory files, with every entry of list present
 * in its folder Docs as a file, under the lowercased text the filter looks up. */
static void SiteWithEveryEntry(const std::string &entries)
{
    ResetStandinFiles();
    for (const char *file : kMapSiteFiles)
        Files().files[kSite + file] = file;
    for (const char *folder : kMapSiteFolders)
        Files().directories.insert(kSite + folder);
    std::string list = LowerAscii(entries);
    for (size_t start = 0; start <= list.size();) {
        size_t end = std::min(list.find(';', start), list.size());
        Files().files[kSite + "Docs\\" + list.substr(start, end - start)] = "an entry";
        start = end + 1;
    }
}

/* The device rows of the Windows table (map_cases.h), with every entry of the list present
 * in the in-memory files as a file (as the lowercased candidate the filter looks up): only
 * the device rule can skip one. */
TEST_F(MapDecision, DeviceNamesNameNoFile)
{
    for (const DeviceCase &c : DeviceCases()) {
        SiteWithEveryEntry(c.list);
        Files().files[LowerAscii(kSite) + "nf.htm"] = "not found";
        Settings(c.list, "C:\\Logs\\devices.log", kSite + "nf.htm");
        std::string expected = c.expected == "nf.htm" ? LowerAscii(kSite + "nf.htm") : kSite + c.expected;
        EXPECT_EQ(expected, Map("/Docs/", kSite + "Docs\\").path) << "list: " << c.list;
        std::string line = "/Docs/, " + kSite + "Docs\\, " + kSite + c.expected + "\r\n";
        EXPECT_EQ(c.expected == "nf.htm" ? "" : line, Files().files["c:\\logs\\devices.log"])
            << "list: " << c.list;
    }
}

/* The escape rows of the Windows table (map_cases.h), with every entry of the list present
 * in the in-memory files as a file, under the very text the filter would look up, and so
 * the not-found page with its "..": only the rule that an entry stays in the requested
 * folder can skip one. */
TEST_F(MapDecision, EntriesThatLeaveTheFolderAreSkipped)
{
    const std::string notFound = LowerAscii(kSite + kMapPathNotFound);
    for (const EscapeCase &c : EscapeCases()) {
        SiteWithEveryEntry(c.list);
        Files().files[notFound] = "not found";
        Settings(c.list, "C:\\Logs\\escapes.log", kSite + kMapPathNotFound);
        std::string expected = c.expected == "nf.htm" ? notFound : kSite + c.expected;
        EXPECT_EQ(expected, Map("/Docs/", kSite + "Docs\\").path) << "list: " << c.list;
        std::string line = "/Docs/, " + kSite + "Docs\\, " + kSite + c.expected + "\r\n";
        EXPECT_EQ(c.expected == "nf.htm" ? "" : line, Files().files["c:\\logs\\escapes.log"])
            << "list: " << c.list;
    }
}

/* The long-path prefix \\?\\ holds a "?" that is no pattern: a mapped path, a not-found page
 * and a log under it work as without it. */
TEST_F(MapDecision, LongPathPrefixIsNoPattern)
{
    const std::string longSite = "\\\\?\\" + kSite;
    Files().files[longSite + "Docs\\index.htm"] = "index";
    Files().files[LowerAscii(longSite) + "nf.htm"] = "not found";
    Settings("index.htm", "\\\\?\\C:\\Logs\\web.log", longSite + "nf.htm");
    EXPECT_EQ(longSite + "Docs\\index.htm", Map("/Docs/", longSite + "Docs\\").path);
    EXPECT_EQ(LowerAscii(longSite) + "nf.htm", Map("/Only/", longSite + "Only\\").path);
    EXPECT_EQ("/Docs/, " + longSite + "Docs\\, " + longSite + "Docs\\index.htm\r\n",
              Files().files["\\\\?\\c:\\logs\\web.log"]);
}

TEST_F(MapDecision, LogsOnlySubstitutionsFromTheList)
{
    Settings("index.htm", "C:\\Logs\\Filter.LOG", kSite + "NF.HTM");
    Files().files["c:\\site\\nf.htm"] = "not found";
    EXPECT_EQ(kSite + "Docs\\index.htm", Map("/Docs/", kSite + "Docs\\").path);
    EXPECT_EQ("c:\\site\\nf.htm", Map("/Only/", kSite + "Only\\").path);
    EXPECT_EQ("/Docs/, " + kSite + "Docs\\, " + kSite + "Docs\\index.htm\r\n", Files().files["c:\\logs\\filter.log"]);
}

/* A log setting that names a device or a pattern is never created: the substitution
 * is made and its line lost, as on any failure of the log. */
TEST_F(MapDecision, LogThatNamesNoFileIsNeverCreated)
{
    for (const char *log : {"nul", "C:\\Logs\\com1.log", "C:\\Logs\\AUX.txt", "C:\\Logs\\lpt\xB9",
                            "C:\\Logs\\*.log"}) {
        ResetStandinFiles();
        Files().files[kSite + "Docs\\index.htm"] = "index";
        Settings("index.htm", log, "");
        EXPECT_EQ(kSite + "Docs\\index.htm", Map("/Docs/", kSite + "Docs\\").path) << log;
        EXPECT_EQ(1u, Files().files.size()) << log << ": created as a log";
    }
}

TEST_F(MapDecision, ReplacementThatDoesNotFitLeavesThePathAsMapped)
{
    Settings("index.htm", "", "");
    std::string mapped = kSite + "Docs\\";
    std::string candidate = mapped + "index.htm";
    struct Case {
        size_t cbPathBuff;
        std::string expected;
    } cases[] = {
        {candidate.size() + 1, candidate}, /* exactly fits with its NUL */
        {candidate.size(), mapped},        /* one byte short */
        {mapped.size() + 1, mapped},
        {mapped.size(), mapped},           /* the mapped path fills the buffer, no NUL */
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, Map("/Docs/", mapped, c.cbPathBuff).path) << "cbPathBuff " << c.cbPathBuff;
}

TEST_F(MapDecision, SettingsOfTheWrongTypeRaiseAndLeaveThePath)
{
    const FakeValue number = {REG_DWORD, std::string("\x07\0\0\0", 4)};
    struct Case {
        const char *what, *badValue, *list, *expected, *raised;
    } cases[] = {
        {"list is a number", VALUE_DEFAULT_LOAD_FILES, "", "=", "Invalid data type for 'DefaultLoadFiles'"},
        {"log file is a number", VALUE_LOG_FILE, "index.htm", "=", "Invalid data type for 'LogFile'"},
        {"not-found page is a number, nothing found", VALUE_NOT_FOUND_PAGE, "gone.htm", "=",
         "Invalid data type for 'NotFoundPage'"},
        {"not-found page is a number, not needed", VALUE_NOT_FOUND_PAGE, "index.htm", "Docs\\index.htm", ""},
    };
    for (const Case &c : cases) {
        std::map<std::string, FakeValue> values = {{VALUE_DEFAULT_LOAD_FILES, TextValue(c.list)}};
        values[c.badValue] = number;
        UseFakeSettings(values);
        Outcome outcome = Map("/Docs/", kSite + "Docs\\");
        EXPECT_EQ(std::string(c.expected) == "=" ? kSite + "Docs\\" : kSite + c.expected, outcome.path) << c.what;
        EXPECT_EQ(c.raised, outcome.raised) << c.what;
    }
    UseFakeSettings({}, false);
    EXPECT_EQ(kSite + "Docs\\", Map("/Docs/", kSite + "Docs\\").path) << "no key at all";
}
