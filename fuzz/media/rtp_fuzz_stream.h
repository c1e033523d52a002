// The common feed of the RTP payload fuzz targets: the input is a list of payloads of one stream, and the
// feed wraps each in a valid RTP header, so every run reaches the payload handler instead of the header
// checks. Each record is a control byte (bit 7 the marker bit; bits 0 to 2 the step to the next sequence
// number minus one, so 0 is in order and others leave gaps that reordered records may fill), a 16-bit
// little-endian length and that many payload bytes. Every unit delivered must lie inside the parser's
// bounds and be readable to its last byte.
#pragma once

#include "common/media/rtp/rtp_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vexor::fuzz {

inline void rtpFuzzCheckUnit(vms_common::network::TRtpDataType, const uint8_t* unit, int length,
                             const vms_common::network::RtpHeader&)
{
    if (length < 0 || length > vms_common::network::RtpParser::kMaxUnitBytes + 1024 ||
        (length > 0 && unit == nullptr)) {
        std::abort();
    }
    // Touch every byte so the address sanitizer sees a read past the unit.
    volatile uint8_t sum = 0;
    for (int i = 0; i < length; ++i) {
        sum = static_cast<uint8_t>(sum + unit[i]);
    }
}

// Feeds the records of data to parser as packets of payload type payloadType, 3000 ticks apart.
inline void rtpFuzzFeedStream(vms_common::network::RtpParser& parser, int64_t& now, uint8_t payloadType,
                              const uint8_t* data, size_t size)
{
    std::vector<uint8_t> packet;
    uint16_t sequence = 1000;
    uint32_t timestamp = 90000;
    size_t position = 0;
    while (position + 3 <= size) {
        const uint8_t control = data[position];
        const size_t length = data[position + 1] | (static_cast<size_t>(data[position + 2]) << 8);
        position += 3;
        const size_t available = size - position < length ? size - position : length;
        // Exactly the packet's size, so a read past it is caught.
        packet.assign(12 + available, 0);
        packet[0] = 0x80;
        packet[1] = static_cast<uint8_t>(((control & 0x80) != 0 ? 0x80 : 0) | (payloadType & 0x7F));
        packet[2] = static_cast<uint8_t>(sequence >> 8);
        packet[3] = static_cast<uint8_t>(sequence & 0xFF);
        packet[4] = static_cast<uint8_t>(timestamp >> 24);
        packet[5] = static_cast<uint8_t>(timestamp >> 16);
        packet[6] = static_cast<uint8_t>(timestamp >> 8);
        packet[7] = static_cast<uint8_t>(timestamp & 0xFF);
        packet[8] = 0x12;
        packet[9] = 0x34;
        packet[10] = 0x56;
        packet[11] = 0x78;
        if (available > 0) {
            std::memcpy(packet.data() + 12, data + position, available);
        }
        parser.ParseRtpPacket(packet.data(), static_cast<int>(packet.size()));
        position += available;
        sequence = static_cast<uint16_t>(sequence + 1 + (control & 0x07));
        if ((control & 0x80) != 0) {
            timestamp += 3600;
        }
        now += 3000;
    }
    parser.takeLostPackets();
}

}  // namespace vexor::fuzz
