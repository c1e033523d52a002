#include "client/setup/devices/new_camera_settings.h"

#include <initializer_list>

namespace {

void newCameraLine(std::string& out, const char* name, const std::string& value)
{
    out += "name=";
    out += name;
    out += ";value=";
    out += value;
    out += '\n';
}

void newCameraLine(std::string& out, const char* name, int32_t value)
{
    newCameraLine(out, name, std::to_string(value));
}

void newCameraFlag(std::string& out, const char* name, bool value)
{
    newCameraLine(out, name, std::string(value ? "true" : "false"));
}

bool newCameraPlain(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

std::string NewCameraSettings::toText() const
{
    std::string out;
    newCameraLine(out, "CameraName", CameraName);
    newCameraLine(out, "CameraType", CameraType);
    newCameraLine(out, "DeviceBrand", DeviceBrand);
    newCameraLine(out, "DeviceModel", DeviceModel);
    newCameraLine(out, "CameraAddress", CameraAddress);
    newCameraLine(out, "CameraAdminName", CameraAdminName);
    newCameraLine(out, "CameraAdminPassword", CameraAdminPassword);
    newCameraLine(out, "CameraPort", CameraPort);
    newCameraLine(out, "StoreMaxDiskUse", StoreMaxDiskUse);
    newCameraLine(out, "CameraAngle", CameraAngle);
    newCameraLine(out, "MatrixType", MatrixType);
    newCameraLine(out, "PresetType", PresetType);
    newCameraLine(out, "TimeoutAction", TimeoutAction);
    newCameraLine(out, "MatrixAddress", MatrixAddress);
    newCameraLine(out, "LocationName", LocationName);
    newCameraLine(out, "HomePresetTimeout", HomePresetTimeout);
    newCameraFlag(out, "ReverseControls", ReverseControls);
    newCameraLine(out, "BaudRate", BaudRate);
    newCameraLine(out, "CameraStream", CameraStream);
    newCameraFlag(out, "CameraFieldMode", CameraFieldMode);
    newCameraFlag(out, "CameraDeinterlace", CameraDeinterlace);
    newCameraLine(out, "CameraStreamPort", CameraStreamPort);
    newCameraLine(out, "CameraStreamProfile", CameraStreamProfile);
    newCameraLine(out, "Codec", Codec);
    newCameraFlag(out, "AudioEnabled", AudioEnabled);
    newCameraLine(out, "PTZDeviceId", PTZDeviceId);
    newCameraFlag(out, "OnDemandStreaming", OnDemandStreaming);
    newCameraFlag(out, "CameraVCAEnabled", CameraVCAEnabled);
    if (DomePresetList) {
        std::string presets;
        for (size_t i = 0; i < DomePresetList->lines.size(); ++i) {
            presets += (i == 0 ? "" : ",") + DomePresetList->lines[i];
        }
        newCameraLine(out, "DomePresetList", presets);
    }
    newCameraLine(out, "EventHost", EventHost);
    newCameraLine(out, "EventPort", EventPort);
    newCameraLine(out, "EventUrl", EventUrl);
    newCameraFlag(out, "EventVideoOnly", EventVideoOnly);
    return out;
}

bool NewCameraSettings::isPlainText() const
{
    for (const std::string* text :
         {&CameraName, &CameraType, &DeviceBrand, &DeviceModel, &CameraAddress, &CameraAdminName, &CameraAdminPassword,
          &MatrixType, &PresetType, &TimeoutAction, &LocationName, &BaudRate, &CameraStreamProfile, &Codec, &EventHost,
          &EventPort, &EventUrl}) {
        if (!newCameraPlain(*text)) {
            return false;
        }
    }
    if (DomePresetList) {
        for (const std::string& preset : DomePresetList->lines) {
            if (!newCameraPlain(preset)) {
                return false;
            }
        }
    }
    return true;
}
