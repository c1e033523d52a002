#include "client/setup/delegates/device_combo_box_delegate.h"

#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include <QString>
#include <QVariant>

using vms_common::kova_core_client::TDeviceSettingsList;

DeviceComboBoxDelegate::DeviceComboBoxDelegate(QObject* parent)
    : ComboBoxDelegate(parent), devices_(std::make_unique<TDeviceSettingsList>(true, false))
{
}

DeviceComboBoxDelegate::~DeviceComboBoxDelegate() = default;

void DeviceComboBoxDelegate::setDeviceList(TDeviceSettingsList* devices)
{
    if (devices == nullptr) {
        devices_->clear();
        return;
    }
    // Released also when a copy throws.
    struct SharedHold {
        TDeviceSettingsList& list;
        explicit SharedHold(TDeviceSettingsList& held) : list(held) { list.lockShared(); }
        ~SharedHold() { list.unlockShared(); }
    } hold(*devices);
    devices_->copyFrom(*devices);
}

void DeviceComboBoxDelegate::populateEditor(const QModelIndex&)
{
    if (editor == nullptr) {
        return;
    }
    editor->addItem(QStringLiteral("-"), QVariant(QString()));
    for (int32_t i = 0; i < devices_->count(); ++i) {
        const vms_common::kova_core::TDeviceSettings* camera = devices_->get(i);
        editor->addItem(QString::fromStdString(camera->getDisplayName()),
                        QVariant(QString::fromStdString(camera->CameraUid->getText())));
    }
}
