// The fields of the camera form's "Advanced" tab, each declared once (camera_form_fields.h).
#pragma once

#include "client/setup/camera/camera_form_fields.h"

namespace camera_advanced_fields {

using camera_form::parameter;
using vms_common::kova_core::TDeviceSettings;

// RTSP over TCP before RTSP over HTTPS: a camera that has both on keeps HTTPS, as the boxes exclude each
// other.
inline constexpr CameraSwitchField kSwitches[] = {
    {"cxAudio", &CameraDetailValues::audio, parameter<&TDeviceSettings::AudioEnabled>},
    {"cxDewarpingEnabled", &CameraDetailValues::dewarpingEnabled, parameter<&TDeviceSettings::DewarpingEnabled>},
    {"cxRTSPOverTCP", &CameraDetailValues::rtspOverTcp, parameter<&TDeviceSettings::RTSPOverTCPEnabled>},
    {"cxRTSPOverHTTPS", &CameraDetailValues::rtspOverHttps, parameter<&TDeviceSettings::RTSPOverHTTPSEnabled>},
    {"cxFastConnect", &CameraDetailValues::fastConnect, parameter<&TDeviceSettings::fastConnect>},
    {"cxOnDemandStreaming", &CameraDetailValues::onDemandStreaming, parameter<&TDeviceSettings::OnDemandStreaming>},
    {"cxFieldMode", &CameraDetailValues::fieldMode, parameter<&TDeviceSettings::CameraFieldMode>},
    {"cxDeinterlace", &CameraDetailValues::deinterlace, parameter<&TDeviceSettings::CameraDeinterlace>},
    {"cxRtpTimestamps", &CameraDetailValues::rtpTimestamps, parameter<&TDeviceSettings::CameraRtpTimestamps>},
    {"cxEventVideoOnly", &CameraDetailValues::eventVideoOnly, parameter<&TDeviceSettings::EventVideoOnly>},
    {"cxCameraVCA", &CameraDetailValues::cameraVca, parameter<&TDeviceSettings::CameraVCAEnabled>},
    {"cxUseVideoSmoothing", &CameraDetailValues::videoSmoothing, parameter<&TDeviceSettings::VideoSmoothing>},
};
inline constexpr CameraWholeField kWholeNumbers[] = {
    {"sbVideoDisplayBufferTime", &CameraDetailValues::videoDisplayBufferTime,
     parameter<&TDeviceSettings::VideoDisplayBufferTime>},
};

inline constexpr CameraFieldTable kTable{"tsAdvanced", kSwitches, kWholeNumbers, {}, {}, {}};

}  // namespace camera_advanced_fields
