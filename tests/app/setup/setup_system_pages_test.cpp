// The holders that put the administration pages behind the setup and live modes' narrow interfaces: the
// decoder binding the setup mode makes before init reaches the tab's decoder choice, a confirmed sync
// reaches the settings-changed handler, the keyboard model fills without a keyboard call, a server's
// statistics list reaches the page under its lock, and the system events holder passes its action sink on.
#include "client/app/live_system_warnings.h"
#include "client/app/setup/setup_statistics_page.h"
#include "client/app/setup/setup_system_tab.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/signals/macro_signal.h"
#include "common/model/analytics/statistics/process_statistics.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_lists.h"
#include "tests/app/setup/setup_fakes.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(SetupSystemPages, SystemTabHolderBindsDecoderSyncAndKeyboard)
{
    setup_test::setupTestApp();
    SetupSystemTab tab;
    std::vector<QString> chosen;
    int settingsChanged = 0;
    int keyboardCalls = 0;
    tab.setDecoderChosenHandler([&](const QString& name) { chosen.push_back(name); });
    tab.videoDecoderPage().setDecoderTypes({"software", "vaapi"});
    tab.setSettingsChangedHandler([&] { ++settingsChanged; });
    tab.setKeyboardSettingsHandler([&](int, bool, int, bool) { ++keyboardCalls; });
    tab.init();

    auto* decoders = tab.videoDecoderPage().findChild<QComboBox*>("cbVideoDecoder");
    ASSERT_NE(decoders, nullptr);
    decoders->setCurrentIndex(1);
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(chosen.back(), "vaapi");

    tab.ctrl().syncView().confirm = [](const QString&) { return true; };
    tab.ctrl().syncView().findChild<QPushButton*>("btVexorSync")->click();
    EXPECT_EQ(settingsChanged, 1);

    tab.setKeyboardModel(7, 4, true, true);
    tab.setKeyboardConnected(false);
    EXPECT_EQ(keyboardCalls, 0);
    const SystemTabLiveControlModel& model = tab.ctrl().liveControl().model();
    EXPECT_EQ(model.keyboardType, 7);
    EXPECT_EQ(model.keyboardPort, 4);
    EXPECT_TRUE(model.keyboardActive);
    EXPECT_FALSE(model.keyboardConnected);
    EXPECT_EQ(&tab.view(), &tab.ctrl().view());
}

TEST(SetupSystemPages, StatisticsHolderShowsTheServersList)
{
    setup_test::setupTestApp();
    SetupStatisticsPage page;
    std::vector<int> devices;
    page.setDeviceChanged([&](int id) { devices.push_back(id); });
    page.init();
    EXPECT_EQ(page.pageWidget(), &page.statisticsPage());

    vms_common::kova_core_client::TKovaServer server;
    std::vector<std::unique_ptr<vms_common::kova_core::TProcessStatistics>> records;
    for (const char* name : {"Camera 10", "Camera 2"}) {
        records.push_back(std::make_unique<vms_common::kova_core::TProcessStatistics>());
        records.back()->name = name;
        records.back()->deviceId = name[7] == '1' ? 10 : 2;
        server.Lists().processStatistics.push_back(records.back().get());
    }
    page.showStatistics(server.Lists());
    auto* table = page.statisticsPage().findChild<QTableWidget*>("twStatistics");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text(), "Camera 2");
    EXPECT_EQ(server.Lists().processStatistics.front()->deviceId, 2);  // the server's own list in name order
    table->setCurrentCell(1, 0);
    EXPECT_EQ(devices, std::vector<int>{10});
    server.Lists().processStatistics.clear();  // the records are the test's, not the server's pool's
}

TEST(SetupSystemPages, SystemEventsHolderPassesTheActionSinkOn)
{
    setup_test::setupTestApp();
    LiveSystemWarnings warnings;
    std::vector<std::string> actions;
    warnings.setExecuteAction([&](vms_common::kova_core::TAction* action) { actions.push_back(action->text); });
    warnings.ctrl().followupPath = "/nonexistent/EventFollowup.ini";
    warnings.init();
    vms_common::kova_core::TSignal missing("Storage");
    missing.setValue("Storage path does not exist!");
    missing.setServerId(3);
    warnings.addSignal(missing);
    EXPECT_EQ(actions, std::vector<std::string>{"ShowSystemWarningDialog"});
    warnings.showSystemEventView();
    EXPECT_TRUE(warnings.ctrl().isViewVisible());
    warnings.close();
    EXPECT_FALSE(warnings.ctrl().isViewVisible());
    warnings.clearCallbacks();
    EXPECT_FALSE(warnings.ctrl().view().onAcknowledge);
}

}  // namespace
