/* queue_owner_test.cpp - the queue file "brenmar.txt" has one owner: a list arrives beside
 * it and replaces it only when whole, ADD TO BATCH is refused while a list arrives or a
 * batch starts or reads, a batch holds the queue against writers of another process and
 * deletes only the file it read, each process downloads under a name of its own, an
 * instance made without URL takes lists whatever comes after it, and an activity log that
 * cannot be written is told once. */
#include "press_fixture.h"

#include <windows.h>

#include <share.h>
#include <stdio.h>
#include <string.h>

#include "file_calls.h"
#include "page_natives.h"
#include "plugin_state.h"
#include "queue.h"

static const std::string kQueue = DOWNLOAD "brenmar.txt";
static const std::string kList = "http://h/files.tvn";

class QueueOwner : public PressTest {
protected:
    void TearDown() override
    {
        jri.onCall = nullptr;
        PressTest::TearDown();
    }

    bool Logged(const std::string &text) const
    {
        return LogText().find(text) != std::string::npos;
    }
};

/* ADD TO BATCH while a list still arrives: refused, told and logged; the list arrives
 * whole and only its entries are fetched (the append once went in at the list's own write
 * offset, mangling an address, while the press said "1 new files added"). */
TEST_F(QueueOwner, AddToBatchWhileAListArrivesIsRefused)
{
    NPP list = NewInstance();
    NPStream *stream = BeginStream(list, kList);
    WriteStream(list, stream, "http://h/a.zip\r\nhttp://h/b.zip\r\n");
    Press({ "http://h/new.zip" });
    const std::string told = "Sorry - " + kList + " is still arriving.  1 files not added: "
                             "press [ADD TO BATCH] again when it has ended...";
    EXPECT_EQ(told, gPlugin.statusText);
    EXPECT_TRUE(Sent(told));
    EXPECT_TRUE(Logged(told));
    EndStream(list, stream);
    ServeBatch(list);
    EXPECT_EQ((std::vector<std::string>{ "http://h/a.zip", "http://h/b.zip" }), RequestedUrls());
    EXPECT_EQ((std::vector<std::string>{ "A.ZIP", "B.ZIP" }), FilesIn(DOWNLOAD));
}

/* An instance created without URL takes lists, also when a page-mode instance is created
 * after it: its list is run, no empty Batch Download Window is opened. */
TEST_F(QueueOwner, ListModeInstanceKeepsItsModeAfterAPageModeOne)
{
    NPP list = NewInstance();
    NPP page = NewInstance({ { "URL", "http://h/dir/" } });
    (void)page;
    DeliverStream(list, kList, "http://h/a.zip\r\n");
    EXPECT_EQ((std::vector<std::string>{ "http://h/dir/", "http://h/a.zip" }), RequestedUrls());
    EXPECT_EQ(0, browser.CountOf(FAKE_NPN_NEWSTREAM));
    EXPECT_EQ("You have selected 1 files for downloading...", requests.back().statusText);
}

/* A new list arrives beside a waiting queue: the queue stays whole while the list
 * arrives (a crash then loses nothing), a list cut short leaves it as it was and says so,
 * and a whole list replaces it with a log line that counts the entries replaced. */
TEST_F(QueueOwner, NewListReplacesAWaitingQueueOnlyWhenWhole)
{
    const std::string waiting = "http://h/q1.zip\r\nhttp://h/q2.zip\r\n";
    const struct {
        const char *name;
        NPReason reason;
        std::string told;        /* "" : replaced */
    } cases[] = {
        { "cut by the network", NPRES_NETWORK_ERR,
          kList + ": the list did not arrive whole - nothing was fetched, and "
                  "\\download\\brenmar.txt was left as it was.  Try again later." },
        { "stopped by the user", NPRES_USER_BREAK,
          kList + ": the list did not arrive whole - nothing was fetched, and "
                  "\\download\\brenmar.txt was left as it was.  Try again later." },
        { "whole", NPRES_DONE, "" },
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        CreateDirectoryA(DOWNLOAD, nullptr);
        WriteFileText(kQueue, waiting);
        NPP list = NewInstance();
        NPStream *stream = BeginStream(list, kList);
        WriteStream(list, stream, "http://h/a.zip\r\nhttp://h/b.z");
        EXPECT_EQ(waiting, ReadFileText(kQueue)) << c.name << ": while the list arrives";
        WriteStream(list, stream, "ip\r\n");
        EndStream(list, stream, c.reason);
        EXPECT_FALSE(PathExists(DOWNLOAD + OwnTempName(".new"))) << c.name;
        if (!c.told.empty()) {
            EXPECT_EQ(waiting, ReadFileText(kQueue)) << c.name;
            EXPECT_EQ(c.told, gPlugin.statusText) << c.name;
            EXPECT_TRUE(Logged(c.told)) << c.name;
            EXPECT_TRUE(RequestedUrls().empty()) << c.name;
            continue;
        }
        EXPECT_TRUE(Logged(kList + " replaced a queue of 2 entries")) << c.name;
        ServeBatch(list);
        EXPECT_EQ((std::vector<std::string>{ "http://h/a.zip", "http://h/b.zip" }), RequestedUrls())
            << c.name;
    }
}

/* A list onto no queue, or onto an empty one, replaces nothing and logs nothing of it. */
TEST_F(QueueOwner, ListOntoNoQueueLogsNoReplacement)
{
    NPP list = NewInstance();
    DeliverStream(list, kList, "http://h/a.zip\r\n");
    EXPECT_EQ(std::string::npos, LogText().find("replaced a queue"));
    EXPECT_EQ(std::vector<std::string>{ "http://h/a.zip" }, RequestedUrls());
}

/* A press that comes back into the plug-in while the batch counts the queue (through the
 * console line of a mid-queue Ctrl-Z, a call into Java) adds nothing: the lines just told
 * as not read stay, and no entry is fetched as "#N+1 of N". */
TEST_F(QueueOwner, AddToBatchDuringTheCountIsRefused)
{
    const std::string queue = "http://h/a.zip\r\n\x1a\r\nhttp://h/z.zip\r\n";
    WriteFileText(kQueue, queue);
    bool pressed = false;
    const int32_t doit = jri.IdOf("Simple", "doit");
    jri.onCall = [&](const FakeJriCall &call) {
        if (pressed || call.id != doit || !gPlugin.startingBatch)
            return;
        pressed = true;
        Press({ "http://h/new.zip" });
    };
    native_Simple_getIt(jri.env(), peer);
    jri.onCall = nullptr;
    ASSERT_TRUE(pressed);
    const std::string told = "Sorry - a batch download is running.  1 files not added: "
                             "press [ADD TO BATCH] again when it is done...";
    EXPECT_TRUE(Sent(told));
    EXPECT_TRUE(Logged(told));
    EXPECT_TRUE(Logged("the list ends at a Ctrl-Z character - 1 lines after it were not read"));
    ServeBatch(statusLine);
    EXPECT_EQ(std::vector<std::string>{ "http://h/a.zip" }, RequestedUrls());
    for (const std::string &line : ConsoleLines())
        EXPECT_EQ(std::string::npos, line.find("#2 of 1")) << line;
}

/* While a batch reads the queue, it holds the file against writers: another process can
 * neither append to it (its open for writing fails, as another ADD TO BATCH's does) nor
 * rename a list over it. */
TEST_F(QueueOwner, BatchHoldsTheQueueAgainstOtherWriters)
{
    WriteFileText(kQueue, "http://h/a.zip\r\nhttp://h/b.zip\r\n");
    native_Simple_getIt(jri.env(), peer);
    ASSERT_EQ(std::vector<std::string>{ "http://h/a.zip" }, RequestedUrls());

    HANDLE writer = CreateFileA(kQueue.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = GetLastError();
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer) << "another process could write the queue";
    EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, error);

    WriteFileText(DOWNLOAD "other.new", "http://h/other.zip\r\n");
    EXPECT_FALSE(MoveFileExA(DOWNLOAD "other.new", kQueue.c_str(), MOVEFILE_REPLACE_EXISTING))
        << "another process's list replaced the queue a batch reads";

    ServeBatch(statusLine);
    EXPECT_EQ((std::vector<std::string>{ "http://h/a.zip", "http://h/b.zip" }), RequestedUrls());
    EXPECT_FALSE(PathExists(kQueue));
}

/* ADD TO BATCH onto a queue that another process's batch reads (it holds the file
 * deny-write): refused, told and logged, the queue left as it was. (Once accepted: that
 * batch, its Ctrl-Z already read, deleted the queue at its end and lost the entry.) */
TEST_F(QueueOwner, AddToBatchOntoAnotherProcessesBatchIsRefused)
{
    const std::string queue = "http://h/a.zip\r\n";
    WriteFileText(kQueue, queue);
    FILE *otherBatch = _fsopen(kQueue.c_str(), "rb", _SH_DENYWR);
    ASSERT_NE(nullptr, otherBatch);
    Press({ "http://h/new.zip", "http://h/more.zip" });
    fclose(otherBatch);
    const std::string told = "\\download\\brenmar.txt is held open by a batch download in "
                             "another window, or by another program - 2 files not added: "
                             "press [ADD TO BATCH] again when it is done...";
    EXPECT_EQ(told, gPlugin.statusText);
    EXPECT_TRUE(Sent(told));
    EXPECT_TRUE(Logged(told));
    EXPECT_EQ(queue, ReadFileText(kQueue));
    Press({ "http://h/new.zip" });
    EXPECT_EQ("1 new files added to batch.  Click [BATCH DOWNLOAD] button to actually download...",
              std::string(gPlugin.statusText));
}

/* Each process downloads under a temporary name of its own: another process's download
 * under way in the same folder ("brenmar.part" of the earlier plug-in, or another
 * process's own name) is never emptied or renamed. */
TEST_F(QueueOwner, DownloadsUnderATemporaryNameOfTheirOwn)
{
    CreateDirectoryA(DOWNLOAD, nullptr);
    const std::string others[] = { DOWNLOAD "brenmar.part", DOWNLOAD "brenmar.0.part" };
    for (const std::string &other : others)
        WriteFileText(other, "half of another process's download");
    NPP list = NewInstance();
    DeliverStream(list, kList, "http://h/a.zip\r\n");
    NPStream *download = BeginStream(list, "http://h/a.zip");
    WriteStream(list, download, "AAAA");
    EXPECT_TRUE(PathExists(DOWNLOAD + OwnTempName(".part")));
    for (const std::string &other : others)
        EXPECT_EQ("half of another process's download", ReadFileText(other)) << other;
    EndStream(list, download);
    EXPECT_EQ("AAAA", ReadFileText(DOWNLOAD "A.ZIP"));
    for (const std::string &other : others)
        EXPECT_EQ("half of another process's download", ReadFileText(other)) << other;
}

/* Seam stand-in: the queue file as it stands at the end of the batch has another size
 * than when the batch opened it (written by a program that ignores the batch's hold, a
 * share that does not keep it). */
static BOOL WINAPI QueueGrew(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info)
{
    BOOL ok = GetFileAttributesExA(path, level, info);
    if (ok && strstr(path, "brenmar.txt") != nullptr)
        ((WIN32_FILE_ATTRIBUTE_DATA *)info)->nFileSizeLow += 20;
    return ok;
}

/* The batch deletes the queue at its end only when it is the file it read. */
TEST_F(QueueOwner, QueueChangedDuringTheBatchIsKept)
{
    const std::string queue = "http://h/a.zip\r\n";
    WriteFileText(kQueue, queue);
    native_Simple_getIt(jri.env(), peer);
    gFileCalls.getFileAttributesEx = QueueGrew;
    ServeBatch(statusLine);
    RestoreFileCalls();
    EXPECT_EQ(std::vector<std::string>{ "http://h/a.zip" }, RequestedUrls());
    EXPECT_TRUE(PathExists(kQueue));
    const std::string told = "\\download\\brenmar.txt changed while the batch read it - kept, not deleted";
    EXPECT_TRUE(Sent(told));
    EXPECT_TRUE(Logged(told));
}

/* An activity log that cannot be written (here a folder stands in its place, which no
 * program can append to) is told once, on the status line and console, not on every line
 * it drops; once it can be written again, a later failure is told again. */
TEST_F(QueueOwner, UnwritableLogIsToldOnce)
{
    ASSERT_TRUE(CreateDirectoryA("\\status.txt", nullptr));
    Press({ "http://h/a<b.zip", "http://h/c<d.zip" });   /* two logged refusals and an end */
    int told = 0;
    for (const std::string &line : ConsoleLines())
        if (line.rfind("cannot write \\status.txt: ", 0) == 0)
            told++;
    EXPECT_EQ(1, told);

    ASSERT_TRUE(RemoveDirectoryA("\\status.txt"));
    Press({ "http://h/e<f.zip" });
    EXPECT_NE(0u, LogText().size());
    ASSERT_TRUE(DeleteFileA("\\status.txt"));
    ASSERT_TRUE(CreateDirectoryA("\\status.txt", nullptr));
    jri.calls.clear();
    Press({ "http://h/g<h.zip" });
    EXPECT_TRUE(Sent("cannot write \\status.txt: Permission denied"));
    RemoveDirectoryA("\\status.txt");
}
