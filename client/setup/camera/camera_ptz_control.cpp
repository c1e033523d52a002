#include "client/setup/camera/camera_ptz_control.h"

#include "client/setup/camera/camera_form_check.h"

#include "common/devices/dome/dome_base.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include <chrono>

using vms_common::dome::TDomeBase;
using vms_common::dome::TZoom;
using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;

namespace {

constexpr int ptzPadMode = 5;

// The form's timeout text as a whole unsigned decimal number taken as a signed 32-bit value; -1 for any
// other text.
int32_t ptzTimeout(const std::string& text)
{
    uint64_t value = 0;
    if (!CameraFormCheck::parseWholeNumber(text, 0xFFFFFFFFULL, value)) {
        return -1;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

CameraPtzControl::CameraPtzControl(const CameraSetupViews& views, const TDeviceSettingsList& cameras)
    : views_(views), cameras_(cameras)
{
}

int64_t CameraPtzControl::nowMs() const
{
    if (clockMs) {
        return clockMs();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<TDomeBase> CameraPtzControl::tabDome() const
{
    if (cameras_.currentId() < 0 || views_.previews == nullptr || views_.detail == nullptr) {
        return nullptr;
    }
    return views_.previews->domeOfTab(views_.detail->currentTab());
}

void CameraPtzControl::ptzCommand(int command)
{
    const std::shared_ptr<TDomeBase> dome = tabDome();
    if (!dome) {
        return;
    }
    switch (command) {
    case 13:
        dome->setAutoIris(true);
        break;
    case 14:
        dome->irisOpen();
        break;
    case 15:
        dome->irisOpenStop();
        break;
    case 16:
        dome->irisClose();
        break;
    case 17:
        dome->irisCloseStop();
        break;
    case 19:
        dome->setAutoFocus(true);
        break;
    case 20:
        dome->focusNear();
        break;
    case 21:
        dome->focusNearStop();
        break;
    case 22:
        dome->focusFar();
        break;
    case 23:
        dome->focusFarStop();
        break;
    default:
        break;
    }
}

void CameraPtzControl::ptzMove(int x, int y, int mode)
{
    if (mode == ptzPadMode) {
        if (views_.detail == nullptr) {
            return;
        }
        const int64_t now = nowMs();
        if ((lastPanTiltTime_ && now - *lastPanTiltTime_ < kPadInterval) || x < 0) {
            return;
        }
        const auto [width, height] = views_.detail->panTiltPadSize();
        if (width <= 0 || height <= 0 || x >= width || y < 0 || y >= height) {
            return;
        }
        x = x * 254 / width - 127;
        y = y * 254 / height - 127;
        lastPanTiltTime_ = now;
        mode = static_cast<int>(TZoom::ZoomStop);
    }
    const std::shared_ptr<TDomeBase> dome = tabDome();
    if (!dome) {
        return;
    }
    const TDeviceSettings* camera = cameras_.current();
    if (camera != nullptr && camera->ReverseControls->getBool()) {
        x = -x;
        y = -y;
    }
    dome->move(x, y, static_cast<TZoom>(mode));
}

void CameraPtzControl::gotoPreset()
{
    const std::shared_ptr<TDomeBase> dome = tabDome();
    if (dome) {
        dome->gotoPreset(views_.detail->currentPresetRow() + 1);
    }
}

void CameraPtzControl::storePreset()
{
    const std::shared_ptr<TDomeBase> dome = tabDome();
    if (dome) {
        dome->storePreset(views_.detail->currentPresetRow() + 1);
    }
}

void CameraPtzControl::homePresetChanged()
{
    if (views_.detail == nullptr) {
        return;
    }
    const CameraDetailValues values = views_.detail->values();
    const int home = values.homePreset;
    const int32_t timeout = ptzTimeout(values.homePresetTimeout);
    if (home <= 0 && timeout > 0) {
        return;
    }
    const std::shared_ptr<TDomeBase> dome = tabDome();
    if (!dome) {
        return;
    }
    dome->setHomePreset(home, timeout);
    if (timeout <= 0) {
        dome->stopHomeReturn();
    } else {
        dome->startHomeReturn();
    }
}

void CameraPtzControl::ptzPollingChanged()
{
    const std::shared_ptr<TDomeBase> dome = tabDome();
    if (dome) {
        dome->setContinuousPolling(views_.detail->values().continuousPtzPolling);
    }
}

void CameraPtzControl::ptzPollingIntervalChanged()
{
    const std::shared_ptr<TDomeBase> dome = tabDome();
    if (dome) {
        dome->setPollingInterval(views_.detail->values().ptzPollingInterval);
    }
}
