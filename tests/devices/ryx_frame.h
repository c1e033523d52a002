// A frame of the Ryx keyboard protocol as it comes on the line: header 41 20 and the spare byte, the 16-bit
// type, the payload, a checksum byte that makes the 8-bit sum of the bytes plus their count 0, every 1B sent
// as 1B 03, then the terminator 1B 00.
//
//   const std::vector<uint8_t> pan = ryxFrame(0x4002, {0x05, 0x00, 0x00});  // PTZ: pan 5, tilt 0, no zoom
#pragma once

#include <cstdint>
#include <vector>

namespace vexor::test {

inline std::vector<uint8_t> ryxFrame(uint16_t type, const std::vector<uint8_t>& payload, uint8_t spare = 0)
{
    std::vector<uint8_t> body = {0x41, 0x20, spare, static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type & 0xFF)};
    body.insert(body.end(), payload.begin(), payload.end());
    uint32_t sum = static_cast<uint32_t>(body.size() + 1);
    for (const uint8_t b : body) {
        sum += b;
    }
    body.push_back(static_cast<uint8_t>((256 - (sum & 0xFF)) & 0xFF));
    std::vector<uint8_t> wire;
    for (const uint8_t b : body) {
        wire.push_back(b);
        if (b == 0x1B) {
            wire.push_back(0x03);
        }
    }
    wire.push_back(0x1B);
    wire.push_back(0x00);
    return wire;
}

}  // namespace vexor::test
