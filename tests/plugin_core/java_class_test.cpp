/* java_class_test.cpp - NPP_GetJavaClass: the user-agent rule, a browser without Java, a
 * runtime without the class Simple. */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>

#include "fake_browser.h"
#include "fake_jri.h"
#include "java_bindings.h"
#include "np_entry_points.h"
#include "plugin_load.h"
#include "plugin_state.h"
#include "reports.h"
#include "streams.h"

/* Sets or removes HTTP_USER_AGENT for the C runtime's getenv. */
static void SetUserAgent(const char *agent)
{
    // An empty value after the "=" is what makes the Microsoft C runtime's _putenv remove the
    // variable, so a null agent means "variable not set" rather than a variable holding an empty
    // text.
    std::string assignment = std::string(USER_AGENT_VARIABLE "=") + (agent != nullptr ? agent : "");
    _putenv(assignment.c_str());
}

// One row of the table below: name, agent, javaEnv and simpleClass set up the run, and the other
// members are what the row expects once NPP_GetJavaClass has returned.
struct JavaClassCase {
    const char *name;
    const char *agent;         /* null: variable not set */
    bool        javaEnv;       /* the browser offers an environment */
    bool        simpleClass;   /* the environment has Simple */
    bool        returnsSimple;
    bool        bridge;        /* javaEnv left set */
    int         envAsked;      /* NPN_GetJavaEnv calls */
    bool        pluginBound;   /* netscape/plugin/Plugin bound afterwards */
};

// The rows match "MSIE" with its case, so "msie" and "MSI" still get the bridge. A refused agent
// asks the browser nothing and binds no class. A browser without Java is still asked once. A
// runtime without Simple still binds the Plugin class, but returns null and clears javaEnv.
static const JavaClassCase kCases[] = {
    { "no agent variable",          nullptr,                               true,  true,  true,  true,  1, true },
    { "navigator agent",            "Mozilla/3.01 (Win95; I)",             true,  true,  true,  true,  1, true },
    { "MSIE agent",                 "Mozilla/2.0 (compatible; MSIE 3.02)", true,  true,  false, false, 0, false },
    { "MSIE alone",                 "MSIE",                                true,  true,  false, false, 0, false },
    { "msie in small letters",      "Mozilla/2.0 (compatible; msie 3.02)", true,  true,  true,  true,  1, true },
    { "MSI only",                   "MSI",                                 true,  true,  true,  true,  1, true },
    { "browser without Java",       nullptr,                               false, true,  false, false, 1, false },
    { "no class Simple",            nullptr,                               true,  false, false, false, 1, true },
};

TEST(GetJavaClass, UserAgentJavaAndClassDecideTheBridge)
{
    for (const JavaClassCase &c : kCases) {
        SetUserAgent(c.agent);
        // The Plugin class is in the runtime of every row, and Simple is added per row, so the
        // rows differ only in whether Simple can be found.
        std::vector<FakeJavaClass> classes = { FakeJri::PluginClass() };
        if (c.simpleClass)
            classes.push_back(FakeJri::SimpleClass());
        FakeJri jri(classes);
        FakeBrowser browser;
        browser.javaEnv = c.javaEnv ? jri.env() : nullptr;
        // State is reset before navigatorFuncs and javaEnv are written, so the reset cannot undo
        // either write.
        ReloadPluginState();
        gPlugin.navigatorFuncs = &browser.funcs;
        // Any non-null address serves here; rows that expect no bridge then check that
        // NPP_GetJavaClass wrote null over it.
        gPlugin.javaEnv = (JRIEnv *)&c;     /* a stale value must not survive a refusal */

        jref result = NPP_GetJavaClass();

        EXPECT_EQ(c.returnsSimple ? jri.ClassOf("Simple") : nullptr, result) << c.name;
        EXPECT_EQ(c.bridge ? jri.env() : nullptr, gPlugin.javaEnv) << c.name;
        // Zero for the MSIE rows shows that the agent is looked at before the browser is asked for
        // an environment.
        EXPECT_EQ(c.envAsked, browser.CountOf(FAKE_NPN_GETJAVAENV)) << c.name;
        EXPECT_EQ(c.pluginBound, gPluginClassBinding.classRef != nullptr) << c.name;
        EXPECT_EQ(c.returnsSimple, gSimpleBinding.classRef != nullptr) << c.name;
        // Without an environment there must be no runtime call of any kind on record.
        if (c.envAsked == 0) {
            EXPECT_TRUE(jri.calls.empty()) << c.name;
        }
    }
    // Left unset so that later tests start without an agent.
    SetUserAgent(nullptr);
}

TEST(GetJavaClass, BindsPluginClassBeforeSimple)
{
    SetUserAgent(nullptr);
    FakeJri jri;
    FakeBrowser browser;
    browser.javaEnv = jri.env();
    ReloadPluginState();
    gPlugin.navigatorFuncs = &browser.funcs;
    ASSERT_NE(nullptr, NPP_GetJavaClass());
    // The recorded FindClass calls, in the order they were made.
    std::vector<FakeJriCall> finds = jri.CallsAt(JRI_SLOT(FindClass));
    ASSERT_EQ(2u, finds.size());
    EXPECT_EQ("netscape/plugin/Plugin", finds[0].name);
    EXPECT_EQ("Simple", finds[1].name);
}

/* With an "MSIE" agent the plug-in loads without a bridge: console lines make no call,
 * and shutdown makes none either. */
TEST(GetJavaClass, MsieLoadMakesNoJavaOrBrowserCallForConsoleOrShutdown)
{
    SetUserAgent("Mozilla/2.0 (compatible; MSIE 3.0; Windows 95)");
    FakeJri jri;
    FakeBrowser browser;
    browser.javaEnv = jri.env();
    browser.javaPeer = jri.NewObjectOf("Simple");
    NPPluginFuncs table;
    // LoadPlugin goes through the fake browser, so from here on every browser call is recorded.
    ASSERT_EQ(NPERR_NO_ERROR, LoadPlugin(browser, &table));
    EXPECT_EQ(nullptr, table.javaClass);
    // urlnotify is still filled in, so the agent withholds the Java class and not the whole table.
    EXPECT_EQ(NPP_URLNotify, table.urlnotify);
    // Everything after this point, console lines and shutdown alike, must add no browser call.
    size_t before = browser.calls.size();
    NPP_t instance = {};
    ConsoleMessage(&instance, "a line", -1);
    ConsoleMessage(&instance, "", -1);
    EXPECT_EQ(NPERR_NO_ERROR, NP_Shutdown());
    EXPECT_EQ(before, browser.calls.size());
    EXPECT_TRUE(jri.calls.empty());
    SetUserAgent(nullptr);
}
