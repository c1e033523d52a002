// The records a recording-server session takes for its requests and gives from its replies.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client::kova_server {

struct DeviceRange {
    kova::TDateTime first;
    kova::TDateTime last;
    std::array<int64_t, 3> values{};
};

struct LoginAs {
    bool active = false;
    std::string host;
    uint16_t port = 51410;
    std::string userId;
    std::string username;
};

struct ServerMessage {
    uint64_t serverId = 0;
    std::string description;
    int32_t value = 0;
    int32_t code = 0;
};

// A record of the server's binary requests (SendBinaryRequest).
struct BinaryRequest {
    int32_t a = 0;
    int32_t b = 0;
    int64_t c = 0;
    int32_t d = 0;
    int64_t e = 0;
    int32_t f = 0;
    int32_t g = 0;
    int32_t h = 0;
    std::string text;
    // Exactly 1200 bytes when present.
    std::optional<std::array<uint8_t, 1200>> block;
};

// A video-tag query (SendRecordQuery).
struct RecordQuery {
    uint64_t id = 0;
    int32_t number = 0;
    std::string text;
    kova::TDateTime first;
    kova::TDateTime second;
    kova::TDateTime third;
};

// One stream of a live or playback request: a device and pairs of integers.
struct StreamEntry {
    int32_t deviceId = 0;
    std::vector<std::pair<int32_t, int32_t>> pairs;
};

// One 96-byte record of a data-block reply (its meaning lies with the receiver).
using DataBlock = std::array<uint8_t, 96>;
using DateTimeRange = std::pair<kova::TDateTime, kova::TDateTime>;

// The binary information record of reply 0x400102D0, read by field position; a field missing at its
// position leaves 0, an empty text or an empty block.
struct BinaryInfo {
    std::string text;
    std::array<int32_t, 5> values{};
    std::array<std::vector<uint8_t>, 3> blocks;
    bool flag = false;
    int32_t last = 0;
};

}  // namespace vms_common::kova_core_client::kova_server
