// Packet sequences from cameras through the RTP parser: the first byte picks the stream type, then each
// packet is a 16-bit little-endian length and that many bytes. Every unit delivered must lie within the
// parser's bounds.
#include "common/media/rtp/rtp_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    int64_t now = 0;
    vms_common::network::RtpParser parser([&now] { return now; });
    parser.streamType = data[0] % 24;
    parser.clockRate = 90000;
    parser.dataCallback = [](vms_common::network::TRtpDataType, const uint8_t* unit, int length,
                             const vms_common::network::RtpHeader&) {
        if (length < 0 || length > vms_common::network::RtpParser::kMaxUnitBytes + 64 ||
            (length > 0 && unit == nullptr)) {
            std::abort();
        }
        // Touch every byte so the address sanitizer sees a read past the unit.
        volatile uint8_t sum = 0;
        for (int i = 0; i < length; ++i) {
            sum = static_cast<uint8_t>(sum + unit[i]);
        }
    };
    size_t position = 1;
    while (position + 2 <= size) {
        const size_t length = data[position] | (static_cast<size_t>(data[position + 1]) << 8);
        position += 2;
        const size_t available = size - position < length ? size - position : length;
        // A copy of exactly the packet's size, so a read past it is caught.
        auto* packet = static_cast<uint8_t*>(std::malloc(available > 0 ? available : 1));
        if (available > 0) {
            std::memcpy(packet, data + position, available);
        }
        parser.ParseRtpPacket(packet, static_cast<int>(available));
        std::free(packet);
        position += available;
        now += 7000;
    }
    parser.takeLostPackets();
    return 0;
}
