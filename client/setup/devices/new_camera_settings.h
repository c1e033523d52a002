// The settings of a camera the device setup adds for a device that the server's discovery found, and
// their settings text: one line "name=<field>;value=<value>\n" per field in a fixed order, numbers in
// decimal, booleans as "true" or "false", the preset list only when there is one.
//
//   NewCameraSettings camera;
//   camera.CameraName = address;
//   camera.CameraPort = defaults.cameraPort;
//   std::string text = camera.toText();   // 32 lines without a preset list
//
// The values go into the text as they are: the caller refuses values holding CR, LF or NUL first
// (isPlainText), since the server reads each line up to its end.
#pragma once

#include "common/base/strings/string_list.h"

#include <cstdint>
#include <optional>
#include <string>

struct NewCameraSettings {
    std::string CameraName;
    std::string CameraType;
    std::string DeviceBrand;
    std::string DeviceModel;
    std::string CameraAddress;
    std::string CameraAdminName;
    std::string CameraAdminPassword;
    int32_t CameraPort = 0;
    int32_t StoreMaxDiskUse = 99999;
    int32_t CameraAngle = 0;
    std::string MatrixType = "-";
    std::string PresetType;
    std::string TimeoutAction;
    int32_t MatrixAddress = 1;
    std::string LocationName;
    int32_t HomePresetTimeout = 1;
    bool ReverseControls = false;
    std::string BaudRate = "9600";
    int32_t CameraStream = 1;
    bool CameraFieldMode = false;
    bool CameraDeinterlace = false;
    int32_t CameraStreamPort = 0;
    std::string CameraStreamProfile;
    std::optional<kova::StringList> DomePresetList;
    std::string Codec = "H.264";
    int32_t PTZDeviceId = 0;
    bool AudioEnabled = false;
    bool OnDemandStreaming = false;
    std::string EventHost;
    std::string EventPort;
    std::string EventUrl;
    bool EventVideoOnly = false;
    bool CameraVCAEnabled = false;

    std::string toText() const;
    // No text field (nor preset) holds CR, LF or NUL.
    bool isPlainText() const;
};
