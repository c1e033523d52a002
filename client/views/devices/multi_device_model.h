// The base of table models whose rows each point at one camera (intercom stations, parking-sensor bays):
// it keeps the choices of a camera list (device_choices.h), its subclass names the one device column that
// the camera combo-box delegate edits, and exactly that column is editable. Rows refer to cameras by
// identifiers, never by pointer into the choices.
//
//   bays.setDeviceList(&serverCameras);   // read under the source's shared lock
//   view.setItemDelegateForColumn(bays.deviceColumn(), new DeviceComboBoxDelegate(...));
//
// UI thread only; the source list may be written by other threads under its own lock.
#pragma once

#include <QAbstractTableModel>

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

#include "client/views/devices/device_choices.h"

class MultiDeviceModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit MultiDeviceModel(QObject* parent = nullptr);
    ~MultiDeviceModel() override;

    // Null empties the cameras. Otherwise they become the source's cameras of this moment, read under the
    // source's shared lock (a source built without a lock is read as it is, and that is logged). No model
    // signal: the views show the new names when they next ask.
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* source) { devices_.assign(source); }
    // Replaces the cameras by those choices, with no model signal either.
    void setDeviceChoices(const DeviceChoices& choices) { devices_ = choices; }
    const DeviceChoices& deviceList() const { return devices_; }

    // The table model's flags, plus editable for a cell of the device column in an existing row.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Removes every row (a model reset).
    virtual void clear() = 0;
    // The column the camera delegate edits.
    virtual int deviceColumn() const = 0;

protected:
    // Only the UI thread touches them.
    DeviceChoices devices_;
};
