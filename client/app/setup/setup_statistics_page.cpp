#include "client/app/setup/setup_statistics_page.h"

#include "client/app/setup/setup_page_rows.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_lists.h"

QWidget* SetupStatisticsPage::pageWidget()
{
    return &ctrl_.view();
}

void SetupStatisticsPage::showPage(bool show)
{
    ctrl_.view().setVisible(show);
}

void SetupStatisticsPage::setPageReadOnly(bool /*readOnly*/)
{
}

void SetupStatisticsPage::setPageEnabled(bool enabled)
{
    ctrl_.view().setEnabled(enabled);
}

TfoStatistics& SetupStatisticsPage::statisticsPage()
{
    return ctrl_.view();
}

void SetupStatisticsPage::setDeviceChanged(std::function<void(int deviceId)> changed)
{
    wired("setDeviceChanged");
    ctrl_.onStatisticSelected = std::move(changed);
}

void SetupStatisticsPage::init()
{
    ctrl_.init();
}

void SetupStatisticsPage::showStatistics(vms_common::kova_core_client::KovaServerLists& serverLists)
{
    ctrl_.update(&serverLists.processStatistics, &serverLists.processStatisticsMutex);
}

// ---- The tab of the setup page table

namespace {

using vms_common::kova_core_client::TKovaServer;

void setupStatisticsShow(SettingsBarCtrl& bar)
{
    setupPageShow<setupKey<ICtrlStatistics>, kSetupStatisticsTab, true, SetupPageEnabled::WhileConnected,
                  SetupPageButtons::None>(bar);
}

void setupStatisticsRefresh(TCtrlMainAdmin& /*admin*/, TKovaServer& server)
{
    server.Commands().SendCommand(0x401100E3);
}

}  // namespace

SetupPageRow setupStatisticsPageRow()
{
    return setupPage<ICtrlStatistics, ICtrlStatistics>(kSetupStatisticsTab, SetupPageRight::ServerManagement)
        .hooks(setupStatisticsShow, setupStatisticsRefresh)
        .with(kSetupRowServerPicker)
        .feeding(kSetupFeedStatistics | kSetupFeedProfilesDevice);
}
