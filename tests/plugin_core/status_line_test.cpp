/* status_line_test.cpp - ShowStatus: the text kept in statusText (cut, never overrun),
 * and which window is asked to repaint. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin_load.h"
#include "plugin_state.h"
#include "reports.h"
#include "test_window.h"

// One row of kLengths: the length of the generated input and how many characters statusText must
// keep.
struct LengthCase {
    size_t length;
    size_t kept;
};

/* Lengths around the 300-byte buffer: a longer text is cut to 299 characters. */
static const LengthCase kLengths[] = {
    { 0, 0 }, { 1, 1 }, { 298, 298 }, { 299, 299 }, { 300, 299 }, { 301, 299 }, { 1000, 299 },
};

TEST(ShowStatus, KeepsTheTextCutAtTheBuffer)
{
    for (const LengthCase &c : kLengths) {
        // Reloads the plug-in state for each row, so characters left from a longer previous row
        // cannot pass for the expected text.
        ReloadPluginState();
        std::string text;
        // Letters cycle a to z so the kept text is compared with the exact prefix. For example,
        // 300 input characters must equal the first 299.
        for (size_t i = 0; i < c.length; i++)
            text += (char)('a' + i % 26);
        ShowStatus(nullptr, text.c_str());
        // strnlen is bounded by STATUS_TEXT_BYTES, so a buffer with no terminator yields 300 and
        // fails without reading past it.
        EXPECT_EQ(c.kept, strnlen(gPlugin.statusText, STATUS_TEXT_BYTES)) << "length " << c.length;
        EXPECT_EQ(text.substr(0, c.kept), std::string(gPlugin.statusText)) << "length " << c.length;
    }
}

/* Callers compose the text in statusText itself and then only ask for the repaint: the
 * instance's window is repainted with the text as composed. */
TEST(ShowStatus, StatusTextItselfIsRepainted)
{
    ReloadPluginState();
    HWND window = CreateTestWindow(10, 10, 200, 24);
    ASSERT_NE(nullptr, window);
    InstanceData data = {};
    BindTestWindow(&data, window);
    // Pumping here flushes the paint from creation and binding, so any update region found
    // afterwards comes from ShowStatus.
    PumpMessages();
    RECT update = {};
    ASSERT_FALSE(GetUpdateRect(window, &update, FALSE)) << "painted before the call";
    NPP_t instance = {};
    instance.pdata = &data;

    snprintf(gPlugin.statusText, STATUS_TEXT_BYTES, "%d new files added to batch.", 3);
    // The text and statusText are the same buffer here. The next check requires the composed text
    // to come through unchanged.
    ShowStatus(&instance, gPlugin.statusText);

    EXPECT_STREQ("3 new files added to batch.", gPlugin.statusText);
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE)) << "the window was not asked to repaint";
    UnbindTestWindow(&data);
    DestroyWindow(window);
}

TEST(ShowStatus, InstanceWithoutWindowOnlyChangesTheText)
{
    ReloadPluginState();
    // One instance has no pdata and one has a record with no bound window; for both, only
    // statusText may change.
    NPP_t noData = {};
    InstanceData unbound = {};
    NPP_t withData = {};
    withData.pdata = &unbound;
    ShowStatus(&noData, "one");
    EXPECT_STREQ("one", gPlugin.statusText);
    ShowStatus(&withData, "two");
    EXPECT_STREQ("two", gPlugin.statusText);
}

TEST(ShowStatus, OnlyTheInstancesOwnWindowIsInvalidated)
{
    ReloadPluginState();
    HWND first = CreateTestWindow(10, 10, 200, 24);
    HWND second = CreateTestWindow(10, 60, 200, 24);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    InstanceData firstData = {}, secondData = {};
    BindTestWindow(&firstData, first);
    BindTestWindow(&secondData, second);
    PumpMessages();
    NPP_t instance = {};
    instance.pdata = &firstData;

    ShowStatus(&instance, "Downloading file #1 of 2: A.ZIP...");

    RECT update = {};
    EXPECT_TRUE(GetUpdateRect(first, &update, FALSE));
    RECT client = {};
    GetClientRect(first, &client);
    // An update rectangle equal to the client rectangle means the whole client area was
    // invalidated, not just the text's cell.
    EXPECT_TRUE(EqualRect(&update, &client)) << "the whole client area";
    EXPECT_FALSE(GetUpdateRect(second, &update, FALSE));
    // Unbinding restores each window's own procedure and deletes its brush before the window is
    // destroyed.
    UnbindTestWindow(&firstData);
    UnbindTestWindow(&secondData);
    DestroyWindow(first);
    DestroyWindow(second);
}
