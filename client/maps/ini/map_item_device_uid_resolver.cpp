#include "client/maps/ini/map_item_device_uid_resolver.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/text/text_conversions.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include <QByteArray>

namespace {

constexpr int kResolverMapItemKind = 11;
constexpr int kResolverDeviceIcon = 1;

// Holds the list's shared lock for a scope (nothing for a list without one).
class ResolverSharedLock {
public:
    explicit ResolverSharedLock(vms_common::kova_core_client::TDeviceSettingsList& list) : list_(list)
    {
        list_.lockShared();
    }
    ~ResolverSharedLock() { list_.unlockShared(); }
    ResolverSharedLock(const ResolverSharedLock&) = delete;
    ResolverSharedLock& operator=(const ResolverSharedLock&) = delete;

private:
    vms_common::kova_core_client::TDeviceSettingsList& list_;
};

}  // namespace

void MapItemDeviceUidResolver::setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices)
{
    devices_ = devices;
    update();
}

void MapItemDeviceUidResolver::update()
{
    if (devices_ == nullptr) {
        return;
    }
    QBaseConfigCtrl* items = ConfigCtrlRegistry::instance().controller(kResolverMapItemKind);
    if (items == nullptr) {
        return;
    }
    const QModelIndexList cells = items->columnIndexes("DeviceUid");
    ResolverSharedLock lock(*devices_);
    for (const QModelIndex& cell : cells) {
        if (!cell.isValid() || columnData(cell, std::string("SubType")).toInt() != kResolverDeviceIcon) {
            continue;
        }
        if (!columnData(cell, std::string("DeviceUid")).toString().isEmpty()) {
            continue;
        }
        const uint64_t serverId =
            kova::strToUInt64(columnData(cell, std::string("ServerId")).toString().toUtf8().toStdString());
        const int32_t deviceId = columnData(cell, std::string("DeviceId")).toInt();
        const vms_common::kova_core::TDeviceSettings* device = devices_->find(serverId, deviceId);
        if (device == nullptr) {
            continue;
        }
        items->setData(cell, QString::fromStdString(device->CameraUid->getText()), false, true);
    }
}
