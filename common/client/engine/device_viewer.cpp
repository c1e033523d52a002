#include "common/client/engine/device_viewer.h"

#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"

namespace vms_common::kova_core_client {

TDeviceViewer::TDeviceViewer() = default;
TDeviceViewer::~TDeviceViewer() = default;

void TDeviceViewer::applyDeviceSettings(const kova_core::TDeviceSettings* deviceSettings)
{
    if (deviceSettings != nullptr) {
        settings->copyFrom(*deviceSettings);
    }
}

int32_t TDeviceViewer::applyProcessSettings(kova_core::TProcessSettings* processSettings)
{
    if (processSettings != nullptr) {
        this->processSettings->assign(*processSettings);
    }
    return 0;
}

}  // namespace vms_common::kova_core_client
