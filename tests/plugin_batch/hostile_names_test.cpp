/* hostile_names_test.cpp - entries of a queue whose local name would lead elsewhere or open
 * a device: reported and skipped, their safe neighbours fetched. */
#include "batch_fixture.h"

class HostileNames : public PluginTest {};

/* Hostile entries in a queue are reported and skipped: nothing is requested for them and
 * nothing is created outside the download folder; safe neighbours are fetched. */
TEST_F(HostileNames, QueueTable)
{
    const std::string hostile[] = {
        "http://h/..", "http://h/.", "http://h/CON", "http://h/nul.txt", "http://h/com1",
        "http://h/a:b", "http://h/x\x01y", "http://h/con?id=1", "http://h/brenmar.txt",
        "http://h/. .", "http://h/" + std::string(260, 'L'),
    };
    for (const std::string &entry : hostile) {
        ASSERT_NO_FATAL_FAILURE(ResetForNextRow()) << entry;
        NPP instance = NewInstance();
        DeliverStream(instance, "http://h/l.tvn", entry + "\nhttp://h/safe.zip\n");
        ServeBatch(instance);
        EXPECT_EQ(std::vector<std::string>{ "http://h/safe.zip" }, RequestedUrls()) << entry;
        bool reported = false;
        for (const std::string &line : ConsoleLines())
            reported |= line.find("skipped") != std::string::npos;
        EXPECT_TRUE(reported) << entry;
        EXPECT_EQ((std::vector<std::string>{ "SAFE.ZIP" }), FilesIn(DOWNLOAD)) << entry;
        EXPECT_FALSE(PathExists("\\brenmar.txt")) << entry;
    }
}

/* A path component climbing out of the folder is dropped: the file lands inside. */
TEST_F(HostileNames, ClimbingPathStaysInside)
{
    NPP instance = NewInstance();
    DeliverStream(instance, "http://h/l.tvn", "..\\..\\evil.txt\n");
    ServeBatch(instance);
    EXPECT_EQ((std::vector<std::string>{ "EVIL.TXT" }), FilesIn(DOWNLOAD));
    EXPECT_FALSE(PathExists("\\evil.txt"));
}

/* The unsafe-name report names the entry. */
TEST_F(HostileNames, ReportNamesTheEntry)
{
    NPP instance = NewInstance();
    DeliverStream(instance, "http://h/l.tvn", "http://h/CON\n");
    EXPECT_TRUE(Sent("http://h/CON: not a safe file name - skipped..."));
    EXPECT_TRUE(RequestedUrls().empty());
}
