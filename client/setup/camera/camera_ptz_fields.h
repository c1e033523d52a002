// The fields of the camera form's "PTZ" tab, each declared once (camera_form_fields.h). The home preset,
// the PTZ device and the preset names are the tab's own. The preset type, the time-out action and the
// home preset's time-out go to the camera at once, the polling to its dome: their edits are sent apart.
#pragma once

#include "client/setup/camera/camera_form_fields.h"

namespace camera_ptz_fields {

using camera_form::parameter;
using camera_form::Report;
using vms_common::kova_core::TDeviceSettings;

inline constexpr CameraSwitchField kSwitches[] = {
    {"cxReverseControls", &CameraDetailValues::reverseControls, parameter<&TDeviceSettings::ReverseControls>},
    {"cxContinuousPTZPolling", &CameraDetailValues::continuousPtzPolling,
     parameter<&TDeviceSettings::ContinuousPTZPolling>, Report::apart},
};
inline constexpr CameraWholeField kWholeNumbers[] = {
    {"sbPTZPollingInterval", &CameraDetailValues::ptzPollingInterval, parameter<&TDeviceSettings::PTZPollingInterval>,
     Report::apart},
};
inline constexpr CameraTextField kTexts[] = {
    {"cbDomeType", &CameraDetailValues::domeType, parameter<&TDeviceSettings::MatrixType>},
    {"cbPresetType", &CameraDetailValues::presetType, parameter<&TDeviceSettings::PresetType>, Report::apart},
    {"cbTimeoutAction", &CameraDetailValues::timeoutAction, parameter<&TDeviceSettings::TimeoutAction>, Report::apart},
    {"edDomeAddress", &CameraDetailValues::domeAddress, parameter<&TDeviceSettings::MatrixAddress>},
    {"cbBaudRate", &CameraDetailValues::baudRate, parameter<&TDeviceSettings::BaudRate>},
    {"edHomePresetTimeout", &CameraDetailValues::homePresetTimeout, parameter<&TDeviceSettings::HomePresetTimeout>,
     Report::apart},
};

inline constexpr CameraFieldTable kTable{"tsPTZ", kSwitches, kWholeNumbers, {}, {}, kTexts};

}  // namespace camera_ptz_fields
