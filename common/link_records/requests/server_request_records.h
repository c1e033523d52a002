// The records that travel through the server request service (server_request_service.h): camera entries of
// the stream lists, single recorded-picture requests, per-device recording information and timeline data
// requests. Server ids are unsigned 64-bit, device ids signed 32-bit.
#pragma once

#include "common/system/datetime/date_time.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vms_common::kova_core_client {

// One camera of a live or playback stream list: the device and the sizes (width, height) of the viewer
// outputs that show it.
struct StreamEntry {
    int32_t deviceId = 0;
    std::vector<std::pair<int32_t, int32_t>> sizes;

    bool operator==(const StreamEntry& other) const { return deviceId == other.deviceId && sizes == other.sizes; }
};

// One recorded picture asked of a server (command 0x4003011C, one field of these values little-endian
// and packed, the text with its zero byte, then 1200 and the motion mask or 0). The requester matches
// the answer by requestNumber.
struct ImageRequest {
    static constexpr size_t kMotionMaskSize = 1200;
    using MotionMask = std::array<uint8_t, kMotionMaskSize>;

    int32_t marker = 1;
    // kova_storage::TPlaybackImageLocation: 0 the last picture before the time, 1 the first after it,
    // 2 the picture at it.
    int32_t location = 0;
    int64_t requestNumber = 0;
    int32_t deviceId = 0;
    kova::TDateTime dateTime;
    int32_t streamType = 0;  // kova_core_types::TPlaybackStreamType
    int32_t viewerNumber = 0;
    int32_t viewerState = 0;
    std::string text;
    // The motion mask of a motion search, or null. Not owned: it lives while the request is being sent.
    const MotionMask* motionMask = nullptr;
};

// What a server reported for one device (its reply fields 0x400102CD, 0x400102CE, 0x400102CF, then the
// first and last recorded date-time). All zero when the server or device is not known.
struct DeviceRecordingInfo {
    uint64_t values[3] = {0, 0, 0};
    kova::TDateTime first;
    kova::TDateTime last;
};

// The recorded range a server last reported: (first, last).
using RecordingRange = std::optional<std::pair<kova::TDateTime, kova::TDateTime>>;

// One timeline data request (a kind such as "Motion" for a device over a range). A newer request of the
// same key replaces an older one; the key is server, device, kind, from and to.
struct TimelineRequest {
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    std::string kind;
    double from = 0.0;
    double to = 0.0;
    double time = 0.0;  // when the request was made
    bool notified = false;  // the busy callback was called for it

    bool sameKey(const TimelineRequest& other) const
    {
        return serverId == other.serverId && deviceId == other.deviceId && kind == other.kind && from == other.from &&
               to == other.to;
    }
};

}  // namespace vms_common::kova_core_client
