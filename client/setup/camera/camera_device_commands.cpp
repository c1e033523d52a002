#include "client/setup/camera/camera_device_commands.h"
#include "client/setup/device_commands.h"

#include "client/views/rest/rest_operator_name.h"
#include "common/base/strings/delimited_fields.h"
#include "common/model/devices/device_settings.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/logger/logger.h"

#include <exception>

using vms_common::kova_core::TDeviceSettings;
using vms_common::network::TNVPacket;

namespace {

void deviceCommandAddInt(TNVPacket& packet, uint32_t id, int32_t value)
{
    packet.addField(id, &value, 4, vms_common::network::NVKind::Field);
}

}  // namespace

bool CameraDeviceCommands::send(TNVPacket& packet)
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

void CameraDeviceCommands::audit(const char* format, int deviceId, uint64_t serverId)
{
    vms_common::logger::Logger::instance().userf(format, kova::auditField(currentOperatorName()).c_str(), deviceId,
                                                 std::to_string(serverId).c_str());
}

bool CameraDeviceCommands::sendSettings(const TDeviceSettings& camera, const std::string& enciphered)
{
    const int id = camera.id->getInteger();
    if (camera.isNew) {
        TNVPacket packet(device_commands::kAddDevice);
        vms_common::network::NVPacketTextWriter(packet).write(enciphered);
        deviceCommandAddInt(packet, device_commands::kDeviceKindField, 1);
        deviceCommandAddInt(packet, kCopySourceField, camera.sourceId);
        if (!send(packet)) {
            return false;
        }
        // The camera reaches the server only now, so this is where its creation is logged.
        audit("%s;AddCameraDevice;Operator;Setup:deviceId=%d&serverId=%s", id, camera.serverId);
        return true;
    }
    TNVPacket packet(device_commands::kUpdateDevice);
    deviceCommandAddInt(packet, device_commands::kDeviceIdField, id);
    vms_common::network::NVPacketTextWriter(packet).write(enciphered);
    deviceCommandAddInt(packet, device_commands::kDeviceKindField, 1);
    return send(packet);
}

void CameraDeviceCommands::sendSetting(const TDeviceSettings& camera, const char* name, const std::string& value)
{
    // A camera the server does not know yet takes the value with its add device.
    if (camera.isNew) {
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
    TNVPacket packet(device_commands::kUpdateDevice);
    deviceCommandAddInt(packet, device_commands::kDeviceIdField, camera.id->getInteger());
    vms_common::network::NVPacketTextWriter(packet).write(enciphered);
    deviceCommandAddInt(packet, device_commands::kDeviceKindField, 1);
    send(packet);
}

bool CameraDeviceCommands::sendDelete(int deviceId)
{
    TNVPacket packet(device_commands::kDeleteDevice);
    packet.addField(device_commands::kDeviceIdField, &deviceId, 4, vms_common::network::NVKind::Field);
    const int32_t camera = 1;
    packet.addField(device_commands::kDeviceKindField, &camera, 4, vms_common::network::NVKind::Field);
    return send(packet);
}

void CameraDeviceCommands::auditDelete(int deviceId, uint64_t serverId)
{
    audit("%s;DeleteCameraDevice;Operator;Setup:deviceId=%d&serverId=%s", deviceId, serverId);
}
