#include "client/search/search_device_rows.h"

#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include <QTableWidget>
#include <QTableWidgetItem>
#include <QVariant>

void searchSetDeviceRow(QTableWidget* table, int row, const vms_common::kova_core::TDeviceSettings* device)
{
    auto* item = new QTableWidgetItem(QString::fromStdString(device->getDisplayName()));
    item->setData(Qt::UserRole,
                  QVariant::fromValue(static_cast<void*>(const_cast<vms_common::kova_core::TDeviceSettings*>(device))));
    item->setData(kSearchRowServerRole, QVariant::fromValue(static_cast<qulonglong>(device->serverId)));
    item->setData(kSearchRowDeviceRole, QVariant::fromValue(static_cast<int>(device->id->getInteger())));
    table->setItem(row, 0, item);
}

SearchDeviceKey searchRowKey(const QTableWidgetItem* item)
{
    SearchDeviceKey key;
    if (item == nullptr) {
        return key;
    }
    const QVariant server = item->data(kSearchRowServerRole);
    const QVariant device = item->data(kSearchRowDeviceRole);
    if (!server.isValid() || !device.isValid()) {
        return key;
    }
    key.serverId = server.toULongLong();
    key.deviceId = device.toInt();
    key.valid = true;
    return key;
}

vms_common::kova_core::TDeviceSettings* searchRowDevice(const QTableWidgetItem* item,
                                                        vms_common::kova_core_client::TDeviceSettingsList* list)
{
    const SearchDeviceKey key = searchRowKey(item);
    if (!key.valid || list == nullptr) {
        return nullptr;
    }
    return list->find(key.serverId, key.deviceId);
}

int searchRowOf(const QTableWidget* table, const SearchDeviceKey& key)
{
    if (!key.valid) {
        return -1;
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        const SearchDeviceKey other = searchRowKey(table->item(row, 0));
        if (other.valid && other.serverId == key.serverId && other.deviceId == key.deviceId) {
            return row;
        }
    }
    return -1;
}
