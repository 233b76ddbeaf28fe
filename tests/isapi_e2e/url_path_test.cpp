/* url_path_test.cpp - isapi_server's URL rules as tables: decoding and refusing request
 * targets, mapping a URL into the site folder, encoding a URL path. Pure code: built into
 * isapi_server_unit_test and, natively under the sanitizers, into the native tests. */
#include "url_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

// Size of the real buffer each MapUrlToPath row writes into; rows that pass a smaller bufBytes
// leave bytes beyond their limit to inspect.
static const size_t kPathBytes = 260; /* the Windows path limit, MAX_PATH */

// A status of 0 means the target is accepted and url and query are the expected outputs; any other
// status means both outputs must stay as they were.
struct TargetCase {
    const char *target;
    int status;
    const char *url;
    const char *query;
};

TEST(DecodeRequestTarget, DecodesNormalisesAndRefuses)
{
    // longOk is exactly MAX_TARGET_BYTES bytes long (the slash plus MAX_TARGET_BYTES - 1 letters)
    // and is accepted; longBad is one byte longer and must get 414.
    const std::string longOk = "/" + std::string(MAX_TARGET_BYTES - 1, 'a');
    const std::string longBad = "/" + std::string(MAX_TARGET_BYTES, 'a');
    // Checks run on the decoded bytes, so "%2e%2e" is refused like "..", while the part after the
    // first '?' is split off undecoded and unchecked ("r=../.." passes). Device names are refused
    // with or without an extension, but "/com0" and "/console.htm" show that only the exact base
    // name counts.
    const TargetCase cases[] = {
        {"/", 0, "/", ""},
        {"/docs/", 0, "/docs/", ""},
        {"/docs", 0, "/docs", ""},
        {"/a//b///", 0, "/a/b/", ""},
        {"/./a/./b", 0, "/a/b", ""},
        {"/a/.", 0, "/a/", ""},
        {"/a%20b.htm", 0, "/a b.htm", ""},
        {"/%41%62", 0, "/Ab", ""},
        {"/%e9t%C3.htm", 0, "/\xe9t\xc3.htm", ""},
        {"/x.htm?q=1&r=../..", 0, "/x.htm", "q=1&r=../.."},
        {"/?", 0, "/", ""},
        {"/com0", 0, "/com0", ""},
        {"/console.htm", 0, "/console.htm", ""},
        {longOk.c_str(), 0, longOk.c_str(), ""},
        /* not a path */
        {"", 400, "", ""},
        {"*", 400, "", ""},
        {"http://127.0.0.1/x", 400, "", ""},
        /* leaving the root, plain or encoded */
        {"/../etc", 400, "", ""},
        {"/a/../b", 400, "", ""},
        {"/a/..", 400, "", ""},
        {"/%2e%2e/x", 400, "", ""},
        {"/%2E%2e", 400, "", ""},
        {"/.%2e/", 400, "", ""},
        {"/a\\b", 400, "", ""},
        {"/%5c..%5cwin.ini", 400, "", ""},
        {"/C:/windows/win.ini", 400, "", ""},
        {"/c%3a/x", 400, "", ""},
        {"/a.txt::$DATA", 400, "", ""},
        /* bytes that name no file */
        {"/a%00.htm", 400, "", ""},
        {"/%0d%0aX:%20y", 400, "", ""},
        {"/%7f", 400, "", ""},
        {"/a*.htm", 400, "", ""},
        {"/a%3f", 400, "", ""},
        {"/a%22", 400, "", ""},
        {"/a|b", 400, "", ""},
        {"/%3Cx%3E", 400, "", ""},
        /* broken escapes */
        {"/%", 400, "", ""},
        {"/%4", 400, "", ""},
        {"/a%2", 400, "", ""},
        {"/%zz", 400, "", ""},
        /* names Windows would open as something else */
        {"/index.htm.", 404, "", ""},
        {"/index.htm%20", 404, "", ""},
        {"/...", 404, "", ""},
        {"/con", 404, "", ""},
        {"/CON.txt", 404, "", ""},
        {"/docs/nul", 404, "", ""},
        {"/com1.htm", 404, "", ""},
        {"/lpt9", 404, "", ""},
        {"/com%B9.txt", 404, "", ""}, /* superscript one of the ANSI code page */
        {"/LPT%B3", 404, "", ""},
        {"/CONIN$", 404, "", ""},
        {"/aux%20.txt", 404, "", ""},
        {longBad.c_str(), 414, "", ""},
    };
    for (const TargetCase &c : cases) {
        // Preset so the refused rows can prove that a failing call writes neither output.
        std::string url = "unchanged", query = "unchanged";
        int status = DecodeRequestTarget(c.target, &url, &query);
        // Every expectation carries the target, so a failing row names itself.
        std::string row = std::string("target: ") + c.target;
        EXPECT_EQ(c.status, status) << row;
        if (c.status == 0) {
            EXPECT_EQ(c.url, url) << row;
            EXPECT_EQ(c.query, query) << row;
        } else {
            EXPECT_EQ("unchanged", url) << row;
            EXPECT_EQ("unchanged", query) << row;
        }
    }
}

TEST(MapUrlToPath, JoinsRootAndUrlWithinTheBuffer)
{
    struct Case {
        const char *root;
        std::string url;
        size_t bufBytes;
        bool ok;
        std::string path;
    };
    // A refused row expects "" in buf, so a failing call must still leave a terminated empty
    // string when there is room for one; bufBytes 0 must write nothing.
    const Case cases[] = {
        {"C:\\site", "/", kPathBytes, true, "C:\\site\\"},
        {"C:\\site", "/docs/", kPathBytes, true, "C:\\site\\docs\\"},
        {"C:\\site", "/docs/a.htm", kPathBytes, true, "C:\\site\\docs\\a.htm"},
        {"C:", "/x", kPathBytes, true, "C:\\x"},
        {"C:\\s", "/" + std::string(10, 'a'), 16, true, "C:\\s\\" + std::string(10, 'a')},  /* 15 + NUL: at the limit */
        {"C:\\s", "/" + std::string(11, 'a'), 16, false, ""},                              /* one past */
        {"C:\\s", "/", 0, false, ""},
    };
    for (const Case &c : cases) {
        char buf[kPathBytes];
        // Filling with '#' makes a byte written past bufBytes show up at buf[bufBytes], and leaves
        // the buffer unterminated if nothing is written.
        std::memset(buf, '#', sizeof buf);
        bool ok = MapUrlToPath(c.root, c.url, buf, c.bufBytes);
        std::string row = std::string("root: ") + c.root + " url: " + c.url + " bytes: " + std::to_string(c.bufBytes);
        EXPECT_EQ(c.ok, ok) << row;
        // With bufBytes 0 the buffer holds only '#' and no NUL, so reading it as a string would
        // run off its end.
        if (c.bufBytes > 0) {
            EXPECT_EQ(c.path, std::string(buf)) << row;
        }
        // Only the first byte past the limit is checked; rows that use the whole array have no
        // such byte.
        if (c.bufBytes < sizeof buf) {
            EXPECT_EQ('#', buf[c.bufBytes]) << row << ": wrote past the buffer";
        }
    }
}

TEST(EncodeUrlPath, EscapesWhatCannotStandInAPath)
{
    // Slash and letters, digits, '~', '-', '_' and '.' stay as they are; other bytes become %XX in
    // uppercase hex, so 0xE9 gives "%E9". '%' itself is escaped, so "100%" becomes "100%25".
    const std::pair<const char *, const char *> cases[] = {
        {"/docs/", "/docs/"},         {"/a b/", "/a%20b/"},   {"/100%/", "/100%25/"},
        {"/\xe9/", "/%E9/"},          {"/a#b", "/a%23b"},     {"/a?b", "/a%3Fb"},
        {"/~x-y_z.htm", "/~x-y_z.htm"}, {"/a\"<>", "/a%22%3C%3E"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.second, EncodeUrlPath(c.first)) << "url: " << c.first;
}
