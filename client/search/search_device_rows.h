// Camera rows of the search forms' tables: each row carries its camera as the camera's record (Qt::UserRole,
// the pointer into the device list shown) and as its server and device ids, so that a table refreshed after
// the device list was rebuilt finds its cameras again by id and never reads a record that has gone.
//
//   searchSetDeviceRow(table, row, device);
//   TDeviceSettings* device = searchRowDevice(table->item(row, 0), list);   // null when no longer there
//
// UI thread only.
#pragma once

#include <cstdint>

class QTableWidget;
class QTableWidgetItem;

namespace vms_common::kova_core {
class TDeviceSettings;
}
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

struct SearchDeviceKey {
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    bool valid = false;
};

// Item data roles beside Qt::UserRole (the record).
inline constexpr int kSearchRowServerRole = 0x0100 + 1;
inline constexpr int kSearchRowDeviceRole = 0x0100 + 2;

// A new item at (row, 0) showing the camera's display name.
void searchSetDeviceRow(QTableWidget* table, int row, const vms_common::kova_core::TDeviceSettings* device);
// The ids an item carries; not valid for a null item or one without them.
SearchDeviceKey searchRowKey(const QTableWidgetItem* item);
// The camera of the item in the list; null when the list no longer holds it.
vms_common::kova_core::TDeviceSettings* searchRowDevice(const QTableWidgetItem* item,
                                                        vms_common::kova_core_client::TDeviceSettingsList* list);
// The row of the table whose item carries the key; -1 when none.
int searchRowOf(const QTableWidget* table, const SearchDeviceKey& key);
