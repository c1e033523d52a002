// What the intercom and I/O module tabs share: the device commands they send to the recording server, the
// questions they ask and the audit lines they write.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vms_common::network {
class TNVPacket;
}

namespace details {

constexpr int kDeviceSetupYes = 0x4000;
constexpr int kDeviceSetupNo = 0x10000;

// An int32 field of the packet.
void addDeviceSetupInt(vms_common::network::TNVPacket& packet, uint32_t id, int32_t value);
// The add or update device command with the enciphered ini text; with id only for an update.
void fillDeviceSetupText(vms_common::network::TNVPacket& packet, bool add, int32_t id, const std::string& text,
                         int32_t kind);
// Sends through the sender; false (logged) without one or when it throws.
bool sendDeviceSetupPacket(const std::function<void(vms_common::network::TNVPacket*)>& sender,
                           vms_common::network::TNVPacket& packet, const char* who);
// A framed warning question with Yes and No; the button code of the answer (0 when closed otherwise).
int askDeviceSetupQuestion(const std::string& text);
// The logged-in operator's name as the first field of an audit line.
std::string deviceSetupOperator();
// "Port" and "Id" texts: a decimal number, else 0.
int32_t deviceSetupNumber(const std::string& text);

}  // namespace details
