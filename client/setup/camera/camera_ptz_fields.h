// The fields of the camera form's "PTZ" tab, each declared once (camera_form_fields.h). The home preset,
// the PTZ device and the preset names are the tab's own. The preset type, the time-out action and the
// home preset's time-out go to the camera at once, the polling to its dome: their edits are sent apart, and
// they keep a member of the form's values for those sends, as the dome's address does for the form check.
#pragma once

#include "client/setup/camera/camera_form_fields.h"

namespace camera_ptz_fields {

using camera_form::parameter;
using camera_form::Report;
using vms_common::kova_core::TDeviceSettings;
using Values = CameraDetailValues;

inline constexpr CameraSwitchField kSwitches[] = {
    {"cxReverseControls", parameter<&TDeviceSettings::ReverseControls>},
    {"cxContinuousPTZPolling", parameter<&TDeviceSettings::ContinuousPTZPolling>, Report::apart,
     &Values::continuousPtzPolling},
};
inline constexpr CameraWholeField kWholeNumbers[] = {
    {"sbPTZPollingInterval", parameter<&TDeviceSettings::PTZPollingInterval>, Report::apart,
     &Values::ptzPollingInterval},
};
inline constexpr CameraTextField kTexts[] = {
    {"cbDomeType", parameter<&TDeviceSettings::MatrixType>},
    {"cbPresetType", parameter<&TDeviceSettings::PresetType>, Report::apart, &Values::presetType},
    {"cbTimeoutAction", parameter<&TDeviceSettings::TimeoutAction>, Report::apart, &Values::timeoutAction},
    {"edDomeAddress", parameter<&TDeviceSettings::MatrixAddress>, Report::edited, &Values::domeAddress},
    {"cbBaudRate", parameter<&TDeviceSettings::BaudRate>},
    {"edHomePresetTimeout", parameter<&TDeviceSettings::HomePresetTimeout>, Report::apart, &Values::homePresetTimeout},
};

inline constexpr CameraFieldTable kTable{"tsPTZ", kSwitches, kWholeNumbers, {}, {}, kTexts};

}  // namespace camera_ptz_fields
