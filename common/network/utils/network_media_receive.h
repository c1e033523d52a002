// Two helpers of the camera stream receivers: the splitter that cuts an H.264 or H.265 Annex-B byte
// stream into NAL units, and the interrupt test that ends a blocking FFmpeg read of an HTTP MJPEG stream.
//
//   for (NalUnit& unit : splitNalUnits(data, size)) {
//       unit.type = unit.payload[0] & 0x1F;          // H.264; H.265: (payload[0] >> 1) & 0x3F
//   }
//
//   HttpStreamInterrupt interrupt;                     // a member of the receiver
//   interrupt.touch();                                 // before opening, again once the stream is found
//   formatContext->interrupt_callback = {httpStreamInterruptCallback, &interrupt};
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vms_common::network {

// One NAL unit found in the caller's buffer; owns nothing.
struct NalUnit {
    uint64_t type = 0;  // 0 from the splitter; set by the caller from the first payload byte
    const uint8_t* startCode = nullptr;  // first byte of the unit's start code
    const uint8_t* payload = nullptr;  // first byte after the start code's 0x01
    int64_t payloadLength = 0;  // bytes up to the next start code, or to the end of the buffer
};

// The units of an Annex-B buffer in order. Start codes are 00 00 00 01 (tested first) and 00 00 01; bytes
// before the first start code belong to no unit. Pointers are valid as long as the buffer is.
std::vector<NalUnit> splitNalUnits(const uint8_t* data, std::size_t length);

// What the interrupt test of one HTTP stream receiver reads; written by the receiver's own thread and
// by whoever stops it.
struct HttpStreamInterrupt {
    static constexpr uint32_t kLimitMs = 3000;

    // Sets the activity stamp to now.
    void touch();
    // 1 to abort the blocking call: stop requested, or more than kLimitMs since the stamp at tick now.
    int test(uint32_t now) const;

    std::atomic<bool> stop{false};
    std::atomic<uint32_t> activityTick{0};
};

// The FFmpeg interrupt callback; opaque is the receiver's HttpStreamInterrupt.
int httpStreamInterruptCallback(void* opaque);

}  // namespace vms_common::network
