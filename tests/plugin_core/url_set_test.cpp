/* url_set_test.cpp - the set of queued URLs: exact matches only, growth past its first
 * table and block, back to empty, and the value kept with a text. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "url_set.h"

struct LookupCase {
    const char *text;
    bool        held;
};

TEST(UrlSet, HoldsExactlyWhatWasAdded)
{
    UrlSet set = {};
    EXPECT_EQ(URL_SET_ADDED, UrlSetAdd(&set, "http://h/a.zip"));
    EXPECT_EQ(URL_SET_ADDED, UrlSetAdd(&set, ""));
    EXPECT_EQ(URL_SET_PRESENT, UrlSetAdd(&set, "http://h/a.zip"));
    EXPECT_EQ(2u, set.count);
    const LookupCase cases[] = {
        { "http://h/a.zip", true },
        { "", true },
        { "http://h/A.zip", false },      /* letter case counts */
        { "http://h/a.zip ", false },     /* so does a trailing blank */
        { "http://h/a.zi", false },       /* and a prefix */
        { "http://h/b.zip", false },
    };
    for (const LookupCase &c : cases)
        EXPECT_EQ(c.held, UrlSetContains(&set, c.text) != 0) << "text: \"" << c.text << "\"";
    EXPECT_EQ(0, UrlSetContains(&set, nullptr));
    EXPECT_EQ(URL_SET_NO_MEMORY, UrlSetAdd(&set, nullptr));
    EXPECT_EQ(URL_SET_NO_MEMORY, UrlSetAdd(nullptr, "x"));
    UrlSetClear(&set);
    EXPECT_EQ(0u, set.count);
    EXPECT_EQ(0, UrlSetContains(&set, "http://h/a.zip"));
    EXPECT_EQ(URL_SET_ADDED, UrlSetAdd(&set, "http://h/a.zip"));   /* usable again */
    UrlSetClear(&set);
}

/* Far more texts than the first table and block hold, long ones among them: each is found
 * once added, none before, and the table stays at most half full. */
TEST(UrlSet, GrowsWithoutLosingTexts)
{
    UrlSet set = {};
    std::vector<std::string> texts;
    for (int i = 0; i < 40000; i++)
        texts.push_back("http://server.example/files/" + std::string(i % 7 == 0 ? 150 : 0, 'p') +
                        std::to_string(i) + ".zip");
    for (size_t i = 0; i < texts.size(); i++) {
        ASSERT_EQ(0, UrlSetContains(&set, texts[i].c_str())) << texts[i];
        ASSERT_EQ(URL_SET_ADDED, UrlSetAdd(&set, texts[i].c_str())) << texts[i];
    }
    EXPECT_EQ(texts.size(), set.count);
    EXPECT_LE(set.count * 2, set.slotCount);
    for (const std::string &text : texts)
        ASSERT_NE(0, UrlSetContains(&set, text.c_str())) << text;
    for (const std::string &text : texts)
        ASSERT_EQ(URL_SET_PRESENT, UrlSetAdd(&set, text.c_str())) << text;
    EXPECT_EQ(texts.size(), set.count);
    UrlSetClear(&set);
}

/* A value kept with a text is found through the text alone, exact and unchanged by a
 * second add; a text added without one has the empty value; the values survive growth. */
TEST(UrlSet, KeepsAValueWithEachText)
{
    UrlSet set = {};
    EXPECT_EQ(URL_SET_ADDED, UrlSetAddWithValue(&set, "\\DOWNLOAD\\GET.PHP", "http://h/get.php?id=1"));
    EXPECT_EQ(URL_SET_PRESENT, UrlSetAddWithValue(&set, "\\DOWNLOAD\\GET.PHP", "http://h/get.php?id=2"));
    EXPECT_EQ(URL_SET_ADDED, UrlSetAdd(&set, "\\DOWNLOAD\\A.ZIP"));
    EXPECT_EQ(URL_SET_ADDED, UrlSetAddWithValue(&set, "\\DOWNLOAD\\B.ZIP", nullptr));
    const struct {
        const char *text;
        const char *value;    /* null: not held */
    } cases[] = {
        { "\\DOWNLOAD\\GET.PHP", "http://h/get.php?id=1" },
        { "\\DOWNLOAD\\A.ZIP", "" },
        { "\\DOWNLOAD\\B.ZIP", "" },
        { "\\DOWNLOAD\\get.php", nullptr },
        { "http://h/get.php?id=1", nullptr },   /* a value is no text of the set */
        { "", nullptr },
    };
    for (const auto &c : cases) {
        const char *value = UrlSetValueOf(&set, c.text);
        if (c.value == nullptr)
            EXPECT_EQ(nullptr, value) << c.text;
        else
            EXPECT_STREQ(c.value, value != nullptr ? value : "(not held)") << c.text;
    }
    EXPECT_EQ(nullptr, UrlSetValueOf(&set, nullptr));
    EXPECT_EQ(nullptr, UrlSetValueOf(nullptr, "x"));

    for (int i = 0; i < 20000; i++) {
        std::string text = "\\DOWNLOAD\\F" + std::to_string(i);
        ASSERT_EQ(URL_SET_ADDED, UrlSetAddWithValue(&set, text.c_str(), ("u" + std::to_string(i)).c_str()));
    }
    for (int i = 0; i < 20000; i += 997)
        EXPECT_STREQ(("u" + std::to_string(i)).c_str(),
                     UrlSetValueOf(&set, ("\\DOWNLOAD\\F" + std::to_string(i)).c_str()));
    EXPECT_STREQ("http://h/get.php?id=1", UrlSetValueOf(&set, "\\DOWNLOAD\\GET.PHP"));
    UrlSetClear(&set);
    EXPECT_EQ(nullptr, UrlSetValueOf(&set, "\\DOWNLOAD\\GET.PHP"));
}
