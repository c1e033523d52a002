#include "common/link_records/requests/stream_requests.h"

#include <algorithm>
#include <type_traits>

#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::kova_core {

namespace nv = network::nv;

namespace {

template <typename T>
void streamRequestAdd(nv::MemberList& members, const char* name, T& value)
{
    members.push_back(std::make_unique<nv::TypeMember<T>>(name, value));
}

// The value of the first item with the id at or after the position: an integer from 4 bytes, a bool
// from 1 (kind-2 items are padded, so a bool item holds at least one byte).
template <typename T>
bool streamRequestRead(const network::TNVPacket& packet, int32_t position, T& value)
{
    const std::vector<network::NVItem>& items = packet.items();
    const uint32_t id = std::is_same_v<T, bool> ? nv::kFieldIdBool : nv::kFieldIdInt;
    for (size_t index = static_cast<size_t>(position); index < items.size(); ++index) {
        const network::NVItem& item = items[index];
        if (item.id != id || item.data == nullptr) {
            continue;
        }
        if constexpr (std::is_same_v<T, bool>) {
            if (item.size < 1) {
                continue;
            }
            value = item.data[0] != 0;
        } else {
            if (item.size < 4) {
                continue;
            }
            value = static_cast<int32_t>(network::nvItemUInt(item));
        }
        return true;
    }
    return false;
}

}  // namespace

void StreamRequest::describeMembers(nv::MemberList& members)
{
    members.clear();
    streamRequestAdd(members, "id", id);
    streamRequestAdd(members, "deviceId", deviceId);
    streamRequestAdd(members, "width", width);
    streamRequestAdd(members, "height", height);
    streamRequestAdd(members, "playback", playback);
    streamRequestAdd(members, "transcoding.enabled", transcoding.enabled);
    streamRequestAdd(members, "transcoding.bandwidth", transcoding.bandwidth);
    streamRequestAdd(members, "transcoding.quality", transcoding.quality);
    streamRequestAdd(members, "transcoding.fitToPanel", transcoding.fitToPanel);
    streamRequestAdd(members, "stream", stream);
}

void StreamRequest::writeTo(network::TNVPacket& packet) const
{
    packet.setCommand(kCmdStreamRequest);
    const auto addInt = [&packet](const int32_t& value) {
        packet.addField(nv::kFieldIdInt, &value, 4, network::NVKind::Field);
    };
    const auto addBool = [&packet](bool value) {
        const uint8_t byte = value ? 1 : 0;
        packet.addField(nv::kFieldIdBool, &byte, 1, network::NVKind::Field);
    };
    addInt(id);
    addInt(deviceId);
    addInt(width);
    addInt(height);
    addBool(playback);
    addBool(transcoding.enabled);
    addInt(transcoding.bandwidth);
    addInt(transcoding.quality);
    addBool(transcoding.fitToPanel);
    addInt(stream);
}

bool StreamRequest::readFrom(const network::TNVPacket& packet)
{
    if (!streamRequestRead(packet, 0, id) || !streamRequestRead(packet, 1, deviceId) ||
        !streamRequestRead(packet, 2, width) || !streamRequestRead(packet, 3, height) ||
        !streamRequestRead(packet, 4, playback) || !streamRequestRead(packet, 5, transcoding.enabled) ||
        !streamRequestRead(packet, 6, transcoding.bandwidth) || !streamRequestRead(packet, 7, transcoding.quality) ||
        !streamRequestRead(packet, 8, transcoding.fitToPanel)) {
        return false;
    }
    streamRequestRead(packet, 9, stream);
    return true;
}

std::ostream& operator<<(std::ostream& out, const StreamRequest& request)
{
    out << "StreamRequest{serverid: " << request.serverId << "  deviceId: " << request.deviceId
        << ", clientId: " << request.clientId << ", width: " << request.width << ", height: " << request.height
        << ", transcoding: " << (request.transcoding.enabled ? 1 : 0)
        << ", bandwidth: " << request.transcoding.bandwidth
        << ", fitToPanel: " << (request.transcoding.fitToPanel ? 1 : 0) << ", quality: " << request.transcoding.quality
        << ", stream: " << request.stream << "}";
    return out;
}

void StopStreamRequest::describeMembers(nv::MemberList& members)
{
    members.clear();
    streamRequestAdd(members, "id", id);
    streamRequestAdd(members, "deviceId", deviceId);
}

int32_t selectStream(bool dualStreaming, bool stream2Enabled, int32_t stream2MaxWidth, bool stream3Enabled,
                     int32_t stream3MaxWidth, int32_t requiredWidth, int32_t forcedStream, int32_t streamCount)
{
    if ((!stream2Enabled && !stream3Enabled) || !dualStreaming) {
        return 0;
    }
    if (forcedStream != -1) {
        return std::max(0, std::min(forcedStream, streamCount - 1));
    }
    const int32_t w2 = stream2MaxWidth;
    const int32_t w3 = stream3MaxWidth;
    const int32_t r = requiredWidth;
    if (stream2Enabled && w2 == 0) {
        return 1;
    }
    if (r == -1) {
        return 0;
    }
    if (streamCount > 2 && stream2Enabled) {
        if (stream3Enabled && w2 <= w3) {
            return w2 >= r ? 1 : (r <= w3 ? 2 : 0);
        }
        if (stream3Enabled) {
            return r <= w3 ? 2 : (w2 >= r ? 1 : 0);
        }
        return w2 >= r ? 1 : 0;
    }
    if (w2 >= r && stream2Enabled) {
        return 1;
    }
    if (r <= w3 && stream3Enabled) {
        return 2;
    }
    return 0;
}

bool isSelectedStream(int32_t index, bool dualStreaming, bool stream2Enabled, int32_t stream2MaxWidth,
                      bool stream3Enabled, int32_t stream3MaxWidth, int32_t requiredWidth, int32_t forcedStream,
                      int32_t streamCount)
{
    return selectStream(dualStreaming, stream2Enabled, stream2MaxWidth, stream3Enabled, stream3MaxWidth, requiredWidth,
                        forcedStream, streamCount) == index;
}

}  // namespace vms_common::kova_core
