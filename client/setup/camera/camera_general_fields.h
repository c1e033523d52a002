// The fields of the camera form's "General" tab, each declared once (camera_form_fields.h). The device
// type is the tab's own: a stored type the catalogue does not list is kept as an item of its own. The
// texts the form check's rules read keep a member of the form's values; the others are kept by key.
#pragma once

#include "client/setup/camera/camera_form_fields.h"

namespace camera_general_fields {

using camera_form::parameter;
using camera_form::Report;
using vms_common::kova_core::TDeviceSettings;
using Values = CameraDetailValues;

inline constexpr CameraSwitchField kSwitches[] = {
    {"cxUseHttps", parameter<&TDeviceSettings::CameraUseHttps>},
};
// The address and the event address and path are edits of the camera's endpoint: reported at the end of
// an edit typed into them.
inline constexpr CameraTextField kTexts[] = {
    {"edName", parameter<&TDeviceSettings::CameraName>, Report::edited, &Values::name},
    {"cbLocation", parameter<&TDeviceSettings::LocationName>, Report::edited, &Values::location},
    {"edAddress", parameter<&TDeviceSettings::CameraAddress>, Report::typed, &Values::address},
    {"edPort", parameter<&TDeviceSettings::CameraPort>, Report::edited, &Values::port},
    {"edUserName", parameter<&TDeviceSettings::CameraAdminName>, Report::edited, &Values::userName},
    {"edPassword", parameter<&TDeviceSettings::CameraAdminPassword>, Report::edited, &Values::password},
    {"edStreamPort", parameter<&TDeviceSettings::CameraStreamPort>, Report::edited, &Values::streamPort},
    {"edRtspPort", parameter<&TDeviceSettings::CameraRtspPort>, Report::edited, &Values::rtspPort},
    {"edStreamProfile", parameter<&TDeviceSettings::CameraStreamProfile>, Report::edited, &Values::streamProfile},
    {"edChannel", parameter<&TDeviceSettings::CameraStream>, Report::edited, &Values::channel},
    {"cbCodec", parameter<&TDeviceSettings::Codec>},
    {"edMaxStorage", parameter<&TDeviceSettings::StoreMaxDiskUse>, Report::edited, &Values::maxStorage},
    {"cbAngle", parameter<&TDeviceSettings::CameraAngle>},
    {"edEventAddress", parameter<&TDeviceSettings::EventHost>, Report::typed, &Values::eventHost},
    {"edEventPort", parameter<&TDeviceSettings::EventPort>, Report::edited, &Values::eventPort},
    {"edEventUrl", parameter<&TDeviceSettings::EventUrl>, Report::typed, &Values::eventUrl},
};

inline constexpr CameraFieldTable kTable{"tsGeneral", kSwitches, {}, {}, {}, kTexts};

}  // namespace camera_general_fields
