/* list_faults_test.cpp - lists, listings, folders and disks that fail: a list that did not
 * arrive whole or could not be stored is never used, every entry is read as the list wrote
 * it (up to a Ctrl-Z, without the blanks around it), local names come from the entry's
 * tail or the URL's path and two entries of one name are told apart from a file that was
 * there, an unusable download folder or queue file is named, totals past 2 GB are right,
 * a stream keeps its bytes when an instance is created while it arrives, a list whose
 * stream never ends blocks no later list, BATCH DOWNLOAD waits for a list still arriving,
 * and no stream of a closed window acts after it. */
#include "batch_fixture.h"

#include <io.h>

#include <algorithm>
#include <map>

#include "file_calls.h"
#include "queue.h"
#include "streams.h"

using namespace std::string_literals;

static const std::string kList = "http://h/l.tvn";
static const std::string kOldQueue = "http://h/old1.zip\nhttp://h/old2.zip\n";

/* The text appears in a console line, on the status line and in "\status.txt". */
#define EXPECT_TOLD(text, label)                                                          \
    do {                                                                                  \
        bool sent_ = false;                                                               \
        for (const std::string &line_ : ConsoleLines())                                   \
            sent_ |= line_.find(text) != std::string::npos;                               \
        EXPECT_TRUE(sent_) << (label) << ": not on the console: " << (text);              \
        EXPECT_NE(std::string::npos, std::string(gPlugin.statusText).find(text))          \
            << (label) << ": status line is " << gPlugin.statusText;                      \
        EXPECT_NE(std::string::npos, LogText().find(text)) << (label) << ": not logged";  \
    } while (0)

class ListFaults : public PluginTest {};

/* Seam stand-ins: a disk that fills up, a folder that cannot be written. */
static int sWritesLeft = 0;
static int WriteFailingAfterSome(int handle, const void *buffer, unsigned int count)
{
    if (sWritesLeft <= 0)
        return -1;
    sWritesLeft--;
    return _write(handle, buffer, count);
}
static int OpenHandleFailing(const char *, int, int, int)
{
    return -1;
}
static int CloseFailing(int handle)
{
    _close(handle);
    return -1;
}

struct CutListCase {
    const char *name;
    NPReason reason;
    void (*arm)(void);       /* null: the disk works */
    std::string told;        /* part of the report */
    bool oldQueueKept;       /* the queue from before is still on the disk */
};

/* A list whose stream ended in anything but success, or whose bytes could not all be
 * stored: none of its entries is requested, the queue from before is not run in its place
 * but kept as it was (the list arrives in a file of its own), and the user is told. */
TEST_F(ListFaults, IncompleteListIsNeverUsed)
{
    const std::string cut = kList + ": the list did not arrive whole - nothing was fetched, "
                            "and \\download\\brenmar.txt was left as it was.";
    const std::string notStored = kList + ": the list could not be stored as \\download\\" +
                                  OwnTempName(".new");
    const CutListCase cases[] = {
        { "network error", NPRES_NETWORK_ERR, nullptr, cut, true },
        { "user break", NPRES_USER_BREAK, nullptr, cut, true },
        { "other reason", 9, nullptr, cut, true },
        { "disk full while storing", NPRES_DONE,
          [] { sWritesLeft = 1; gFileCalls.write = WriteFailingAfterSome; }, notStored, true },
        { "close fails", NPRES_DONE, [] { gFileCalls.close = CloseFailing; }, notStored, true },
        { "list file cannot be created", NPRES_DONE, [] { gFileCalls.openHandle = OpenHandleFailing; },
          notStored, true },
    };
    for (const CutListCase &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        NPP instance = NewInstance();
        WriteFileText(DOWNLOAD "brenmar.txt", kOldQueue);
        if (c.arm != nullptr)
            c.arm();
        DeliverStream(instance, kList, "http://h/a.zip\nhttp://h/b.zip\nhttp://h/c.zip\n", c.reason);
        RestoreFileCalls();
        EXPECT_TRUE(RequestedUrls().empty()) << c.name;
        EXPECT_TOLD(c.told, c.name);
        EXPECT_TOLD("nothing was fetched", c.name);
        EXPECT_EQ(c.oldQueueKept ? kOldQueue : "", ReadFileText(DOWNLOAD "brenmar.txt")) << c.name;
        EXPECT_EQ(0, gPlugin.outputOpen) << c.name;

        EXPECT_FALSE(PathExists(DOWNLOAD + OwnTempName(".new"))) << c.name;

        /* The page's BATCH DOWNLOAD later runs the queue that waited, never the cut list. */
        StartBatch(instance);
        EXPECT_EQ(std::vector<std::string>{ "http://h/old1.zip" }, RequestedUrls()) << c.name;
    }
}

/* A directory listing cut short builds no Batch Download Window: no checkbox of a half
 * listing can be added. */
TEST_F(ListFaults, IncompleteListingBuildsNoPage)
{
    const NPReason reasons[] = { NPRES_NETWORK_ERR, NPRES_USER_BREAK };
    for (NPReason reason : reasons) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << reason;
        NPP instance = NewInstance({ { "URL", "http://h/dir/" } });
        ASSERT_EQ(1u, requests.size());
        DeliverStream(instance, "http://h/dir/", "<PRE>\n<A HREF=\"a.zip\">a.zip</A>\n", reason);
        EXPECT_EQ(0, browser.CountOf(FAKE_NPN_NEWSTREAM)) << reason;
        EXPECT_TOLD("http://h/dir/: the listing did not arrive whole", reason);
        EXPECT_FALSE(PathExists(DOWNLOAD "brenmar.tmp")) << reason;
        EXPECT_EQ(1u, requests.size()) << reason;
    }
}

struct LineEndCase {
    const char *name;
    std::string document;
    std::vector<std::string> requested;
};

/* Lines end in CR LF, LF or CR alone; a UTF-8 byte-order mark is not part of the first
 * entry; a NUL neither ends the list nor hides the entries after it; a Ctrl-Z ends the
 * list (as DOS-era editors end a file), so it is never an entry nor part of one; the
 * blanks and tabs around an entry are dropped. */
TEST_F(ListFaults, EveryEntryReadAsWritten)
{
    const std::vector<std::string> abc = { "http://h/a.zip", "http://h/b.zip", "http://h/c.zip" };
    const LineEndCase cases[] = {
        { "LF", "http://h/a.zip\nhttp://h/b.zip\nhttp://h/c.zip\n", abc },
        { "CR LF", "http://h/a.zip\r\nhttp://h/b.zip\r\nhttp://h/c.zip\r\n", abc },
        { "CR alone", "http://h/a.zip\rhttp://h/b.zip\rhttp://h/c.zip\r", abc },
        { "mixed, no final break", "http://h/a.zip\rhttp://h/b.zip\r\nhttp://h/c.zip", abc },
        { "byte-order mark", "\xEF\xBB\xBFhttp://h/a.zip\r\nhttp://h/b.zip\r\nhttp://h/c.zip\r\n", abc },
        { "byte-order mark and header", "\xEF\xBB\xBF*VERSION: 0.6\rhttp://h/a.zip\rhttp://h/b.zip\rhttp://h/c.zip", abc },
        { "Ctrl-Z line at the end", "http://h/a.zip\r\nhttp://h/b.zip\r\nhttp://h/c.zip\r\n\x1A\r\n", abc },
        { "Ctrl-Z right after the last entry", "http://h/a.zip\r\nhttp://h/b.zip\r\nhttp://h/c.zip\x1A", abc },
        { "nothing after a Ctrl-Z is read", "http://h/a.zip\r\nhttp://h/b.zip\r\nhttp://h/c.zip\r\n\x1Ahttp://h/d.zip\r\n", abc },
        { "tab before an entry", "\thttp://h/a.zip\r\nhttp://h/b.zip\r\nhttp://h/c.zip\r\n", abc },
        { "tab after an entry", "http://h/a.zip\t\r\nhttp://h/b.zip\r\nhttp://h/c.zip\r\n", abc },
        { "blank after an entry", "http://h/a.zip\r\nhttp://h/b.zip \r\nhttp://h/c.zip\r\n", abc },
        { "blanks and tabs around every entry, last line without a break",
          "  http://h/a.zip \t\n\t\thttp://h/b.zip\t\n \t http://h/c.zip  ", abc },
        { "NUL in an entry", "http://h/a.zip\nhttp://h/x\0y.zip\nhttp://h/b.zip\nhttp://h/c.zip\n"s, abc },
    };
    for (const LineEndCase &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        NPP instance = NewInstance();
        size_t entries = 0;
        DeliverStream(instance, kList, c.document);
        ServeBatch(instance);
        EXPECT_EQ(c.requested, RequestedUrls()) << c.name;
        EXPECT_EQ((std::vector<std::string>{ "A.ZIP", "B.ZIP", "C.ZIP" }), FilesIn(DOWNLOAD)) << c.name;
        /* The announced count is the number of entries: those requested and those
         * reported as skipped. */
        for (const std::string &line : ConsoleLines())
            entries += line.find("skipped") != std::string::npos;
        entries += RequestedUrls().size();
        int32_t announcedCount = BatchTotal();
        EXPECT_EQ(entries, (size_t)announcedCount) << c.name;
        EXPECT_TRUE(Sent(std::to_string(entries) + " files/" + std::to_string(gPlugin.bytesReceived) +
                         " bytes were in queue.  No more files to download...")) << c.name;
    }
}

/* A NUL inside an entry is reported with the entry's start, not passed over in silence. */
TEST_F(ListFaults, EntryWithNulIsReported)
{
    NPP instance = NewInstance();
    DeliverStream(instance, kList, "http://h/x\0y.zip\nhttp://h/b.zip\n"s);
    ServeBatch(instance);
    EXPECT_TRUE(Sent("Entry holds a NUL character - skipped: http://h/x...")) << ConsoleLines().size();
    EXPECT_EQ(std::vector<std::string>{ "http://h/b.zip" }, RequestedUrls());
}

struct QueryCase {
    std::string entry;
    std::string stored;      /* file in \download\ */
};

/* The local name is the text after the entry's last "/" when Windows can store it as it
 * stands (a script's "?file=pub/a.zip" gives A.ZIP); otherwise the last component of the
 * URL's path, without the query and the fragment (a signed "report.pdf?sig=" gives
 * REPORT.PDF); "%XX" escapes stay as they are; trailing dots and blanks are dropped as
 * Windows drops them, in the same folder. An entry that is only dots stays refused. */
TEST_F(ListFaults, LocalNameFromUrlPath)
{
    const QueryCase cases[] = {
        { "http://h/files/report.pdf?sig=abc&exp=1", "REPORT.PDF" },
        { "http://h/files/get.php?file=pub/a.zip", "A.ZIP" },
        { "http://h/files/get.php?id=1", "GET.PHP" },
        { "http://h/files/get.zip?file=/other/victim.txt", "VICTIM.TXT" },
        { "http://h/files/page.htm#/other/victim.txt", "VICTIM.TXT" },
        { "http://h/files/get.php?file=pub/con", "GET.PHP" },
        { "http://h/files/a%20b.zip?x=1#y", "A%20B.ZIP" },
        { "http://h/files/a.txt?x=..\\..\\evil.txt", "A.TXT" },
        { "http://h/files/name.", "NAME" },
        { "http://h/files/a.txt. .", "A.TXT" },
        { "http://h/files/notes.txt.", "NOTES.TXT" },
    };
    for (const QueryCase &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.entry;
        NPP instance = NewInstance();
        DeliverStream(instance, kList, c.entry + "\nhttp://h/...\n");
        ServeBatch(instance);
        EXPECT_EQ(std::vector<std::string>{ c.entry }, RequestedUrls()) << c.entry;
        EXPECT_EQ(std::vector<std::string>{ c.stored }, FilesIn(DOWNLOAD)) << c.entry;
        EXPECT_EQ(ContentOf(c.entry), ReadFileText(DOWNLOAD + c.stored)) << c.entry;
        EXPECT_TRUE(Sent("http://h/...: not a safe file name - skipped...")) << c.entry;
    }
}

struct SameNameCase {
    const char *name;
    std::string earlierList;                   /* a batch run first, "" for none */
    std::vector<std::string> existing;         /* files in \download\ before the batch */
    std::vector<std::string> entries;          /* the list */
    std::map<std::string, NPReason> reasons;   /* downloads that end otherwise */
    std::vector<std::string> requested;
    std::map<std::string, std::string> files;  /* stored name -> URL whose content it holds */
    std::string told;                          /* the skip report: console, status, log */
};

/* Two entries of one batch with one local name: the second is never fetched, and the user
 * is told which entry and why, naming both URLs (status line, console, log); it is never
 * reported as a file that "already exists", since this batch wrote that file itself. A
 * file that was there before the batch keeps that report, logged as every skip is. */
TEST_F(ListFaults, SameLocalNameTwiceInOneBatch)
{
    const std::string id1 = "http://h/get.php?id=1", id2 = "http://h/get.php?id=2";
    const std::string b = "http://h/b.zip";
    const SameNameCase cases[] = {
        { "only the query differs", "", {}, { id1, id2, b }, {}, { id1, b },
          { { "GET.PHP", id1 }, { "B.ZIP", b } },
          "\\download\\GET.PHP is the local name of " + id1 + ", listed earlier in this batch - " + id2 + " not fetched..." },
        { "a script's list", "", {}, { "http://h/get.php?file=pub/a.zip", id1, id2, b }, {},
          { "http://h/get.php?file=pub/a.zip", id1, b },
          { { "A.ZIP", "http://h/get.php?file=pub/a.zip" }, { "GET.PHP", id1 }, { "B.ZIP", b } },
          "\\download\\GET.PHP is the local name of " + id1 + ", listed earlier in this batch - " + id2 + " not fetched..." },
        { "only the letter case differs", "", {}, { "http://h/A.zip", "http://h/a.ZIP", b }, {},
          { "http://h/A.zip", b }, { { "A.ZIP", "http://h/A.zip" }, { "B.ZIP", b } },
          "\\download\\A.ZIP is the local name of http://h/A.zip, listed earlier in this batch - http://h/a.ZIP not fetched..." },
        { "the same URL twice", "", {}, { "http://h/a.zip", "http://h/a.zip", b }, {},
          { "http://h/a.zip", b }, { { "A.ZIP", "http://h/a.zip" }, { "B.ZIP", b } },
          "http://h/a.zip is listed twice in this batch - fetched once, as \\download\\A.ZIP..." },
        { "the file was there before the batch", "", { "GET.PHP" }, { id1, id2, b }, {}, { b },
          { { "B.ZIP", b } }, "\\download\\get.php already exists..." },
        { "an earlier batch stored the file", id1 + "\n", {}, { id2, b }, {}, { id1, b },
          { { "GET.PHP", id1 }, { "B.ZIP", b } }, "\\download\\get.php already exists..." },
        { "the first download failed: the second is fetched", "", {}, { id1, id2, b },
          { { id1, (NPReason)NPRES_NETWORK_ERR } }, { id1, id2, b },
          { { "GET.PHP", id2 }, { "B.ZIP", b } }, "" },
    };
    for (const SameNameCase &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        NPP instance = NewInstance();
        CreateDirectoryA(DOWNLOAD, nullptr);
        for (const std::string &name : c.existing)
            WriteFileText(DOWNLOAD + name, "old " + name);
        if (!c.earlierList.empty()) {
            DeliverStream(instance, "http://h/earlier.tvn", c.earlierList);
            ServeBatch(instance);
            instance = NewInstance();
        }
        std::string list;
        for (const std::string &entry : c.entries)
            list += entry + "\r\n";
        DeliverStream(instance, kList, list);
        ServeBatch(instance, c.reasons);

        EXPECT_EQ(c.requested, RequestedUrls()) << c.name;
        std::vector<std::string> names;
        for (const auto &file : c.files) {
            names.push_back(file.first);
            EXPECT_EQ(ContentOf(file.second), ReadFileText(DOWNLOAD + file.first)) << c.name << ": " << file.first;
        }
        for (const std::string &name : c.existing) {
            names.push_back(name);
            EXPECT_EQ("old " + name, ReadFileText(DOWNLOAD + name)) << c.name;
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, FilesIn(DOWNLOAD)) << c.name;
        if (c.told.empty()) {
            for (const std::string &line : ConsoleLines()) {
                EXPECT_EQ(std::string::npos, line.find("already exists")) << c.name << ": " << line;
                EXPECT_EQ(std::string::npos, line.find("not fetched")) << c.name << ": " << line;
            }
            continue;
        }
        EXPECT_TRUE(Sent(c.told)) << c.name << ": not sent: " << c.told;
        /* The status line showed it until the next entry was asked for. */
        EXPECT_EQ(c.told, requests.back().statusText) << c.name;
        EXPECT_NE(std::string::npos, LogText().find(c.told)) << c.name;
        if (c.told.find("already exists") == std::string::npos) {
            for (const std::string &line : ConsoleLines())
                EXPECT_EQ(std::string::npos, line.find("already exists")) << c.name << ": " << line;
        }
    }
}

/* A report naming two long URLs and a local name keeps its point: "\status.txt" and the
 * console get the whole line, the local name first; only the status line's copy is cut. */
TEST_F(ListFaults, NameClashReportIsLoggedWhole)
{
    const std::string stem = "http://h/" + std::string(90, 'd') + "/get.php?id=";
    const std::string first = stem + "1", second = stem + "2";
    NPP instance = NewInstance();
    DeliverStream(instance, kList, first + "\r\n" + second + "\r\n");
    ServeBatch(instance);
    const std::string told = "\\download\\GET.PHP is the local name of " + first +
                             ", listed earlier in this batch - " + second + " not fetched...";
    ASSERT_GT(told.size(), (size_t)STATUS_TEXT_BYTES);
    EXPECT_NE(std::string::npos, LogText().find(told + "\r\n")) << LogText();
    EXPECT_TRUE(Sent(told));
    EXPECT_EQ(std::vector<std::string>{ first }, RequestedUrls());
}

/* Lines after a Ctrl-Z in the middle of a list are never read; one log line says where the
 * list ended and how many lines were not read. A closing Ctrl-Z, as DOS editors write it,
 * says nothing. */
TEST_F(ListFaults, ListCutByACtrlZIsTold)
{
    const struct {
        const char *name;
        std::string list;
        long unread;            /* 0: no such line */
    } cases[] = {
        { "two lines after a Ctrl-Z", "http://h/a.zip\r\n\x1a\r\nhttp://h/b.zip\r\nhttp://h/c.zip\r\n", 2 },
        { "a Ctrl-Z inside an entry", "http://h/a.zip\x1a" "b.zip\r\n", 1 },
        { "a closing Ctrl-Z", "http://h/a.zip\r\n\x1a", 0 },
        { "a closing Ctrl-Z, a line break and blanks", "http://h/a.zip\r\n\x1a\r\n \t\r\n\x1a", 0 },
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        NPP instance = NewInstance();
        DeliverStream(instance, kList, c.list);
        ServeBatch(instance);
        EXPECT_EQ(std::vector<std::string>{ "http://h/a.zip" }, RequestedUrls()) << c.name;
        const std::string told = "\\download\\brenmar.txt: the list ends at a Ctrl-Z character - " +
                                 std::to_string(c.unread) + " lines after it were not read";
        if (c.unread > 0)
            EXPECT_NE(std::string::npos, LogText().find(told)) << c.name << "\n" << LogText();
        else
            EXPECT_EQ(std::string::npos, LogText().find("were not read")) << c.name << "\n" << LogText();
    }
}

/* A batch started again after its window was closed tells a name clash as its first run
 * did, naming the entry that took the name; the file that entry stored "already exists". */
TEST_F(ListFaults, ResumedBatchNamesTheEntryThatTookAName)
{
    const std::string id1 = "http://h/get.php?id=1", id2 = "http://h/get.php?id=2";
    NPP first = NewInstance();
    DeliverStream(first, kList, id1 + "\r\n" + id2 + "\r\nhttp://h/b.zip\r\nhttp://h/c.zip\r\n");
    NPStream *one = BeginStream(first, id1);
    WriteStream(first, one, ContentOf(id1));
    EndStream(first, one);                              /* stored; id2 clashes; b asked for */
    ASSERT_EQ((std::vector<std::string>{ id1, "http://h/b.zip" }), RequestedUrls());
    EXPECT_EQ(NPERR_NO_ERROR, NPP_Destroy(first, nullptr));   /* stopped before b arrived */

    NPP next = NewInstance({ { "INWINDOW", "yes" } });
    PeerIs(next);
    StartBatch(next);
    for (const char *url : { "http://h/b.zip", "http://h/c.zip" }) {
        ASSERT_EQ(url, requests.back().url);
        DeliverStream(next, url, ContentOf(url));
    }
    EXPECT_EQ((std::vector<std::string>{ id1, "http://h/b.zip", "http://h/b.zip", "http://h/c.zip" }),
              RequestedUrls());
    EXPECT_TRUE(Sent("\\download\\get.php already exists..."));
    const std::string told = "\\download\\GET.PHP is the local name of " + id1 +
                             ", listed earlier in this batch - " + id2 + " not fetched...";
    std::vector<std::string> lines = ConsoleLines();
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), told)) << "told in both runs";
    EXPECT_EQ((std::vector<std::string>{ "B.ZIP", "C.ZIP", "GET.PHP" }), FilesIn(DOWNLOAD));
    EXPECT_EQ(ContentOf(id1), ReadFileText(DOWNLOAD "GET.PHP"));
}

static DWORD sCreateError = 0;
static BOOL WINAPI CreateDirectoryFailing(LPCSTR, LPSECURITY_ATTRIBUTES)
{
    SetLastError(sCreateError);
    return FALSE;
}

struct FolderCase {
    const char *name;
    std::string ini;           /* "\brenmar.ini", "" for none */
    void (*arm)(void);
    std::string told;          /* console and log */
};

/* A download folder that is a file, cannot be created or cannot be written is named with
 * the reason on the console and in "\status.txt" when the instance is created. */
TEST_F(ListFaults, UnusableDownloadFolderIsNamed)
{
    const FolderCase cases[] = {
        { "a file", "\\other\n", [] { WriteFileText("\\other", "a file"); },
          "The download folder \\other\\ is a file, not a folder." },
        { "missing parent", "\\files\\sub\\deeper\\\n", nullptr,
          "The download folder \\files\\sub\\deeper\\ could not be created: its parent folder does not exist." },
        { "network path", "", [] { sCreateError = ERROR_BAD_NETPATH; gFileCalls.createDirectory = CreateDirectoryFailing; },
          "The download folder \\download\\ could not be created: the network path does not answer." },
        { "cannot be written", "", [] { gFileCalls.openHandle = OpenHandleFailing; },
          "The download folder \\download\\ cannot be written." },
    };
    for (const FolderCase &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        if (!c.ini.empty())
            WriteFileText("\\brenmar.ini", c.ini);
        if (c.arm != nullptr)
            c.arm();
        NewInstance();
        RestoreFileCalls();
        bool sent = false;
        for (const std::string &line : ConsoleLines())
            sent |= line.rfind(c.told + "  Nothing can be downloaded", 0) == 0;
        EXPECT_TRUE(sent) << c.name;
        EXPECT_NE(std::string::npos, LogText().find(c.told)) << c.name;
    }
}

struct BadQueueCase {
    const char *name;
    std::string queue;
    std::string told;
};

/* A queue file left from before that the plug-in cannot use (a web page saved as a list,
 * a list of a newer version) is kept, and every start says which file and what to do. */
TEST_F(ListFaults, UnusableQueueIsNamed)
{
    const BadQueueCase cases[] = {
        { "web page", "<HTML><BODY>404 Not Found</BODY></HTML>\nhttp://h/a.zip\n",
          "\\download\\brenmar.txt holds a web page, not a download list - nothing was fetched.  Delete it to start a new batch." },
        { "newer version", "*VERSION: 0.7\nhttp://h/a.zip\n",
          "\\download\\brenmar.txt was written for plugin vs 0.7 - nothing was fetched.  Upgrade the plugin, or delete the file to start a new batch." },
    };
    for (const BadQueueCase &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        NPP instance = NewInstance();
        WriteFileText(DOWNLOAD "brenmar.txt", c.queue);
        for (int start = 0; start < 2; start++) {
            jri.calls.clear();
            StartBatch(instance);
            EXPECT_TRUE(Sent(c.told)) << c.name << ", start " << start;
        }
        EXPECT_NE(std::string::npos, LogText().find(c.told)) << c.name;
        EXPECT_TRUE(RequestedUrls().empty()) << c.name;
        EXPECT_EQ(c.queue, ReadFileText(DOWNLOAD "brenmar.txt")) << c.name;
    }
}

static int WriteNothing(int, const void *, unsigned int count)
{
    return (int)count;
}

/* Byte totals past 2 GB: a 3 GB download is reported as 3000000000 bytes, through a disk
 * that takes every byte without keeping it. */
TEST_F(ListFaults, TotalsPastTwoGigabytes)
{
    NPP instance = NewInstance();
    DeliverStream(instance, kList, "http://h/big.iso\n");
    ASSERT_EQ(1u, requests.size());
    int64_t listBytes = gPlugin.bytesReceived;
    gFileCalls.write = WriteNothing;
    NPStream *stream = BeginStream(instance, "http://h/big.iso");
    char piece[16] = "";
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(1000000000, NPP_Write(instance, stream, 0, 1000000000, piece));
    EndStream(instance, stream);
    RestoreFileCalls();
    std::string total = std::to_string(3000000000LL + listBytes);
    EXPECT_TRUE(Sent("1 files/" + total + " bytes were in queue.  No more files to download..."))
        << gPlugin.statusText;
}

/* An instance created while a list arrives: the rest of the list is kept, every entry is
 * fetched and the list's file is closed at its end. */
TEST_F(ListFaults, StreamKeepsItsBytesAcrossInstanceCreation)
{
    NPP instance = NewInstance();
    NPStream *stream = BeginStream(instance, kList);
    WriteStream(instance, stream, "http://h/a.zip\nhttp://h/b");
    NewInstance({ { "INWINDOW", "yes" } });
    WriteStream(instance, stream, ".zip\nhttp://h/c.zip\n");
    EndStream(instance, stream);
    EXPECT_EQ(0, gPlugin.outputOpen);
    EXPECT_EQ(-1, gPlugin.outputHandle);
    ServeBatch(instance);
    EXPECT_EQ((std::vector<std::string>{ "http://h/a.zip", "http://h/b.zip", "http://h/c.zip" }),
              RequestedUrls());
    EXPECT_FALSE(PathExists(DOWNLOAD "brenmar.txt")) << "the queue file is deleted at its end";
}

/* A second list arriving while the first is still open is refused and named; the first
 * keeps every byte. */
TEST_F(ListFaults, OverlappingListIsRefusedAndNamed)
{
    NPP instance = NewInstance();
    NPStream *first = BeginStream(instance, kList);
    WriteStream(instance, first, "http://h/a.zip\n");
    NPStream *second = BeginStream(instance, "http://h/other.tvn");
    WriteStream(instance, second, "http://h/z.zip\n");
    EXPECT_TRUE(Sent("Sorry - " + kList + " is still arriving.  Not taken: http://h/other.tvn.  "
                     "Stop that transfer or close its window, then open this one again."));
    EndStream(instance, second);
    WriteStream(instance, first, "http://h/b.zip\n");
    EndStream(instance, first);
    ServeBatch(instance);
    EXPECT_EQ((std::vector<std::string>{ "http://h/a.zip", "http://h/b.zip" }), RequestedUrls());
}

/* An instance destroyed while its list arrives (the stream never ends): the cut list is
 * removed and logged, and the next list is taken, not refused as still arriving. */
TEST_F(ListFaults, ListOfDestroyedInstanceIsDropped)
{
    NPP gone = NewInstance();
    NPStream *stream = BeginStream(gone, kList);
    WriteStream(gone, stream, "http://h/a.zip\nhttp://h/b");
    EXPECT_EQ(NPERR_NO_ERROR, NPP_Destroy(gone, nullptr));
    EXPECT_EQ(0, gPlugin.outputOpen);
    EXPECT_FALSE(PathExists(DOWNLOAD "brenmar.txt"));
    EXPECT_NE(std::string::npos, LogText().find(kList + ": the list did not arrive whole"));
    EXPECT_NE(std::string::npos, std::string(gPlugin.statusText).find(kList + ": the list did not arrive whole"))
        << "the windows left show it: " << gPlugin.statusText;

    NPP instance = NewInstance();
    DeliverStream(instance, "http://h/next.tvn", "http://h/c.zip\n");
    ServeBatch(instance);
    EXPECT_EQ(std::vector<std::string>{ "http://h/c.zip" }, RequestedUrls());
}

/* BATCH DOWNLOAD pressed in another window while a list or listing still arrives: the
 * start is refused and told, naming what is still arriving, so no download is asked for
 * whose stream could not own the output (its record would outlive its window); the list's
 * file keeps every byte and only its own end closes it. Once it has arrived, the list runs,
 * or a later BATCH DOWNLOAD starts the queue. */
TEST_F(ListFaults, BatchDownloadWhileAListArrivesIsRefused)
{
    const std::string listing = "http://h/dir/";
    const struct {
        const char *name;
        Params params;          /* of the instance the list or listing arrives for */
        std::string url;
        std::string bytes;
        std::vector<std::string> requestedAfter;   /* once it has arrived (and a later start) */
    } cases[] = {
        { "list", {}, kList, "http://h/a.zip\nhttp://h/b.zip\n",
          { "http://h/a.zip", "http://h/b.zip" } },
        { "listing", { { "URL", listing } }, listing, "</embed>\n<A HREF=\"a.zip\">a</A>\n",
          { "http://h/old1.zip", "http://h/old2.zip" } },
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        NPP arriving = NewInstance(c.params);
        requests.clear();
        WriteFileText(DOWNLOAD "brenmar.txt", kOldQueue);
        NPStream *stream = BeginStream(arriving, c.url);
        size_t half = c.bytes.size() / 2;
        WriteStream(arriving, stream, c.bytes.substr(0, half));
        NPP pageWindow = NewInstance({ { "INWINDOW", "yes" } });
        StartBatch(pageWindow);
        EXPECT_TRUE(RequestedUrls().empty()) << c.name;
        EXPECT_TOLD("Sorry - " + c.url + " is still arriving.  BATCH DOWNLOAD was not started", c.name);
        EXPECT_EQ(0, gPlugin.filesRequested) << c.name;
        EXPECT_EQ(1, gPlugin.outputOpen) << c.name << ": the file is still open for it";
        WriteStream(arriving, stream, c.bytes.substr(half));
        EndStream(arriving, stream);
        EXPECT_EQ(0, gPlugin.outputOpen) << c.name;
        if (c.params.empty()) {
            ServeBatch(arriving);
        } else {
            EXPECT_EQ(1u, browser.streams.size()) << c.name << ": the window was built";
            StartBatch(pageWindow);
            ServeBatch(pageWindow);
        }
        EXPECT_EQ(c.requestedAfter, RequestedUrls()) << c.name;
    }
}

/* A download whose stream does not own the output (it began while another stream held it)
 * and whose window is closed: NPP_Destroy forgets its record with the rest of the
 * instance's, so what the browser still delivers for it is ignored: its bytes are not
 * counted, and its end neither reports on the destroyed instance nor begins a batch there
 * (an NPN_GetURL on an instance that no longer exists). The queue file is kept for a later
 * start. */
TEST_F(ListFaults, DownloadOfDestroyedWindowIsForgotten)
{
    const NPReason reasons[] = { NPRES_DONE, NPRES_NETWORK_ERR };
    for (NPReason reason : reasons) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << "reason " << reason;
        NPP pageWindow = NewInstance({ { "INWINDOW", "yes" } });
        WriteFileText(DOWNLOAD "brenmar.txt", kOldQueue);
        StartBatch(pageWindow);
        ASSERT_EQ(std::vector<std::string>{ "http://h/old1.zip" }, RequestedUrls());
        gPlugin.outputOpen = 1;           /* another stream's output, open when it begins */
        NPStream *download = BeginStream(pageWindow, "http://h/old1.zip");
        gPlugin.outputOpen = 0;
        WriteStream(pageWindow, download, "AAAA");
        EXPECT_EQ(NPERR_NO_ERROR, NPP_Destroy(pageWindow, nullptr));
        int64_t bytesBefore = gPlugin.bytesReceived;
        std::string statusBefore = gPlugin.statusText;
        browser.calls.clear();
        requests.clear();

        WriteStream(pageWindow, download, "late bytes");
        EndStream(pageWindow, download, reason);

        EXPECT_EQ(bytesBefore, gPlugin.bytesReceived) << "reason " << reason;
        EXPECT_TRUE(RequestedUrls().empty()) << "reason " << reason;
        for (const FakeBrowserCall &call : browser.calls)
            EXPECT_NE(pageWindow, call.instance) << "reason " << reason << ": " << FakeBrowserOpName(call.op);
        EXPECT_EQ(statusBefore, gPlugin.statusText) << "reason " << reason;
        EXPECT_EQ(0, gPlugin.filesRequested) << "reason " << reason;
        EXPECT_EQ(kOldQueue, ReadFileText(DOWNLOAD "brenmar.txt")) << "reason " << reason;
        EXPECT_FALSE(PathExists(DOWNLOAD "OLD1.ZIP")) << "reason " << reason;
    }
}

/* The end of a list held back while the page's getIt starts a batch, and the list's
 * instance destroyed before that end could run: the list is dropped and told, and the held
 * end is forgotten, so nothing is asked for the instance that is gone (run later, the end
 * would begin a batch on it, from an older queue file if one is there); the next list is
 * taken. */
TEST_F(ListFaults, HeldEndOfDestroyedInstanceIsForgotten)
{
    const struct {
        const char *name;
        void (*arm)(void);     /* null: the list is stored */
        bool oldQueueKept;
    } cases[] = {
        /* The list arrives beside the queue: the older queue stays either way. */
        { "list stored", nullptr, true },
        { "list could not be stored, older queue there", [] { gFileCalls.openHandle = OpenHandleFailing; }, true },
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        NPP gone = NewInstance();
        WriteFileText(DOWNLOAD "brenmar.txt", kOldQueue);
        if (c.arm != nullptr)
            c.arm();
        NPStream *stream = BeginStream(gone, kList);
        WriteStream(gone, stream, "http://h/a.zip\n");
        RestoreFileCalls();
        gPlugin.startingBatch = 1;            /* as getIt sets it around StartBatch */
        EndStream(gone, stream);              /* held back */
        EXPECT_TRUE(StreamEndIsHeld()) << c.name;
        EXPECT_EQ(NPERR_NO_ERROR, NPP_Destroy(gone, nullptr)) << c.name;
        gPlugin.startingBatch = 0;
        browser.calls.clear();
        RunDeferredStreamEnd();               /* as getIt does once StartBatch is over */

        EXPECT_TRUE(RequestedUrls().empty()) << c.name;
        for (const FakeBrowserCall &call : browser.calls)
            EXPECT_NE(gone, call.instance) << c.name << ": " << FakeBrowserOpName(call.op);
        const std::string told = kList + ": the list did not arrive whole";
        EXPECT_NE(std::string::npos, std::string(gPlugin.statusText).find(told)) << c.name << ": " << gPlugin.statusText;
        EXPECT_NE(std::string::npos, LogText().find(told)) << c.name;
        EXPECT_EQ(c.oldQueueKept, PathExists(DOWNLOAD "brenmar.txt")) << c.name;

        NPP instance = NewInstance();
        DeliverStream(instance, "http://h/next.tvn", "http://h/c.zip\n");
        ServeBatch(instance);
        EXPECT_EQ(std::vector<std::string>{ "http://h/c.zip" }, RequestedUrls()) << c.name;
    }
}

/* A browser's late StreamAsFile call after the stream has ended, naming a file outside any
 * cache folder: it opens nothing and holds nothing open, so the next list is taken, not
 * refused as still arriving. */
TEST_F(ListFaults, LateStreamAsFileHoldsNothingOpen)
{
    NPP instance = NewInstance();
    NPStream *stream = BeginStream(instance, kList);
    WriteStream(instance, stream, "http://h/a.zip\n");
    EndStream(instance, stream);
    ServeBatch(instance);
    NPP_StreamAsFile(instance, stream, "D:\\Browser\\Temp\\l.tvn");
    EXPECT_EQ(0, gPlugin.outputOpen);

    NPP next = NewInstance();
    DeliverStream(next, "http://h/next.tvn", "http://h/c.zip\n");
    ServeBatch(next);
    EXPECT_EQ((std::vector<std::string>{ "http://h/a.zip", "http://h/c.zip" }), RequestedUrls());
    EXPECT_EQ((std::vector<std::string>{ "A.ZIP", "C.ZIP" }), FilesIn(DOWNLOAD));
}
