// The plug-in lists of the macro editor rows over a plug-in API that answers canned replies on its own
// worker and hands them to the UI thread: which plug-ins are listed and in which order, the settings entries
// of each, when the row hears that the list is complete, cancellation, and replies of an earlier rebuild.
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/client_macros/plugin_api_fake.h"
#include "tests/common/test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using client_macros_test::FakePluginApi;

std::string pluginListFixture()
{
    return vexor::test::readFile(vexor::test::dataDir() + "/client_macros/plugin_list.xml");
}

std::string pluginSettingsFixture()
{
    return vexor::test::readFile(vexor::test::dataDir() + "/client_macros/plugin_settings.xml");
}

// Every path of the fixture list answers the fixture's settings (two groups of two subgroups).
std::map<std::string, FakePluginApi::Reply> fixtureReplies()
{
    std::map<std::string, FakePluginApi::Reply> replies;
    replies["/plugins"] = {200, pluginListFixture()};
    for (const char* path : {"/plugins/lights/getactions", "/plugins/lights2/getactions", "/plugins/Lights/getactions",
                             "/plugins/gate/getactions", "/plugins/gate/getsignals", "/plugins/calendar/getactions",
                             "/plugins/calendar/getsignals"}) {
        replies[path] = {200, pluginSettingsFixture()};
    }
    return replies;
}

std::string threePlugins()
{
    return "<pluginlist><plugin name='C'><commandlist><command type='actions' get='/c'/></commandlist></plugin>"
           "<plugin name='A'><commandlist><command type='actions' get='/a'/></commandlist></plugin>"
           "<plugin name='B'><commandlist><command type='actions' get='/b'/></commandlist></plugin></pluginlist>";
}

std::string oneSubgroup(const std::string& name)
{
    return "<settings><group id='4'><subgroup id='1' name='" + name + "'/></group></settings>";
}

// A controller with its fake API, and handlers that count their completions.
class PluginListsTest : public ::testing::Test {
protected:
    void SetUp() override { client_macros_test::app(); }

    FakePluginApi& start(std::map<std::string, FakePluginApi::Reply> replies)
    {
        auto api = std::make_unique<FakePluginApi>(std::move(replies));
        fake = api.get();
        ctrl = std::make_unique<MacroPluginCtrl>(std::move(api));
        return *fake;
    }

    std::shared_ptr<ModelHandler> handlerFor(const std::shared_ptr<PluginInfoList>& list, int& loaded,
                                             std::vector<int>* deliveredAtLoad = nullptr)
    {
        auto handler = std::make_shared<ModelHandler>();
        handler->model = list;
        handler->onLoaded = [this, &loaded, deliveredAtLoad] {
            ++loaded;
            if (deliveredAtLoad != nullptr) {
                deliveredAtLoad->push_back(fake->delivered());
            }
        };
        return handler;
    }

    bool waitDelivered(int count)
    {
        return QTest::qWaitFor([&] { return fake->delivered() >= count; }, 20000);
    }

    static std::vector<std::string> names(const PluginInfoList& list)
    {
        std::vector<std::string> result;
        for (const PluginInfo& info : list.items) {
            result.push_back(info.name);
        }
        return result;
    }

    client_macros_test::PluginTestPoster poster;
    FakePluginApi* fake = nullptr;  // Owned by ctrl.
    std::unique_ptr<MacroPluginCtrl> ctrl;
};

}  // namespace

TEST_F(PluginListsTest, ActionListInByteOrderWithFourEntriesEach)
{
    start(fixtureReplies());
    auto list = std::make_shared<PluginInfoList>();
    int loaded = 0;
    std::vector<int> deliveredAtLoad;
    ctrl->requestPluginList("actions", handlerFor(list, loaded, &deliveredAtLoad));
    // One list reply and one settings reply per listed plug-in.
    ASSERT_TRUE(waitDelivered(5));

    // Upper case first, a name before its extensions; Gate's first "actions" command has an empty "get".
    EXPECT_EQ(names(*list), (std::vector<std::string>{"Calendar", "Lights", "Lights2", "lights"}));
    EXPECT_EQ(list->current, -1);
    EXPECT_EQ(list->items[0].settingsPath, "/plugins/calendar/getactions");
    // "Actions" is no match for "actions": the second command is.
    EXPECT_EQ(list->items[1].settingsPath, "/plugins/Lights/getactions");
    EXPECT_EQ(list->items[2].settingsPath, "/plugins/lights2/getactions");
    for (const PluginInfo& info : list->items) {
        ASSERT_EQ(info.settings.items.size(), 4u) << info.name;
        const std::vector<std::string> entries{"SwitchOn", "SwitchOff", "Evening", "Night"};
        for (size_t i = 0; i < entries.size(); ++i) {
            const reflect::PluginSettings& entry = info.settings.items[i];
            EXPECT_EQ(entry.name, entries[i]);
            ASSERT_EQ(entry.groups.size(), 1u);
            EXPECT_EQ(entry.groups[0].id, 0);
            EXPECT_EQ(entry.groups[0].name, "");
            ASSERT_EQ(entry.groups[0].subgroups.size(), 1u);
            EXPECT_EQ(entry.groups[0].subgroups[0].name, entries[i]);
        }
        EXPECT_EQ(info.settings.items[0].groups[0].subgroups[0].id, 51);
        EXPECT_EQ(info.settings.items[0].groups[0].subgroups[0].settings.size(), 2u);
        EXPECT_EQ(info.settings.current, -1);
    }
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(deliveredAtLoad, std::vector<int>{5});
    EXPECT_EQ(fake->requests(),
              (std::vector<std::string>{"/plugins", "/plugins/calendar/getactions", "/plugins/Lights/getactions",
                                        "/plugins/lights2/getactions", "/plugins/lights/getactions"}));
}

TEST_F(PluginListsTest, PluginOfBothKindsIsListedInEachWithItsOwnPath)
{
    start(fixtureReplies());
    auto actions = std::make_shared<PluginInfoList>();
    auto signalList = std::make_shared<PluginInfoList>();
    int actionsLoaded = 0;
    int signalsLoaded = 0;
    ctrl->requestPluginList("actions", handlerFor(actions, actionsLoaded));
    ctrl->requestPluginList("signals", handlerFor(signalList, signalsLoaded));
    ASSERT_TRUE(waitDelivered(2 + 4 + 2));
    EXPECT_EQ(names(*signalList), (std::vector<std::string>{"Calendar", "Gate"}));
    EXPECT_EQ(signalList->items[0].settingsPath, "/plugins/calendar/getsignals");
    EXPECT_EQ(signalList->items[1].settingsPath, "/plugins/gate/getsignals");
    EXPECT_EQ(actions->items[0].settingsPath, "/plugins/calendar/getactions");
    EXPECT_EQ(actionsLoaded, 1);
    EXPECT_EQ(signalsLoaded, 1);
}

TEST_F(PluginListsTest, LoadedOnceAfterTheLastReplyAndNeverWhenItFails)
{
    struct Case {
        const char* failing;  // path answering 404; empty for none
        int loaded;
        int settingsFilled;
    };
    const Case cases[] = {{"", 1, 3}, {"/c", 0, 2}, {"/a", 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        std::map<std::string, FakePluginApi::Reply> replies{{"/plugins", {200, threePlugins()}},
                                                            {"/a", {200, oneSubgroup("Open")}},
                                                            {"/b", {200, oneSubgroup("Close")}},
                                                            {"/c", {200, oneSubgroup("Flash")}}};
        if (*c.failing != '\0') {
            replies[c.failing].status = 404;
        }
        start(std::move(replies));
        auto list = std::make_shared<PluginInfoList>();
        int loaded = 0;
        std::vector<int> deliveredAtLoad;
        ctrl->requestPluginList("actions", handlerFor(list, loaded, &deliveredAtLoad));
        // Every request has been served and every reply handed over once the worker served all four paths
        // and the last one that answers has been delivered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake->requests().size() == 4; }, 20000));
        ASSERT_TRUE(waitDelivered(1 + c.settingsFilled));
        EXPECT_EQ(names(*list), (std::vector<std::string>{"A", "B", "C"}));
        int filled = 0;
        for (const PluginInfo& info : list->items) {
            filled += info.settings.items.empty() ? 0 : 1;
        }
        EXPECT_EQ(filled, c.settingsFilled);
        EXPECT_EQ(loaded, c.loaded);
        if (c.loaded == 1) {
            EXPECT_EQ(deliveredAtLoad, std::vector<int>{1 + c.settingsFilled});
            EXPECT_EQ(list->items[2].settings.items[0].name, "Flash");
        }
        ctrl.reset();
    }
}

TEST_F(PluginListsTest, NoMatchingPluginLeavesTheListEmptyAndCallsNothing)
{
    start({{"/plugins",
            {200, "<pluginlist><plugin name='X'><commandlist><command type='settings' get='/x'/>"
                  "</commandlist></plugin></pluginlist>"}}});
    auto list = std::make_shared<PluginInfoList>();
    list->items.push_back(PluginInfo{"stale", "/stale", {}});
    list->current = 0;
    int loaded = 0;
    ctrl->requestPluginList("actions", handlerFor(list, loaded));
    ASSERT_TRUE(waitDelivered(1));
    EXPECT_TRUE(list->items.empty());
    EXPECT_EQ(list->current, -1);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(fake->requests(), std::vector<std::string>{"/plugins"});
}

TEST_F(PluginListsTest, FailedListRequestKeepsThePreviousList)
{
    start({{"/plugins", {500, ""}}});
    auto list = std::make_shared<PluginInfoList>();
    list->items.push_back(PluginInfo{"kept", "/kept", {}});
    int loaded = 0;
    ctrl->requestPluginList("actions", handlerFor(list, loaded));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->requests().size() == 1; }, 20000));
    ctrl.reset();  // joins the worker: nothing can be handed over any more
    QCoreApplication::processEvents();
    EXPECT_EQ(names(*list), std::vector<std::string>{"kept"});
    EXPECT_EQ(loaded, 0);
}

TEST_F(PluginListsTest, CancelledAfterTheListReplyMakesNoSettingsRequest)
{
    start(fixtureReplies());
    auto list = std::make_shared<PluginInfoList>();
    int loaded = 0;
    auto handler = handlerFor(list, loaded);
    ctrl->requestPluginList("actions", handler);
    // The list reply is handed over but not handled before the UI thread runs again.
    handler->cancelled.exchange(true);
    ASSERT_TRUE(waitDelivered(1));
    EXPECT_EQ(names(*list), (std::vector<std::string>{"Calendar", "Lights", "Lights2", "lights"}));
    for (const PluginInfo& info : list->items) {
        EXPECT_TRUE(info.settings.items.empty());
    }
    EXPECT_EQ(fake->calls(), 1);
    EXPECT_EQ(loaded, 0);
}

TEST_F(PluginListsTest, CancelledWhileSettingsArePendingStopsTheCompletion)
{
    FakePluginApi& api = start(fixtureReplies());
    auto list = std::make_shared<PluginInfoList>();
    int loaded = 0;
    auto handler = handlerFor(list, loaded);
    ctrl->requestPluginList("actions", handler);
    ASSERT_TRUE(waitDelivered(1));
    // The row lets go: the replies under way still fill their entries, the completion never comes.
    handler->cancelled.exchange(true);
    ASSERT_TRUE(waitDelivered(5));
    EXPECT_EQ(api.requests().size(), 5u);
    EXPECT_EQ(list->items[3].settings.items.size(), 4u);
    EXPECT_EQ(loaded, 0);

    // A handler cancelled the way rows do it drops its list: a late list reply then fills nothing.
    auto released = handlerFor(list, loaded);
    ctrl->requestPluginList("actions", released);
    cancelPluginList(*released);
    EXPECT_EQ(released->model, nullptr);
    EXPECT_FALSE(released->onLoaded);
    ASSERT_TRUE(waitDelivered(6));
    EXPECT_EQ(list->items.size(), 4u);
    EXPECT_EQ(list->items[0].settings.items.size(), 4u);
    EXPECT_EQ(api.requests().size(), 6u);
}

TEST_F(PluginListsTest, ReplyOfAnEarlierBuildNeverLandsInTheNewList)
{
    start(fixtureReplies());
    auto list = std::make_shared<PluginInfoList>();
    int firstLoaded = 0;
    int secondLoaded = 0;
    // Both list replies are handled before any settings reply: the first build's four settings requests
    // are queued behind the second list request.
    ctrl->requestPluginList("actions", handlerFor(list, firstLoaded));
    ctrl->requestPluginList("actions", handlerFor(list, secondLoaded));
    ASSERT_TRUE(waitDelivered(2 + 4 + 4));
    EXPECT_EQ(list->build, 2u);
    ASSERT_EQ(list->items.size(), 4u);
    for (const PluginInfo& info : list->items) {
        EXPECT_EQ(info.settings.items.size(), 4u) << info.name;
    }
    EXPECT_EQ(firstLoaded, 0);
    EXPECT_EQ(secondLoaded, 1);
}

TEST_F(PluginListsTest, RepliesAfterTheControllerIsGoneRunNothing)
{
    start(fixtureReplies());
    auto list = std::make_shared<PluginInfoList>();
    int loaded = 0;
    ctrl->requestPluginList("actions", handlerFor(list, loaded));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->requests().size() == 1; }, 20000));
    ctrl.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->items.empty());
    EXPECT_EQ(loaded, 0);
}
