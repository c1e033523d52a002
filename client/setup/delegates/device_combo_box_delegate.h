// A table-cell delegate that chooses a camera: its editor lists "-" (no camera, an empty uid) and the
// cameras of a camera list as they were when it was given (device_choices.h) by display name, and writes
// the chosen camera's uid as the cell's edit value. The intercom stations' table and the parking bays'
// table use it.
//
//   auto* cameras = new DeviceComboBoxDelegate(table);
//   cameras->setDeviceList(&serverCameras);      // read under the list's read lock
//   table->setItemDelegateForColumn(cameraColumn, cameras);
//
// UI thread only; the given list may be changed by other threads and is read under its lock.
#pragma once

#include "client/views/devices/device_choices.h"
#include "client/views/generic/combo_box_delegate.h"

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

class DeviceComboBoxDelegate : public ComboBoxDelegate {
    Q_OBJECT

public:
    explicit DeviceComboBoxDelegate(QObject* parent = nullptr);
    ~DeviceComboBoxDelegate() override;

    // Replaces its cameras by the list's of this moment; null empties them. They stay until the next call,
    // so editors opened later list the cameras of that moment.
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) { devices_.assign(devices); }
    // Replaces its cameras by those choices.
    void setDeviceChoices(const DeviceChoices& choices) { devices_ = choices; }
    const DeviceChoices& deviceList() const { return devices_; }

protected:
    void populateEditor(const QModelIndex& index) override;

private:
    DeviceChoices devices_;
};
