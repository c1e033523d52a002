// The fields of the camera form's "Advanced" tab, each declared once (camera_form_fields.h).
#pragma once

#include "client/setup/camera/camera_form_fields.h"

namespace camera_advanced_fields {

using camera_form::parameter;
using vms_common::kova_core::TDeviceSettings;

// RTSP over TCP before RTSP over HTTPS: a camera that has both on keeps HTTPS, as the boxes exclude each
// other.
inline constexpr CameraSwitchField kSwitches[] = {
    {"cxAudio", parameter<&TDeviceSettings::AudioEnabled>},
    {"cxDewarpingEnabled", parameter<&TDeviceSettings::DewarpingEnabled>},
    {"cxRTSPOverTCP", parameter<&TDeviceSettings::RTSPOverTCPEnabled>},
    {"cxRTSPOverHTTPS", parameter<&TDeviceSettings::RTSPOverHTTPSEnabled>},
    {"cxFastConnect", parameter<&TDeviceSettings::fastConnect>},
    {"cxOnDemandStreaming", parameter<&TDeviceSettings::OnDemandStreaming>},
    {"cxFieldMode", parameter<&TDeviceSettings::CameraFieldMode>},
    {"cxDeinterlace", parameter<&TDeviceSettings::CameraDeinterlace>},
    {"cxRtpTimestamps", parameter<&TDeviceSettings::CameraRtpTimestamps>},
    {"cxEventVideoOnly", parameter<&TDeviceSettings::EventVideoOnly>},
    {"cxCameraVCA", parameter<&TDeviceSettings::CameraVCAEnabled>},
    {"cxUseVideoSmoothing", parameter<&TDeviceSettings::VideoSmoothing>},
};
inline constexpr CameraWholeField kWholeNumbers[] = {
    {"sbVideoDisplayBufferTime", parameter<&TDeviceSettings::VideoDisplayBufferTime>},
};

inline constexpr CameraFieldTable kTable{"tsAdvanced", kSwitches, kWholeNumbers, {}, {}, {}};

}  // namespace camera_advanced_fields
