// One device as the media engine shows it. So far the viewer takes in the device's settings and the
// analytics settings of its active profile, which the recording-server session hands it
// (TKovaServer::ApplyDeviceSettings); the decoding and display chain joins with the media engine.
#pragma once

#include <cstdint>

#include "common/model/discovery/device_base.h"

namespace vms_common::kova_core_client {

class TDeviceViewer : public vms_common::kova_core::TDevice {
public:
    TDeviceViewer();
    ~TDeviceViewer() override;

    // Copies the parameters into the viewer's device settings.
    void applyDeviceSettings(const kova_core::TDeviceSettings* deviceSettings);
    // Assigns them to the viewer's process settings; 0.
    int32_t applyProcessSettings(kova_core::TProcessSettings* processSettings) override;
    // No analytics process is attached yet.
    bool processingAvailable() override { return false; }

    uint64_t serverId = 0;
};

}  // namespace vms_common::kova_core_client
