// The fields of the camera form's "Dewarp" tab, each declared once (camera_form_fields.h). The location
// (a choice whose item data is the setting) and the circle's numbers are the tab's own.
#pragma once

#include "client/setup/camera/camera_form_fields.h"

namespace camera_dewarp_fields {

using camera_form::parameter;
using vms_common::kova_core::TDeviceSettings;

inline constexpr CameraTextField kTexts[] = {
    {"cbDewarpAlgorithm", parameter<&TDeviceSettings::DewarpingAlgorithm>},
    {"cbDewarpLensType", parameter<&TDeviceSettings::DewarpingLensType>},
};

inline constexpr CameraFieldTable kTable{"tsDewarp", {}, {}, {}, {}, kTexts};

}  // namespace camera_dewarp_fields
