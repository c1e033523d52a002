// The fields of the camera form's "General" tab, each declared once (camera_form_fields.h). The device
// type is the tab's own: a stored type the catalogue does not list is kept as an item of its own.
#pragma once

#include "client/setup/camera/camera_form_fields.h"

namespace camera_general_fields {

using camera_form::parameter;
using camera_form::Report;
using vms_common::kova_core::TDeviceSettings;

inline constexpr CameraSwitchField kSwitches[] = {
    {"cxUseHttps", &CameraDetailValues::useHttps, parameter<&TDeviceSettings::CameraUseHttps>},
};
// The address and the event address and path are edits of the camera's endpoint: reported at the end of
// an edit typed into them.
inline constexpr CameraTextField kTexts[] = {
    {"edName", &CameraDetailValues::name, parameter<&TDeviceSettings::CameraName>},
    {"cbLocation", &CameraDetailValues::location, parameter<&TDeviceSettings::LocationName>},
    {"edAddress", &CameraDetailValues::address, parameter<&TDeviceSettings::CameraAddress>, Report::typed},
    {"edPort", &CameraDetailValues::port, parameter<&TDeviceSettings::CameraPort>},
    {"edUserName", &CameraDetailValues::userName, parameter<&TDeviceSettings::CameraAdminName>},
    {"edPassword", &CameraDetailValues::password, parameter<&TDeviceSettings::CameraAdminPassword>},
    {"edStreamPort", &CameraDetailValues::streamPort, parameter<&TDeviceSettings::CameraStreamPort>},
    {"edRtspPort", &CameraDetailValues::rtspPort, parameter<&TDeviceSettings::CameraRtspPort>},
    {"edStreamProfile", &CameraDetailValues::streamProfile, parameter<&TDeviceSettings::CameraStreamProfile>},
    {"edChannel", &CameraDetailValues::channel, parameter<&TDeviceSettings::CameraStream>},
    {"cbCodec", &CameraDetailValues::codec, parameter<&TDeviceSettings::Codec>},
    {"edMaxStorage", &CameraDetailValues::maxStorage, parameter<&TDeviceSettings::StoreMaxDiskUse>},
    {"cbAngle", &CameraDetailValues::angle, parameter<&TDeviceSettings::CameraAngle>},
    {"edEventAddress", &CameraDetailValues::eventHost, parameter<&TDeviceSettings::EventHost>, Report::typed},
    {"edEventPort", &CameraDetailValues::eventPort, parameter<&TDeviceSettings::EventPort>},
    {"edEventUrl", &CameraDetailValues::eventUrl, parameter<&TDeviceSettings::EventUrl>, Report::typed},
};

inline constexpr CameraFieldTable kTable{"tsGeneral", kSwitches, {}, {}, {}, kTexts};

}  // namespace camera_general_fields
