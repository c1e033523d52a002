#include "client/setup/devices/device_list_row.h"

#include "common/model/discovery/device_description.h"

#include <QCoreApplication>

#include <cctype>

using vms_common::kova_core::TDeviceDescription;

std::string DeviceListRow::macText(const std::string& mac)
{
    std::string text = mac;
    for (char& c : text) {
        c = c == '-' ? ':' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

QString DeviceListRow::kindText(int32_t kind)
{
    const char* text = "unknown";
    switch (kind) {
    case TDeviceDescription::kindCamera:
        text = "camera";
        break;
    case TDeviceDescription::kindIntercom:
        text = "Intercom server";
        break;
    case TDeviceDescription::kindIoDevice:
        text = "I/O Device";
        break;
    case TDeviceDescription::kindDecoder:
        text = "Decoder";
        break;
    default:
        break;
    }
    return QCoreApplication::translate("TfoDeviceList", text);
}

DeviceListRow DeviceListRow::fromDescription(const TDeviceDescription& device)
{
    DeviceListRow row;
    row.kind = device.kind;
    const auto text = [](const std::string& value) {
        return std::make_unique<QTableWidgetItem>(QString::fromStdString(value));
    };
    row.items_[0] = text(device.getIpAddress());
    row.items_[0]->setFlags(row.items_[0]->flags() | Qt::ItemIsUserCheckable);
    row.items_[0]->setCheckState(Qt::Unchecked);
    row.items_[0]->setData(Qt::UserRole, device.kind);
    row.items_[1] = text(macText(device.getMacAddress()));
    row.items_[2] = std::make_unique<QTableWidgetItem>(kindText(device.kind));
    row.items_[3] = text(device.getType());
    row.items_[4] = text(device.driver);
    row.items_[5] = text(device.getDeviceBrand());
    return row;
}

QTableWidgetItem* DeviceListRow::take(int column)
{
    return column >= 0 && column < kColumns ? items_[static_cast<size_t>(column)].release() : nullptr;
}

const QTableWidgetItem* DeviceListRow::item(int column) const
{
    return column >= 0 && column < kColumns ? items_[static_cast<size_t>(column)].get() : nullptr;
}
