// The fields of the camera form's "Onvif Edge" tab, each declared once (camera_form_fields.h).
#pragma once

#include "client/setup/camera/camera_form_fields.h"

namespace camera_edge_fields {

using camera_form::parameter;
using vms_common::kova_core::TDeviceSettings;

inline constexpr CameraSwitchField kSwitches[] = {
    {"cxOnvifEdgeActive", parameter<&TDeviceSettings::OnvifEdgeActive>},
    {"cxOnvifConnectionlostOnly", parameter<&TDeviceSettings::OnvifTriggerOnConnectionlostOnly>},
    {"cxOnvifEdgeAutoSync", parameter<&TDeviceSettings::OnvifEdgeAutoSync>},
};
inline constexpr CameraWholeField kWholeNumbers[] = {
    {"sbOnvifEdgeTriggerTime", parameter<&TDeviceSettings::OnvifEdgeTriggerTime>},
};
inline constexpr CameraRealField kReals[] = {
    {"sbOnvifEdgeSyncSpeed", parameter<&TDeviceSettings::OnvifEdgeSyncSpeed>},
};

inline constexpr CameraFieldTable kTable{"tsOnvifEdge", kSwitches, kWholeNumbers, {}, kReals, {}};

}  // namespace camera_edge_fields
