// The recording server's event-clip messages, built field by field from the message definitions (never
// through the client's clip records, so that a fault cannot hide on both sides).
//
//   NvRecordingServer server(options);
//   RecordingServerClips::announceChunkedClips(server);                  // the features message
//   ServerClip clip;
//   clip.clipId = 7;
//   server.on(0x4003011D, {{RecordingServerClips::listReply(2, 0, {clip, clip})}});
//   server.push(Channel::Command, RecordingServerClips::chunk(7, 0, "abc", true));
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/peers/nvpacket_recording_server.h"

namespace vexor::test {

// The eighteen items of a clip, in their order on the wire.
struct ServerClip {
    uint64_t clipId = 0;
    uint64_t serverId = 0;
    uint32_t deviceId = 0;
    double startDate = 0;
    double endDate = 0;
    std::string description;
    std::string storageLocation;
    uint32_t serverValue1 = 0;
    uint32_t serverValue2 = 0;
    uint32_t status = 0;
    uint32_t progress = 0;
    uint64_t fileSize = 0;
    int32_t errorCode = 0;
    std::string uniqueId;
    uint8_t liftPrivacyMask = 0;
    uint8_t serverFlag = 0;
    std::string osmId;
    std::string serverText;
};

class RecordingServerClips {
public:
    // 0x40040011 with the text "chunked_clip".
    static std::vector<uint8_t> chunkedFeature();
    static void appendClip(vms_common::network::TNVPacket& packet, const ServerClip& clip);
    // 0x40040009: the count as an 8-byte item, the result, then the clips.
    static std::vector<uint8_t> listReply(uint64_t count, int32_t result, const std::vector<ServerClip>& clips);
    // 0x4004000C and 0x4004000E: the clip, then the result.
    static std::vector<uint8_t> clipAndResult(uint32_t command, const ServerClip& clip, int32_t result);
    // 0x40040013 and 0x40040014: the result, then the clip.
    static std::vector<uint8_t> resultAndClip(uint32_t command, int32_t result, const ServerClip& clip);
    static std::vector<uint8_t> deleteReply(uint64_t clipId, int32_t result);
    static std::vector<uint8_t> cancelReply(int32_t result);
    // 0x4004000A: the clip alone.
    static std::vector<uint8_t> statusNotification(const ServerClip& clip);
    // 0x40040012: clip id, result, part count, part index.
    static std::vector<uint8_t> downloadStatus(uint64_t clipId, int32_t result, uint32_t partCount, uint32_t partIndex);
    // 0x4004000B: clip id, size, result, the blocks.
    static std::vector<uint8_t> wholePart(uint64_t clipId, int32_t result, const std::vector<std::string>& blocks);
    // 0x40040010: clip id, sequence, size, result, last flag, one block.
    static std::vector<uint8_t> chunk(uint64_t clipId, uint32_t sequence, const std::string& bytes, bool last,
                                      int32_t result = 0);
};

}  // namespace vexor::test
