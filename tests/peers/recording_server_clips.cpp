#include "tests/peers/recording_server_clips.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/recording_server_link.h"

namespace vexor::test {

using vms_common::network::kNVTextFieldId;
using vms_common::network::TNVPacket;

namespace {

constexpr uint32_t kServerClipU64 = 0x40110012;
constexpr uint32_t kServerClipU32 = 0x40110011;
constexpr uint32_t kServerClipI32 = 0x40110005;
constexpr uint32_t kServerClipI64 = 0x40110013;
constexpr uint32_t kServerClipByte = 0x40110002;
constexpr uint32_t kServerClipDouble = 0x40110004;
constexpr uint32_t kServerClipText = 0x4011000F;
constexpr uint32_t kServerClipBlock = 0x001D0001;

void serverClipU32(TNVPacket& packet, uint32_t value)
{
    packet.addField(kServerClipU32, &value, 4, vms_common::network::NVKind::Field);
}

void serverClipI64(TNVPacket& packet, int64_t value)
{
    packet.addField(kServerClipI64, &value, 8, vms_common::network::NVKind::Field);
}

void serverClipBlock(TNVPacket& packet, const std::string& bytes)
{
    packet.addField(kServerClipBlock, bytes.data(), static_cast<int32_t>(bytes.size()),
                    vms_common::network::NVKind::Field);
}

}  // namespace

std::vector<uint8_t> RecordingServerClips::chunkedFeature()
{
    TNVPacket packet(0x40040011);
    RecordingServerLink::addText(packet, kNVTextFieldId, "chunked_clip");
    return NvRecordingServer::packetBytes(packet);
}

void RecordingServerClips::appendClip(TNVPacket& packet, const ServerClip& clip)
{
    RecordingServerLink::addUInt64(packet, kServerClipU64, clip.clipId);
    RecordingServerLink::addUInt64(packet, kServerClipU64, clip.serverId);
    serverClipU32(packet, clip.deviceId);
    RecordingServerLink::addDouble(packet, kServerClipDouble, clip.startDate);
    RecordingServerLink::addDouble(packet, kServerClipDouble, clip.endDate);
    RecordingServerLink::addText(packet, kServerClipText, clip.description);
    RecordingServerLink::addText(packet, kServerClipText, clip.storageLocation);
    serverClipU32(packet, clip.serverValue1);
    serverClipU32(packet, clip.serverValue2);
    serverClipU32(packet, clip.status);
    serverClipU32(packet, clip.progress);
    RecordingServerLink::addUInt64(packet, kServerClipU64, clip.fileSize);
    RecordingServerLink::addInt(packet, kServerClipI32, clip.errorCode);
    RecordingServerLink::addText(packet, kServerClipText, clip.uniqueId);
    RecordingServerLink::addByte(packet, kServerClipByte, clip.liftPrivacyMask);
    RecordingServerLink::addByte(packet, kServerClipByte, clip.serverFlag);
    RecordingServerLink::addText(packet, kServerClipText, clip.osmId);
    RecordingServerLink::addText(packet, kServerClipText, clip.serverText);
}

std::vector<uint8_t> RecordingServerClips::listReply(uint64_t count, int32_t result,
                                                     const std::vector<ServerClip>& clips)
{
    TNVPacket packet(0x40040009);
    RecordingServerLink::addUInt64(packet, kServerClipU32, count);
    RecordingServerLink::addInt(packet, kServerClipI32, result);
    for (const ServerClip& clip : clips) {
        appendClip(packet, clip);
    }
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerClips::clipAndResult(uint32_t command, const ServerClip& clip, int32_t result)
{
    TNVPacket packet(command);
    appendClip(packet, clip);
    RecordingServerLink::addInt(packet, kServerClipI32, result);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerClips::resultAndClip(uint32_t command, int32_t result, const ServerClip& clip)
{
    TNVPacket packet(command);
    RecordingServerLink::addInt(packet, kServerClipI32, result);
    appendClip(packet, clip);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerClips::deleteReply(uint64_t clipId, int32_t result)
{
    TNVPacket packet(0x4004000D);
    RecordingServerLink::addUInt64(packet, kServerClipU64, clipId);
    RecordingServerLink::addInt(packet, kServerClipI32, result);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerClips::cancelReply(int32_t result)
{
    TNVPacket packet(0x40040015);
    RecordingServerLink::addInt(packet, kServerClipI32, result);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerClips::statusNotification(const ServerClip& clip)
{
    TNVPacket packet(0x4004000A);
    appendClip(packet, clip);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerClips::downloadStatus(uint64_t clipId, int32_t result, uint32_t partCount,
                                                          uint32_t partIndex)
{
    TNVPacket packet(0x40040012);
    RecordingServerLink::addUInt64(packet, kServerClipU64, clipId);
    RecordingServerLink::addInt(packet, kServerClipI32, result);
    serverClipU32(packet, partCount);
    serverClipU32(packet, partIndex);
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerClips::wholePart(uint64_t clipId, int32_t result,
                                                     const std::vector<std::string>& blocks)
{
    int64_t size = 0;
    for (const std::string& block : blocks) {
        size += static_cast<int64_t>(block.size());
    }
    TNVPacket packet(0x4004000B);
    RecordingServerLink::addUInt64(packet, kServerClipU64, clipId);
    serverClipI64(packet, size);
    RecordingServerLink::addInt(packet, kServerClipI32, result);
    for (const std::string& block : blocks) {
        serverClipBlock(packet, block);
    }
    return NvRecordingServer::packetBytes(packet);
}

std::vector<uint8_t> RecordingServerClips::chunk(uint64_t clipId, uint32_t sequence, const std::string& bytes,
                                                 bool last, int32_t result)
{
    TNVPacket packet(0x40040010);
    RecordingServerLink::addUInt64(packet, kServerClipU64, clipId);
    serverClipU32(packet, sequence);
    serverClipI64(packet, static_cast<int64_t>(bytes.size()));
    RecordingServerLink::addInt(packet, kServerClipI32, result);
    RecordingServerLink::addByte(packet, kServerClipByte, last ? 1 : 0);
    serverClipBlock(packet, bytes);
    return NvRecordingServer::packetBytes(packet);
}

}  // namespace vexor::test
