/*
 * Each packet is built in one reused buffer, a 4-byte interleaved header, 12 bytes of RTP header
 * and then the audio, and is passed to the sender within the call. The sequence number and time
 * stamp describe the next packet and advance after the sender returns.
 */
#include "common/media/rtsp/back_channel_packetizer.h"

#include "common/base/process/random_generator.h"

#include <cstring>
#include <utility>

namespace vms_common::network {

namespace {

uint32_t backChannelFirstTimestamp()
{
    RandomGenerator random;
    return random.range(0, 2147483647);
}

}  // namespace

BackChannelPacketizer::BackChannelPacketizer(Sender sender, int32_t channel)
    : BackChannelPacketizer(std::move(sender), channel, backChannelFirstTimestamp())
{
}

BackChannelPacketizer::BackChannelPacketizer(Sender sender, int32_t channel, uint32_t firstTimestamp)
    : sender_(std::move(sender)), channel_(channel >= 0 && channel <= 255 ? channel : 0), timestamp_(firstTimestamp)
{
}

bool BackChannelPacketizer::send(const void* data, int length)
{
    if (!sender_ || data == nullptr || length <= 0 || length > kMaxAudioBytes) {
        return false;
    }
    // The frame's length field leaves out its own 4-byte header: 160 audio bytes give 172, written
    // as 00 AC, in a packet of 176 bytes.
    const int rtpLength = length + 12;
    packet_.resize(4 + static_cast<std::size_t>(rtpLength));
    uint8_t* p = packet_.data();
    p[0] = 0x24;  // '$'
    p[1] = static_cast<uint8_t>(channel_);
    p[2] = static_cast<uint8_t>(rtpLength >> 8);
    p[3] = static_cast<uint8_t>(rtpLength & 0xFF);
    p[4] = 0x80;  // version 2
    p[5] = 0x80;  // marker, payload type 0 (mu-law)
    // The low 16 bits go out, so packet 65536 carries 0 again while the counter itself runs on.
    p[6] = static_cast<uint8_t>((sequence_ >> 8) & 0xFF);
    p[7] = static_cast<uint8_t>(sequence_ & 0xFF);
    p[8] = static_cast<uint8_t>(timestamp_ >> 24);
    p[9] = static_cast<uint8_t>(timestamp_ >> 16);
    p[10] = static_cast<uint8_t>(timestamp_ >> 8);
    p[11] = static_cast<uint8_t>(timestamp_ & 0xFF);
    p[12] = 0x4D;
    p[13] = 0x1E;
    p[14] = 0x8C;
    p[15] = 0x69;
    std::memcpy(p + 16, data, static_cast<std::size_t>(length));
    // The pointer leads into packet_, which the next send overwrites, so a sender that queues data
    // must copy it.
    sender_(p, static_cast<int>(packet_.size()));
    ++sequence_;
    timestamp_ += static_cast<uint32_t>(length);
    return true;
}

}  // namespace vms_common::network
