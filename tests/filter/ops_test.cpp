/* ops_test.cpp - tables for the filter's pure operations: SplitPath, CountTokens,
 * NextToken, GetToken, the names that can name a file and the readers' lowercasing. */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ascii_case.h"
#include "config_store.h"
#include "file_names.h"
#include "split_path.h"
#include "tokens.h"

/* "e1;e2;...;eN" */
static std::string NumberedList(size_t n)
{
    std::string list;
    for (size_t i = 1; i <= n; i++)
        list += (i > 1 ? ";e" : "e") + std::to_string(i);
    return list;
}

TEST(SplitPath, NameAndPrefix)
{
    struct Case {
        std::string path, name, prefix;
    } cases[] = {
        {"/", "", "/"},
        {"/docs/", "", "/docs/"},
        {"/docs", "docs", "/"},
        {"/docs/Page.HTM", "page.htm", "/docs/"},
        {"c:\\Web\\Index.HTM", "index.htm", "c:\\Web\\"},
        {"c:\\Web\\Docs\\", "", "c:\\Web\\Docs\\"},
        {"c:\\Web\\Docs", "docs", "c:\\Web\\"}, /* no trailing separator: the parent */
        {"abc", "bc", "a"},                     /* no separator: from the second character */
        {"", "", ""},
        {"a", "", "a"},
        {"\\", "", "\\"},                       /* the first character is never examined */
        {"/x", "x", "/"},
        {"//", "", "//"},
        {"/a\\B/c\\D", "d", "/a\\B/c\\"},        /* the last of either separator */
        {"/d\xC9Z/F\xC9.HTM", "f\xC9.htm", "/d\xC9Z/"}, /* bytes above 127 keep their value */
    };
    for (const Case &c : cases) {
        PathParts parts = SplitPath(c.path);
        EXPECT_EQ(c.name, parts.fileName) << "path: " << c.path;
        EXPECT_EQ(c.prefix, parts.dirPrefix) << "path: " << c.path;
        EXPECT_EQ(c.prefix.size(), FileNameStart(c.path)) << "path: " << c.path;
    }
}

TEST(CountTokens, Entries)
{
    struct Case {
        std::string list, separator;
        size_t count;
    } cases[] = {
        {"", ";", 0},
        {"a", ";", 1},
        {"a;b", ";", 2},
        {"a;b;", ";", 3},
        {"a;;b", ";", 3},
        {";", ";", 2},
        {";;;", ";", 4},
        {"default.htm;default.html;index.htm;index.html", ";", 4},
        {"a#b#c", "#", 3},          /* the separator may be the counting marker's own */
        {"a;b", "", 1},             /* an empty separator occurs nowhere */
        {NumberedList(255), ";", 255},
        {NumberedList(256), ";", 256}, /* one past 8 bits */
        {NumberedList(1000), ";", 1000},
        {std::string(300, 'x'), ";", 1},
        {std::string(600, ';'), ";", 601},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.count, CountTokens(c.list, c.separator))
            << "list: " << c.list.substr(0, 40) << " (" << c.list.size() << " chars)";
}

TEST(GetToken, Entries)
{
    struct Case {
        std::string list;
        size_t k;
        std::string entry;
    } cases[] = {
        {"a;b;c", 1, "a"},
        {"a;b;c", 2, "b"},
        {"a;b;c", 3, "c"},
        {"a;b;c", 4, ""},                     /* past the last entry */
        {"a;b;c", 0, ""},
        {"a;;b", 2, ""},                      /* between adjacent separators */
        {"a;;b", 3, "b"},
        {"a;b;", 3, ""},                      /* after a final separator */
        {";", 1, ""},
        {"", 1, ""},
        {"default.htm; index.htm", 2, " index.htm"}, /* no trimming */
        {"sub\\index.htm", 1, "sub\\index.htm"},
        {NumberedList(300), 256, "e256"},
        {NumberedList(300), 300, "e300"},
        {NumberedList(300), 301, ""},
        {std::string(300, 'x') + ";y", 2, "y"}, /* beyond 255 characters */
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.entry, GetToken(c.list, ";", c.k))
            << "list: " << c.list.substr(0, 40) << " k: " << c.k;
}

TEST(GetToken, OtherSeparators)
{
    EXPECT_EQ("b", GetToken("a#b#c", "#", 2));
    EXPECT_EQ("b", GetToken("a, b, c", ", ", 2));
    EXPECT_EQ("a;b", GetToken("a;b", "", 1));
    EXPECT_EQ("", GetToken("a;b", "", 2));
}

/* Walking a list gives exactly the entries GetToken picks, in order, and then stops. */
TEST(NextToken, WalksTheEntriesOfGetToken)
{
    const std::string lists[] = {
        "", "a", "a;b;c", "a;;b", "a;b;", ";", ";;;", " x ; y", NumberedList(300),
        std::string(300, 'x') + ";y",
    };
    for (const std::string &list : lists) {
        std::vector<std::string> walked;
        size_t at = 0;
        std::string_view entry;
        while (walked.size() <= list.size() && NextToken(list, ";", &at, &entry))
            walked.push_back(std::string(entry));
        EXPECT_FALSE(NextToken(list, ";", &at, &entry)) << "list: " << list.substr(0, 40);
        ASSERT_EQ(CountTokens(list, ";"), walked.size()) << "list: " << list.substr(0, 40);
        for (size_t k = 1; k <= walked.size(); k++)
            EXPECT_EQ(GetToken(list, ";", k), walked[k - 1]) << "list: " << list.substr(0, 40) << " k: " << k;
    }
    size_t at = 0;
    std::string_view entry;
    ASSERT_TRUE(NextToken("a, b", ", ", &at, &entry));
    ASSERT_TRUE(NextToken("a, b", ", ", &at, &entry));
    EXPECT_EQ("b", entry);
    at = 0;
    ASSERT_TRUE(NextToken("a;b", "", &at, &entry));
    EXPECT_EQ("a;b", entry) << "an empty separator occurs nowhere";
    EXPECT_FALSE(NextToken("a;b", "", &at, &entry));
}

TEST(CanNameFile, PatternsAndDevicesNameNoFile)
{
    struct Case {
        std::string path;
        bool canName;
    } cases[] = {
        {"c:\\web\\index.htm", true},
        {"index.htm", true},
        {"", true},
        /* patterns, only in the last component */
        {"c:\\web\\*.htm", false},
        {"c:\\web\\index.ht?", false},
        {"c:\\web/?", false},
        {"\\\\?\\c:\\logs\\web.log", true},
        {"\\\\?\\UNC\\server\\share\\index.htm", true},
        {"\\\\?\\c:\\logs\\*.log", false},
        {"c:\\we?b\\index.htm", true},
        /* devices, in any case, with any extension, trailing dots, blanks or colon */
        {"con", false}, {"CON", false}, {"Prn", false}, {"aux", false}, {"nul", false},
        {"c:\\web\\aux.htm", false},
        {"c:\\web\\COM1.txt", false},
        {"c:\\web\\lpt1", false},
        {"c:\\web\\com9", false},
        {"c:\\web\\LPT9.HTM", false},
        {"c:\\web\\com\xB9.htm", false},   /* superscript one of the ANSI code page */
        {"c:\\web\\lpt\xB2", false},       /* superscript two */
        {"c:\\web\\conin$", false},          /* the console's input and output, the clock */
        {"c:\\web\\CONOUT$", false},
        {"c:\\web\\Clock$", false},
        {"c:\\web\\conin$.htm", false},
        {"c:\\web\\conout$ .txt", false},
        {"c:\\web\\clock$:", false},
        {"c:\\web\\con.", false},
        {"c:\\web\\con...", false},
        {"c:\\web\\nul ..", false},
        {"c:\\web\\aux .htm", false},
        {"c:\\web\\con   ", false},
        {"c:\\web\\nul.tar.gz", false},
        {"c:\\web\\con:", false},
        {"c:con", false},
        {"c:/web/prn.html", false},
        {"\\\\?\\c:\\web\\con", false},
        /* near misses: ordinary names */
        {"c:\\web\\com0", true},
        {"c:\\web\\lpt10.htm", true},
        {"c:\\web\\console.htm", true},
        {"c:\\web\\xcon", true},
        {"c:\\web\\ con", true},            /* a leading blank is part of the name */
        {"c:\\web\\nul_.htm", true},
        {"c:\\web\\co", true},
        {"c:\\web\\comx", true},
        {"c:\\web\\conin", true},
        {"c:\\web\\conin$$", true},
        {"c:\\web\\clock$s.htm", true},
        {"c:\\web\\$conout$", true},
        {"c:\\con\\index.htm", true},       /* only the last component is looked at */
        {"c:\\web\\.con", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.canName, CanNameFile(c.path)) << "path: " << c.path;
}

/* The letter case of the system's single-byte texts: ASCII letters only, whatever the
 * code page holds above 127 (ascii_case.h, shared by the filter, the plug-in and the hosts). */
TEST(AsciiCase, OnlyAsciiLetters)
{
    struct Case {
        std::string text, lowered, raised;
    } cases[] = {
        {"", "", ""},
        {"C:\\LOGS\\Web.log", "c:\\logs\\web.log", "C:\\LOGS\\WEB.LOG"},
        {"AZaz@[`{09", "azaz@[`{09", "AZAZ@[`{09"},       /* the neighbours of the letters stay */
        {"\xC9\xE9\xC0\xDE", "\xC9\xE9\xC0\xDE", "\xC9\xE9\xC0\xDE"}, /* bytes above 127 keep their value */
        {std::string("A\0b", 3), std::string("a\0b", 3), std::string("A\0B", 3)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.lowered, LowerAscii(c.text)) << "text: " << c.text;
        EXPECT_EQ(c.raised, UpperAscii(c.text)) << "text: " << c.text;
        std::string inPlace = c.text;
        UpperAsciiInPlace(&inPlace[0]);
        EXPECT_EQ(c.raised.substr(0, c.raised.find('\0')), inPlace.c_str()) << "text: " << c.text;
        EXPECT_TRUE(SameAsciiTextNoCase(c.text.data(), c.lowered.data(), c.text.size())) << "text: " << c.text;
        EXPECT_TRUE(SameAsciiTextNoCase(c.raised.data(), c.lowered.data(), c.text.size())) << "text: " << c.text;
    }
    struct Pair {
        const char *a, *b;
        size_t length;
        bool same;
    } pairs[] = {
        {"\\Cache\\x", "\\CACHE\\y", 7, true},
        {"\\Cache\\x", "\\CACHE\\y", 8, false},
        {"@", "`", 1, false},                         /* not letters: no case */
        {"\xE9", "\xC9", 1, false},                   /* accented letters keep their case */
        {"ab", "a", 2, false},                        /* the NUL of the shorter differs */
        {"", "", 0, true},
    };
    for (const Pair &p : pairs)
        EXPECT_EQ(p.same, SameAsciiTextNoCase(p.a, p.b, p.length)) << p.a << " / " << p.b << " / " << p.length;
}
