// One row of the device discovery dialog's table, made from a discovered device: address (with an
// unticked check box), MAC address (":"-separated, upper case), kind, brand, model and driver. The row holds
// copies of the texts and the device's kind (under Qt::UserRole of the address item), never a pointer to
// the description, so a later discovery reply that empties the server's list cannot leave it dangling.
//
//   DeviceListRow row = DeviceListRow::fromDescription(device);
//   for (int column = 0; column < DeviceListRow::kColumns; ++column) table.setItem(r, column, row.take(column));
//
// Items not taken are deleted with the row. UI thread only.
#pragma once

#include <QTableWidgetItem>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vms_common::kova_core {
class TDeviceDescription;
}

class DeviceListRow {
public:
    static constexpr int kColumns = 6;

    static DeviceListRow fromDescription(const vms_common::kova_core::TDeviceDescription& device);
    // "00-1a-2b-3c-4d-5e" -> "00:1A:2B:3C:4D:5E".
    static std::string macText(const std::string& mac);
    // 1 "camera", 2 "Intercom server", 3 "I/O Device", 4 "Decoder", anything else "unknown" (translated).
    static QString kindText(int32_t kind);

    // The item of the column, handed to the caller (null once taken or outside 0 ... 5).
    QTableWidgetItem* take(int column);
    const QTableWidgetItem* item(int column) const;
    int32_t kind = 0;

private:
    std::array<std::unique_ptr<QTableWidgetItem>, kColumns> items_;
};
