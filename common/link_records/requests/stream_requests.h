// The stream a client wants from a recording server (StreamRequest, command 0x4003011E) and the end of
// that wish (StopStreamRequest, 0x4003011F), and the rule that picks one of a camera's up to three
// streams by the width in which it is shown.
//
//   StreamRequest request;
//   request.serverId = server;     // chooses the connection; not on the wire
//   request.deviceId = 7;
//   request.width = 640;
//   TNVPacket packet(0);
//   request.writeTo(packet);       // ten fields: id, deviceId, width, height, playback, ...
//
// Wire form: every field is a kind-2 item whose id names only the value's type (0x40110005 a 32-bit
// integer, 0x40110002 a bool in one byte); a field is known by its position. The panel's outputs travel
// with the request to the media engine but never on the wire.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "common/link_records/outputs/media_outputs.h"
#include "common/network/payload/payload_members.h"

namespace vms_common::kova_core {

constexpr uint32_t kCmdStreamRequest = 0x4003011E;
constexpr uint32_t kCmdStopStreamRequest = 0x4003011F;

class StreamRequest : public network::nv::Payload {
public:
    struct Transcoding {
        int32_t bandwidth = 0;
        int32_t quality = -1;
        bool enabled = false;
        bool fitToPanel = false;
    };

    uint32_t messageId() const override { return kCmdStreamRequest; }
    // Empties the list (its descriptors deleted), then one member per wire field in wire order.
    void describeMembers(network::nv::MemberList& members) override;
    // Command 0x4003011E and the ten fields in wire order.
    void writeTo(network::TNVPacket& packet) const;
    // Member k from the first item of its type at position k or later. False when one of the first nine
    // has no such item (the members filled so far stay); `stream` is optional.
    bool readFrom(const network::TNVPacket& packet);

    uint64_t serverId = 0;
    int32_t id = 0;
    int32_t clientId = 0;
    int32_t deviceId = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t displayType = 0;
    int32_t playbackStreamType = 0;
    bool playback = false;
    Transcoding transcoding;
    // Camera stream index 0 to 2; -1 lets the server or the viewer choose.
    int32_t stream = -1;
    // The panel's frame output and status output. The request owns them until a consumer (the device
    // viewer) takes them; whatever is still attached goes with the request.
    std::unique_ptr<kova_core_types::IBitmapOutput> bitmapOutput;
    std::unique_ptr<kova_core_types::IStatusOutput> statusOutput;
};

// "StreamRequest{serverid: 7  deviceId: 3, clientId: 0, width: ..., stream: -1}"
std::ostream& operator<<(std::ostream& out, const StreamRequest& request);

class StopStreamRequest : public network::nv::Payload {
public:
    uint32_t messageId() const override { return kCmdStopStreamRequest; }
    void describeMembers(network::nv::MemberList& members) override;

    int32_t id = 0;
    int32_t deviceId = 0;
};

// The stream (0, 1 or 2) to show a camera in panels at most requiredWidth wide (-1: no panel); a forced
// stream other than -1 is clamped to the stream count. The enabled lower stream whose width limit still
// covers the widest panel wins, the one with the smaller limit first; else the first stream.
int32_t selectStream(bool dualStreaming, bool stream2Enabled, int32_t stream2MaxWidth, bool stream3Enabled,
                     int32_t stream3MaxWidth, int32_t requiredWidth, int32_t forcedStream, int32_t streamCount);
bool isSelectedStream(int32_t index, bool dualStreaming, bool stream2Enabled, int32_t stream2MaxWidth,
                      bool stream3Enabled, int32_t stream3MaxWidth, int32_t requiredWidth, int32_t forcedStream,
                      int32_t streamCount);

}  // namespace vms_common::kova_core
