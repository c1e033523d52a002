// What a server session or the player store hands a device's settings to: the media engine's device
// viewer implements it, so the link gives a viewer its camera record and process settings without knowing
// the engine.
//
//   session.ApplyDeviceSettings(deviceId, viewer);   // viewer: a TDeviceViewer
#pragma once

#include <cstdint>

namespace vms_common::kova_core {
class TDeviceSettings;
class TProcessSettings;
}  // namespace vms_common::kova_core

namespace vms_common::kova_core_client {

class IDeviceSettingsTarget {
public:
    virtual ~IDeviceSettingsTarget() = default;
    // Copies the camera record's parameters; null changes nothing.
    virtual void applyDeviceSettings(const kova_core::TDeviceSettings* deviceSettings) = 0;
    // Takes over the active profile's process settings of the device; the result is the target's.
    virtual int32_t applyProcessSettings(kova_core::TProcessSettings* processSettings) = 0;
};

}  // namespace vms_common::kova_core_client
