#include "client/app/setup/setup_sensit_bay_editor.h"

#include "common/model/devices/device_settings_list.h"

using vms_common::kova_core_client::TDeviceSettingsList;

SensitBayEditor::SensitBayEditor(std::unique_ptr<IDeviceComboBoxDelegate> comboDelegate)
    : delegate(std::move(comboDelegate))
{
}

SensitBayEditor::~SensitBayEditor() = default;

void SensitBayEditor::setDeviceSettingsList(TDeviceSettingsList* devices)
{
    if (devices == nullptr) {
        model.setDeviceList(nullptr);
        if (delegate) {
            delegate->setDeviceSettingsList(nullptr);
        }
        return;
    }
    // One copy under one hold of the lock: the model and the delegate cannot see two states of the list.
    // The snapshot has a lock of its own, uncontended, so that both read it as they read any shared list.
    TDeviceSettingsList snapshot(true, true);
    devices->lockShared();
    try {
        snapshot.copyFrom(*devices);
    } catch (...) {
        devices->unlockShared();
        throw;
    }
    devices->unlockShared();
    model.setDeviceList(&snapshot);
    if (delegate) {
        delegate->setDeviceSettingsList(&snapshot);
    }
}

QAbstractItemDelegate* SensitBayEditor::itemDelegate() const
{
    return delegate ? delegate->itemDelegate() : nullptr;
}
