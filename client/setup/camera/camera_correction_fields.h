// The fields of the camera form's "Distortion Correction" tab, each declared once (camera_form_fields.h).
// The two sliders stand for their settings in steps of their own and the corners are the shape's: they are
// the tab's own.
#pragma once

#include "client/setup/camera/camera_form_fields.h"

namespace camera_correction_fields {

using camera_form::parameter;
using vms_common::kova_core::TDeviceSettings;

inline constexpr CameraSwitchField kSwitches[] = {
    {"cbPerspective", parameter<&TDeviceSettings::PerspectiveCorrectionEnabled>},
};
// Whole numbers on the form, reals in the camera's settings.
inline constexpr CameraFloatField kFloats[] = {
    {"sbFrameWidth", parameter<&TDeviceSettings::PerspectiveCorrectionFrameWidth>},
    {"sbFrameHeight", parameter<&TDeviceSettings::PerspectiveCorrectionFrameHeight>},
};

inline constexpr CameraFieldTable kTable{"tsDistortionCorrection", kSwitches, {}, kFloats, {}, {}};

}  // namespace camera_correction_fields
