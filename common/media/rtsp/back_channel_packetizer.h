// BackChannelPacketizer: packs G.711 mu-law audio for the ONVIF audio back channel into RTP packets
// (RFC 3550) inside RTSP interleaved frames (RFC 2326 section 10.12) and hands each to its sender, the
// RTSP control connection.
//
//   BackChannelPacketizer packetizer([&rtsp](const uint8_t* data, int length) {
//       rtsp.sendRawData(reinterpret_cast<const char*>(data), length);
//   }, channel);
//   packetizer.send(mulaw, 160);    // 20 ms at 8 kHz
//
// Every packet is on the given interleaved channel (the one the camera's SETUP reply names: RFC 2326
// 10.12, a camera may answer with other channels than asked for) with the marker set, payload type 0 and
// the SSRC 4D 1E 8C 69; the sequence number counts packets from 0 and the time stamp, random at the
// start, counts samples.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vms_common::network {

class BackChannelPacketizer {
public:
    using Sender = std::function<void(const uint8_t* data, int length)>;
    // The payload of one interleaved frame is at most 65535 bytes: 12 of them are the RTP header.
    static constexpr int kMaxAudioBytes = 65535 - 12;

    // channel is 0 to 255 (one byte of the frame); another value is taken as 0.
    BackChannelPacketizer(Sender sender, int32_t channel);
    // The same with a given first time stamp (known packets in tests).
    BackChannelPacketizer(Sender sender, int32_t channel, uint32_t firstTimestamp);

    // One packet of the audio bytes (8 kHz mu-law, one byte per sample); false without a sender, for no
    // bytes or for more than kMaxAudioBytes (the length field would wrap).
    bool send(const void* data, int length);

    // The interleaved channel of the packets.
    int32_t channel() const { return channel_; }
    uint32_t sequence() const { return sequence_; }
    uint32_t timestamp() const { return timestamp_; }

private:
    Sender sender_;
    int32_t channel_ = 0;
    uint32_t sequence_ = 0;
    uint32_t timestamp_ = 0;
    std::vector<uint8_t> packet_;
};

}  // namespace vms_common::network
