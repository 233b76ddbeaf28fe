/* download_test.cpp - a downloaded file is stored under its own name only when its stream
 * ended complete; failed, aborted and cut-off transfers leave nothing the next batch would
 * take for a finished file. */
#include "batch_fixture.h"

#include <io.h>

#include "file_calls.h"

struct EndCase {
    NPReason reason;
    bool stored;
    std::string report;    /* on the status line, console and log; "" for none */
};

static const std::string kUrl = "http://h/files/a.zip";

class Download : public PluginTest {};

/* Each way a download's stream can end, then the queue goes on to the next entry. */
TEST_F(Download, StreamEndTable)
{
    const EndCase cases[] = {
        { NPRES_DONE, true, "" },
        { NPRES_NETWORK_ERR, false, kUrl + ": Unable to download" },
        { NPRES_USER_BREAK, false, kUrl + ": User Abort" },
        { 7, false, kUrl + ": Unknown error" },
    };
    for (const EndCase &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << "reason " << c.reason;
        NPP instance = NewInstance();
        DeliverStream(instance, "http://h/l.tvn", kUrl + "\nhttp://h/b.zip\n");
        ASSERT_EQ(1u, requests.size()) << "reason " << c.reason;
        NPStream *stream = BeginStream(instance, kUrl);
        WriteStream(instance, stream, "partial or whole");
        EXPECT_FALSE(PathExists(DOWNLOAD "A.ZIP")) << "reason " << c.reason;
        EXPECT_TRUE(PathExists((DOWNLOAD + OwnTempName(".part")))) << "reason " << c.reason;
        NPP_StreamAsFile(instance, stream, "C:\\NETSCAPE\\CACHE\\M1.TMP");
        std::string statusAtEnd;
        onRequest = [&](const Request &request) { statusAtEnd = request.statusText; };
        EndStream(instance, stream, c.reason);
        onRequest = nullptr;

        EXPECT_EQ(c.stored, PathExists(DOWNLOAD "A.ZIP")) << "reason " << c.reason;
        if (c.stored) {
            EXPECT_EQ("partial or whole", ReadFileText(DOWNLOAD "A.ZIP"));
        }
        EXPECT_FALSE(PathExists((DOWNLOAD + OwnTempName(".part")))) << "reason " << c.reason;
        /* The queue advances as for a complete file. */
        EXPECT_EQ((std::vector<std::string>{ kUrl, "http://h/b.zip" }), RequestedUrls())
            << "reason " << c.reason;
        if (!c.report.empty()) {
            EXPECT_EQ(c.report, statusAtEnd) << "reason " << c.reason;
            EXPECT_TRUE(Sent(c.report)) << "reason " << c.reason;
            EXPECT_NE(std::string::npos, LogText().find(c.report)) << "reason " << c.reason;
        } else {
            EXPECT_EQ(std::string::npos, LogText().find(kUrl)) << "reason " << c.reason;
        }
    }
}

/* The browser dies in the middle of a transfer: the file never gets its name, so the next
 * batch fetches it again instead of skipping it as complete. */
TEST_F(Download, TransferCutShortIsFetchedAgain)
{
    const std::string queue = kUrl + "\n";
    NPP instance = NewInstance();
    DeliverStream(instance, "http://h/l.tvn", queue);
    NPStream *stream = BeginStream(instance, kUrl);
    WriteStream(instance, stream, "first half");
    /* The process ends here: its handles go, its state is gone. */
    _close(gPlugin.outputHandle);
    fclose(gPlugin.queueReader);
    ReloadPluginState();
    EXPECT_FALSE(PathExists(DOWNLOAD "A.ZIP"));

    ASSERT_EQ(NPERR_NO_ERROR, LoadPlugin(browser, &table));
    requests.clear();
    NPP again = NewInstance();
    DeliverStream(again, "http://h/l.tvn", queue);
    EXPECT_EQ(std::vector<std::string>{ kUrl }, RequestedUrls());
    ServeBatch(again);
    EXPECT_EQ(ContentOf(kUrl), ReadFileText(DOWNLOAD "A.ZIP"));
    EXPECT_EQ((std::vector<std::string>{ "A.ZIP" }), FilesIn(DOWNLOAD));
}

/* A new download is written from an emptied temporary file: a longer one left behind by
 * a cut-off transfer adds no tail. */
TEST_F(Download, LeftoverTemporaryFileAddsNoTail)
{
    CreateDirectoryA(DOWNLOAD, nullptr);
    WriteFileText((DOWNLOAD + OwnTempName(".part")), std::string(1000, 'z'));
    NPP instance = NewInstance();
    DeliverStream(instance, "http://h/l.tvn", kUrl + "\n");
    ServeBatch(instance);
    EXPECT_EQ(ContentOf(kUrl), ReadFileText(DOWNLOAD "A.ZIP"));
}

/* A download whose file cannot be created is reported and not stored; the batch goes on
 * and its bytes are still counted. */
TEST_F(Download, FileThatCannotBeCreatedIsReported)
{
    NPP instance = NewInstance();
    std::string queue = kUrl + "\nhttp://h/b.zip\n";
    DeliverStream(instance, "http://h/l.tvn", queue);
    ASSERT_TRUE(CreateDirectoryA((DOWNLOAD + OwnTempName(".part")).c_str(), nullptr));   /* blocks the file */
    ServeBatch(instance);
    EXPECT_TRUE(Sent(kUrl + ": could not be stored"));
    EXPECT_TRUE(Sent("http://h/b.zip: could not be stored"));
    EXPECT_EQ((std::vector<std::string>{ kUrl, "http://h/b.zip" }), RequestedUrls());
    EXPECT_FALSE(PathExists(DOWNLOAD "A.ZIP"));
    size_t bytes = queue.size() + ContentOf(kUrl).size() + ContentOf("http://h/b.zip").size();
    EXPECT_EQ("2 files/" + std::to_string(bytes) +
              " bytes were in queue.  No more files to download...", gPlugin.statusText);
}

/* The file system fails under a download that arrives whole: a write in the middle of it,
 * or the rename to its own name at its end. */
static int sWritesLeft = 0;

static int WriteFailingAfterSome(int handle, const void *buffer, unsigned int count)
{
    if (sWritesLeft <= 0)
        return -1;                                    /* the disk is full from here on */
    sWritesLeft--;
    return _write(handle, buffer, count);
}

static BOOL WINAPI MoveFileExFailing(LPCSTR from, LPCSTR to, DWORD flags)
{
    (void)from;
    (void)to;
    (void)flags;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

struct FileFailureCase {
    const char *name;
    void (*arm)(void);      /* points one entry of gFileCalls at a failing stand-in */
};

/* Neither failure leaves a file under the entry's name (nor the temporary file), each is
 * reported on the status line, console and "\status.txt" as a download that could not be
 * stored, and the queue goes on to the next entry. */
TEST_F(Download, FileSystemFailureTable)
{
    const FileFailureCase cases[] = {
        { "a write fails in the middle of the download",
          [] { sWritesLeft = 2; gFileCalls.write = WriteFailingAfterSome; } },
        { "the rename fails after a complete download",
          [] { gFileCalls.moveFileEx = MoveFileExFailing; } },
    };
    const std::string report = kUrl + ": could not be stored";
    for (const FileFailureCase &c : cases) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << c.name;
        NPP instance = NewInstance();
        DeliverStream(instance, "http://h/l.tvn", kUrl + "\nhttp://h/b.zip\n");
        ASSERT_EQ(1u, requests.size()) << c.name;
        c.arm();
        NPStream *stream = BeginStream(instance, kUrl);
        WriteStream(instance, stream, "five pieces of four bytes", 4);
        std::string statusAtEnd;
        onRequest = [&](const Request &request) { statusAtEnd = request.statusText; };
        EndStream(instance, stream, NPRES_DONE);
        onRequest = nullptr;
        RestoreFileCalls();

        EXPECT_FALSE(PathExists(DOWNLOAD "A.ZIP")) << c.name;
        EXPECT_FALSE(PathExists((DOWNLOAD + OwnTempName(".part")))) << c.name;
        EXPECT_EQ(report, statusAtEnd) << c.name;
        EXPECT_TRUE(Sent(report)) << c.name;
        EXPECT_NE(std::string::npos, LogText().find(report)) << c.name;
        EXPECT_EQ((std::vector<std::string>{ kUrl, "http://h/b.zip" }), RequestedUrls())
            << c.name;
    }
}

static BOOL WINAPI CreateDirectoryFailing(LPCSTR path, LPSECURITY_ATTRIBUTES attributes)
{
    (void)path;
    (void)attributes;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

/* A download folder that cannot be created: the console says it was being created and
 * why it failed, and a list that then cannot be kept fetches nothing and says so. */
TEST_F(Download, FolderThatCannotBeCreatedFetchesNothing)
{
    gFileCalls.createDirectory = CreateDirectoryFailing;
    NPP instance = NewInstance();
    EXPECT_TRUE(Sent("Creating download directory: \\download\\"));
    EXPECT_FALSE(PathExists(DOWNLOAD));
    DeliverStream(instance, "http://h/l.tvn", kUrl + "\n");
    EXPECT_TRUE(RequestedUrls().empty());
    EXPECT_TRUE(Sent("The download folder \\download\\ could not be created: access is denied.  "
                     "Nothing can be downloaded - create it, or name another folder in \\brenmar.ini."));
    /* The list is written beside the queue, into this process's own file. */
    EXPECT_EQ("http://h/l.tvn: the list could not be stored as \\download\\" + OwnTempName(".new") +
              " - nothing was fetched.  Check that the download folder can be written and has room.",
              gPlugin.statusText);
}
