/* browser_parts_test.cpp - the browser host's URL handling, HTML reading, command line and
 * byte totals, as tables */
#include <gtest/gtest.h>

#include "browser_options.h"
#include "browser_url.h"
#include "byte_count.h"
#include "html_page.h"

TEST(BrowserUrl, ResolvesAgainstThePageAsBrowsersDo)
{
    struct Row {
        const char *base, *ref, *expected;
    } rows[] = {
        {"http://h:81/a/b/list.tvn", "files/x.zip", "http://h:81/a/b/files/x.zip"},
        {"http://h:81/a/b/list.tvn", "../x.zip", "http://h:81/a/x.zip"},
        {"http://h:81/a/b/list.tvn", "../../../../x.zip", "http://h:81/x.zip"},
        {"http://h:81/a/b/list.tvn", "/root.txt", "http://h:81/root.txt"},
        {"http://h:81/a/b/list.tvn", "http://o/p/./q/../r.txt", "http://o/p/r.txt"},
        {"http://h:81/a/", "x.txt?k=1", "http://h:81/a/x.txt?k=1"},
        {"http://h:81/a/", "", "http://h:81/a/"},
        {"http://h:81/a/", "./", "http://h:81/a/"},
        {"http://h:81/a/", "sub/..", "http://h:81/a/"},
        {"http://h:81/a/", "//other:82/z", "http://other:82/z"},
        {"http://h:81/a/", "..\\..\\evil.txt", "http://h:81/a/..\\..\\evil.txt"},
        {"http://h", "x", "http://h/x"},
        /* the base's own dot segments go too, whatever the reference */
        {"http://h:81/a/b/li/../../../../x.zip", "", "http://h:81/x.zip"},
        {"http://h/a/./b/../c?x", "?y", "http://h/a/c?y"},
        {"http://h/a/../", "#f", "http://h/"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.expected, ResolveUrl(r.base, r.ref)) << "base " << r.base << " ref " << r.ref;
}

// Only the http scheme is accepted, in any letter case. A missing port becomes "80" and an empty
// path "/", and the path keeps its query but loses its fragment. Empty, non-digit or over-large
// ports are refused, as are user info, other schemes and an empty host.
TEST(BrowserUrl, ParsesOnlyHttpUrls)
{
    struct Row {
        const char *url;
        bool ok;
        const char *host, *port, *path;
    } rows[] = {
        {"http://127.0.0.1:8080/a/b?c#d", true, "127.0.0.1", "8080", "/a/b?c"},
        {"HTTP://Host", true, "Host", "80", "/"},
        {"http://h:/x", false, "", "", ""},
        {"http://h:123456/x", false, "", "", ""},
        {"http://h:8a/x", false, "", "", ""},
        {"http://user@h/x", false, "", "", ""},
        {"ftp://h/x", false, "", "", ""},
        {"http:///x", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Row &r : rows) {
        HttpUrl u;
        ASSERT_EQ(r.ok, ParseHttpUrl(r.url, &u)) << r.url;
        // Fields of a refused URL are never compared, so the empty strings in those rows are
        // placeholders only.
        if (!r.ok)
            continue;
        EXPECT_EQ(r.host, u.host) << r.url;
        EXPECT_EQ(r.port, u.port) << r.url;
        EXPECT_EQ(r.path, u.path) << r.url;
    }
}

// Bytes that may not stand raw in a request line become %XX with upper-case hex: space, quotes,
// backslash, angle brackets, pipe, braces, caret, backtick, control bytes and bytes above 0x7F. An
// existing "%41" and "?", "&", "=", "'", "~" pass through, so the target is not encoded twice.
TEST(BrowserUrl, EncodesWhatMayNotStandInARequest)
{
    struct Row {
        const char *path, *expected;
    } rows[] = {
        {"/a b/\"q\".txt", "/a%20b/%22q%22.txt"},
        {"/..\\..\\x", "/..%5C..%5Cx"},
        {"/<b>|{}^`", "/%3Cb%3E%7C%7B%7D%5E%60"},
        {"/it's-ok_~.txt?x=1&y=%41", "/it's-ok_~.txt?x=1&y=%41"},
        {"/\x01\x7f\xe9", "/%01%7F%E9"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.expected, EncodeRequestTarget(r.path)) << r.path;
}

// The extension comes from the last path segment only, lower-cased, after the query and fragment
// are cut off. A dot in a directory ("a.b/list") gives none, and "a.tar.gz" gives only "gz".
TEST(BrowserUrl, ExtensionOfTheLastSegment)
{
    struct Row {
        const char *url, *ext;
    } rows[] = {
        {"http://h/a/list.TVN", "tvn"}, {"http://h/a.b/list", ""}, {"http://h/x.tvn?y=1.htm", "tvn"},
        {"http://h/", ""},              {"list.tvn#frag", "tvn"},  {"http://h/a.tar.gz", "gz"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.ext, UrlExtension(r.url)) << r.url;
}

// The SCRIPT body holds "<embed" and "i<=" that must not count as tags, and the commented-out
// checkbox must be skipped. Attribute values come quoted, unquoted and with entities, and the
// buttons stand after </HTML> yet are still found.
TEST(HtmlPage, FindsEmbedsCheckboxesAndButtonsOutsideScripts)
{
    const std::string html =
        "<HTML><HEAD><TITLE>Batch Download Window</TITLE><BASE href=\"http://h/f/\"></HEAD>\n"
        "<SCRIPT>for(var i=1; i<=acnt; i++) if(a<b) document.write('<embed name=x>');</SCRIPT>\n"
        "<BODY><FORM>\n"
        "<!-- <input type=checkbox name=commented> -->\n"
        "<A HREF=\"../\">up</A>\n"
        "<input type=checkbox name=http://h/f/a.zip onclick=setFile(this)><A HREF=\"a.zip\">a.zip</A>  1k\n"
        "<input type=checkbox name=\"http://h/f/q&quot;&lt;b&gt;&#39;&#x41;&amp;.txt\" onclick=setFile(this)>"
        "<A HREF=\"x\">x &amp; y</A>\n"
        "<br><embed name=\"Simple\" type=application/tvn INWINDOW=yes width=700 height=26></BODY></HTML>"
        "<td><input type=button name=done value=\"ADD TO BATCH\" onclick='saveArray()' "
        "onMouseOver=\"numChecked()\"></td>\n"
        "<td><input type=button name=done value=\"BATCH DOWNLOAD\" onclick='document.Simple.getIt()'></td>\n";
    HtmlPage page = ParseHtmlPage(html);
    EXPECT_EQ("Batch Download Window", page.title);
    EXPECT_EQ("http://h/f/", page.baseHref);
    ASSERT_EQ(2u, page.checkboxes.size());
    EXPECT_EQ("http://h/f/a.zip", page.checkboxes[0].name);
    // The label joins the anchor's text with the text after it, keeping the inner double blank.
    EXPECT_EQ("a.zip  1k", page.checkboxes[0].label);
    // Named (&quot; &lt; &gt; &amp;) and numeric references are all decoded in attribute values:
    // decimal &#39; gives ' and hex &#x41; gives A.
    EXPECT_EQ("http://h/f/q\"<b>'A&.txt", page.checkboxes[1].name);
    EXPECT_EQ("x & y", page.checkboxes[1].label);
    ASSERT_EQ(1u, page.embeds.size());
    // Embed attribute names come back upper-cased and in document order, with their values
    // unchanged.
    const char *names[] = {"NAME", "TYPE", "INWINDOW", "WIDTH", "HEIGHT"};
    const char *values[] = {"Simple", "application/tvn", "yes", "700", "26"};
    ASSERT_EQ(5u, page.embeds[0].attributes.size());
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(names[i], page.embeds[0].attributes[i].name) << "parameter " << i;
        EXPECT_EQ(values[i], page.embeds[0].attributes[i].value) << "parameter " << i;
    }
    ASSERT_EQ(2u, page.buttons.size());
    EXPECT_EQ("ADD TO BATCH", page.buttons[0].value);
    EXPECT_EQ("saveArray()", page.buttons[0].onclick);
    EXPECT_EQ("numChecked()", page.buttons[0].onmouseover);
    EXPECT_EQ("document.Simple.getIt()", page.buttons[1].onclick);
}

// Truncated or unterminated markup must end the parse. The bound of at most one element leaves
// open whether a half-written tag counts, while the two checks after the loop require an unclosed
// SCRIPT or comment to hide everything after it.
TEST(HtmlPage, OddMarkupEndsWithoutElements)
{
    const char *rows[] = {"", "<", "<embed", "<input type=checkbox name=\"open", "<SCRIPT>never closed <embed>",
                          "&#;&#x;&#999;&unknown; <b>", "<!-- never closed <embed>"};
    for (const char *html : rows) {
        HtmlPage page = ParseHtmlPage(html);
        EXPECT_LE(page.embeds.size(), 1u) << html;
        EXPECT_LE(page.checkboxes.size(), 1u) << html;
    }
    EXPECT_EQ(0u, ParseHtmlPage("<SCRIPT>never closed <embed>").embeds.size());
    EXPECT_EQ(0u, ParseHtmlPage("<!-- never closed <embed>").embeds.size());
}

// Every ok row expects an empty error text, and find("") matches at position 0 in any string, so
// only failing rows test the message. Options after the URL are still read ("u --bogus"), and a
// second bare word counts as a second URL ("--tick 1 2 u"). A repeated --tick is accepted.
TEST(BrowserOptions, ReadsTheCommandLine)
{
    struct Row {
        std::vector<const char *> args;
        bool ok;
        const char *error;
    } rows[] = {
        {{"http://h/l.tvn"}, true, ""},
        {{"--tick", "1,3,4", "--add", "--download", "http://h/"}, true, ""},
        {{"--tick", "all", "http://h/"}, true, ""},
        {{"--tick", "0", "http://h/"}, false, "--tick needs"},
        {{"--tick", "1,,2", "http://h/"}, false, "--tick needs"},
        {{"--tick", "1,x", "http://h/"}, false, "--tick needs"},
        {{"--np-version", "0x0109", "u"}, true, ""},
        {{"--np-version", "0x10000", "u"}, false, "--np-version"},
        {{"--natives", "java", "u"}, false, "--natives"},
        {{"--browser", "today", "u"}, true, ""},
        {{"--browser", "navigator", "u"}, true, ""},
        {{"--browser", "other", "u"}, false, "--browser needs navigator or today"},
        {{"--browser"}, false, "missing value"},
        {{"--time-limit", "0", "u"}, false, "--time-limit"},
        {{"--piece", "0", "u"}, false, "--piece"},
        {{"--add"}, false, "a URL is required"},
        {{"u", "v"}, false, "only one URL"},
        {{"--plugins"}, false, "missing value"},
        {{"--bogus", "x", "u"}, false, "unknown option"},
        {{"--tick", "1", "--tick", "3", "u"}, true, ""},
        {{"u", "--bogus"}, false, "--bogus: unknown option"},
        {{"--tick", "1", "2", "u"}, false, "only one URL"},
    };
    for (const Row &r : rows) {
        std::vector<const char *> argv = {"plugin_browser"};
        argv.insert(argv.end(), r.args.begin(), r.args.end());
        BrowserOptions o;
        std::string error;
        bool ok = ParseBrowserOptions((int)argv.size(), argv.data(), &o, &error);
        // Rows are told apart in failure output only by their first argument and the error text.
        std::string label = r.args.empty() ? "" : r.args[0];
        EXPECT_EQ(r.ok, ok) << label << ": " << error;
        EXPECT_NE(std::string::npos, error.find(r.error)) << label << ": " << error;
    }
    BrowserOptions o;
    std::string error;
    // With no --browser given, the personality is navigator, and "stubs" maps to NATIVES_STUBS.
    const char *argv[] = {"p", "--tick", "1,3,4", "--np-version", "0x0108", "--natives", "stubs", "http://h/"};
    ASSERT_TRUE(ParseBrowserOptions(8, argv, &o, &error)) << error;
    EXPECT_EQ((std::vector<int>{1, 3, 4}), o.ticks);
    EXPECT_EQ(0x0108, o.npVersion);
    EXPECT_EQ(NATIVES_STUBS, o.natives);
    EXPECT_EQ("http://h/", o.url);
    EXPECT_EQ(BROWSER_NAVIGATOR, o.personality);

    /* The personality sets the version word unless it is given. */
    struct Personality {
        // These argument lists already include a program name and are passed as they stand, unlike
        // the rows above.
        std::vector<const char *> args;
        BrowserPersonality personality;
        uint16_t version;
    } personalities[] = {
        {{"p", "u"}, BROWSER_NAVIGATOR, 0x0009},
        {{"p", "--browser", "today", "u"}, BROWSER_TODAY, 0x001D},
        {{"p", "--np-version", "0x000E", "--browser", "today", "u"}, BROWSER_TODAY, 0x000E},
        {{"p", "--browser", "navigator", "u"}, BROWSER_NAVIGATOR, 0x0009},
    };
    // The same o is reused across rows, so each parse must set personality and version afresh
    // rather than keep the previous row's. The third row shows an explicit --np-version winning
    // even though --browser comes after it.
    for (const Personality &p : personalities) {
        ASSERT_TRUE(ParseBrowserOptions((int)p.args.size(), p.args.data(), &o, &error)) << error;
        EXPECT_EQ(p.personality, o.personality) << p.args.size();
        EXPECT_EQ(p.version, o.npVersion) << p.args.size();
    }
}

/* Totals driven across the 31- and 32-bit boundaries by pieces as NPP_Write takes them:
 * a 2.2 GB body is counted and shown as 2.2 GB, never as a negative number, and the write
 * offset stays at the largest value the interface carries. */
TEST(ByteCount, CountsPastTwoAndFourGigabytes)
{
    // int31 is INT32_MAX and uint32 is UINT32_MAX, and starts just below them make a piece cross
    // the boundary. Example: int31 - 65535 plus three pieces of 65536 gives int31 + 131073, while
    // the offset stays at INT32_MAX.
    const uint64_t int31 = 2147483647ull, uint32 = 4294967295ull;
    struct Row {
        uint64_t start;
        // The piece is signed so rows can feed zero and -1, and both leave the total unchanged.
        long long piece;
        int pieces;
        uint64_t total;
        // The exact count comes first, then a one-decimal MB or GB figure once the total is large.
        // 4096 shows none, and 23068672 is 22 × 1048576, shown as "22.0 MB".
        const char *text;
        int32_t offset;   /* NPP_Write's offset for the next byte */
    } rows[] = {
        {0, 4096, 1, 4096, "4096 bytes", 4096},
        {0, 65536, 352, 23068672, "23068672 bytes (22.0 MB)", 23068672},
        {int31 - 10, 10, 1, int31, "2147483647 bytes (2.0 GB)", INT32_MAX},
        {int31 - 10, 11, 1, int31 + 1, "2147483648 bytes (2.0 GB)", INT32_MAX},
        {int31 - 65535, 65536, 3, int31 + 131073, "2147614720 bytes (2.0 GB)", INT32_MAX},
        {2300000000ull, 62232012, 1, 2362232012ull, "2362232012 bytes (2.2 GB)", INT32_MAX},
        {uint32 - 1, 65536, 2, uint32 + 131071, "4295098366 bytes (4.0 GB)", INT32_MAX},
        {5000, 0, 3, 5000, "5000 bytes", 5000},
        {5000, -1, 2, 5000, "5000 bytes", 5000},
    };
    for (const Row &r : rows) {
        ByteCount count = {r.start};
        for (int i = 0; i < r.pieces; i++)
            CountBytes(&count, r.piece);
        EXPECT_EQ(r.total, count.total) << "from " << r.start;
        EXPECT_EQ(r.text, ByteCountText(count.total)) << "from " << r.start;
        // From int31 up the offset is clamped to INT32_MAX. The 2147483647 row already equals the
        // limit, so it is the last total that passes unchanged.
        EXPECT_EQ(r.offset, StreamWriteOffset(count.total)) << "from " << r.start;
        EXPECT_GE(StreamWriteOffset(count.total), 0);
    }
}

// Positions from zero up to INT32_MAX itself must come back as they are, so clamping starts only
// above INT32_MAX.
TEST(ByteCount, OffsetsBelowTheLimitPassUnchanged)
{
    const uint64_t positions[] = {0, 1, 65536, 2147483646ull, 2147483647ull};
    for (uint64_t p : positions)
        EXPECT_EQ((int64_t)p, (int64_t)StreamWriteOffset(p)) << p;
}
