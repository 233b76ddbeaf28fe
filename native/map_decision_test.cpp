/* map_decision_test.cpp - the filter's URL-map decision natively, under the sanitizers:
 * settings served from memory through the registry call table, files in the in-memory
 * stand-in, the host's buffer allocated to exactly cbPathBuff bytes so any write past it
 * stops the test. The same rules as the Windows table against real files (map_test). */
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>

#include "config_store.h"
#include "fake_settings.h"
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

std::string MissingEntries(size_t n)
{
    std::string list;
    for (size_t i = 1; i <= n; i++)
        list += (i > 1 ? ";m" : "m") + std::to_string(i) + ".htm";
    return list;
}

class MapDecision : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetStandinFiles();
        /* Devices and patterns exist here too: a device or pattern must never be taken. */
        for (const char *file : {"Docs\\con", "Docs\\aux.htm", "Docs\\nul ..", "Docs\\com1.txt",
                                 "Docs\\lpt9", "Docs\\sub\\aux.htm", "Docs\\prn.htm", "Docs\\lpt\xB2",
                                 "Docs\\sub\\index.h?m"})
            Files().files[kSite + file] = file;
        for (const char *file : {"index.htm", "nf.htm", "Docs\\index.htm", "Docs\\default.htm",
                                 "Docs\\page.htm", "Docs\\sub\\index.htm", "Big\\index.htm"})
            Files().files[kSite + file] = file;
        for (const char *folder : {"Docs", "Docs\\sub", "Big", "Only"})
            Files().directories.insert(kSite + folder);
    }
};

} // namespace

TEST_F(MapDecision, ChoosesThePathOfEachRequest)
{
    /* mapped and expected are below the site; "=" means as mapped. */
    struct Case {
        const char *what;
        std::string list, notFound, url, mapped, expected;
    } cases[] = {
        {"site root", "default.htm;index.htm", "", "/", "", "index.htm"},
        {"first existing entry wins", "default.htm;index.htm", "", "/Docs/", "Docs\\", "Docs\\default.htm"},
        {"URL names a file", "index.htm", "", "/Docs", "Docs", "="},
        {"mapped path without separator: the parent", "index.htm", "", "/Docs/", "Docs", "index.htm"},
        {"empty entries are skipped", "m.htm;;index.htm;", "", "/Big/", "Big\\", "Big\\index.htm"},
        {"a leading blank is part of the name", "m.htm; index.htm", "", "/Big/", "Big\\", "="},
        {"a folder never matches", "sub;index.htm", "", "/Docs/", "Docs\\", "Docs\\index.htm"},
        {"a pattern names no file", "*.htm;index.htm", "", "/Docs/", "Docs\\", "Docs\\index.htm"},
        {"list in capitals", "INDEX.HTM", "", "/Docs/", "Docs\\", "Docs\\index.htm"},
        {"empty list: inactive", "", "nf.htm", "/Only/", "Only\\", "="},
        {"nothing found: the not-found page", "index.htm", "nf.htm", "/Only/", "Only\\", "nf.htm"},
        {"only separators", ";;;", "nf.htm", "/Docs/", "Docs\\", "nf.htm"},
        {"entry 300 of 300", MissingEntries(299) + ";index.htm", "", "/Big/", "Big\\", "Big\\index.htm"},
        {"entry ends at the list limit", std::string(4087, ';') + "index.htm;m.htm", "nf.htm", "/Big/",
         "Big\\", "Big\\index.htm"},
        {"entry ends one past the limit", std::string(4088, ';') + "index.htm;m.htm", "nf.htm", "/Big/",
         "Big\\", "nf.htm"},
        {"one entry longer than the limit", std::string(5000, 'x'), "nf.htm", "/Big/", "Big\\", "nf.htm"},
        {"device names name no file", "con;aux.htm;NUL ..;Com1.txt;lpt9;index.htm", "", "/Docs/", "Docs\\",
         "Docs\\index.htm"},
        {"a device in a subfolder names no file", "sub\\aux.htm;index.htm", "", "/Docs/", "Docs\\",
         "Docs\\index.htm"},
        {"only devices: the not-found page", "con;prn.htm;lpt\xB2", "nf.htm", "/Docs/", "Docs\\", "nf.htm"},
        {"a pattern in the last component names no file", "sub\\index.h?m;default.htm", "", "/Docs/",
         "Docs\\", "Docs\\default.htm"},
    };
    for (const Case &c : cases) {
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
