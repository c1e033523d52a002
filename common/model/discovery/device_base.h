// The base of a device object on the client: it owns the device's camera record and its analytics
// process settings. The client media engine's device viewer derives from it.
#pragma once

#include <cstdint>

namespace vms_common::kova_core {

class TDeviceSettings;
class TProcessSettings;

class TDevice {
public:
    // A default camera record, then default process settings.
    TDevice();
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;
    // Deletes the camera record, then the process settings.
    virtual ~TDevice();

    // Whether the analytics process factory of the device's media engine offers processing.
    virtual bool processingAvailable() = 0;
    // Takes over the given process settings (copied into processSettings) and hands them on to the
    // device's analytics process; the result is the viewer's.
    virtual int32_t applyProcessSettings(TProcessSettings* settings) = 0;
    // Called by nobody yet; empty.
    virtual void settingsChanged();

    // Owned; never null after construction.
    TDeviceSettings* settings = nullptr;
    // Owned; never null after construction.
    TProcessSettings* processSettings = nullptr;
};

}  // namespace vms_common::kova_core
