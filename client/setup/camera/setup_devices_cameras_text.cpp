// The camera's settings text and the commands that carry it to the recording server.
#include "client/setup/camera/setup_devices_cameras_ctrl.h"

#include "client/views/rest/rest_operator_name.h"
#include "common/base/strings/delimited_fields.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/logger/logger.h"

#include <charconv>
#include <exception>
#include <system_error>
#include <utility>

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core::TDeviceStreamInfo;
using vms_common::network::TNVPacket;

namespace {

// Number texts never depend on the locale: the server reads them with a dot.
std::string settingsTextFloat(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string settingsTextDouble(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::string settingsTextBool(bool value)
{
    return value ? "true" : "false";
}

// The settings in writing order; checked as a whole before the text is joined.
class SettingsTextLines {
public:
    void text(const char* name, const std::string& value) { lines_.emplace_back(name, value); }
    void boolean(const char* name, bool value) { lines_.emplace_back(name, settingsTextBool(value)); }
    void integer(const char* name, long long value) { lines_.emplace_back(name, std::to_string(value)); }
    void real(const char* name, float value) { lines_.emplace_back(name, settingsTextFloat(value)); }
    void precise(const char* name, double value) { lines_.emplace_back(name, settingsTextDouble(value)); }

    // The joined text, or nothing (logged with the setting's name) when a value holds a line break or NUL.
    std::optional<std::string> join() const
    {
        std::string joined;
        for (const auto& [name, value] : lines_) {
            if (!kova::isPlainField(value, '\n')) {
                vms_common::logger::Logger::instance().errorf(
                    "Camera settings: the value of \"%s\" holds a line break or NUL; nothing is sent", name.c_str());
                return std::nullopt;
            }
            joined += "name=" + name + ";value=" + value + "\n";
        }
        return joined;
    }

private:
    std::vector<std::pair<std::string, std::string>> lines_;
};

void settingsTextAddInt(TNVPacket& packet, uint32_t id, int32_t value)
{
    packet.addField(id, &value, 4, vms_common::network::NVKind::Field);
}

}  // namespace

std::optional<std::string> SetupDevicesCamerasCtrl::buildSettingsText(const std::string& uid) const
{
    if (views_.detail == nullptr) {
        return std::nullopt;
    }
    const CameraDetailValues v = views_.detail->values();
    SettingsTextLines out;
    out.text("CameraName", v.name);
    out.text("CameraType", v.deviceType);
    out.text("DeviceBrand", v.brand);
    out.text("DeviceModel", v.model);
    out.text("CameraAddress", v.address);
    out.text("CameraAdminName", v.userName);
    out.text("CameraAdminPassword", v.password);
    out.boolean("CameraUseHttps", v.useHttps);
    out.text("CameraPort", v.port);
    out.text("StoreMaxDiskUse", v.maxStorage);
    out.text("CameraAngle", v.angle);
    out.text("MatrixType", v.domeType);
    out.text("PresetType", v.presetType);
    out.text("TimeoutAction", v.timeoutAction);
    out.text("MatrixAddress", v.domeAddress);
    out.text("LocationName", v.location);
    out.text("HomePresetTimeout", v.homePresetTimeout);
    out.integer("HomePreset", v.homePreset);
    out.boolean("ReverseControls", v.reverseControls);
    out.text("BaudRate", v.baudRate);
    out.text("CameraStream", v.channel);
    out.boolean("ContinuousPTZPolling", v.continuousPtzPolling);
    out.integer("PTZPollingInterval", v.ptzPollingInterval);
    out.boolean("VideoSmoothing", v.videoSmoothing);
    out.integer("VideoDisplayBufferTime", v.videoDisplayBufferTime);
    out.boolean("CameraFieldMode", v.fieldMode);
    out.boolean("CameraDeinterlace", v.deinterlace);
    out.boolean("CameraRtpTimestamps", v.rtpTimestamps);
    out.boolean("CameraDualStreaming", v.dualStreaming);
    out.text("CameraStreamPort", v.streamPort);
    out.text("CameraRtspPort", v.rtspPort);
    out.text("CameraStreamProfile", v.streamProfile);
    out.text("Codec", v.codec);
    out.boolean("AudioEnabled", v.audio);
    out.boolean("RTSPOverTCPEnabled", v.rtspOverTcp);
    out.boolean("RTSPOverHTTPSEnabled", v.rtspOverHttps);
    out.boolean("fastConnect", v.fastConnect);
    out.boolean("OnDemandStreaming", v.onDemandStreaming);
    out.integer("PTZDeviceId", v.ptzDeviceId);
    out.boolean("DewarpingEnabled", v.dewarpingEnabled);
    out.integer("DewarpingRadiusCompensation", v.dewarpRadiusCompensation);
    out.text("DewarpingAlgorithm", v.dewarpAlgorithm);
    out.text("DewarpingLensType", v.dewarpLensType);
    out.text("DewarpingLocation", v.dewarpLocation);
    out.integer("DewarpingCenterOffsetX", v.dewarpCenterOffsetX);
    out.integer("DewarpingCenterOffsetY", v.dewarpCenterOffsetY);
    out.integer("DewarpingWidth", v.dewarpWidth);
    out.integer("DewarpingHeight", v.dewarpHeight);
    out.real("DistortionCoefficient", v.distortionCoefficient());
    out.real("PerspectiveCorrectionZoom", v.perspectiveZoom());
    out.boolean("PerspectiveCorrectionEnabled", v.perspectiveEnabled);
    out.real("PerspectiveCorrectionFrameWidth", v.frameWidth);
    out.real("PerspectiveCorrectionFrameHeight", v.frameHeight);
    const bool vcaActive = views_.vca != nullptr && views_.vca->isVcaActive();
    out.boolean("VcaActive", vcaActive);
    out.boolean("DorskActive", views_.dorsk != nullptr && views_.dorsk->isDorskActive());
    out.boolean("CameraVCAEnabled", v.cameraVca);
    static const char* const corners[] = {
        "PerspectiveCorrectionX1", "PerspectiveCorrectionY1", "PerspectiveCorrectionX2", "PerspectiveCorrectionY2",
        "PerspectiveCorrectionX3", "PerspectiveCorrectionY3", "PerspectiveCorrectionX4", "PerspectiveCorrectionY4"};
    for (size_t i = 0; i < v.perspectiveCorners.size(); ++i) {
        out.precise(corners[i], v.perspectiveCorners[i]);
    }
    if (!v.presetNames.empty()) {
        std::string presets;
        for (size_t i = 0; i < v.presetNames.size(); ++i) {
            presets += (i == 0 ? "" : ",") + v.presetNames[i];
        }
        out.text("DomePresetList", presets);
    }
    const std::vector<TDeviceStreamInfo> streams = views_.detail->streams();
    for (size_t i = 0; i < streams.size() && i < 3; ++i) {
        const TDeviceStreamInfo& s = streams[i];
        const std::string prefix = "Stream" + std::to_string(i + 1);
        const auto name = [&prefix](const char* field) { return prefix + field; };
        std::vector<std::pair<std::string, std::string>> lines = {
            {name("Record"), settingsTextBool(s.record)},
            {name("Enabled"), settingsTextBool(s.enabled)},
            {name("MulticastEnabled"), settingsTextBool(s.multicastEnabled)},
            {name("MulticastAddress"), s.multicastAddress},
            {name("Resolution"), s.resolution},
            {name("Bandwidth"), std::to_string(s.bandwidth)},
            {name("BandwidthMin"), std::to_string(s.bandwidthMin)},
            {name("BandwidthMax"), std::to_string(s.bandwidthMax)},
            {name("Framerate"), s.framerate},
            {name("GOV"), std::to_string(s.gov)},
            {name("Bitrate"), std::to_string(s.bitrate)},
            {name("MulticastPort"), std::to_string(s.multicastPort)},
            {name("MulticastType"), s.multicastType},
        };
        // The first stream's profile is "CameraStreamProfile"; it has no panel width.
        if (i > 0) {
            lines.emplace_back(name("MaximumPanelWidth"), std::to_string(s.maximumPanelWidth));
            lines.emplace_back(name("StreamProfile"), s.streamProfile);
        }
        lines.emplace_back(name("Path"), s.path);
        for (const auto& [setting, value] : lines) {
            out.text(setting.c_str(), value);
        }
    }
    int vcaStream = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].isVcaStream) {
            vcaStream = static_cast<int>(i);
            break;
        }
    }
    out.integer("VCAStreamIndex", vcaStream);
    if (vcaActive) {
        out.text("LastSelectedVca", "pelmarvca");
    }
    out.text("EventHost", v.eventHost);
    out.text("EventPort", v.eventPort);
    out.text("EventUrl", v.eventUrl);
    out.boolean("EventVideoOnly", v.eventVideoOnly);
    out.text("CameraUid", uid);
    const CameraGeoLocation geo = views_.geoLocation != nullptr ? views_.geoLocation->location() : CameraGeoLocation();
    out.boolean("GeoMapEnabled", geo.enabled);
    out.precise("Latitude", geo.latitude);
    out.precise("Longitude", geo.longitude);
    out.integer("Orientation", geo.orientation);
    out.text("Icon", geo.icon);
    out.boolean("OnvifEdgeActive", v.onvifEdgeActive);
    out.boolean("OnvifTriggerOnConnectionlostOnly", v.onvifConnectionLostOnly);
    out.boolean("OnvifEdgeAutoSync", v.onvifEdgeAutoSync);
    out.integer("OnvifEdgeTriggerTime", v.onvifEdgeTriggerTime);
    out.precise("OnvifEdgeSyncSpeed", v.onvifEdgeSyncSpeed);
    return out.join();
}

bool SetupDevicesCamerasCtrl::send(TNVPacket& packet)
{
    if (!sendPacket) {
        vms_common::logger::Logger::instance().errorf("SetupDevicesCamerasCtrl: no packet sender; 0x%08X not sent",
                                                      packet.commandId());
        return false;
    }
    try {
        sendPacket(&packet);
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", "SetupDevicesCamerasCtrl::send",
                                                      e.what());
        return false;
    }
    return true;
}

void SetupDevicesCamerasCtrl::audit(const char* format, int deviceId, uint64_t serverId) const
{
    vms_common::logger::Logger::instance().userf(format, kova::auditField(currentOperatorName()).c_str(), deviceId,
                                                 std::to_string(serverId).c_str());
}

bool SetupDevicesCamerasCtrl::save()
{
    TDeviceSettings* camera = cameras_->current();
    if (camera == nullptr) {
        return false;
    }
    const std::optional<std::string> text = buildSettingsText(camera->CameraUid->getText());
    if (!text) {
        return false;
    }
    const std::string enciphered = vms_common::kova_core::encipherForPeer(*text, "SetupDevicesCamerasCtrl::save");
    if (enciphered.empty()) {
        return false;
    }
    const int id = camera->id->getInteger();
    const std::string location = views_.detail->values().location;
    if (locationChanged && camera->serverId != 0 && id != 0) {
        locationChanged(camera->serverId, id, location, true);
    }
    if (camera->isNew) {
        TNVPacket packet(kAddDevice);
        vms_common::network::NVPacketTextWriter(packet).write(enciphered);
        settingsTextAddInt(packet, kDeviceKindField, 1);
        settingsTextAddInt(packet, kCopySourceField, camera->sourceId);
        if (!send(packet)) {
            return false;
        }
        // The camera reaches the server only now, so this is where its creation is logged.
        audit("%s;AddCameraDevice;Operator;Setup:deviceId=%d&serverId=%s", id, camera->serverId);
    } else {
        TNVPacket packet(kUpdateDevice);
        settingsTextAddInt(packet, kDeviceIdField, id);
        vms_common::network::NVPacketTextWriter(packet).write(enciphered);
        settingsTextAddInt(packet, kDeviceKindField, 1);
        if (!send(packet)) {
            return false;
        }
    }
    if (vcaModified_ && views_.vca != nullptr) {
        views_.vca->storeRuleSets();
    }
    // An editor that has not loaded this camera's counting configuration holds an empty one; storing it
    // would wipe the camera's configuration.
    if (views_.dorsk != nullptr && views_.dorsk->holdsConfigurationOf(camera->serverId, id)) {
        views_.dorsk->store();
    }
    if (privacyModified_ && views_.privacyMask != nullptr) {
        views_.privacyMask->store();
    }
    views_.detail->setEdited(false);
    clearModified();
    duplicateAddressCheck_ = false;
    return true;
}

void SetupDevicesCamerasCtrl::sendSettingsLine(const char* name, const std::string& value)
{
    const TDeviceSettings* camera = cameras_->current();
    // A camera the server does not know yet takes the value with its add device.
    if (camera == nullptr || camera->isNew) {
        return;
    }
    if (!kova::isPlainField(value, '\n')) {
        vms_common::logger::Logger::instance().errorf(
            "Camera settings: the value of \"%s\" holds a line break or NUL; nothing is sent", name);
        return;
    }
    const std::string enciphered =
        vms_common::kova_core::encipherForPeer(std::string("name=") + name + ";value=" + value, name);
    if (enciphered.empty()) {
        return;
    }
    TNVPacket packet(kUpdateDevice);
    settingsTextAddInt(packet, kDeviceIdField, camera->id->getInteger());
    vms_common::network::NVPacketTextWriter(packet).write(enciphered);
    settingsTextAddInt(packet, kDeviceKindField, 1);
    send(packet);
}

void SetupDevicesCamerasCtrl::presetTypeChanged()
{
    if (views_.detail != nullptr) {
        sendSettingsLine("PresetType", views_.detail->values().presetType);
    }
}

void SetupDevicesCamerasCtrl::timeoutActionChanged()
{
    if (views_.detail != nullptr) {
        sendSettingsLine("TimeoutAction", views_.detail->values().timeoutAction);
    }
}

bool SetupDevicesCamerasCtrl::isDuplicateAddress() const
{
    return !duplicateAddressNames().empty();
}

std::vector<std::string> SetupDevicesCamerasCtrl::duplicateAddressNames() const
{
    std::vector<std::string> names;
    const TDeviceSettings* current = cameras_->current();
    if (current == nullptr || views_.detail == nullptr) {
        return names;
    }
    const std::string address = views_.detail->values().address;
    for (int32_t i = 0; i < cameras_->count(); ++i) {
        const TDeviceSettings* other = cameras_->get(i);
        if (other != current && other->CameraAddress->getText() == address) {
            names.push_back(other->getDisplayName());
        }
    }
    return names;
}
