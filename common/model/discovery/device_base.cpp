#include "common/model/discovery/device_base.h"

#include <memory>

#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"

namespace vms_common::kova_core {

TDevice::TDevice()
{
    auto record = std::make_unique<TDeviceSettings>();
    processSettings = new TProcessSettings();
    settings = record.release();
}

TDevice::~TDevice()
{
    delete settings;
    delete processSettings;
}

void TDevice::settingsChanged()
{
}

}  // namespace vms_common::kova_core
