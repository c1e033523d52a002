// The views the intercom and I/O module tabs of the devices page drive, as narrow interfaces: one list view
// and one detail view per tab. The views observe the controller's own list (GenericView: the controller
// registers them and notifies them, code 1 when only the current record changed, 2 when the list changed
// too) and never change a record; the controller reads the detail view's fields when it saves.
//
//   SetupDevicesIntercomsCtrl intercoms(listView, detailView);   // the views outlive the controller
//   intercoms.init();
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_catalogue.h"
#include "common/base/models/generic_model.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DeviceChoices;

namespace vms_common::kova_core {
struct IntercomStation;
}

// Notification codes the controllers send with GenericModel::notifyViews.
constexpr int kDeviceViewsCurrentChanged = 1;
constexpr int kDeviceViewsListChanged = 2;

// The list of records of one tab; it shows the records that are not hidden, in list order.
class IDeviceSetupListView : public GenericView {
public:
    virtual void setShown(bool shown) = 0;
    // The current row among the shown rows; -1 when none.
    virtual int currentRow() const = 0;
    // Called when the operator picks another row.
    virtual void setSelectionCallback(std::function<void()> callback) = 0;

protected:
    ~IDeviceSetupListView() = default;
};

// What both detail views have.
// The fields of the intercom and I/O module forms that refuse what they cannot keep, with a reason.
enum class DeviceField { name, type, address, port, password, blockNumber, location };

class IDeviceSetupDetailView : public GenericView, public IDeviceTypeChoice {
public:
    virtual void setShown(bool shown) = 0;
    // Called when the operator edited a field (and after a record was shown, with the edited mark clear).
    virtual void setEditCallback(std::function<void()> callback) = 0;
    // The edited mark: set when the last change came from the operator; cleared when a record is shown.
    virtual bool isUserEdited() const = 0;
    virtual void setUserEdited(bool edited) = 0;
    virtual std::string name() const = 0;
    // The current item's text of the type choice.
    virtual std::string deviceType() const = 0;
    virtual std::string address() const = 0;
    // The reason the field refuses its input, in words under it (empty: the field takes its input); a field
    // the form does not have is ignored. The address's reason goes to the form's own warning label.
    virtual void setFieldReason(DeviceField field, const QString& reason) = 0;
    virtual void setViewEnabled(bool enabled) = 0;
    // Read-only views keep their fields disabled.
    virtual void setReadOnly(bool readOnly) = 0;

protected:
    ~IDeviceSetupDetailView() = default;
};

class IIntercomDetailView : public IDeviceSetupDetailView {
public:
    virtual std::string port() const = 0;
    virtual std::string password() const = 0;
    virtual std::string blockNumber() const = 0;
    // Copies of the stations as the station table holds them now (with the cameras chosen there).
    virtual std::vector<std::unique_ptr<vms_common::kova_core::IntercomStation>> stations() const = 0;
    // "Address is empty, not valid or not unique".
    virtual void setAddressWarningVisible(bool visible) = 0;
    // White text when valid, red when not.
    virtual void setPortValid(bool valid) = 0;
    virtual void setBlockNumberValid(bool valid) = 0;
    // The cameras the station table offers (copied by the view); no choices empty its copy.
    virtual void setDeviceChoices(const DeviceChoices& cameras) = 0;

protected:
    ~IIntercomDetailView() = default;
};

class IIODeviceDetailView : public IDeviceSetupDetailView {
public:
    virtual std::string location() const = 0;
    // The warning label's text; empty hides the warning.
    virtual void setAddressWarning(const std::string& text) = 0;

protected:
    ~IIODeviceDetailView() = default;
};
