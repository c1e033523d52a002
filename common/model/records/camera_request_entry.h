// One camera of a live or playback camera request, as the media service asks for it and the
// recording-server link writes it into the request message.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace vms_common::network {
class TNVPacket;
}

namespace vms_common::kova_core {

class CameraRequestEntry {
public:
    // Field id of every item the entry writes (a 32-bit integer each).
    static constexpr uint32_t kFieldId = 0x40110005;

    CameraRequestEntry() = default;
    explicit CameraRequestEntry(int32_t deviceId) : deviceId(deviceId) {}

    void addPair(int32_t first, int32_t second);
    // Appends the device id, the pair count and each pair's two values, in order.
    void write(vms_common::network::TNVPacket& packet) const;

    int32_t deviceId = 0;
    bool flag = false;  // carried along; nothing sets or reads it
    std::vector<std::pair<int32_t, int32_t>> pairs;
    bool pairsAdded = false;
};

}  // namespace vms_common::kova_core
