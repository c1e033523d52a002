// A table-cell delegate that chooses a camera: its editor lists "-" (no camera, an empty uid) and the
// cameras of its own copy of a camera list by display name, and writes the chosen camera's uid as the
// cell's edit value. The intercom stations' table and the parking bays' table use it.
//
//   auto* cameras = new DeviceComboBoxDelegate(table);
//   cameras->setDeviceList(&serverCameras);      // deep copies, taken under the list's read lock
//   table->setItemDelegateForColumn(cameraColumn, cameras);
//
// UI thread only; the given list may be changed by other threads and is read under its lock.
#pragma once

#include "client/views/generic/combo_box_delegate.h"

#include <memory>

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

class DeviceComboBoxDelegate : public ComboBoxDelegate {
    Q_OBJECT

public:
    explicit DeviceComboBoxDelegate(QObject* parent = nullptr);
    ~DeviceComboBoxDelegate() override;

    // Replaces its own cameras by copies of the list's; null empties them. The copy lives until the next
    // call, so editors opened later list the cameras of that moment.
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices);
    const vms_common::kova_core_client::TDeviceSettingsList& deviceList() const { return *devices_; }

protected:
    void populateEditor(const QModelIndex& index) override;

private:
    std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList> devices_;
};
