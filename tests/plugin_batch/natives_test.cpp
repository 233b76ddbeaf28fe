/* natives_test.cpp - the natives behind the Batch Download Window's buttons: saveString
 * fills the queue without duplicates, getIt starts the batch; getString and printToStdout. */
#include "press_fixture.h"

#include <errno.h>
#include <io.h>
#include <string.h>

#include "file_calls.h"
#include "page_natives.h"
#include "plugin_state.h"
#include "queue.h"
#include "reports.h"
#include "streams.h"

static const std::string kQueue = DOWNLOAD "brenmar.txt";

class Natives : public PressTest {};

static std::string Added(int count)
{
    return std::to_string(count) +
           " new files added to batch.  Click [BATCH DOWNLOAD] button to actually download...";
}

/* The end of a press that did not add every address: the counts and the reason. */
static std::string NotAll(int added, int listed, int notAdded, const std::string &reason)
{
    return std::to_string(added) + " new files added to batch, " + std::to_string(listed) +
           " listed already, " + std::to_string(notAdded) + " not added: " + reason;
}
static const std::string kNotAddress = "not a file address the batch queue can hold";
static const std::string kNotWritten = "the Batch Download Queue could not be written";

struct PressCase {
    const char *name;
    std::string queueBefore;          /* "-" for no queue file */
    std::vector<std::string> ticked;
    std::string status;
    std::string queueAfter;           /* "-" for no queue file */
};

static std::vector<PressCase> PressCases()
{
    const std::string tooLong = "http://h/" + std::string(191, 'x');   /* 200 characters */
    const std::string longest = "http://h/" + std::string(190, 'x');   /* 199 characters */
    const std::string nul("http://h/a.zip\0.part\n", 21);
    return {
        { "nothing ticked: nothing to add, no file", "-", {}, "Nothing to add...", "-" },
        { "first URL creates the queue", "-", { "http://h/a.zip" }, Added(1),
          "http://h/a.zip\n" },
        { "three ticked, one queued already: 2 added, each once",
          "http://h/b.zip\n", { "http://h/a.zip", "http://h/b.zip", "http://h/c.zip" }, Added(2),
          "http://h/b.zip\nhttp://h/a.zip\nhttp://h/c.zip\n" },
        { "all queued already: nothing to add", "http://h/a.zip\n", { "http://h/a.zip" },
          "Nothing to add...", "http://h/a.zip\n" },
        { "letter case makes another URL", "http://h/a.zip\n",
          { "http://h/A.zip" }, Added(1), "http://h/a.zip\nhttp://h/A.zip\n" },
        /* The blanks and tabs around a URL are no part of it, in the queue as in a press. */
        { "a trailing blank is dropped: queued already", "http://h/a.zip\n",
          { "http://h/a.zip " }, "Nothing to add...", "http://h/a.zip\n" },
        { "a tab before is dropped: queued already", "http://h/a.zip\n",
          { "\thttp://h/a.zip" }, "Nothing to add...", "http://h/a.zip\n" },
        { "blanks and tabs are not written", "-",
          { " \thttp://h/a.zip\t ", "http://h/b.zip " }, Added(2),
          "http://h/a.zip\nhttp://h/b.zip\n" },
        { "a queue line with blanks around it holds that URL", "\thttp://h/a.zip \n",
          { "http://h/a.zip" }, "Nothing to add...", "\thttp://h/a.zip \n" },
        /* An address not added is no address listed already: the end says so. */
        { "only blanks is no URL", "-", { " \t " }, NotAll(0, 0, 1, kNotAddress), "-" },
        { "the same URL twice in one press is added once", "-",
          { "http://h/a.zip", "http://h/a.zip" }, Added(1), "http://h/a.zip\n" },
        { "199 characters fit a queue line", "-", { longest }, Added(1), longest + "\n" },
        { "200 characters are refused, not split later", "-", { tooLong },
          NotAll(0, 0, 1, kNotAddress), "-" },
        { "a < would mark the queue as a page: refused", "-", { "http://h/a<b.zip" },
          NotAll(0, 0, 1, kNotAddress), "-" },
        { "a line break would make two entries: refused", "-", { "http://h/a\nb.zip" },
          NotAll(0, 0, 1, kNotAddress), "-" },
        { "added, listed already and refused in one press", "http://h/a.zip\n",
          { "http://h/a.zip", "http://h/b.zip", "http://h/c<d.zip" },
          NotAll(1, 1, 1, kNotAddress), "http://h/a.zip\nhttp://h/b.zip\n" },
        { "a queue without its last line break gets one first", "http://h/a.zip",
          { "http://h/b.zip" }, Added(1), "http://h/a.zip\nhttp://h/b.zip\n" },
        /* The queue is compared as the batch reads it: a Ctrl-Z ends the list, and a line
         * holding a NUL, which the batch reports and skips, queues nothing. A URL added
         * goes before the Ctrl-Z: a closing mark goes, one with lines after it stays after
         * the new entry with those lines, as they were. */
        { "an entry before a Ctrl-Z is queued already", "http://h/a.zip\n\x1a",
          { "http://h/a.zip" }, "Nothing to add...", "http://h/a.zip\n\x1a" },
        { "a text after a Ctrl-Z is no entry: added before it",
          "http://h/z.zip\x1a\nhttp://h/a.zip\n", { "http://h/a.zip" }, Added(1),
          "http://h/z.zip\nhttp://h/a.zip\n\x1a\nhttp://h/a.zip\n" },
        { "a closing Ctrl-Z goes, the entry takes its place", "http://h/a.zip\n\x1a",
          { "http://h/b.zip" }, Added(1), "http://h/a.zip\nhttp://h/b.zip\n" },
        { "a line holding a NUL does not hold its first part", nul, { "http://h/a.zip" }, Added(1),
          nul + "http://h/a.zip\n" },
    };
}

/* The bytes of the queue file after a press, line ends as they stand: a line break is
 * added only where the list's last line has none (a CR alone is one), a Ctrl-Z that ends
 * the list is cut off, and the batch then reads exactly the entries meant. */
TEST_F(Natives, AppendKeepsEveryEntryWhole)
{
    const std::string ab = "http://h/a.zip\r\nhttp://h/b.zip\r\n";
    const struct {
        const char *name;
        std::string before;
        std::string after;
        int entries;        /* as the batch then counts them */
    } cases[] = {
        { "CR LF", "http://h/a.zip\r\n", ab, 2 },
        { "LF", "http://h/a.zip\n", "http://h/a.zip\nhttp://h/b.zip\r\n", 2 },
        { "CR alone adds no empty entry", "http://h/a.zip\r", "http://h/a.zip\rhttp://h/b.zip\r\n", 2 },
        { "no line break", "http://h/a.zip", ab, 2 },
        { "Ctrl-Z after the last line", "http://h/a.zip\r\n\x1a", ab, 2 },
        { "Ctrl-Z right after the last entry", "http://h/a.zip\x1a", ab, 2 },
        { "Ctrl-Z after a CR alone", "http://h/a.zip\r\x1a", "http://h/a.zip\rhttp://h/b.zip\r\n", 2 },
        /* The lines after a mid-queue Ctrl-Z stay, after the new entry and the mark. */
        { "Ctrl-Z and more", "http://h/a.zip\r\n\x1a\r\nhttp://h/z.zip\r\n",
          ab + "\x1a\r\nhttp://h/z.zip\r\n", 2 },
        { "only a Ctrl-Z", "\x1a", "http://h/b.zip\r\n", 1 },
        { "only a byte-order mark", "\xEF\xBB\xBF", "\xEF\xBB\xBFhttp://h/b.zip\r\n", 1 },
        { "empty file", "", "http://h/b.zip\r\n", 1 },
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        WriteFileText(kQueue, c.before);
        Press({ "http://h/b.zip" });
        EXPECT_EQ(Added(1), gPlugin.statusText) << c.name;
        EXPECT_EQ(c.after, ReadFileText(kQueue)) << c.name;
        /* A second press in the same state of the file finds it queued. */
        Press({ "http://h/b.zip" });
        EXPECT_EQ("Nothing to add...", std::string(gPlugin.statusText)) << c.name;
        /* The batch finds every entry meant, and no other. */
        native_Simple_getIt(jri.env(), peer);
        ASSERT_FALSE(requests.empty()) << c.name;
        EXPECT_EQ("You have selected " + std::to_string(c.entries) + " files for downloading...",
                  requests[0].statusText) << c.name;
    }
}

TEST_F(Natives, SaveStringPressTable)
{
    for (const PressCase &c : PressCases()) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        if (c.queueBefore != "-")
            WriteFileText(kQueue, c.queueBefore);
        Press(c.ticked);
        EXPECT_EQ(c.status, gPlugin.statusText) << c.name;
        EXPECT_TRUE(Sent(c.status)) << c.name;
        if (c.queueAfter == "-") {
            EXPECT_FALSE(PathExists(kQueue)) << c.name;
        } else {
            std::string text = ReadFileText(kQueue);
            std::string unix;
            for (char ch : text)
                if (ch != '\r')
                    unix += ch;
            EXPECT_EQ(c.queueAfter, unix) << c.name;
        }
    }
}

/* Seam stand-in: the queue file is there, but its stamp cannot be read (a scanner holds
 * it, a share does not answer in time). */
static BOOL WINAPI StampUnreadable(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info)
{
    (void)path;
    (void)level;
    (void)info;
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
}

/* The same on the handle an append opened. */
static int HandleStampUnreadable(int handle, LARGE_INTEGER *size, FILETIME *created,
                                 FILETIME *written)
{
    (void)handle;
    (void)size;
    (void)created;
    (void)written;
    return -1;
}

/* A stamp that cannot be read, by the path or on the file opened for an append, is taken
 * as a change of the queue, never as a missing queue: the file is read again, so the
 * duplicate test and the line break before a new entry hold as with a stamp. */
TEST_F(Natives, UnreadableStampReadsTheQueueAgain)
{
    const struct {
        const char *name;
        std::string before;               /* "-": no queue file */
        std::vector<std::string> ticked;  /* pressed while the stamp cannot be read */
        std::string status;
        std::string after;
    } cases[] = {
        { "queued already", "http://h/a.zip\r\n", { "http://h/a.zip" }, "Nothing to add...",
          "http://h/a.zip\r\n" },
        { "queued already, among others", "http://h/a.zip\r\nhttp://h/c.zip",
          { "http://h/c.zip", "http://h/d.zip", "http://h/a.zip" }, Added(1),
          "http://h/a.zip\r\nhttp://h/c.zip\r\nhttp://h/d.zip\r\n" },
        { "last line without its break", "http://h/a.zip", { "http://h/b.zip" }, Added(1),
          "http://h/a.zip\r\nhttp://h/b.zip\r\n" },
        { "last line ending in CR alone", "http://h/a.zip\r", { "http://h/b.zip" }, Added(1),
          "http://h/a.zip\rhttp://h/b.zip\r\n" },
        { "list ended by a Ctrl-Z", "http://h/a.zip\r\n\x1a", { "http://h/b.zip" }, Added(1),
          "http://h/a.zip\r\nhttp://h/b.zip\r\n" },
        { "no queue file", "-", { "http://h/a.zip", "http://h/a.zip" }, Added(1),
          "http://h/a.zip\r\n" },
    };
    for (int byHandle = 0; byHandle <= 1; byHandle++) {
        const char *seam = byHandle ? "the open file's stamp" : "the stamp by the path";
        for (const auto &c : cases) {
            ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
            if (c.before != "-")
                WriteFileText(kQueue, c.before);
            if (byHandle)
                gFileCalls.handleStamp = HandleStampUnreadable;
            else
                gFileCalls.getFileAttributesEx = StampUnreadable;
            Press(c.ticked);
            RestoreFileCalls();
            EXPECT_EQ(c.status, gPlugin.statusText) << c.name << ", " << seam;
            EXPECT_EQ(c.after, ReadFileText(kQueue)) << c.name << ", " << seam;
        }
    }
}

/* Index 0 only resets the count, whatever the string; index -1 only reports. */
TEST_F(Natives, OpeningAndClosingIndexes)
{
    gPlugin.queueCount = 5;
    native_Simple_saveString(jri.env(), peer, nullptr, 0);
    EXPECT_EQ(0, gPlugin.queueCount);
    EXPECT_FALSE(PathExists(kQueue));

    native_Simple_saveString(jri.env(), peer, JavaString("http://h/a.zip"), 7);
    native_Simple_saveString(jri.env(), peer, nullptr, -1);
    EXPECT_STREQ(Added(1).c_str(), gPlugin.statusText);
    ShowStatus(statusLine, "something else");
    native_Simple_saveString(jri.env(), peer, JavaString("ignored"), -1);
    EXPECT_STREQ(Added(1).c_str(), gPlugin.statusText);     /* the same report again */
    EXPECT_EQ(1, gPlugin.queueCount);
    native_Simple_saveString(jri.env(), peer, nullptr, 3);  /* null URL: nothing */
    EXPECT_EQ(1, gPlugin.queueCount);
}

/* A queue that cannot be written is reported; nothing is counted. */
TEST_F(Natives, QueueThatCannotBeWritten)
{
    strcpy(gPlugin.downloadDir, "\\no such folder\\");
    Press({ "http://h/a.zip" });
    const std::string told = "Unable to write the Batch Download Queue - http://h/a.zip not added";
    EXPECT_TRUE(Sent(told));
    EXPECT_NE(std::string::npos, LogText().find(told));
    EXPECT_EQ(NotAll(0, 0, 1, kNotWritten), gPlugin.statusText);
    EXPECT_NE(std::string::npos, LogText().find(NotAll(0, 0, 1, kNotWritten)));
}

/* getIt runs StartBatch with startingBatch set and announces every saved file. */
TEST_F(Natives, GetItStartsTheBatch)
{
    Press({ "http://h/a.zip", "http://h/b.zip", "http://h/c.zip" });
    EXPECT_EQ(1, native_Simple_getIt(jri.env(), peer));
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("http://h/a.zip", requests[0].url);
    EXPECT_EQ(statusLine, requests[0].instance);
    EXPECT_EQ(1, requests[0].startingBatch);
    EXPECT_EQ("You have selected 3 files for downloading...", requests[0].statusText);
    EXPECT_EQ(0, gPlugin.startingBatch);
    EXPECT_NE(std::string::npos, LogText().find(" Into getIt2()\r\n"));
    ServeBatch(statusLine);
    EXPECT_TRUE(Sent("Downloading file #1 of 3: \\download\\A.ZIP..."));
    EXPECT_TRUE(Sent("Downloading file #3 of 3: \\download\\C.ZIP..."));
    EXPECT_EQ("3 files/" + std::to_string(3 * ContentOf("http://h/a.zip").size()) +
              " bytes were in queue.  No more files to download...", gPlugin.statusText);
    EXPECT_FALSE(PathExists(kQueue));
}

TEST_F(Natives, GetItWithoutQueue)
{
    EXPECT_EQ(1, native_Simple_getIt(jri.env(), peer));
    EXPECT_STREQ("Batch Download Queue is empty", gPlugin.statusText);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(0, gPlugin.startingBatch);
}

/* A second press of BATCH DOWNLOAD while the batch fetches is refused: no second request. */
TEST_F(Natives, GetItWhileFetchingIsRefused)
{
    Press({ "http://h/a.zip", "http://h/b.zip" });
    native_Simple_getIt(jri.env(), peer);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(1, native_Simple_getIt(jri.env(), peer));
    EXPECT_EQ(1u, requests.size());
    EXPECT_STREQ("Sorry - a batch download is already running.  Please wait until it is done...",
                 gPlugin.statusText);
    EXPECT_EQ(1, gPlugin.filesRequested);
    ServeBatch(statusLine);
    EXPECT_EQ((std::vector<std::string>{ "http://h/a.zip", "http://h/b.zip" }), RequestedUrls());
    EXPECT_EQ((std::vector<std::string>{ "A.ZIP", "B.ZIP" }), FilesIn(DOWNLOAD));
}

/* A second batch in the same window numbers its files from 1 again. */
TEST_F(Natives, SecondBatchCountsAfresh)
{
    Press({ "http://h/a.zip" });
    native_Simple_getIt(jri.env(), peer);
    ServeBatch(statusLine);
    Press({ "http://h/b.zip", "http://h/c.zip" });
    native_Simple_getIt(jri.env(), peer);
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("You have selected 2 files for downloading...", requests[1].statusText);
    ServeBatch(statusLine);
    EXPECT_TRUE(Sent("Downloading file #1 of 2: \\download\\B.ZIP..."));
    EXPECT_TRUE(Sent("Downloading file #2 of 2: \\download\\C.ZIP..."));
    EXPECT_EQ("2 files/" + std::to_string(2 * ContentOf("http://h/b.zip").size()) +
              " bytes were in queue.  No more files to download...", gPlugin.statusText);
}

/* A browser that delivers the requested file inside NPN_GetURL: its end arrives while
 * StartBatch runs. The end waits, the output stays open, and once getIt is over the file
 * is stored and the next one requested. */
TEST_F(Natives, StreamEndDuringStartBatchWaitsForItsEnd)
{
    Press({ "http://h/a.zip", "http://h/b.zip" });
    int outputOpenAfterEnd = -1;
    size_t requestsAfterEnd = 0;
    onRequest = [&](const Request &request) {
        bool starting = gPlugin.startingBatch != 0;
        DeliverStream(request.instance, request.url, ContentOf(request.url));
        if (starting) {
            outputOpenAfterEnd = gPlugin.outputOpen;
            requestsAfterEnd = requests.size();
        }
    };
    native_Simple_getIt(jri.env(), peer);
    onRequest = nullptr;
    EXPECT_EQ(1, outputOpenAfterEnd);
    EXPECT_EQ(1u, requestsAfterEnd);
    EXPECT_EQ((std::vector<std::string>{ "http://h/a.zip", "http://h/b.zip" }), RequestedUrls());
    EXPECT_EQ(ContentOf("http://h/a.zip"), ReadFileText(DOWNLOAD "A.ZIP"));
    EXPECT_EQ(ContentOf("http://h/b.zip"), ReadFileText(DOWNLOAD "B.ZIP"));
    EXPECT_FALSE(PathExists(kQueue));
    EXPECT_FALSE(StreamEndIsHeld());
}

/* While startingBatch is set a stream end returns at once and the output stays open. */
TEST_F(Natives, StreamEndWhileStartingBatchTouchesNothing)
{
    NPP instance = NewInstance();
    NPStream *stream = BeginStream(instance, "http://h/l.tvn");
    WriteStream(instance, stream, "http://h/a.zip\n");
    gPlugin.startingBatch = 1;
    EXPECT_EQ(NPERR_NO_ERROR, NPP_DestroyStream(instance, stream, NPRES_DONE));
    EXPECT_EQ(1, gPlugin.outputOpen);
    EXPECT_TRUE(requests.empty());
    gPlugin.startingBatch = 0;
    RunDeferredStreamEnd();
    EXPECT_EQ(0, gPlugin.outputOpen);
    EXPECT_EQ(std::vector<std::string>{ "http://h/a.zip" }, RequestedUrls());
}

TEST_F(Natives, GetStringWalksTheListingCopy)
{
    CreateDirectoryA(DOWNLOAD, nullptr);
    WriteFileText(DOWNLOAD "brenmar.tmp", "one\ntwo\nthree");
    const bool expected[] = { true, true, true, false, true };
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; i++)
        EXPECT_EQ(expected[i], native_Simple_getString(jri.env(), peer, nullptr) != 0) << i;
    fclose(gPlugin.listingReader);
    gPlugin.listingReader = nullptr;
    DeleteFileA(DOWNLOAD "brenmar.tmp");
    EXPECT_EQ(0, native_Simple_getString(jri.env(), peer, JavaString("x")));
    EXPECT_EQ(nullptr, gPlugin.listingReader);
}

TEST_F(Natives, PrintToStdoutWritesTheTextAsItIs)
{
    const char *path = "\\stdout.txt";
    fflush(stdout);
    int saved = _dup(_fileno(stdout));
    FILE *capture = fopen(path, "w");
    ASSERT_NE(nullptr, capture);
    _dup2(_fileno(capture), _fileno(stdout));
    native_Simple_printToStdout(jri.env(), peer, JavaString("100%s done %d\\n"));
    native_Simple_printToStdout(jri.env(), peer, nullptr);
    fflush(stdout);
    _dup2(saved, _fileno(stdout));
    _close(saved);
    fclose(capture);
    EXPECT_EQ("100%s done %d\\n", ReadFileText(path));
    DeleteFileA(path);
}

/* The queue file as the plug-in left it, line ends as stored (CR LF). */
static std::string Lines(const std::vector<std::string> &urls)
{
    std::string text;
    for (const std::string &url : urls)
        text += url + "\r\n";
    return text;
}

/* Rewrites the queue file in place with text of the same size until its last write time
 * shows the change (the duplicate test trusts an unchanged size and time). */
static void RewriteInPlace(const std::string &path, const std::string &text)
{
    WIN32_FILE_ATTRIBUTE_DATA before = {}, after = {};
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &before));
    do {
        FILE *file = fopen(path.c_str(), "r+b");
        ASSERT_NE(nullptr, file);
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
        ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &after));
    } while (CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime) == 0);
}

struct ChangeCase {
    const char *name;
    std::function<void()> change;          /* made by someone else between two calls */
    std::vector<std::string> second;       /* ticked after the change, same press */
    int added;                             /* by the whole press (a.zip before the change) */
    std::string queueAfter;
};

/* A press adds a.zip, then the queue file is changed behind the plug-in's back, then the
 * press goes on: the duplicate test sees the file as it is now. */
TEST_F(Natives, QueueChangedBetweenCallsIsCheckedAsItIsNow)
{
    const std::string other = DOWNLOAD "other.txt";
    const std::vector<ChangeCase> cases = {
        { "another instance appends x.zip: x refused, y added",
          [] {
              FILE *f = fopen(kQueue.c_str(), "ab");
              fputs("http://h/x.zip\r\n", f);
              fclose(f);
          },
          { "http://h/x.zip", "http://h/y.zip" }, 2,
          Lines({ "http://h/a.zip", "http://h/x.zip", "http://h/y.zip" }) },
        { "rewritten in place, same size: a.zip gone and added again, q refused",
          [] { RewriteInPlace(kQueue, Lines({ "http://h/q.zip" })); },
          { "http://h/q.zip", "http://h/a.zip" }, 2,
          Lines({ "http://h/q.zip", "http://h/a.zip" }) },
        { "deleted: a.zip added again into a new file",
          [] { ASSERT_TRUE(DeleteFileA(kQueue.c_str())); },
          { "http://h/a.zip", "http://h/a.zip" }, 2, Lines({ "http://h/a.zip" }) },
        { "replaced by another file without a last line break",
          [&] {
              WriteFileText(other, "http://h/r.zip\nhttp://h/s.zip");
              ASSERT_TRUE(MoveFileExA(other.c_str(), kQueue.c_str(), MOVEFILE_REPLACE_EXISTING));
          },
          { "http://h/s.zip", "http://h/r.zip", "http://h/a.zip" }, 2,
          "http://h/r.zip\nhttp://h/s.zip\r\nhttp://h/a.zip\r\n" },
        { "emptied: a.zip added again", [] { WriteFileText(kQueue, ""); },
          { "http://h/a.zip" }, 2, Lines({ "http://h/a.zip" }) },
    };
    for (const ChangeCase &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        native_Simple_saveString(jri.env(), peer, nullptr, 0);
        native_Simple_saveString(jri.env(), peer, JavaString("http://h/a.zip"), 1);
        ASSERT_EQ(Lines({ "http://h/a.zip" }), ReadFileText(kQueue)) << c.name;
        c.change();
        for (size_t i = 0; i < c.second.size(); i++)
            native_Simple_saveString(jri.env(), peer, JavaString(c.second[i].c_str()),
                                     (jint)(i + 2));
        native_Simple_saveString(jri.env(), peer, nullptr, -1);
        EXPECT_EQ(Added(c.added), gPlugin.statusText) << c.name;
        EXPECT_EQ(c.queueAfter, ReadFileText(kQueue)) << c.name;
    }
}

/* Presses one after the other, the second one onto a queue the first left and another
 * program extended, and a long queue read by a press that adds only its last box: every
 * address is queued once. */
TEST_F(Natives, DuplicatesRefusedAcrossPresses)
{
    Press({ "http://h/a.zip", "http://h/b.zip" });
    EXPECT_STREQ(Added(2).c_str(), gPlugin.statusText);
    FILE *f = fopen(kQueue.c_str(), "ab");
    fputs("http://h/c.zip", f);                /* no line break at the end */
    fclose(f);
    Press({ "http://h/b.zip", "http://h/c.zip", "http://h/d.zip", "http://h/a.zip" });
    EXPECT_STREQ(Added(1).c_str(), gPlugin.statusText);
    EXPECT_EQ(Lines({ "http://h/a.zip", "http://h/b.zip", "http://h/c.zip", "http://h/d.zip" }),
              ReadFileText(kQueue));

    std::vector<std::string> many;
    for (int i = 0; i < 3000; i++)
        many.push_back("http://h/f" + std::to_string(i) + ".zip");
    WriteFileText(kQueue, Lines(many));
    std::vector<std::string> ticked(many.rbegin(), many.rend());
    ticked.push_back("http://h/new.zip");
    ticked.push_back("http://h/new.zip");
    Press(ticked);
    EXPECT_STREQ(Added(1).c_str(), gPlugin.statusText);
    many.push_back("http://h/new.zip");
    EXPECT_EQ(Lines(many), ReadFileText(kQueue));
}

/* A queue file that cannot be written (another program, or another process's batch,
 * holds it open for reading only, denying writers) still answers the duplicate test: an
 * address it holds is skipped silently; a new one stops the press, which says the queue
 * is held and how many addresses were not added. */
TEST_F(Natives, QueueThatCannotBeWrittenStillRefusesDuplicates)
{
    CreateDirectoryA(DOWNLOAD, nullptr);
    WriteFileText(kQueue, "http://h/a.zip\n");
    HANDLE reader = CreateFileA(kQueue.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    Press({ "http://h/a.zip", "http://h/b.zip" });
    CloseHandle(reader);
    EXPECT_FALSE(Sent("Unable to write the Batch Download Queue - http://h/a.zip not added"));
    EXPECT_EQ(std::string("\\download\\brenmar.txt is held open by a batch download in "
                          "another window, or by another program - 1 files not added: press "
                          "[ADD TO BATCH] again when it is done..."),
              gPlugin.statusText);
    EXPECT_EQ("http://h/a.zip\n", ReadFileText(kQueue));
}

static int WriteFailing(int, const void *, unsigned int)
{
    return -1;
}

/* An append whose write fails is reported and not counted, and leaves no trace in the
 * duplicate test: the same address is added by the next press. */
TEST_F(Natives, FailedAppendIsNotTakenForQueued)
{
    Press({ "http://h/a.zip" });
    gFileCalls.write = WriteFailing;
    Press({ "http://h/b.zip" });
    EXPECT_TRUE(Sent("Unable to write the Batch Download Queue - http://h/b.zip not added"));
    EXPECT_EQ(NotAll(0, 0, 1, kNotWritten), gPlugin.statusText);
    RestoreFileCalls();
    Press({ "http://h/b.zip", "http://h/a.zip" });
    EXPECT_STREQ(Added(1).c_str(), gPlugin.statusText);
    EXPECT_EQ(Lines({ "http://h/a.zip", "http://h/b.zip" }), ReadFileText(kQueue));
}

/* ADD TO BATCH and the batch read a queue line through one entry reader: the blanks and
 * tabs around an entry never count toward its 199 characters. An entry that ADD TO BATCH
 * finds queued already is one the batch fetches, never one it skips as too long. */
TEST_F(Natives, KeptEntryIsFoundAndFetchedAlike)
{
    const std::string u199 = "http://h/" + std::string(186, 'x') + ".zip";   /* 199 */
    const std::string u198 = u199.substr(0, 194) + ".zip";
    const std::string u197 = u199.substr(0, 193) + ".zip";
    ASSERT_EQ(199u, u199.size());
    const struct {
        const char *name;
        std::string line;
        std::string url;
    } cases[] = {
        { "a line of blanks before a 199-character URL", "      " + u199, u199 },
        { "a 199-character URL after one blank", " " + u199, u199 },
        { "a 197-character URL with three trailing blanks", u197 + "   ", u197 },
        { "a 198-character URL between two tabs", "\t" + u198 + "\t", u198 },
        { "a 199-character URL, blanks and tabs on both sides", " \t " + u199 + "\t \t", u199 },
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        statusLine = NewInstance({ { "name", "Simple" }, { "INWINDOW", "yes" } });
        PeerIs(statusLine);
        WriteFileText(kQueue, c.line + "\r\n");
        Press({ c.url });
        EXPECT_STREQ("Nothing to add...", gPlugin.statusText) << c.name;
        native_Simple_getIt(jri.env(), peer);
        EXPECT_EQ(std::vector<std::string>{ c.url }, RequestedUrls()) << c.name;
        for (const std::string &line : ConsoleLines())
            EXPECT_EQ(std::string::npos, line.find("Entry longer than")) << c.name << ": " << line;
    }
}

/* Seam stand-in: the queue file is there but cannot be opened for reading (another
 * program holds it locked); every other file opens as usual. */
static FILE *QueueLocked(const char *path, const char *mode)
{
    if (strstr(path, "brenmar.txt") != nullptr) {
        errno = EACCES;
        return nullptr;
    }
    return fopen(path, mode);
}

/* ADD TO BATCH never says "added" for an entry no batch will fetch: onto a queue the batch
 * refuses whole, one that cannot be read, or one a running batch is reading, nothing is
 * added, the queue file is left as it was, and the status line, console and log say why
 * and how many addresses were not added. */
TEST_F(Natives, AddToBatchRefusesAQueueThatCannotRun)
{
    const std::string page = "<html><body>Not found</body></html>\r\n";
    const std::string newer = "*VERSION: 1.2\r\nhttp://h/x.zip\r\n";
    const struct {
        const char *name;
        std::string queue;
        bool locked;
        std::string told;
    } cases[] = {
        { "a web page kept as the queue", page, false,
          "\\download\\brenmar.txt holds a web page, not a download list - 2 files not added.  "
          "Delete it to start a new batch." },
        { "a queue of a newer version", newer, false,
          "\\download\\brenmar.txt was written for plugin vs 1.2 - 2 files not added.  "
          "Upgrade the plugin, or delete the file to start a new batch." },
        { "a queue that cannot be read", "http://h/x.zip\r\n", true,
          "\\download\\brenmar.txt cannot be read - 2 files not added.  "
          "Check the download folder, then press [ADD TO BATCH] again." },
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        statusLine = NewInstance({ { "name", "Simple" }, { "INWINDOW", "yes" } });
        PeerIs(statusLine);
        WriteFileText(kQueue, c.queue);
        if (c.locked)
            gFileCalls.openStream = QueueLocked;
        Press({ "http://h/a.zip", "http://h/b.zip" });
        RestoreFileCalls();
        EXPECT_EQ(c.told, gPlugin.statusText) << c.name;
        EXPECT_TRUE(Sent(c.told)) << c.name;
        EXPECT_NE(std::string::npos, LogText().find(c.told)) << c.name;
        EXPECT_EQ(c.queue, ReadFileText(kQueue)) << c.name;
        EXPECT_EQ(0, gPlugin.queueCount) << c.name;
    }
}

/* A press while a batch reads the queue adds nothing: the batch may have read the queue's
 * end already (a short list whose Ctrl-Z is in its reader's buffer), so an entry added
 * then would be told "added" and never fetched. The press says so; the batch ends as it
 * would have, and the next press after it adds. */
TEST_F(Natives, AddToBatchWhileABatchRunsAddsNothing)
{
    WriteFileText(kQueue, "http://h/a.zip\r\n\x1a");
    native_Simple_getIt(jri.env(), peer);
    ASSERT_EQ(std::vector<std::string>{ "http://h/a.zip" }, RequestedUrls());
    Press({ "http://h/b.zip" });
    const std::string told = "Sorry - a batch download is running.  1 files not added: "
                             "press [ADD TO BATCH] again when it is done...";
    EXPECT_EQ(told, gPlugin.statusText);
    EXPECT_NE(std::string::npos, LogText().find(told));
    EXPECT_EQ("http://h/a.zip\r\n\x1a", ReadFileText(kQueue));
    ServeBatch(statusLine);
    EXPECT_EQ(std::vector<std::string>{ "http://h/a.zip" }, RequestedUrls());
    EXPECT_FALSE(PathExists(kQueue));
    Press({ "http://h/b.zip" });
    EXPECT_EQ(Added(1), gPlugin.statusText);
    EXPECT_EQ("http://h/b.zip\r\n", ReadFileText(kQueue));
}

/* Seam stand-in: counts the opens of the queue file for reading. */
static int sQueueReads = 0;
static FILE *CountingQueueOpen(const char *path, const char *mode)
{
    if (strstr(path, "brenmar.txt") != nullptr && mode[0] == 'r')
        sQueueReads++;
    return fopen(path, mode);
}

/* Seam stand-in: counts the look-ups of the queue file's stamp by its path. */
static int sStampLookups = 0;
static BOOL WINAPI CountingStampLookup(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info)
{
    if (strstr(path, "brenmar.txt") != nullptr)
        sStampLookups++;
    return GetFileAttributesExA(path, level, info);
}

/* A press reads the queue once, however many boxes it appends: the stamp each append
 * leaves is the one the next box finds, so the index is never read again in between (a
 * press of n boxes would otherwise read the queue n times). A new box finds that stamp on
 * the file it opens for its append and looks the path up only for the stamp it leaves;
 * a box queued already looks it up before it is answered. */
TEST_F(Natives, PressReadsTheQueueOnce)
{
    WriteFileText(kQueue, "http://h/a.zip\r\n");
    sQueueReads = 0;
    sStampLookups = 0;
    gFileCalls.openStream = CountingQueueOpen;
    gFileCalls.getFileAttributesEx = CountingStampLookup;
    Press({ "http://h/b.zip", "http://h/c.zip", "http://h/a.zip", "http://h/d.zip", "http://h/e.zip" });
    RestoreFileCalls();
    EXPECT_EQ(Added(4), gPlugin.statusText);
    EXPECT_EQ(1, sQueueReads);
    /* b: before the index is read and after its append; c, d and e: after their appends
     * only; a, queued already: before its answer */
    EXPECT_EQ(2 + 3 + 1, sStampLookups);
}
