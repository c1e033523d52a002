// The viewer macro engine's own steps (API sequences queued under "API" in arrival order, the macro list
// replaced) and the receiver of the viewer macro list: every change refreshes both targets on the UI thread
// with the list as it stands, an updated macro moves last, a removal of an unknown id still refreshes.
#include "client/macros/runtime/viewer_macro_api_client.h"
#include "client/macros/runtime/viewer_macro_engine.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/client/macro_action_handler.h"
#include "tests/common/post_recorder.h"
#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::kova_core::TAction;
using vms_common::kova_core_client::MacroViewer;

class RecordingListTarget : public client_macros::ViewerMacroListTarget {
public:
    void setMacros(const std::vector<MacroViewer>& macros) override
    {
        std::vector<std::string> names;
        for (const MacroViewer& macro : macros) {
            names.push_back(macro.name);
        }
        lists.push_back(names);
    }
    void setNameExists(bool exists) override { answers.push_back(exists); }

    std::vector<std::vector<std::string>> lists;
    std::vector<bool> answers;
};

std::string listSection(const std::string& section, int id, const std::string& name)
{
    return "[" + section + "]\r\nid=" + std::to_string(id) + "\r\nname=" + name + "\r\nactive=1\r\n\r\n";
}

class ViewerMacroList : public ::testing::Test {
protected:
    void SetUp() override { client.setTargets(&page, &engine); }

    // Runs the posted functions in posting order, as the UI thread does.
    void dispatch()
    {
        const auto all = posts.posts(client_macros::ViewerMacroApiClient::kRunFunctionMessage);
        for (size_t i = dispatched; i < all.size(); ++i) {
            (*std::static_pointer_cast<std::function<void()>>(all[i].object))();
        }
        dispatched = all.size();
    }
    std::vector<std::string> engineNames()
    {
        std::vector<std::string> names;
        kova::TReadLocker reader(*engine.macroList().lock);
        for (const auto* macro : engine.macroList()) {
            names.push_back(macro->name);
        }
        return names;
    }

    vexor::test::PostRecorder posts;
    client_macros::ViewerMacroEngine engine;
    RecordingListTarget page;
    client_macros::ViewerMacroApiClient client;
    size_t dispatched = 0;
};

TEST_F(ViewerMacroList, AnUpdatedMacroMovesLastInBothTargets)
{
    client.macrosReceived(listSection("a", 1, "One") + listSection("b", 2, "Two") + listSection("c", 3, "Three"));
    dispatch();
    ASSERT_EQ(page.lists.size(), 1u);
    const std::vector<std::string> first = page.lists.back();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(engineNames(), first);

    client.macroUpdated("[macro]\r\nid=" + std::to_string(1) + "\r\nname=One again\r\n\r\n");
    dispatch();
    ASSERT_EQ(page.lists.size(), 2u);
    EXPECT_EQ(page.lists.back().back(), "One again");
    EXPECT_EQ(page.lists.back().size(), 3u);
    EXPECT_EQ(engineNames(), page.lists.back());
    // The engine's macros run their actions through its handler; the received list's do not.
    {
        kova::TReadLocker reader(*engine.macroList().lock);
        for (auto* macro : engine.macroList()) {
            EXPECT_EQ(static_cast<MacroViewer*>(macro)->actionHandler, &engine.actionHandler());
        }
    }
    for (const MacroViewer& kept : client.macros()) {
        EXPECT_EQ(kept.actionHandler, nullptr);
    }

    // An update of an id not yet listed appends it; a removal of an unknown id still refreshes both.
    client.macroUpdated("[macro]\r\nid=9\r\nname=Nine\r\n\r\n");
    client.macroRemoved(77);
    dispatch();
    ASSERT_EQ(page.lists.size(), 4u);
    EXPECT_EQ(page.lists[2], page.lists[3]);
    EXPECT_EQ(page.lists[3].back(), "Nine");
    EXPECT_EQ(engineNames(), page.lists[3]);
    client.macroRemoved(9);
    dispatch();
    EXPECT_EQ(page.lists.back().size(), 3u);
}

TEST_F(ViewerMacroList, TwoQuickNotificationsRefreshWithTheListAsItStandsThen)
{
    client.macrosReceived(listSection("a", 1, "One"));
    client.macrosReceived(listSection("a", 1, "One") + listSection("b", 2, "Two"));
    dispatch();
    ASSERT_EQ(page.lists.size(), 2u);
    EXPECT_EQ(page.lists[0].size(), 2u);
    EXPECT_EQ(page.lists[1].size(), 2u);
}

TEST_F(ViewerMacroList, AnEmptyListEmptiesBothTargetsAndMissingKeysTakeDefaults)
{
    client.macrosReceived(listSection("a", 1, "One"));
    dispatch();
    client.macrosReceived("[x]\r\nid=4\r\n\r\n");
    dispatch();
    ASSERT_EQ(page.lists.back(), std::vector<std::string>{"NoName"});
    EXPECT_EQ(client.macros().front().timeout, 1000);
    client.macrosReceived("");
    dispatch();
    EXPECT_TRUE(page.lists.back().empty());
    EXPECT_TRUE(engineNames().empty());
}

TEST_F(ViewerMacroList, TheNameAnswerReachesThePage)
{
    client.macroNameExists(true);
    client.macroNameExists(false);
    dispatch();
    EXPECT_EQ(page.answers, (std::vector<bool>{true, false}));
}

TEST(ViewerMacroEngineApi, ASequenceIsQueuedUnderApiInArrivalOrderWhenItEnds)
{
    vexor::test::ScopedLogCapture log;
    client_macros::ViewerMacroEngine engine;
    const auto queued = [&engine] {
        std::vector<std::string> values;
        kova::TMutexLocker locker(engine.actionHandler().mutex);
        for (const auto& item : engine.actionHandler().pending) {
            values.push_back(item->macroName + ":" + item->action.valueText() + (item->lastOfRun ? "!" : ""));
        }
        return values;
    };
    for (int i = 1; i <= 3; ++i) {
        TAction action("SwitchLayout", false);
        action.setValueText("L" + std::to_string(i));
        action.setSequenceId(12);
        action.endOfSequence = i == 3;
        engine.executeApiAction(action);
        if (i < 3) {
            EXPECT_TRUE(queued().empty());
        }
    }
    EXPECT_EQ(queued(), (std::vector<std::string>{"API:L1", "API:L2", "API:L3!"}));
    size_t received = 0;
    for (const auto& line : log.sink().lines()) {
        received += line.text.rfind("MACRO: API action 'SwitchLayout' with value 'L", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(received, 3u);

    // Alone with its end flag, an action is queued at once, also while the engine is off.
    engine.setActive(false);
    EXPECT_TRUE(queued().empty());
    TAction alone("SwitchLayout", false);
    alone.setValueText("Solo");
    alone.endOfSequence = true;
    engine.executeApiAction(alone);
    EXPECT_EQ(queued(), std::vector<std::string>{"API:Solo!"});
}

}  // namespace
