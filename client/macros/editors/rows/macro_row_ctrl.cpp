#include "client/macros/editors/rows/macro_row_ctrl.h"

#include "client/macros/models/macro_row_models.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/server_link/server/kova_server_list.h"

#include <algorithm>

std::string macroRowDeviceType(int brand)
{
    if (brand == 50 || brand == 55) {
        return "IO";
    }
    if (brand <= 0 || brand == 53 || brand == 54 || brand >= 82) {
        return "None";
    }
    return "Camera";
}

bool macroRowDigitsOnly(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

MacroDevice macroRowCamera(const vms_common::kova_core::TDeviceSettings& device)
{
    MacroDevice entry;
    entry.serverId = std::to_string(device.serverId);
    entry.deviceId = device.id->getValue();
    entry.name = device.getDisplayName();
    entry.location = device.LocationName->getText();
    entry.type = macroRowDeviceType(
        device.CameraType ? vms_common::kova_core::getCameraBrandId(device.CameraType->getText()) : 0);
    return entry;
}

void macroRowLoadModules(vms_common::kova_core_client::TKovaServerList& servers, MacroDeviceModel& modules)
{
    auto* all = servers.GetAllIoDeviceSettings();
    if (all == nullptr) {
        return;
    }
    std::unique_ptr<kova::TReadLocker> reader;
    if (all->lock) {
        reader = std::make_unique<kova::TReadLocker>(*all->lock);
    }
    modules.items.clear();
    modules.current = -1;
    for (const vms_common::kova_core::AdamIOSettings* module : *all->items) {
        MacroDevice entry;
        entry.serverId = std::to_string(module->getServerId());
        entry.deviceId = module->getId();
        entry.name = module->getDeviceName();
        entry.location = module->getLocationName();
        entry.type = "IO";
        modules.items.push_back(entry);
    }
}

bool macroRowWagoModule(vms_common::kova_core_client::TKovaServerList* servers, uint64_t server, int32_t deviceId)
{
    auto* modules = servers != nullptr ? servers->GetAllIoDeviceSettings() : nullptr;
    if (modules == nullptr) {
        return false;
    }
    std::unique_ptr<kova::TReadLocker> reader;
    if (modules->lock) {
        reader = std::make_unique<kova::TReadLocker>(*modules->lock);
    }
    const vms_common::kova_core::AdamIOSettings* module = modules->findByServerAndId(server, deviceId);
    return module != nullptr && module->getDeviceType() == "Wago";
}
