// The settings of the current intercom exchange on the devices page: its name, type, address, ICX port,
// ICX password and block number on "General", and its call stations on "Stations", each linkable to a
// camera of the server by a double click on its camera cell. The view shows the tab controller's current
// record on every notification and never changes a record; the controller validates what the operator
// types (the view paints the verdicts it is told) and reads the fields and stations when it saves.
//
//   TSetupDevicesIntercomsDetailView_ detail;
//   detail.setEditCallback([&] { ctrl.validate(); });
//   detail.addDeviceType("GE300");
//   detail.setDeviceChoices(cameras);        // copied
//
// UI thread only.
#pragma once

#include "client/setup/delegates/device_combo_box_delegate.h"
#include "client/setup/devices/devices_setup_views.h"
#include "client/views/intercom/intercom_station_model.h"
#include "client/widgets/base/custom_widget.h"
#include "client/widgets/inputs/field_check.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Ui_SetupDevicesIntercomsDetailView_;

namespace vms_common::kova_core {
class IntercomSettings;
}

class TSetupDevicesIntercomsDetailView_ : public QCustomWidget, public IIntercomDetailView {
    Q_OBJECT

public:
    explicit TSetupDevicesIntercomsDetailView_(QWidget* parent = nullptr);
    ~TSetupDevicesIntercomsDetailView_() override;
    TSetupDevicesIntercomsDetailView_(const TSetupDevicesIntercomsDetailView_&) = delete;
    TSetupDevicesIntercomsDetailView_& operator=(const TSetupDevicesIntercomsDetailView_&) = delete;

    // Fills the General fields (no edit report).
    void showSettings(const vms_common::kova_core::IntercomSettings& record);
    // The first type, empty fields, the address warning hidden.
    void clear();

    // ---- GenericView: only the coded notification does anything.
    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    // ---- IIntercomDetailView
    void addDeviceType(const std::string& type) override;
    void setShown(bool shown) override { setVisible(shown); }
    void setEditCallback(std::function<void()> callback) override { onValueEdited = std::move(callback); }
    bool isUserEdited() const override { return userEdited_; }
    void setUserEdited(bool edited) override { userEdited_ = edited; }
    std::string name() const override;
    // Empty when the record's type is none of the items.
    std::string deviceType() const override;
    std::string address() const override;
    // Read-only: enabling shows the pages greyed out, so they can be seen but not edited.
    void setViewEnabled(bool enabled) override;
    void setReadOnly(bool value) override { QCustomWidget::setReadOnly(value); }
    std::string port() const override;
    std::string password() const override;
    std::string blockNumber() const override;
    std::vector<std::unique_ptr<vms_common::kova_core::IntercomStation>> stations() const override;
    void setAddressWarningVisible(bool visible) override;
    void setFieldReason(DeviceField field, const QString& reason) override;
    void setPortValid(bool valid) override;
    void setBlockNumberValid(bool valid) override;
    void setDeviceChoices(const DeviceChoices& cameras) override;

    std::function<void()> onValueEdited;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void valueEdited();
    void on_search_textEdited(const QString& text);

private:
    void connectSignals();

    std::unique_ptr<Ui_SetupDevicesIntercomsDetailView_> form_;
    DeviceComboBoxDelegate cameraDelegate_;
    IntercomStationProxyModel stations_;
    bool userEdited_ = false;
    // The reasons the controller gives, each under its field.
    FieldCheckGroup reasons_;
    // The type choice's reason, under it. Owned by the form.
    QLabel* typeReason_ = nullptr;
};
