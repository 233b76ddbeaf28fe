/* press_fixture.h - a plug-in with its status line's instance as the Java peer, and one
 * "ADD TO BATCH" press of the Batch Download Window as its page script makes it: the
 * fixture of the tests that press the window's buttons. */
#ifndef PRESS_FIXTURE_H
#define PRESS_FIXTURE_H

#include <string>
#include <vector>

#include "batch_fixture.h"
#include "page_natives.h"

class PressTest : public PluginTest {
protected:
    NPP statusLine = nullptr;

    void SetUp() override
    {
        PluginTest::SetUp();
        statusLine = NewInstance({ { "name", "Simple" }, { "INWINDOW", "yes" } });
        PeerIs(statusLine);
    }

    /* One "ADD TO BATCH" press with these ticked files, as saveArray() makes it. */
    void Press(const std::vector<std::string> &ticked)
    {
        native_Simple_saveString(jri.env(), peer, JavaString("0"), 0);
        for (size_t i = 0; i < ticked.size(); i++)
            native_Simple_saveString(jri.env(), peer, JavaString(ticked[i].c_str()),
                                     (jint)(i + 1));
        native_Simple_saveString(jri.env(), peer, nullptr, -1);
    }
};

#endif /* PRESS_FIXTURE_H */
