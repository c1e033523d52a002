// The setup mode's monitors page over the monitors controller: the monitor list with its add, edit, delete
// and find buttons, the user's monitors text the settings bar stores, and the revert.
//
//   SetupMonitorsPage page(monitors);     // the controller outlives the page
//   bar.pages.set<IMonitorsCtrl>(&page);
//
// UI thread only.
#pragma once

#include "client/app/setup/setup_page_ctrls.h"

struct SetupPageRow;

class MonitorsCtrl;

class SetupMonitorsPage : public IMonitorsCtrl {
public:
    explicit SetupMonitorsPage(MonitorsCtrl& monitors);
    ~SetupMonitorsPage() override;

    QWidget* pageWidget() override;
    void showPage(bool show) override;
    void setPageReadOnly(bool readOnly) override;
    void setPageEnabled(bool enabled) override;
    bool isChanged() const override;
    // Called with true at every change of a monitor that must reach the user's settings.
    void setChangeCallback(ChangeCallback callback) override;
    void revert() override;
    // The user's monitors are stored: nothing is changed any more.
    void applyEdits() override;
    std::string monitorsText() override;
    void notifyViews() override;
    std::string localMonitorsText() override;
    int monitorCount() override;
    // A monitor is selected.
    bool hasMarkedEntry() override;
    void addMonitor() override;
    void deleteMonitor() override;
    void editMonitor() override;
    void findDecoders() override;
    void findRemoteMonitors() override;

private:
    MonitorsCtrl& monitors_;
};

// The "Monitors" tab: with "ViewerManagement", with the video wall's editing.
SetupPageRow setupMonitorsPageRow();
