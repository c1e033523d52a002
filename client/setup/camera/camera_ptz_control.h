// PTZ control from the camera page: every operation goes at once to the dome driver of the viewer that
// the current tab's preview holds; nothing of it changes the camera's stored settings. Pad positions are
// throttled to one per kPadInterval milliseconds.
//
//   CameraPtzControl ptz(views, cameras);
//   ptz.ptzMove(x, y, 5);                                // a pad position, in pixels of the pad
//   ptz.gotoPreset();                                    // the form's current preset row
//
// UI thread only. The views and the camera list must outlive it.
#pragma once

#include "client/setup/camera/camera_setup_views.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vms_common::dome {
class TDomeBase;
}
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}  // namespace vms_common::kova_core_client

class CameraPtzControl {
public:
    // Pad positions closer together than this are dropped.
    static constexpr int64_t kPadInterval = 51;

    CameraPtzControl(const CameraSetupViews& views, const vms_common::kova_core_client::TDeviceSettingsList& cameras);
    CameraPtzControl(const CameraPtzControl&) = delete;
    CameraPtzControl& operator=(const CameraPtzControl&) = delete;

    // A monotonic millisecond clock for the pad's throttle; the steady clock unless a test gives its own.
    std::function<int64_t()> clockMs;

    // Iris and focus by the form's command code (13-17, 19-23); any other code does nothing.
    void ptzCommand(int command);
    // Mode 5 is the pad: x and y in pixels of it, throttled; any other mode is a dome move as given.
    void ptzMove(int x, int y, int mode);
    void gotoPreset();
    void storePreset();
    void homePresetChanged();
    // The two callbacks of the form's polling controls.
    void ptzPollingChanged();
    void ptzPollingIntervalChanged();

private:
    std::shared_ptr<vms_common::dome::TDomeBase> tabDome() const;
    int64_t nowMs() const;

    const CameraSetupViews& views_;
    const vms_common::kova_core_client::TDeviceSettingsList& cameras_;
    // The time of the last accepted pad position; none before the first.
    std::optional<int64_t> lastPanTiltTime_;
};
