// The monitors' setup screens as the monitors controller drives them: the interaction behind the rows, the
// monitor list page, the find dialog and the primary monitor bar's selectors (strip and drop-down), built
// together and joined to the controller's model.
//
//   auto monitors = std::make_unique<MonitorsCtrl>();
//   monitors->setScreens(std::make_unique<MonitorsSetupScreens>());
//   monitors->init(thumbnails);                      // attach, then the bar's selectors
//
// UI thread only.
#pragma once

#include "client/monitors/monitors_ctrl.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class FindRemoteTovanView;
class MonitorDropDownButton;
class MonitorIconView;
class MonitorInteraction;
class MonitorSetupDialogs;
class MonitorsView;

class MonitorsSetupScreens : public MonitorsCtrlScreens {
public:
    MonitorsSetupScreens();
    ~MonitorsSetupScreens() override;
    MonitorsSetupScreens(const MonitorsSetupScreens&) = delete;
    MonitorsSetupScreens& operator=(const MonitorsSetupScreens&) = delete;

    void attach(MonitorsCtrl& monitors) override;
    void detach(MonitorsModel& model) override;
    void setDeviceSettingsVisible(bool visible) override;
    void placeView(QWidget* page) override;
    QWidget* pageWidget() override;
    void addMonitor(const std::function<TKovaMonitor*()>& factory) override;
    void editMonitor(const std::string& tag) override;
    bool warn(const QString& text, bool question) override;
    void prepareFind(bool decoders) override;
    bool isFindOpen() const override;
    void runFind() override;
    void showFound(const vms_common::kova_core::TDeviceDescriptionList& found) override;
    std::vector<vms_common::kova_core::TDeviceDescription*> checkedStations() override;
    void attachBar(MonitorBarView& bar, MonitorsModel& model) override;

    // Replaces the modal boxes and dialogs (tests); before attach.
    void setDialogs(std::unique_ptr<MonitorSetupDialogs> dialogs);
    MonitorInteraction* interaction() const { return interaction_.get(); }
    MonitorsView* view() const;
    FindRemoteTovanView* findDialog() const { return find_.get(); }
    MonitorIconView* iconView() const;
    MonitorDropDownButton* dropDown() const;

private:
    std::unique_ptr<MonitorSetupDialogs> pendingDialogs_;
    std::unique_ptr<MonitorInteraction> interaction_;
    // Owned, also once placed into a page or the bar: deleted here unless the widget they were placed in
    // went first and took them along.
    QPointer<MonitorsView> view_;
    std::unique_ptr<FindRemoteTovanView> find_;
    QPointer<MonitorIconView> icons_;
    QPointer<MonitorDropDownButton> dropDown_;
    MonitorBarView* bar_ = nullptr;  // Not owned; the primary monitor's.
    MonitorsModel* model_ = nullptr;  // Not owned.
};
