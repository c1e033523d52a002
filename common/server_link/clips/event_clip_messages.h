// The records and NVPacket messages with which the client lists, adds, changes, deletes and downloads
// the event clips a recording server cuts and stores, and the names and texts of their status and
// result codes.
//
//   network::TNVPacket request(event_clip::kCommandAddClip);
//   event_clip::writeClip(request, clip);
//   ...
//   int32_t result = event_clip::readClipAndResult(reply, clip);   // reply 0x4004000C
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vms_common::network {
class TNVPacket;
}

namespace vms_common::kova_core::event_clip {

// Client to server.
constexpr uint32_t kCommandListClips = 0x4003011D;
constexpr uint32_t kCommandAddClip = 0x4003011E;
constexpr uint32_t kCommandDownloadClip = 0x4003011F;
constexpr uint32_t kCommandDeleteClip = 0x40030121;
constexpr uint32_t kCommandUpdateClip = 0x40030122;
constexpr uint32_t kCommandDownloadClipChunked = 0x40030125;
constexpr uint32_t kCommandNextPart = 0x40030127;
constexpr uint32_t kCommandNextPartChunked = 0x40030128;
constexpr uint32_t kCommandGetClip = 0x4003012B;
constexpr uint32_t kCommandGetClipSegment = 0x4003012C;
constexpr uint32_t kCommandCancelClip = 0x4003012D;
// Server to client.
constexpr uint32_t kReplyClipList = 0x40040009;
constexpr uint32_t kMessageClipStatus = 0x4004000A;
constexpr uint32_t kMessageClipPart = 0x4004000B;
constexpr uint32_t kReplyAddClip = 0x4004000C;
constexpr uint32_t kReplyDeleteClip = 0x4004000D;
constexpr uint32_t kReplyUpdateClip = 0x4004000E;
constexpr uint32_t kMessageClipChunk = 0x40040010;
constexpr uint32_t kMessageDownloadStatus = 0x40040012;
constexpr uint32_t kReplyGetClip = 0x40040013;
constexpr uint32_t kReplyGetClipSegment = 0x40040014;
constexpr uint32_t kReplyCancelClip = 0x40040015;

// Result codes the client produces itself; the others come from the server.
constexpr int32_t kResultOk = 0;
constexpr int32_t kResultNoResponse = -4;
constexpr int32_t kResultParseError = -12;

// One clip, as its eighteen items travel. serverValue1, serverValue2, serverFlag and serverText belong
// to the server: kept as received and written back unchanged.
struct ClipRequest {
    uint64_t clipId = 0;
    uint64_t serverId = 0;
    uint32_t deviceId = 0;
    double startDate = 0;
    double endDate = 0;
    std::string description;
    std::string storageLocation;
    uint32_t serverValue1 = 0;
    uint32_t serverValue2 = 0;
    uint32_t status = 0;  // 0 pending, 1 busy, 2 finished, 3 deleted, 4 failed, 5 aborted
    uint32_t progress = 0;
    uint64_t fileSize = 0;
    int32_t errorCode = 0;
    std::string uniqueId;  // of the clip configuration record
    uint8_t liftPrivacyMask = 0;
    uint8_t serverFlag = 0;
    std::string osmId;
    std::string serverText;
};

// "pending" ... "aborted"; "" for other values.
const char* statusName(uint32_t status);
// "ok", "clipnotfound" ...; "" for other codes.
const char* errorKeyword(int32_t code);
// The user text of a result code ("Ok", "Clip not found" ...); "" for other codes and for -15.
const char* resultText(int32_t code);
// "Clip: <id>, serverid: <id>, device <n>, status: <name>, progress: <n>, size: <n>, error: <keyword>".
std::string statusText(const ClipRequest& clip);

// Appends the eighteen items of the clip.
void writeClip(network::TNVPacket& packet, const ClipRequest& clip);
// Sets the command and appends the clip id (and the segment for kCommandGetClipSegment).
void writeClipIdRequest(network::TNVPacket& packet, uint32_t command, uint64_t clipId);
void writeSegmentRequest(network::TNVPacket& packet, uint64_t clipId, uint64_t segment);

// Reads the eighteen items: each is the first of its id after the running position, which starts just
// after startIndex (-1: from the first item) and moves past each item found; a missing item leaves its
// member as it was and the next search starts again at the first item. Returns the index of the last
// item read, startIndex when none was.
int32_t readClip(const network::TNVPacket& packet, ClipRequest& clip, int32_t startIndex = -1);
// 0x4004000C and 0x4004000E: the clip, then the first result item after it (0 when none).
int32_t readClipAndResult(const network::TNVPacket& packet, ClipRequest& clip);
// 0x40040013 and 0x40040014: the first result item (0 when none), then the clip after it.
int32_t readResultAndClip(const network::TNVPacket& packet, ClipRequest& clip);
// 0x40040009: the count (the first 32 bits of its 8-byte item), the result at or after it, then up to
// count clips appended to clips. Reading stops where no further clip follows, whatever the count says,
// so a count of four billion costs nothing. 0 without a count item.
int32_t readClipList(const network::TNVPacket& packet, std::vector<ClipRequest>& clips);
// 0x4004000D: the clip id and the result (0 when none).
int32_t readDeleteReply(const network::TNVPacket& packet, uint64_t& clipId);
// 0x40040015: the result (0 when none).
int32_t readCancelReply(const network::TNVPacket& packet);

}  // namespace vms_common::kova_core::event_clip
