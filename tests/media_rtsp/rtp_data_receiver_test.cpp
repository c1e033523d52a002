// The camera stream receiver without a camera: the units the RTP connections deliver are fed to onData
// and the frames, audio blocks and the keep-alive cadence are checked byte for byte.
#include "common/media/rtp/stream_sinks.h"
#include "common/media/rtsp/rtp_data_receiver.h"
#include "common/network/utils/network_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vms_common::graphics::VideoStreamReceiver;
using vms_common::network::MemoryStreamAudioReceiver;
using vms_common::network::MemoryStreamReceiver;
using vms_common::network::RtpDataReceiver;
using vms_common::network::RtpHeader;
using vms_common::network::rtspKeepAliveIntervalMs;
using vms_common::network::SdpMediaDescription;
using vms_common::network::StreamReceiverSet;

std::string rdrPayload(const VideoStreamReceiver& video)
{
    return std::string(video.data(), static_cast<std::size_t>(video.size()));
}

std::string rdrLe32(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

void rdrFeed(RtpDataReceiver& receiver, int type, const std::string& bytes, const RtpHeader& header = RtpHeader())
{
    receiver.onData(kova::TDateTime(0.0), type, reinterpret_cast<const uint8_t*>(bytes.data()),
                    static_cast<int>(bytes.size()), header);
}

class RtpDataReceiverFrames : public ::testing::Test {
protected:
    RtpDataReceiverFrames() : receiver("test")
    {
        sinks.video = &video;
        sinks.audio = &audio;
        sinks.sei = &sei;
        sinks.metadata = &metadata;
        receiver.beginDelivery(sinks);
    }

    RtpDataReceiver receiver;
    VideoStreamReceiver video;
    MemoryStreamAudioReceiver audio;
    MemoryStreamReceiver sei;
    MemoryStreamReceiver metadata;
    StreamReceiverSet sinks;
};

const std::string kRdrStart("\0\0\0\1", 4);

}  // namespace

TEST_F(RtpDataReceiverFrames, H264KeyPictureCarriesTheParameterSetsOfTheSdp)
{
    SdpMediaDescription media;
    // SPS 67 42 00 1F, PPS 68 CE 3C 80, and a unit of type 5 that is no parameter set and is dropped.
    media.fmtp.lines = {"packetization-mode=1", "sprop-parameter-sets=Z0IAHw==,aM48gA==,ZQ==,"};
    receiver.readSdpParameterSets(media);
    const std::string picture = kRdrStart + "\x65\x88\x84";
    rdrFeed(receiver, 9, picture);

    const std::string sps = kRdrStart + std::string("\x67\x42\x00\x1F", 4);
    const std::string pps = kRdrStart + "\x68\xCE\x3C\x80";
    EXPECT_EQ(rdrPayload(video), rdrLe32(2) + rdrLe32(8) + sps + rdrLe32(8) + pps + picture);
    EXPECT_EQ(video.frameType(), 7);
    // Only the picture's own bytes count as received.
    EXPECT_EQ(sinks.bytesReceived, static_cast<int>(picture.size()));
}

TEST_F(RtpDataReceiverFrames, H264KeyPictureWithoutParameterSetsHasCountZero)
{
    const std::string picture = kRdrStart + "\x65\x01";
    rdrFeed(receiver, 9, picture);
    EXPECT_EQ(rdrPayload(video), rdrLe32(0) + rdrLe32(0) + rdrLe32(0) + picture);
}

TEST_F(RtpDataReceiverFrames, InBandParameterSetsReplaceTheStoredOnes)
{
    SdpMediaDescription media;
    media.fmtp.lines = {"sprop-parameter-sets=Z0IAHw==,aM48gA=="};
    receiver.readSdpParameterSets(media);
    const std::string sps = kRdrStart + "\x67\x64";
    rdrFeed(receiver, 11, sps);
    rdrFeed(receiver, 10, kRdrStart + "\x41");
    EXPECT_EQ(rdrPayload(video), rdrLe32(0) + kRdrStart + "\x41");
    EXPECT_EQ(video.frameType(), 8);
    video.reset();
    rdrFeed(receiver, 9, kRdrStart + "\x65");
    const std::string pps = kRdrStart + "\x68\xCE\x3C\x80";
    EXPECT_EQ(rdrPayload(video), rdrLe32(2) + rdrLe32(6) + sps + rdrLe32(8) + pps + kRdrStart + "\x65");
}

TEST_F(RtpDataReceiverFrames, H265KeyPictureCarriesThreeBuffersEvenWhenOneIsEmpty)
{
    rdrFeed(receiver, 16, "VPS");
    rdrFeed(receiver, 18, "PPSX");
    rdrFeed(receiver, 14, "IDR");
    EXPECT_EQ(rdrPayload(video),
              rdrLe32(2) + rdrLe32(3) + "VPS" + rdrLe32(0) + rdrLe32(4) + "PPSX" + std::string("IDR"));
    EXPECT_EQ(video.frameType(), 12);
}

struct RdrFrameTypeCase {
    int code;
    int frameType;
    std::string prefix;
};

TEST_F(RtpDataReceiverFrames, EveryPictureCodeGivesItsFrameType)
{
    SdpMediaDescription media;
    media.fmtp.lines = {"profile-level-id=1", "config=000001B0F5"};
    receiver.readSdpParameterSets(media);
    const std::vector<RdrFrameTypeCase> cases = {
        {1, 0, ""}, {2, 9, ""}, {3, 10, ""}, {4, 11, ""},         {5, 3, std::string("\x00\x00\x01\xB0\xF5", 5)},
        {6, 4, ""}, {7, 5, ""}, {8, 6, ""},  {10, 8, rdrLe32(0)}, {15, 13, rdrLe32(0)},
    };
    for (const RdrFrameTypeCase& c : cases) {
        video.reset();
        rdrFeed(receiver, c.code, "pic");
        EXPECT_EQ(video.frameType(), c.frameType) << "code " << c.code;
        EXPECT_EQ(rdrPayload(video), c.prefix + "pic") << "code " << c.code;
    }
    // Units that are no pictures leave the sink alone.
    for (const int code : {0, 38, 40, 42, 99}) {
        video.reset();
        rdrFeed(receiver, code, "x");
        EXPECT_FALSE(video.hasData()) << "code " << code;
    }
}

TEST_F(RtpDataReceiverFrames, SeiAndMetadataGoToTheirSinks)
{
    rdrFeed(receiver, 13, "sei-1");
    rdrFeed(receiver, 19, "sei-2");
    rdrFeed(receiver, 39, "<tt:MetadataStream/>");
    EXPECT_EQ(std::string(metadata.stream.memory(), metadata.stream.size()), "<tt:MetadataStream/>");
    EXPECT_FALSE(video.hasData());
}

TEST_F(RtpDataReceiverFrames, PictureWhileTheSinkIsFullWaitsForTheNextReceive)
{
    rdrFeed(receiver, 1, "first");
    // A packet with one header extension element: id 3, one byte 0x42.
    const uint8_t packet[] = {0x90, 0x1A, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0xBE, 0xDE, 0, 1, 0x30, 0x42, 0, 0};
    RtpHeader header;
    ASSERT_TRUE(header.parse(packet, sizeof packet));
    rdrFeed(receiver, 1, "second", header);
    EXPECT_EQ(rdrPayload(video), "first");
    EXPECT_EQ(sinks.bytesReceived, 5);

    // Never set up: the next call hands out the waiting frame without a camera.
    video.reset();
    EXPECT_TRUE(receiver.receive(sinks));
    EXPECT_EQ(rdrPayload(video), "second");
    EXPECT_EQ(video.frameType(), 0);
    ASSERT_EQ(video.frameInfo().size(), 1u);
    EXPECT_EQ(video.frameInfo()[0].id, 3);
    video.reset();
    EXPECT_FALSE(receiver.receive(sinks));
    EXPECT_FALSE(video.hasData());
}

struct RdrAudioCase {
    int code;
    int format;
    std::string units;  // fed as one unit
    std::string out;  // what the sink gets after the flush
};

TEST_F(RtpDataReceiverFrames, AudioUnitsGetTheirFormatAndFramingTable)
{
    const std::vector<RdrAudioCase> cases = {
        {20, 18, "mp3", "mp3"},
        {21, 30, "aac", std::string("\x03\x00", 2) + "aac"},
        {27, 7, "ulaw", "ulaw"},
        {28, 8, "alaw", "alaw"},
        // No L16 connection: the clock rate field is 0.
        {29, 9, "pcm", std::string("\x00\x00\x03\x00", 4) + "pcm"},
        {33, 13, "x", "x"},
        {41, 32, "p24", std::string("\x00\x00\x03\x00", 4) + "p24"},
    };
    for (const RdrAudioCase& c : cases) {
        audio.clear();
        receiver.beginDelivery(sinks);
        rdrFeed(receiver, c.code, c.units);
        receiver.flushAudio();
        EXPECT_EQ(std::string(audio.stream().memory(), audio.stream().size()), c.out) << "code " << c.code;
        EXPECT_EQ(audio.payloadType(), c.format) << "code " << c.code;
        EXPECT_EQ(sinks.bytesReceived, static_cast<int>(c.out.size())) << "code " << c.code;
    }
}

TEST_F(RtpDataReceiverFrames, LengthPrefixedAudioLongerThanItsLengthFieldIsDropped)
{
    for (const int code : {21, 29, 41}) {
        audio.clear();
        rdrFeed(receiver, code, std::string(70000, 'x'));
        rdrFeed(receiver, code, "ok");
        receiver.flushAudio();
        const std::string out(audio.stream().memory(), audio.stream().size());
        ASSERT_GE(out.size(), 2u) << code;
        EXPECT_EQ(out.substr(out.size() - 2), "ok") << code;
        EXPECT_LT(out.size(), 10u) << code;
    }
}

TEST_F(RtpDataReceiverFrames, G726At24KbitHandsOutWholeThreeByteBlocks)
{
    rdrFeed(receiver, 24, "abcd");
    receiver.flushAudio();
    EXPECT_EQ(std::string(audio.stream().memory(), audio.stream().size()), "abc");
    audio.clear();
    rdrFeed(receiver, 24, "0123456789");
    receiver.flushAudio();
    // "d" waited; 11 bytes give 9 out and 2 left.
    EXPECT_EQ(std::string(audio.stream().memory(), audio.stream().size()), "d01234567");
    EXPECT_EQ(audio.payloadType(), 4);
    audio.clear();
    rdrFeed(receiver, 24, "X");
    receiver.flushAudio();
    EXPECT_EQ(std::string(audio.stream().memory(), audio.stream().size()), "89X");
}

TEST_F(RtpDataReceiverFrames, G722WaitsForA128ByteBlock)
{
    rdrFeed(receiver, 22, std::string(100, 'a'));
    receiver.flushAudio();
    EXPECT_EQ(audio.stream().size(), 0u);
    rdrFeed(receiver, 22, std::string(100, 'b'));
    receiver.flushAudio();
    EXPECT_EQ(audio.stream().size(), 128u);
    EXPECT_EQ(audio.payloadType(), 2);
}

TEST_F(RtpDataReceiverFrames, AudioOfAStalledVideoIsBounded)
{
    // Audio waits for a video frame; a camera that sends only audio must not grow it without end.
    const std::string block(4096, 'u');
    for (int i = 0; i < 1000; ++i) {
        rdrFeed(receiver, 27, block);
    }
    receiver.flushAudio();
    EXPECT_LE(audio.stream().size(), 1u << 20);
    EXPECT_GT(audio.stream().size(), 0u);
}

TEST(RtpDataReceiver, KeepAliveIntervalFollowsTheSessionTimeout)
{
    const struct {
        uint32_t timeout;
        uint32_t interval;
    } cases[] = {{60, 57000},
                 {30, 27000},
                 {6, 3000},
                 {4, 1000},
                 {3, 2000},
                 {2, 1000},
                 {1, 0},
                 {0, 0},
                 // Far beyond what a tick difference can tell.
                 {4294967295u, 0x7FFFFFFF},
                 {2147487u, 0x7FFFFFFF},
                 {2147484u, 2147481000u}};
    for (const auto& c : cases) {
        EXPECT_EQ(rtspKeepAliveIntervalMs(c.timeout), c.interval) << c.timeout;
    }
}

TEST(RtpDataReceiver, AbortEndsReceivingForGood)
{
    RtpDataReceiver receiver("test");
    VideoStreamReceiver video;
    StreamReceiverSet sinks;
    sinks.video = &video;
    EXPECT_FALSE(receiver.abort());
    EXPECT_TRUE(receiver.abort());
    receiver.start();
    EXPECT_FALSE(receiver.receive(sinks));
    EXPECT_TRUE(receiver.wasAborted());
    EXPECT_FALSE(receiver.isAlive());
}

TEST(RtpDataReceiver, UnreachableCameraLeavesADeadReceiver)
{
    RtpDataReceiver receiver("test");
    // Port 9 on loopback: nothing listens, the connection is refused at once.
    receiver.setRtspProperties("127.0.0.1", 9, "/stream1", "user", "secret", true);
    receiver.start();
    EXPECT_TRUE(receiver.connections().empty());
    EXPECT_FALSE(receiver.isAlive());
    VideoStreamReceiver video;
    StreamReceiverSet sinks;
    sinks.video = &video;
    EXPECT_FALSE(receiver.receive(sinks));
    EXPECT_EQ(receiver.localPort(), 0);
    EXPECT_EQ(receiver.takeLostPackets(), 0);
    receiver.stop();
}

TEST(RtpDataReceiver, MulticastPropertiesReuseTheConnectionOfAStreamType)
{
    RtpDataReceiver receiver("test");
    receiver.setMulticastProperties("239.1.2.3", 5004, 5, "10.0.0.7", "video");
    receiver.setMulticastProperties("239.1.2.3", 5006, 14, "10.0.0.7", "audio");
    receiver.setMulticastProperties("239.1.2.4", 5008, 5, "10.0.0.7", "video");
    ASSERT_EQ(receiver.connections().size(), 2u);
    EXPECT_TRUE(receiver.isMulticast());
    EXPECT_EQ(receiver.streamMulticastAddress(), "239.1.2.4");
    EXPECT_EQ(receiver.localPort(), 5008);
    EXPECT_EQ(receiver.connections()[0]->rtcpPort, 5009);
    receiver.removeStreams(5);
    ASSERT_EQ(receiver.connections().size(), 1u);
    EXPECT_EQ(receiver.connections()[0]->streamType(), 14);
}
