// The statistics page of the administration pages as the setup mode sees it (tab "Statistics"), made by
// the setup mode's makers:
//
//   factories.set<ICtrlStatistics>([](const SetupPageContext&) { return std::make_unique<SetupStatisticsPage>(); });
//
// UI thread only.
#pragma once

#include "client/admin/system/ctrl_statistics.h"
#include "client/app/setup/setup_page_ctrls.h"

struct SetupPageRow;

class SetupStatisticsPage : public ICtrlStatistics {
public:
    SetupStatisticsPage() = default;

    QWidget* pageWidget() override;
    void showPage(bool show) override;
    // The page only shows figures: there is nothing to make read-only.
    void setPageReadOnly(bool readOnly) override;
    void setPageEnabled(bool enabled) override;
    TfoStatistics& statisticsPage() override;
    void setDeviceChanged(std::function<void(int deviceId)> changed) override;
    void init() override;
    // The server's statistics list under its own lock.
    void showStatistics(vms_common::kova_core_client::KovaServerLists& serverLists) override;

    CtrlStatistics& ctrl() { return ctrl_; }

private:
    CtrlStatistics ctrl_;
};

// The "Statistics" tab: with "ServerManagement"; its page takes the chosen server's statistics.
SetupPageRow setupStatisticsPageRow();
