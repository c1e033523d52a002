// The rows' lifetimes in their row list: device lists rebuilt many times (each rebuild releases the device
// refs of the last), a row taken out of its item and destroyed in the same call stack, the rest destroyed
// with their list; and plug-in list requests of many rows cancelled and dropped while their replies are
// under way. Run under the address and thread sanitizers.
#include "client/macros/editors/rows/macro_action_view.h"
#include "client/macros/editors/rows/macro_plugin_ctrl.h"
#include "client/macros/editors/rows/macro_signal_view.h"
#include "client/macros/models/macro_row_models.h"
#include "client/macros/parameters/action_parameter_configurator.h"
#include "client/macros/parameters/signal_parameter_configurator.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/client_macros/plugin_api_fake.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The ids depend on the round: with at most 7 devices a round, round 2 gives 200 to 206 and no id
// comes back in a later round. A selection left from an earlier list is therefore recognisable by
// its id.
std::vector<MacroDevice> lifecycleDevices(int count, int round)
{
    std::vector<MacroDevice> devices;
    for (int i = 0; i < count; ++i) {
        MacroDevice device;
        // The servers cycle through 1, 2 and 3, so the device at index 4 belongs to server 2.
        device.serverId = std::to_string(1 + i % 3);
        device.deviceId = round * 100 + i;
        device.name = "Camera " + std::to_string(round) + "." + std::to_string(i);
        device.location = i % 2 == 0 ? "Hall" : "";
        device.mivelActive = true;
        devices.push_back(device);
    }
    return devices;
}

}  // namespace

TEST(MacroRowsLifecycle, DeviceListsRebuiltThenRowsDestroyedWithTheirList)
{
    client_macros_test::app();
    // The views keep plain pointers to the configurators. As locals of the test these outlive the
    // list, which is deleted before the test ends.
    ActionParameterConfigurator actionConfigurator;
    SignalParameterConfigurator signalConfigurator;
    std::vector<std::unique_ptr<MacroActionModelWrapper>> actions;
    std::vector<std::unique_ptr<MacroSignalModelWrapper>> signalRows;
    std::vector<MacroActionView*> actionViews;
    std::vector<MacroSignalView*> signalViews;
    // The list is a raw pointer so that the test itself decides when it goes, while the wrappers
    // still exist.
    auto* list = new QCustomListWidget();
    for (int i = 0; i < 3; ++i) {
        actions.push_back(std::make_unique<MacroActionModelWrapper>());
        auto* actionView = new MacroActionView(1);
        // The configurator is set before reset() and before the view joins its wrapper, so it is
        // in place for whatever those calls bring about.
        actionView->parameterConfigurator = &actionConfigurator;
        actionView->reset();
        actions.back()->addView(actionView);
        actions.back()->action.sourceType = 1;
        list->addItemWidget(actionView);
        actionViews.push_back(actionView);

        signalRows.push_back(std::make_unique<MacroSignalModelWrapper>());
        auto* signalView = new MacroSignalView(1);
        signalView->parameterConfigurator = &signalConfigurator;
        signalView->mivelOffered = true;
        signalView->reset();
        signalRows.back()->addView(signalView);
        signalRows.back()->signal.sourceType = i == 0 ? 5 : 1;
        list->addItemWidget(signalView);
        signalViews.push_back(signalView);
    }
    list->show();

    for (int round = 0; round < 100; ++round) {
        // The count runs from 1 to 7 and then falls back to 1, so the lists both grow and shrink
        // sharply between rebuilds.
        const int count = 1 + round % 7;
        for (size_t i = 0; i < actions.size(); ++i) {
            actions[i]->cameras.items = lifecycleDevices(count, round);
            // The action points at the last device of its list. In round 8 the count is 2, which
            // makes it device 801 on server 2, in line with lifecycleDevices.
            actions[i]->action.setParameter("deviceid", std::to_string(round * 100 + count - 1), "string");
            actions[i]->action.setParameter("serverid", std::to_string(1 + (count - 1) % 3), "string");
            actions[i]->notifyViews();
            // The pointer is fetched again after each notifyViews and not kept across rounds,
            // because a rebuild releases the refs of the list before.
            const DeviceRef* selected = actionViews[i]->selectedDevice();
            ASSERT_NE(selected, nullptr);
            EXPECT_EQ(selected->deviceId, round * 100 + count - 1);

            signalRows[i]->cameras.items = lifecycleDevices(count, round);
            signalRows[i]->notifyViews();
            ASSERT_NE(signalViews[i]->selectedDevice(), nullptr);
            // The test sets no deviceid on the signals, and the expected selection is the same id
            // in every round. It lies far above the ids lifecycleDevices makes here, which end at
            // 9901.
            EXPECT_EQ(signalViews[i]->selectedDevice()->deviceId, 134217731);
        }
    }

    // A removed row leaves its item and goes at once; an event loop turn later nothing deletes it again.
    actions[1]->removeView(actionViews[1]);
    delete list->takeItemWidget(list->rowOfItemWidget(actionViews[1]));
    QApplication::processEvents();
    for (size_t i = 0; i < actions.size(); ++i) {
        actions[i]->removeView(actionViews[i]);
        signalRows[i]->removeView(signalViews[i]);
    }
    // The views still in the list go with it. The wrappers and configurators stay until the end of
    // the test.
    delete list;
    QApplication::processEvents();
}

TEST(MacroRowsLifecycle, PluginRequestsCancelledAndDroppedWhileRepliesRun)
{
    client_macros_test::app();
    client_macros_test::PluginTestPoster poster;
    std::map<std::string, client_macros_test::FakePluginApi::Reply> replies;
    // The list names two plug-ins, and the path in each one's get attribute leads to a further
    // reply with its settings. One loaded list therefore takes three replies: /plugins, /a and /b.
    replies["/plugins"] = {200, "<pluginlist><plugin name='A'><commandlist><c type='actions' get='/a'/></commandlist>"
                                "</plugin><plugin name='B'><commandlist><c type='actions' get='/b'/></commandlist>"
                                "</plugin></pluginlist>"};
    replies["/a"] = {200, "<settings><group><subgroup name='On'/></group></settings>"};
    replies["/b"] = {200, "<settings><group><subgroup name='Off'/></group></settings>"};
    auto api = std::make_unique<client_macros_test::FakePluginApi>(replies);
    // Ownership of the fake moves into the controller on the next line, so this pointer is valid
    // only until ctrl.reset().
    client_macros_test::FakePluginApi* fake = api.get();
    auto ctrl = std::make_unique<MacroPluginCtrl>(std::move(api));

    constexpr int rows = 20;
    std::vector<std::shared_ptr<ModelHandler>> handlers;
    std::vector<std::shared_ptr<PluginInfoList>> lists;
    int loaded = 0;
    for (int i = 0; i < rows; ++i) {
        lists.push_back(std::make_shared<PluginInfoList>());
        auto handler = std::make_shared<ModelHandler>();
        handler->model = lists.back();
        // The counter is a plain int captured by reference, so onLoaded has to run in the thread
        // that waits on it below, not in the worker.
        handler->onLoaded = [&loaded] { ++loaded; };
        ctrl->requestPluginList("actions", handler);
        handlers.push_back(handler);
    }
    // Every other row is done with its list at once and drops it, while the worker answers.
    for (int i = 0; i < rows; i += 2) {
        // The request is cancelled while its handler still exists, and only then are the list and
        // the handler released.
        cancelPluginList(*handlers[size_t(i)]);
        lists[size_t(i)].reset();
        handlers[size_t(i)].reset();
    }
    // Of 20 rows 10 were cancelled, which leaves 10 to load. qWaitFor runs the event loop while it
    // waits, so replies posted to this thread can arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded == rows / 2; }, 30000));
    for (int i = 1; i < rows; i += 2) {
        ASSERT_EQ(lists[size_t(i)]->items.size(), 2u);
        // Plug-in B comes second in the reply, and its settings come from /b, so "Off" shows that
        // both steps ended up in the right item.
        EXPECT_EQ(lists[size_t(i)]->items[1].settings.items.at(0).name, "Off");
    }
    // More requests, then the editor goes while their replies are under way.
    for (int i = 1; i < rows; i += 2) {
        // The surviving handlers and their lists are used a second time, so onLoaded may raise the
        // counter beyond the 10 reached above.
        ctrl->requestPluginList("actions", handlers[size_t(i)]);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->delivered() > 0; }, 30000));
    ctrl.reset();
    QApplication::processEvents();
    // How many of the second replies arrive before the controller goes depends on timing, so just
    // the 10 of the first pass can be required.
    EXPECT_GE(loaded, rows / 2);
}
