#include "client/app/live_device_config_lookup.h"

#include "common/base/threads/thread_locks.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_parts.h"

#include <utility>

namespace {

class LiveLookupSharedList {
public:
    explicit LiveLookupSharedList(vms_common::kova_core_client::TDeviceSettingsList& list) : list_(list)
    {
        list_.lockShared();
    }
    ~LiveLookupSharedList() { list_.unlockShared(); }
    LiveLookupSharedList(const LiveLookupSharedList&) = delete;
    LiveLookupSharedList& operator=(const LiveLookupSharedList&) = delete;

private:
    vms_common::kova_core_client::TDeviceSettingsList& list_;
};

}  // namespace

LiveDeviceConfigLookup::LiveDeviceConfigLookup(ServerListSource servers) : servers_(std::move(servers))
{
}

bool LiveDeviceConfigLookup::findDevice(const std::string& uid, uint64_t& serverId, int32_t& deviceId) const
{
    vms_common::kova_core_client::TKovaServerList* list = servers_ ? servers_() : nullptr;
    if (uid.empty() || list == nullptr) {
        return false;
    }
    kova::TReadLocker reader(*list->lock);
    for (vms_common::kova_core_client::TKovaServer* server : *list) {
        vms_common::kova_core_client::TDeviceSettingsList* devices =
            server != nullptr ? ListsOf(*server).devices.get() : nullptr;
        if (devices == nullptr) {
            continue;
        }
        const LiveLookupSharedList shared(*devices);
        for (int32_t i = 0; i < devices->count(); ++i) {
            const vms_common::kova_core::TDeviceSettings* device = devices->get(i);
            if (device == nullptr) {
                continue;
            }
            kova::TReadLocker deviceReader(*device->lock);
            if (device->CameraUid == nullptr || device->CameraUid->getText() != uid) {
                continue;
            }
            serverId = device->serverId;
            deviceId = device->id ? device->id->getInteger() : 0;
            return true;
        }
    }
    return false;
}
