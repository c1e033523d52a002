// The fields of the camera form's "Onvif Edge" tab, each declared once: the widget (its object name on the
// form), the member of the form's values that holds it, and the camera's parameter, whose catalogue key is
// the setting's name in the settings text. The tab fills, reads and reports its fields from these rows; the
// save writes them under the parameter's key, in the rows' order (switches, whole numbers, then reals).
#pragma once

#include "client/setup/camera/camera_setup_views.h"
#include "common/model/devices/device_settings.h"

#include <string>

template <typename Value, typename Parameter>
struct CameraFormField {
    const char* widget;
    Value CameraDetailValues::*value;
    vms_common::param::TKVMemberRef<Parameter> vms_common::kova_core::TDeviceSettings::*parameter;

    // The catalogue key of the parameter.
    const std::string& key() const
    {
        static const vms_common::kova_core::TDeviceSettings catalogue;
        return (catalogue.*parameter)->getName();
    }
};

using CameraSwitchField = CameraFormField<bool, vms_common::param::TKVParamBoolean>;
using CameraWholeField = CameraFormField<int, vms_common::param::TKVParamInteger>;
using CameraRealField = CameraFormField<double, vms_common::param::TKVParamFloat>;

namespace camera_edge_fields {

using vms_common::kova_core::TDeviceSettings;

inline constexpr CameraSwitchField kSwitches[] = {
    {"cxOnvifEdgeActive", &CameraDetailValues::onvifEdgeActive, &TDeviceSettings::OnvifEdgeActive},
    {"cxOnvifConnectionlostOnly", &CameraDetailValues::onvifConnectionLostOnly,
     &TDeviceSettings::OnvifTriggerOnConnectionlostOnly},
    {"cxOnvifEdgeAutoSync", &CameraDetailValues::onvifEdgeAutoSync, &TDeviceSettings::OnvifEdgeAutoSync},
};
inline constexpr CameraWholeField kWholeNumbers[] = {
    {"sbOnvifEdgeTriggerTime", &CameraDetailValues::onvifEdgeTriggerTime, &TDeviceSettings::OnvifEdgeTriggerTime},
};
inline constexpr CameraRealField kReals[] = {
    {"sbOnvifEdgeSyncSpeed", &CameraDetailValues::onvifEdgeSyncSpeed, &TDeviceSettings::OnvifEdgeSyncSpeed},
};

}  // namespace camera_edge_fields
