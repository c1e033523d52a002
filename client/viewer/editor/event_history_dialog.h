// The settings of one event-history panel: its number, the panel it is linked to, the devices whose events
// it takes and the kinds of events it shows. It edits a copy of the panel's settings and gives the edited
// copy back after Ok.
//
//   dialog.setSettings(panel->settings);
//   dialog.setLinkTargets({"2", "3"});          // the other event-history panels' numbers
//   dialog.setDeviceList(devices);
//   if (dialog.execute()) panel->setSettings(dialog.settings());
//
// The device rows keep the (server id, device id) pair of the device they were filled from, so a device
// list that changes while the dialog is open never makes Ok store another device. UI thread only.
#pragma once

#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/viewer/event_history_settings.h"
#include "client/widgets/base/custom_dialog.h"
#include "common/base/models/generic_model.h"
#include "common/base/strings/string_list.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QEvent;
class Ui_foEventHistorySettings;

class TfoEventHistorySettingsDialog : public QCustomDialog, public GenericView, public TfoEventHistorySettings {
    Q_OBJECT

public:
    explicit TfoEventHistorySettingsDialog(QWidget* parent = nullptr);
    ~TfoEventHistorySettingsDialog() override;
    TfoEventHistorySettingsDialog(const TfoEventHistorySettingsDialog&) = delete;
    TfoEventHistorySettingsDialog& operator=(const TfoEventHistorySettingsDialog&) = delete;

    using QWidget::update;
    // Model changes do not reach the dialog.
    void update(const GenericModel*) override {}

    // ---- TfoEventHistorySettings
    void setSettings(const EventHistorySettings& settings) override;
    EventHistorySettings settings() const override { return settings_; }
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) override { devices_ = devices; }
    void setLinkTargets(const std::vector<std::string>& targets) override;
    // Fills the form from the settings, runs modally; true when Ok ended it (the settings then hold the form).
    bool execute() override;

    Ui_foEventHistorySettings& form() { return *ui_; }

    // The texts offered in "Link to" after "0".
    kova::StringList linkTargets;

public slots:
    void on_btOk_clicked();
    void on_btCancel_clicked();
    void on_cbSelectAll_clicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void fill();
    void read();

    std::unique_ptr<Ui_foEventHistorySettings> ui_;
    EventHistorySettings settings_;
    vms_common::kova_core_client::TDeviceSettingsList* devices_ = nullptr;  // Not owned.
    // The device of each row, as it was when the rows were filled.
    std::vector<std::pair<uint64_t, int>> rowDevices_;
};
