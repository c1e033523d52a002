#include "common/model/analytics/messages/server_response.h"

#include <cstring>

#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::kova_core {

namespace {

constexpr uint32_t kResponseIdField = 0x40110005;
constexpr uint32_t kResponseStatusField = 0x40110002;
constexpr uint32_t kResponseTextField = 0x4011000F;

// The first item with the id at or after position start, or null.
const network::NVItem* responseItemFrom(const network::TNVPacket& packet, uint32_t id, int32_t start)
{
    int32_t index = start;
    return packet.findNextItem(id, index);
}

void readResponseId(const network::TNVPacket& packet, int32_t start, int32_t& value)
{
    const network::NVItem* item = responseItemFrom(packet, kResponseIdField, start);
    if (item && item->size == 4 && item->data) {
        std::memcpy(&value, item->data, 4);
    }
}

void readResponseText(const network::TNVPacket& packet, int32_t start, std::string& text)
{
    const network::NVItem* item = responseItemFrom(packet, kResponseTextField, start);
    if (!item || item->size < 0 || (item->size > 0 && !item->data)) {
        return;
    }
    const auto* begin = reinterpret_cast<const char*>(item->data);
    const auto* zero = item->size > 0 ? static_cast<const char*>(std::memchr(begin, 0, item->size)) : nullptr;
    text.assign(begin, zero ? zero : begin + item->size);
}

}  // namespace

void ServerResponse::writeTo(network::TNVPacket& packet) const
{
    packet.setCommand(kCmdServerResponse);
    packet.addField(kResponseIdField, &firstId, 4, network::NVKind::Field);
    packet.addField(kResponseIdField, &secondId, 4, network::NVKind::Field);
    packet.addField(kResponseStatusField, &status, 1, network::NVKind::Field);
    packet.addField(kResponseTextField, firstText.c_str(), static_cast<int32_t>(firstText.size() + 1),
                    network::NVKind::Field);
    packet.addField(kResponseTextField, secondText.c_str(), static_cast<int32_t>(secondText.size() + 1),
                    network::NVKind::Field);
}

void ServerResponse::readFrom(const network::TNVPacket& packet)
{
    readResponseId(packet, 0, firstId);
    readResponseId(packet, 1, secondId);
    const network::NVItem* statusItem = responseItemFrom(packet, kResponseStatusField, 2);
    if (statusItem && statusItem->size >= 1 && statusItem->data) {
        status = statusItem->data[0];
    }
    readResponseText(packet, 3, firstText);
    readResponseText(packet, 4, secondText);
}

}  // namespace vms_common::kova_core
