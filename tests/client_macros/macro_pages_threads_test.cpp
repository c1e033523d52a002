// The server macro page while the server's link replaces the macro list: a thread stands in for the link's
// session and swaps the whole list under its write lock, as a list message does, while the UI thread takes
// the list into the page, rebuilds the server's objects from the rows, relocates a device and flips a row's
// active flag. Run under the thread sanitizer: every access to the shared list goes through its lock.
#include "client/macros/models/macros_list_model.h"
#include "client/macros/pages/server_macros_config_ctrl.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/macro_signal.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/client_macros/client_macros_fixtures.h"
#include "tests/client_macros/client_macros_test_support.h"
#include "tests/client_macros/plugin_api_fake.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

using client_macros::ServerMacrosConfigCtrl;

// One macro of a pushed list: a motion signal and a preset action of camera 3 on server 5.
vms_common::kova_core::TMacro* pushedMacro(int id, int round)
{
    auto* macro = new vms_common::kova_core::TMacro();
    macro->id = id;
    macro->name = "M" + std::to_string(id) + "." + std::to_string(round);
    auto* signal = new vms_common::kova_core::TSignal("Motion");
    signal->setParameter("serverid", "string", "5");
    signal->setParameter("deviceid", "integer", 3);
    signal->setParameter("devicetype", "string", "Camera");
    macro->expectedSignals.Add(signal);
    auto* action = new vms_common::kova_core::TAction("GoToPreset", true);
    action->setParameter("serverid", "string", "5");
    action->setParameter("deviceid", "integer", 3);
    action->setParameter("devicetype", "string", "Camera");
    macro->actions.Add(action);
    return macro;
}

TEST(ServerMacrosPageThreads, TheLinkReplacesTheListWhileThePageRebuildsAndRelocates)
{
    client_macros_test::app();
    client_macros_test::FixtureServers servers;
    auto* server = servers.addServer(5, "Main");
    client_macros_test::FixtureServers::addCamera(server, 3, "Gate");
    ServerMacrosConfigCtrl page(std::make_unique<client_macros_test::FakePluginApi>(
        std::map<std::string, client_macros_test::FakePluginApi::Reply>{}));
    page.editorContext.servers = &servers.servers;
    page.server = server;
    page.serverId = 5;
    int requests = 0;
    page.sendRequest = [&](const vms_common::network::HttpRequestPayload&) { ++requests; };
    page.showStatus = [](const QString&) {};
    page.init();
    // Open, as the operator works on it: the fresh uids of each list are saved at once.
    page.view.show();
    ServerMacrosConfigCtrl::MacroList* list = server->Lists().macros.get();
    {
        kova::TWriteLocker writer(*list->lock);
        list->Add(pushedMacro(1, 0));
    }

    constexpr int kPageRounds = 300;
    std::atomic<bool> pageDone{false};
    std::atomic<int> pushes{0};
    std::thread link([&] {
        // At least as many lists as page rounds, and one more once the page is done, so that the list
        // left in place is the link's.
        for (int round = 1;; ++round) {
            const bool last = round > kPageRounds && pageDone.load();
            kova::TWriteLocker writer(*list->lock);
            list->Clear();
            for (int id = 1; id <= 3; ++id) {
                list->Add(pushedMacro(id, round));
            }
            pushes.fetch_add(1);
            if (last) {
                break;
            }
        }
    });

    for (int round = 0; round < kPageRounds; ++round) {
        {
            kova::TReadLocker reader(*list->lock);
            page.setMacros(list);
        }
        ASSERT_FALSE(page.listModel.macros.empty());
        page.rebuildMacros();
        page.updateDeviceLocation(5, 3, "Hall " + std::to_string(round), true);
        MacroModel first = page.listModel.macros.front();
        first.active = (round % 2) == 0;
        page.macroRowChanged(first);
    }
    pageDone.store(true);
    link.join();

    EXPECT_GE(pushes.load(), kPageRounds);
    EXPECT_GT(requests, 0);
    // The link's last list in place is whole: each macro once with its signal and action.
    kova::TReadLocker reader(*list->lock);
    ASSERT_EQ(list->Count(), 3);
    for (const vms_common::kova_core::TMacro* macro : *list) {
        ASSERT_NE(macro, nullptr);
        EXPECT_EQ(macro->expectedSignals.Count(), 1);
        EXPECT_EQ(macro->actions.Count(), 1);
    }
    std::printf("page rounds %d, lists pushed %d, requests %d\n", kPageRounds, pushes.load(), requests);
}

}  // namespace
