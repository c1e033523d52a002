// The back-channel packets byte for byte: interleaved frame, RTP header, counters and their wrap.
#include "common/media/rtsp/back_channel_packetizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using vms_common::network::BackChannelPacketizer;

TEST(BackChannelPacketizer, PacketsAsTheCameraReadsThem)
{
    std::vector<std::vector<uint8_t>> sent;
    BackChannelPacketizer packetizer(
        [&sent](const uint8_t* data, int length) { sent.emplace_back(data, data + length); }, 2, 0x7FFFFFF0u);
    const uint8_t first[3] = {0xFF, 0x7F, 0x00};
    const uint8_t second[2] = {0x11, 0x22};
    ASSERT_TRUE(packetizer.send(first, 3));
    ASSERT_TRUE(packetizer.send(second, 2));
    ASSERT_EQ(sent.size(), 2u);
    // The length 0x000F is the 12 bytes of RTP header plus 3 of audio; it leaves out the 4 bytes
    // of the interleaved frame. A packet carries the time stamp from before its own audio is
    // counted, so the second one has 0x7FFFFFF0 + 3 = 0x7FFFFFF3, while the sequence number rises
    // by one.
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0x24, 0x02, 0x00, 0x0F, 0x80, 0x80, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xF0,
                                             0x4D, 0x1E, 0x8C, 0x69, 0xFF, 0x7F, 0x00}));
    EXPECT_EQ(sent[1], (std::vector<uint8_t>{0x24, 0x02, 0x00, 0x0E, 0x80, 0x80, 0x00, 0x01, 0x7F, 0xFF, 0xFF, 0xF3,
                                             0x4D, 0x1E, 0x8C, 0x69, 0x11, 0x22}));
    EXPECT_EQ(packetizer.channel(), 2);
}

// The frame has one byte for the channel: a value it cannot carry falls back to channel 0 instead of being
// cut to another channel's number (256 would land on 0 by chance, 258 on 2).
TEST(BackChannelPacketizer, AChannelOutsideAByteIsChannelZero)
{
    for (const int32_t channel : {-1, 256, 258}) {
        std::vector<uint8_t> frame;
        BackChannelPacketizer packetizer(
            [&frame](const uint8_t* data, int length) { frame.assign(data, data + length); }, channel, 0);
        const uint8_t audio = 0xFF;
        ASSERT_TRUE(packetizer.send(&audio, 1));
        ASSERT_GE(frame.size(), 2u);
        EXPECT_EQ(frame[1], 0x00) << channel;
        EXPECT_EQ(packetizer.channel(), 0) << channel;
    }
    // 255 is the largest channel that fits into the byte and must be kept as it is.
    std::vector<uint8_t> frame;
    BackChannelPacketizer last([&frame](const uint8_t* data, int length) { frame.assign(data, data + length); }, 255,
                               0);
    const uint8_t audio = 0xFF;
    ASSERT_TRUE(last.send(&audio, 1));
    EXPECT_EQ(frame[1], 0xFF);
}

TEST(BackChannelPacketizer, CountersWrapAndBoundsHold)
{
    std::vector<std::vector<uint8_t>> sent;
    BackChannelPacketizer packetizer(
        [&sent](const uint8_t* data, int length) { sent.emplace_back(data, data + length); }, 0, 0xFFFFFF00u);
    std::vector<uint8_t> audio(0x200, 0x55);
    // With one byte per packet both counters advance by one each time. The 16-bit sequence number
    // runs from 0 to 65535 and is 0 again in the last packet; the time stamp passes zero after 256
    // packets and ends at 0x0000FF00.
    for (int i = 0; i < 65537; ++i) {
        ASSERT_TRUE(packetizer.send(audio.data(), 1));
    }
    const std::vector<uint8_t>& last = sent.back();
    // Packet 65536 (counted from 0) carries sequence 0 again; the time stamp has wrapped too.
    EXPECT_EQ(last[6], 0x00);
    EXPECT_EQ(last[7], 0x00);
    const uint32_t timestamp =
        (uint32_t{last[8]} << 24) | (uint32_t{last[9]} << 16) | (uint32_t{last[10]} << 8) | last[11];
    EXPECT_EQ(timestamp, static_cast<uint32_t>(0xFFFFFF00u + 65536u));

    // This ends the life of the packet that last refers to, so last must not be read from here on.
    sent.clear();
    ASSERT_TRUE(packetizer.send(audio.data(), 0x200));
    EXPECT_EQ(sent.back()[2], 0x02);
    EXPECT_EQ(sent.back()[3], 0x0C);
    EXPECT_FALSE(packetizer.send(audio.data(), 0));
    // The 16-bit length field also has to hold the 12 header bytes, so the longest audio is 65535
    // - 12 = 65523 bytes. Refused sends never reach the callback, hence two packets in the end.
    std::vector<uint8_t> tooLong(BackChannelPacketizer::kMaxAudioBytes + 1, 0);
    EXPECT_FALSE(packetizer.send(tooLong.data(), static_cast<int>(tooLong.size())));
    std::vector<uint8_t> longest(BackChannelPacketizer::kMaxAudioBytes, 0);
    ASSERT_TRUE(packetizer.send(longest.data(), static_cast<int>(longest.size())));
    EXPECT_EQ(sent.back()[2], 0xFF);
    EXPECT_EQ(sent.back()[3], 0xFF);
    EXPECT_EQ(sent.size(), 2u);

    // Without a callback there is nowhere to send to, and send reports false instead of calling an
    // empty function.
    BackChannelPacketizer silent({}, 0, 0);
    EXPECT_FALSE(silent.send(audio.data(), 1));
}

TEST(BackChannelPacketizer, FirstTimestampIsBelowTwoToThe31)
{
    // No start value is passed, so the packetizer picks one itself; a single one could be within
    // the bound by chance, hence the repeats.
    for (int i = 0; i < 64; ++i) {
        BackChannelPacketizer packetizer([](const uint8_t*, int) {}, 0);
        EXPECT_LE(packetizer.timestamp(), 2147483647u);
        EXPECT_EQ(packetizer.sequence(), 0u);
    }
}
