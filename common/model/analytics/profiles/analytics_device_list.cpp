#include "common/model/analytics/profiles/analytics_device_list.h"

#include "common/model/devices/device_settings.h"

namespace vms_common::kova_core {

TDevice* TDeviceList::findById(int32_t deviceId) const
{
    for (TDevice* device : *this) {
        if (device && device->settings && device->settings->id->getValue() == deviceId) {
            return device;
        }
    }
    return nullptr;
}

}  // namespace vms_common::kova_core
