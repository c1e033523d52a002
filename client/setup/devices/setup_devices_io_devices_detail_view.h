// The settings of the current I/O module on the devices page: name, location, type and address. The view
// shows the tab controller's current record on every notification (and then reports one edit with the
// edited mark clear, so the controller checks the shown address at once); the operator's typing is
// reported only once a module has been shown. The location choice offers the distinct locations of the
// modules shown so far. A type that is no item of the type choice is offered as an extra item and read
// back unchanged, so saving a renamed module keeps its type.
//
//   TSetupDevicesIODevicesDetailView_ detail;
//   detail.setEditCallback([&] { ctrl.validate(); });
//   detail.addDeviceType("6050");
//
// UI thread only.
#pragma once

#include "client/setup/devices/devices_setup_views.h"
#include "client/widgets/base/custom_widget.h"
#include "client/widgets/inputs/field_check.h"

#include <functional>
#include <memory>
#include <string>

class Ui_SetupDevicesIODevicesDetailView_;

class TSetupDevicesIODevicesDetailView_ : public QCustomWidget, public IIODeviceDetailView {
    Q_OBJECT

public:
    explicit TSetupDevicesIODevicesDetailView_(QWidget* parent = nullptr);
    ~TSetupDevicesIODevicesDetailView_() override;
    TSetupDevicesIODevicesDetailView_(const TSetupDevicesIODevicesDetailView_&) = delete;
    TSetupDevicesIODevicesDetailView_& operator=(const TSetupDevicesIODevicesDetailView_&) = delete;

    // ---- GenericView: only the coded notification does anything.
    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int code) override;

    // ---- IIODeviceDetailView
    void addDeviceType(const std::string& type) override;
    void setShown(bool shown) override { setVisible(shown); }
    void setEditCallback(std::function<void()> callback) override { onValueEdited = std::move(callback); }
    bool isUserEdited() const override { return userEdited_; }
    void setUserEdited(bool edited) override { userEdited_ = edited; }
    std::string name() const override;
    std::string location() const override;
    std::string deviceType() const override;
    std::string address() const override;
    void setAddressWarning(const std::string& text) override;
    void setFieldReason(DeviceField field, const QString& reason) override;
    // Read-only: enabling shows the page greyed out.
    void setViewEnabled(bool enabled) override;
    void setReadOnly(bool value) override { QCustomWidget::setReadOnly(value); }

    std::function<void()> onValueEdited;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void valueEdited();

private:
    void connectSignals();

    std::unique_ptr<Ui_SetupDevicesIODevicesDetailView_> form_;
    // A record has been shown; edits before that are not reported.
    bool loaded_ = false;
    bool userEdited_ = false;
    // The types the catalogue gave; an extra item after them is the shown module's own.
    int catalogueTypes_ = 0;
    // The reasons the controller gives, each under its field.
    FieldCheckGroup reasons_;
};
