// The commands of the camera page to the selected recording server: a camera's enciphered settings text
// as add device (a camera only the client knows) or update device, one setting at once (enciphered with the
// site key set), and the delete. No answer is awaited. Every add and delete writes an audit line at the
// user level, first field the operator's name.
//
//   CameraDeviceCommands commands;
//   commands.sendPacket = [&](TNVPacket* p) { server->SendPacket(p); };
//   commands.sendSettings(camera, enciphered);   // 0x401100C9 or CA
//
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vms_common::network {
class TNVPacket;
}
namespace vms_common::kova_core {
class TDeviceSettings;
}

class CameraDeviceCommands {
public:
    // The camera a new one is a copy of (int32), in its add device; the other codes are device_commands'.
    static constexpr uint32_t kCopySourceField = 0x40110151;

    // Sends a finished packet to the selected recording server; the packet is the caller's. Without it
    // nothing is ever sent (logged).
    std::function<void(vms_common::network::TNVPacket*)> sendPacket;

    // False when the packet was not sent (no sender, or the sender threw).
    bool send(vms_common::network::TNVPacket& packet);
    // The camera's whole settings text, enciphered: add device for a new camera (audited), update device
    // otherwise. False when nothing was sent.
    bool sendSettings(const vms_common::kova_core::TDeviceSettings& camera, const std::string& enciphered);
    // One setting of a camera the server knows; nothing for a new camera (its add device carries it) or a
    // value holding CR, LF or NUL (logged).
    void sendSetting(const vms_common::kova_core::TDeviceSettings& camera, const char* name, const std::string& value);
    // Deletes the camera on the server; false when nothing was sent.
    bool sendDelete(int deviceId);
    // The audit line of a camera the operator deleted, written once the page let it go.
    static void auditDelete(int deviceId, uint64_t serverId);

private:
    static void audit(const char* format, int deviceId, uint64_t serverId);
};
