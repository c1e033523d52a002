// A recording server's reply to an earlier request of the client, sent as its own message 0x4004000F:
// two ids that name the request, a status byte and two texts. The recording-server link reads every such
// message into a shared ServerResponse and posts it to the UI thread as object message 113, where the
// handler registered for the pair of ids is called.
//
// Message form (every item a field with id and data):
//   0  0x40110005  first id, 4 bytes          3  0x4011000F  first text with its terminating zero
//   1  0x40110005  second id, 4 bytes         4  0x4011000F  second text with its terminating zero
//   2  0x40110002  status, 1 byte
//
//   ServerResponse response;
//   response.readFrom(packet);        // members whose item is missing keep their values
//   handlers.call(response.firstId, response.secondId, response.status, response.firstText, ...);
#pragma once

#include <cstdint>
#include <string>

namespace vms_common::network {
class TNVPacket;
}

namespace vms_common::kova_core {

constexpr uint32_t kCmdServerResponse = 0x4004000F;
// Object message code under which the recording-server link posts a received response.
constexpr int kServerResponseMessage = 113;

class ServerResponse {
public:
    // Sets the packet's command to 0x4004000F and appends the five items in message order.
    void writeTo(network::TNVPacket& packet) const;
    // Each member from the first item with its id at or after the member's own position (0 to 4). An
    // id is taken only from an item of exactly 4 bytes, the status from the first byte of a non-empty
    // item; a text ends at its first zero byte or at the end of its item. A member whose item is missing
    // or malformed keeps its value.
    void readFrom(const network::TNVPacket& packet);

    int32_t firstId = 0;
    int32_t secondId = 0;
    uint8_t status = 0;
    std::string firstText;
    std::string secondText;
};

}  // namespace vms_common::kova_core
