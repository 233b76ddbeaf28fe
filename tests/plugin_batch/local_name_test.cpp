/* local_name_test.cpp - the local name of a queue entry: the text after its last "/" when
 * Windows can store it as it stands, else the last component of the URL's path; inside
 * the download folder, and never a name that leads elsewhere or opens a device. Pure: runs
 * on Windows and natively under the sanitizers (the queue's handling of such entries is in
 * hostile_names_test.cpp). */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "local_name.h"
#include "plugin_names.h"

#define DOWNLOAD DEFAULT_DOWNLOAD_DIR   /* the folder of these rows */

struct NameCase {
    std::string url;
    int verdict;
    std::string path;   /* with downloadDir "\download\" */
};

/* ComposeLocalPath, the procedure behind MakeLocalPath: pure, on the directory given. */
TEST(LocalPath, NamesTable)
{
    const NameCase cases[] = {
        { "http://h/files/readme.txt", LOCAL_NAME_OK, DOWNLOAD "readme.txt" },
        { "readme.txt", LOCAL_NAME_OK, DOWNLOAD "readme.txt" },
        { "files\\sub\\a.zip", LOCAL_NAME_OK, DOWNLOAD "a.zip" },
        { "http://h/x\\..\\..\\evil.txt", LOCAL_NAME_OK, DOWNLOAD "evil.txt" },
        { "http://h/a/b\\c/d.zip", LOCAL_NAME_OK, DOWNLOAD "d.zip" },
        { "http://h/.hidden", LOCAL_NAME_OK, DOWNLOAD ".hidden" },
        { "http://h/console.txt", LOCAL_NAME_OK, DOWNLOAD "console.txt" },
        { "http://h/com10", LOCAL_NAME_OK, DOWNLOAD "com10" },
        { "", LOCAL_NAME_EMPTY, DOWNLOAD },
        { "http://h/dir/", LOCAL_NAME_EMPTY, DOWNLOAD },
        { "http://h/dir\\", LOCAL_NAME_EMPTY, DOWNLOAD },
        { "http://h/..", LOCAL_NAME_UNSAFE, "" },
        { "..", LOCAL_NAME_UNSAFE, "" },
        { "http://h/.", LOCAL_NAME_UNSAFE, "" },
        { "http://h/...", LOCAL_NAME_UNSAFE, "" },
        { "http://h/. .", LOCAL_NAME_UNSAFE, "" },
        { "http://h/nul.", LOCAL_NAME_UNSAFE, "" },
        { "http://h/brenmar.txt.", LOCAL_NAME_UNSAFE, "" },
        /* Windows stores these without the trailing dots and blanks, in the same folder. */
        { "http://h/name.", LOCAL_NAME_OK, DOWNLOAD "name" },
        { "http://h/name ", LOCAL_NAME_OK, DOWNLOAD "name" },
        { "http://h/a.txt. .", LOCAL_NAME_OK, DOWNLOAD "a.txt" },
        { "C:evil.txt", LOCAL_NAME_UNSAFE, "" },
        { "http://h/a.zip:stream", LOCAL_NAME_UNSAFE, "" },
        { "http://h/a\tb", LOCAL_NAME_UNSAFE, "" },
        { "http://h/a\x01" "b", LOCAL_NAME_UNSAFE, "" },
        { "http://h/a\x7f", LOCAL_NAME_UNSAFE, "" },
        /* The text after the last "/" when Windows can store it as it stands, a "/" in
         * the query or fragment included; else the last component of the URL's path, the
         * query and the fragment left out. "%XX" stays as it is. */
        { "http://host/get.php?file=pub/a.zip", LOCAL_NAME_OK, DOWNLOAD "a.zip" },
        { "http://h/get.php?id=1", LOCAL_NAME_OK, DOWNLOAD "get.php" },
        { "http://h/get.php?id=3", LOCAL_NAME_OK, DOWNLOAD "get.php" },
        { "http://h/files/report.pdf?sig=abc&exp=1", LOCAL_NAME_OK, DOWNLOAD "report.pdf" },
        { "http://h/get.php?f=/x/victim.txt", LOCAL_NAME_OK, DOWNLOAD "victim.txt" },
        { "http://h/a.htm#/x/victim.txt", LOCAL_NAME_OK, DOWNLOAD "victim.txt" },
        { "http://h/a%20b.zip?x", LOCAL_NAME_OK, DOWNLOAD "a%20b.zip" },
        { "http://h/a%20b.zip?x=1#y", LOCAL_NAME_OK, DOWNLOAD "a%20b.zip" },
        { "http://h/dir/?f=/x/victim.txt", LOCAL_NAME_OK, DOWNLOAD "victim.txt" },
        { "http://h/get.php?dir=pub/", LOCAL_NAME_OK, DOWNLOAD "get.php" },
        { "http://h/get.php?f=a/b.zip.", LOCAL_NAME_OK, DOWNLOAD "b.zip" },
        { "http://h/get.php?f=a/con", LOCAL_NAME_OK, DOWNLOAD "get.php" },
        { "http://h/get.php?f=a/nul.txt", LOCAL_NAME_OK, DOWNLOAD "get.php" },
        { "http://h/get.php?f=a/brenmar.txt", LOCAL_NAME_OK, DOWNLOAD "get.php" },
        { "http://h/get.php?f=a/..", LOCAL_NAME_OK, DOWNLOAD "get.php" },
        { "http://h/get.php?f=a/b:c", LOCAL_NAME_OK, DOWNLOAD "get.php" },
        { "http://h/get.php?f=a/b*", LOCAL_NAME_OK, DOWNLOAD "get.php" },
        { "http://h/f.cgi?p=a\\b/c.txt", LOCAL_NAME_OK, DOWNLOAD "c.txt" },
        { "http://h/f.cgi?p=..\\..\\x.txt", LOCAL_NAME_OK, DOWNLOAD "f.cgi" },
        { "http://h/files/a.txt?x=..\\..\\evil.txt", LOCAL_NAME_OK, DOWNLOAD "a.txt" },
        { "http://h/dir/?id=1", LOCAL_NAME_EMPTY, DOWNLOAD },
        { "http://h/con?x=1", LOCAL_NAME_UNSAFE, "" },
        { "http://h/con?x=a/con", LOCAL_NAME_UNSAFE, "" },
        { "http://h/a*b", LOCAL_NAME_UNSAFE, "" },
        { "http://h/a|b", LOCAL_NAME_UNSAFE, "" },
        { "http://h/a\"b", LOCAL_NAME_UNSAFE, "" },
        { "http://h/CON", LOCAL_NAME_UNSAFE, "" },
        { "http://h/con", LOCAL_NAME_UNSAFE, "" },
        { "http://h/NUL.txt", LOCAL_NAME_UNSAFE, "" },
        { "http://h/nul .txt", LOCAL_NAME_UNSAFE, "" },
        { "http://h/PRN", LOCAL_NAME_UNSAFE, "" },
        { "http://h/aux.tar.gz", LOCAL_NAME_UNSAFE, "" },
        { "http://h/COM1", LOCAL_NAME_UNSAFE, "" },
        { "http://h/com9.log", LOCAL_NAME_UNSAFE, "" },
        { "http://h/LPT1", LOCAL_NAME_UNSAFE, "" },
        { "http://h/lpt\xb9", LOCAL_NAME_UNSAFE, "" },
        { "http://h/CONIN$", LOCAL_NAME_UNSAFE, "" },
        { "http://h/brenmar.txt", LOCAL_NAME_UNSAFE, "" },
        { "http://h/BRENMAR.TMP", LOCAL_NAME_UNSAFE, "" },
        { "http://h/brenmar.part", LOCAL_NAME_UNSAFE, "" },
    };
    for (const NameCase &c : cases) {
        char path[LOCAL_PATH_BYTES] = "unchanged";
        EXPECT_EQ(c.verdict, ComposeLocalPath(DOWNLOAD, c.url.c_str(), path, sizeof path))
            << c.url;
        EXPECT_EQ(c.path, path) << c.url;
        MakeLocalPath(DOWNLOAD, c.url.c_str(), path, sizeof path);
        EXPECT_EQ(c.path, path) << c.url;
    }
}

/* Paths that do not fit their buffer are refused whole, never cut into another name. */
TEST(LocalPath, PathBufferLimits)
{
    /* DOWNLOAD is 10 characters */
    const struct { size_t nameLength; size_t bytes; int verdict; } cases[] = {
        { 5, 16, LOCAL_NAME_OK },         /* 15 characters and the NUL */
        { 6, 16, LOCAL_NAME_TOO_LONG },
        { 249, LOCAL_PATH_BYTES, LOCAL_NAME_OK },
        { 250, LOCAL_PATH_BYTES, LOCAL_NAME_TOO_LONG },
        { 1, 1, LOCAL_NAME_TOO_LONG },
    };
    for (const auto &c : cases) {
        std::string name = "http://h/" + std::string(c.nameLength, 'n');
        std::vector<char> path(c.bytes + 1, '#');
        EXPECT_EQ(c.verdict, ComposeLocalPath(DOWNLOAD, name.c_str(), path.data(), c.bytes))
            << c.nameLength;
        EXPECT_EQ('#', path[c.bytes]) << "written past the buffer: " << c.nameLength;
        if (c.verdict == LOCAL_NAME_OK)
            EXPECT_EQ(std::string(DOWNLOAD) + std::string(c.nameLength, 'n'), path.data());
        else
            EXPECT_EQ('\0', path[0]) << c.nameLength;
    }
}
