// One day of a device's recording presence as a recording server reports it (reply 0x40110156): per-second
// arrays, key fields and the reply's data bytes. Records are shared (std::make_shared) between the server
// link, the timeline cache and the timeline panels; their fields are set before sharing.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/base/streams/memory_stream.h"

namespace vms_common::kova_core {

constexpr int32_t timelineSecondsPerDay = 86400;

class TimelineData {
public:
    // Both per-second arrays hold one zero per second of the day; index -1; the two marks at the lowest
    // 64-bit value; every other field 0 or empty.
    TimelineData();
    virtual ~TimelineData();

    // Key fields.
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    std::string name;
    double startDay = 0;
    double endDay = 0;
    int64_t value = 0;
    // Two 64-bit fields that start at the lowest 64-bit value (bit 63 only).
    int64_t markA = std::numeric_limits<int64_t>::min();
    int64_t markB = std::numeric_limits<int64_t>::min();
    int32_t index = -1;
    // 16-bit and 8-bit entries, one per second of the day.
    std::vector<uint16_t> wordsPerSecond;
    std::vector<uint8_t> bytesPerSecond;
    // The reply's data bytes.
    TRyxMemoryStream data;
    // Steady-clock reading of the last use (set by the timeline cache).
    int64_t lastUse = 0;
};

}  // namespace vms_common::kova_core
