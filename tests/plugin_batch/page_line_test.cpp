/* page_line_test.cpp - one listing line becomes one line of the Batch Download Window. Pure:
 * runs on Windows and natively under the sanitizers (that the transform leaves the
 * plug-in's own scratch alone is checked in page_build_test.cpp). */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "page_text.h"
#include "plugin_names.h"

// One row of the transform table: the name printed when the row fails, the listing line given, and
// the exact text the line must become.
struct LineCase {
    const char *name;
    std::string line;
    std::string expected;
};

// The listing address passed as listUrl in every row. Each expected box name is this address with
// the escaped link target appended, even when the target is itself a full address.
static const std::string kList = "http://h/dir/";

// Takes the name already escaped, so each row spells out the escaping it expects rather than
// having it done here.
static std::string Box(const std::string &escapedName)
{
    return "<input type=checkbox name=\"" + escapedName + "\" onclick=setFile(this)>";
}

static std::vector<LineCase> LineCases()
{
    // The blank-dropping rows follow one pattern. When two blanks follow the first </A>, those two
    // go, and so does a third character if it is a blank or the line feed. Five blanks leave two;
    // two blanks and a line feed leave nothing; two blanks and then '<' leave the '<'. A single
    // blank is kept.
    return {
        { "file link", "<A HREF=\"a.zip\">a.zip</A>\n",
          Box(kList + "a.zip") + "<A HREF=\"a.zip\">a.zip</A>\n" },
        { "text before the link comes first",
          " 10/12/96  3:05 PM  1024 <A HREF=\"a.zip\">a.zip</A>\n",
          " 10/12/96  3:05 PM  1024 " + Box(kList + "a.zip") + "<A HREF=\"a.zip\">a.zip</A>\n" },
        { "five blanks after </A>: two remain", "<A HREF=\"a\">a</A>     1k\n",
          Box(kList + "a") + "<A HREF=\"a\">a</A>  1k\n" },
        { "two blanks then the line feed: all three go", "<A HREF=\"a\">a</A>  \n",
          Box(kList + "a") + "<A HREF=\"a\">a</A>" },
        { "two blanks at the end: only they go", "<A HREF=\"a\">a</A>  ",
          Box(kList + "a") + "<A HREF=\"a\">a</A>" },
        { "one blank after </A> stays", "<A HREF=\"a\">a</A> x\n",
          Box(kList + "a") + "<A HREF=\"a\">a</A> x\n" },
        { "directory link: unchanged", "<A HREF=\"sub/\">sub</A>     \n",
          "<A HREF=\"sub/\">sub</A>     \n" },
        { "parent link: unchanged", "<A HREF=\"../\">[To Parent Directory]</A>\n",
          "<A HREF=\"../\">[To Parent Directory]</A>\n" },
        { "no link: unchanged, blanks kept", "plain</A>     text\n", "plain</A>     text\n" },
        { "lower-case link tag: unchanged", "<a href=\"a.zip\">a.zip</a>\n",
          "<a href=\"a.zip\">a.zip</a>\n" },
        { "quote cut off by the line's end: unchanged", "  <A HREF=\"abcdefgh",
          "  <A HREF=\"abcdefgh" },
        { "empty target gets a box named listUrl", "<A HREF=\"\">x</A>\n",
          Box(kList) + "<A HREF=\"\">x</A>\n" },
        { "full address is appended to listUrl all the same",
          "<A HREF=\"http://o/x.zip\">x</A>\n",
          Box(kList + "http://o/x.zip") + "<A HREF=\"http://o/x.zip\">x</A>\n" },
        { "only the first link gets a box",
          "<A HREF=\"a\">a</A> <A HREF=\"b\">b</A>\n",
          Box(kList + "a") + "<A HREF=\"a\">a</A> <A HREF=\"b\">b</A>\n" },
        { "references in the target are read as the listing means them",
          "<A HREF=\"R&amp;D.zip\">R&amp;D</A>\n",
          Box("http://h/dir/R&amp;D.zip") + "<A HREF=\"R&amp;D.zip\">R&amp;D</A>\n" },
        { "a bare & is escaped", "<A HREF=\"R&D.zip\">x</A>\n",
          Box("http://h/dir/R&amp;D.zip") + "<A HREF=\"R&D.zip\">x</A>\n" },
        { "markup in the target stays text",
          "<A HREF=\"x><script>alert(1)</script>.zip\">x</A>\n",
          Box("http://h/dir/x&gt;&lt;script&gt;alert(1)&lt;/script&gt;.zip") +
              "<A HREF=\"x><script>alert(1)</script>.zip\">x</A>\n" },
        { "an escaped quote cannot close the name",
          "<A HREF=\"a&quot; onclick=&quot;evil()\">x</A>\n",
          Box("http://h/dir/a&quot; onclick=&quot;evil()") +
              "<A HREF=\"a&quot; onclick=&quot;evil()\">x</A>\n" },
        { "blanks and single quotes", "<A HREF=\"a b'c.zip\">x</A>\n",
          Box("http://h/dir/a b&#39;c.zip") + "<A HREF=\"a b'c.zip\">x</A>\n" },
        { "</A> and two blanks right before the link: the checkbox stays whole",
          "x</A>  <A HREF=\"a\">a</A>\n", "x</A>" + Box(kList + "a") + "<A HREF=\"a\">a</A>\n" },
    };
}

TEST(PageLine, TransformTable)
{
    for (const LineCase &c : LineCases()) {
        char href[HREF_BUFFER_BYTES];
        char output[PAGE_LINE_BYTES];
        // Starts at -1, so a call that never sets the flag fails the check below.
        int transformed = -1;
        size_t needed = TransformListingLine(c.line.c_str(), kList.c_str(), href, sizeof href,
                                             output, sizeof output, &transformed);
        EXPECT_EQ(c.expected, output) << c.name;
        // The flag is 1 exactly when the line came out different from how it went in; unchanged
        // rows must report 0.
        EXPECT_EQ(c.line != c.expected, transformed == 1) << c.name;
        // Only at least, not equal: the returned size counts the characters before the blanks
        // after </A> are dropped.
        EXPECT_GE(needed, c.expected.size()) << c.name;
    }
}

/* A link target is a file link only when it fits the caller's target buffer; a longer one
 * leaves the line as it is. */
TEST(PageLine, TargetBufferLimit)
{
    // A target fits only when its length is below the buffer size, leaving room for the
    // terminator. So 9 fits in 10 but 10 does not, and a zero-byte buffer takes not even one
    // character.
    const struct { size_t targetLength; size_t hrefBytes; int transformed; } cases[] = {
        { 9, 10, 1 }, { 10, 10, 0 }, { 1, 0, 0 },
        { HREF_BUFFER_BYTES - 1, HREF_BUFFER_BYTES, 1 }, { HREF_BUFFER_BYTES, HREF_BUFFER_BYTES, 0 },
    };
    for (const auto &c : cases) {
        std::string line = "<A HREF=\"" + std::string(c.targetLength, 't') + "\">x</A>\n";
        // One byte beyond the size handed over holds '#', so a write past the target buffer shows
        // up.
        std::vector<char> href(c.hrefBytes + 1, '#');
        // Output room is ample, so only the target buffer decides whether the line is transformed.
        std::vector<char> output(4 * HREF_BUFFER_BYTES);
        int transformed = -1;
        TransformListingLine(line.c_str(), kList.c_str(), href.data(), c.hrefBytes,
                             output.data(), output.size(), &transformed);
        EXPECT_EQ(c.transformed, transformed) << c.targetLength << " in " << c.hrefBytes;
        EXPECT_EQ('#', href[c.hrefBytes]) << "written past the target buffer";
        // A refused target leaves the output a plain copy of the input line.
        if (!c.transformed) {
            EXPECT_EQ(line, output.data()) << c.targetLength;
        }
    }
}

/* listUrl is escaped in the name like the target. */
TEST(PageLine, ListUrlIsEscaped)
{
    char href[HREF_BUFFER_BYTES];
    char output[PAGE_LINE_BYTES];
    int transformed = 0;
    TransformListingLine("<A HREF=\"a\">a</A>\n", "http://h/?q=\"><b>&x", href, sizeof href,
                         output, sizeof output, &transformed);
    // The two literals join, so the name is the escaped listUrl followed directly by the target
    // "a".
    EXPECT_EQ(Box("http://h/?q=&quot;&gt;&lt;b&gt;&amp;x" "a") + "<A HREF=\"a\">a</A>\n",
              std::string(output));
}

/* A line that does not fit is not written at all; the answer says how much room it needs,
 * and with that room it comes out whole. Nothing is written past the buffer. */
TEST(PageLine, LineLongerThanTheBuffer)
{
    char href[HREF_BUFFER_BYTES];
    // 400 characters of address plus 150 '&', each escaped to five bytes, make a name longer than
    // a page line, which the first check below confirms.
    std::string listUrl(400, 'u');
    std::string line = "<A HREF=\"" + std::string(150, '&') + "\">x</A>     \n";
    // One byte more than the size handed over, set to '#', to catch a write past the end.
    std::vector<char> small(PAGE_LINE_BYTES + 1, '#');
    int transformed = 0;
    size_t needed = TransformListingLine(line.c_str(), listUrl.c_str(), href, sizeof href,
                                         small.data(), PAGE_LINE_BYTES, &transformed);
    EXPECT_GE(needed, (size_t)PAGE_LINE_BYTES);
    // Too small a buffer is left as an empty string, not a partial line.
    EXPECT_EQ('\0', small[0]);
    EXPECT_EQ('#', small[PAGE_LINE_BYTES]);
    // The returned size excludes the terminator, hence the extra byte.
    std::vector<char> big(needed + 1);
    EXPECT_EQ(needed, TransformListingLine(line.c_str(), listUrl.c_str(), href, sizeof href,
                                           big.data(), big.size(), &transformed));
    std::string expected = Box(listUrl + [] {
        std::string amps;
        for (int i = 0; i < 150; i++)
            amps += "&amp;";
        return amps;
    }()) + "<A HREF=\"" + std::string(150, '&') + "\">x</A>  \n";
    EXPECT_EQ(expected, std::string(big.data()));
    // Three more than the output: five blanks after </A> come out as two.
    EXPECT_EQ(needed, expected.size() + 3);   /* before the three characters were dropped */
}

struct EscapeCase {
    std::string text;
    std::string escaped;
};

TEST(PageLine, EscapeAndUnescapeTable)
{
    // Round-trip rows: the escaped form turns & < > " ' into references, and unescaping gives back
    // the text. Escaping "&amp;" again yields "&amp;amp;", so escaping twice does not stop at one
    // layer.
    const EscapeCase cases[] = {
        { "", "" }, { "plain/a.zip", "plain/a.zip" }, { "a&b", "a&amp;b" },
        { "<>\"'", "&lt;&gt;&quot;&#39;" }, { "&amp;", "&amp;amp;" },
    };
    for (const EscapeCase &c : cases) {
        char out[64] = "x";
        // The return value is the escaped length without the terminator.
        EXPECT_EQ(c.escaped.size(), HtmlEscape(c.text.c_str(), out, sizeof out)) << c.text;
        EXPECT_EQ(c.escaped, out) << c.text;
        std::string back = out;
        HtmlUnescapeInPlace(&back[0]);
        EXPECT_EQ(c.text, back.c_str()) << c.text;
    }
    // Unescape-only rows. The named &amp; &lt; &gt; &quot; &apos; are read, and numeric references
    // in decimal or with x or X. &copy;, code 0, code 256, empty numbers and a reference with no
    // ';' stay as they are.
    const EscapeCase references[] = {
        { "&amp;&lt;&gt;&quot;&apos;&#39;", "&<>\"''" }, { "&#65;&#x42;&#X43;", "ABC" },
        { "&copy; &#0; &#256; &#; &#x; &amp", "&copy; &#0; &#256; &#; &#x; &amp" },
        { "a&b", "a&b" },
    };
    for (const EscapeCase &c : references) {
        std::string text = c.text;
        HtmlUnescapeInPlace(&text[0]);
        EXPECT_EQ(c.escaped, text.c_str()) << c.text;
    }
    char tiny[5] = "####";
    // "a&" escapes to the six characters "a&amp;", which do not fit in 5 bytes. The needed length
    // comes back and the output is left empty.
    EXPECT_EQ(6u, HtmlEscape("a&", tiny, 5));
    EXPECT_STREQ("", tiny);
}
