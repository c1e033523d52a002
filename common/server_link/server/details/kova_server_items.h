// Reading the fields of a recording server's replies without trusting their lengths: a value only from
// an item that holds it, an 8-byte number or time only from an item of exactly 8 bytes, a text never past
// its item.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::kova_core_client::details {

// The first 32-bit word of the item (the inline value of a kind-1 item); 0 when it has none.
inline uint32_t itemValue(const network::NVItem& item)
{
    return network::nvItemUInt(item);
}

// A counted text for 0x4011000E and 0x40110014 (empty when the count runs past the item); otherwise the
// data up to its first zero byte or the end of the item.
inline std::string itemText(const network::NVItem& item)
{
    if (item.id == 0x4011000E || item.id == 0x40110014) {
        return network::nvItemText(item);
    }
    if (item.data == nullptr || item.size <= 0) {
        return std::string();
    }
    const char* data = reinterpret_cast<const char*>(item.data);
    return std::string(data, ::strnlen(data, static_cast<size_t>(item.size)));
}

// The item's 8 data bytes as a 64-bit value or double; false (out untouched) for another size.
template <typename T>
inline bool itemEightBytes(const network::NVItem& item, T& out)
{
    static_assert(sizeof(T) == 8, "an 8-byte field");
    if (item.data == nullptr || item.size != 8) {
        return false;
    }
    std::memcpy(&out, item.data, 8);
    return true;
}

// The first byte of the item's data; false when it has none.
inline bool itemFirstByte(const network::NVItem& item, uint8_t& out)
{
    if (item.data == nullptr || item.size < 1) {
        return false;
    }
    out = item.data[0];
    return true;
}

inline const network::NVItem* firstItemOf(const network::TNVPacket& packet, uint32_t id)
{
    for (const network::NVItem& item : packet.items()) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

inline const network::NVItem* lastItemOf(const network::TNVPacket& packet, uint32_t id)
{
    const network::NVItem* found = nullptr;
    for (const network::NVItem& item : packet.items()) {
        if (item.id == id) {
            found = &item;
        }
    }
    return found;
}

}  // namespace vms_common::kova_core_client::details
