// SensitBayEditor: the model and the camera delegate of one plug-in setting of the type "sensitbay" (a
// table of parking bays with the camera watching each), kept together so that both offer the same
// cameras. The plug-in settings form keeps one editor per such setting and builds the table view over
// `model` with the delegate on the model's camera column.
//
//   SensitBayEditor editor(std::make_unique<DeviceComboBoxDelegate>());
//   editor.setDeviceSettingsList(&formDevices);
//   view->setModel(&editor.model);
//   view->setItemDelegateForColumn(editor.model.deviceColumn(), editor.itemDelegate());
//
// The view refers to both by address: an editor is neither copied nor moved. UI thread only; the given
// device list may be changed by other threads and is read under its lock.
#pragma once

#include "client/views/devices/sensit_bay_model.h"

#include <memory>

class QAbstractItemDelegate;

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

// What the editor needs of the camera combo-box delegate of the device setup.
class IDeviceComboBoxDelegate {
public:
    virtual ~IDeviceComboBoxDelegate() = default;
    // The delegate the table view uses. Owned by this object.
    virtual QAbstractItemDelegate* itemDelegate() = 0;
    // Replaces its own copy of the cameras by copies of the list's (null: empty).
    virtual void setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* devices) = 0;
};

class SensitBayEditor {
public:
    // The delegate may be null while its controller is not there: the model alone is then kept.
    explicit SensitBayEditor(std::unique_ptr<IDeviceComboBoxDelegate> delegate);
    ~SensitBayEditor();
    SensitBayEditor(const SensitBayEditor&) = delete;
    SensitBayEditor& operator=(const SensitBayEditor&) = delete;

    // Both take copies of the same snapshot of the list, made under one hold of its read lock; null
    // empties both copies (the rows stay).
    void setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* devices);
    // Null without a delegate.
    QAbstractItemDelegate* itemDelegate() const;

    const std::unique_ptr<IDeviceComboBoxDelegate> delegate;
    SensitBayModel model;
};
