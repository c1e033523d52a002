#include "client/app/setup/setup_statistics_page.h"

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
