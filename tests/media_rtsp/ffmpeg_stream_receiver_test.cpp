// The libavformat receivers' own rules, without a network: URLs and demuxer options, the H.264, HEVC and
// MxPEG packet steps, the audio format table and block-wise audio delivery, and the log scrubbing.
#include "common/media/rtp/stream_sinks.h"
#include "common/media/rtsp/ffmpeg_stream_receiver.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using vms_common::graphics::VideoStreamReceiver;
using vms_common::network::FFmpegHttpStreamReceiver;
using vms_common::network::FFmpegRtspOptionFlags;
using vms_common::network::FFmpegRtspStreamReceiver;
using vms_common::network::FFmpegStreamReceiver;
using vms_common::network::MemoryStreamAudioReceiver;
using vms_common::network::StreamReceiverSet;

using Bytes = std::vector<uint8_t>;

Bytes ffmpegTestConcat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

std::string ffmpegTestPayload(const VideoStreamReceiver& video)
{
    return std::string(video.data(), static_cast<std::size_t>(video.size()));
}

std::string ffmpegTestText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Feeds audio bytes through the base's buffering as an audio packet of the given format would.
class AudioBufferProbe : public FFmpegStreamReceiver {
public:
    void feed(const Bytes& bytes, int code, int blockSize, StreamReceiverSet& sinks)
    {
        audioFormat = code;
        audioBlockSize = blockSize;
        audioBuffer.write(bytes.data(), static_cast<int>(bytes.size()));
        deliverAudio(sinks);
    }
    int buffered() const { return static_cast<int>(audioBuffer.size()); }
};

}  // namespace

struct FFmpegUrlCase {
    const char* path;
    const char* user;
    const char* password;
    const char* rtsp;
    const char* http;
};

class FFmpegReceiverUrl : public ::testing::TestWithParam<FFmpegUrlCase> {};

TEST_P(FFmpegReceiverUrl, CredentialsEncodedOnlyWithBoth)
{
    const FFmpegUrlCase& c = GetParam();
    EXPECT_EQ(vms_common::network::ffmpegRtspUrl("cam.local", 8554, c.path, c.user, c.password), c.rtsp);
    EXPECT_EQ(vms_common::network::ffmpegHttpUrl("cam.local", 8554, c.path, c.user, c.password), c.http);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FFmpegReceiverUrl,
    ::testing::Values(FFmpegUrlCase{"/s1", "a b", "p@ss:w", "rtsp://a%20b:p%40ss%3Aw@cam.local:8554/s1",
                                    "http://a%20b:p%40ss%3Aw@cam.local:8554/s1"},
                      FFmpegUrlCase{"/s1", "admin", "", "rtsp://cam.local:8554/s1", "http://cam.local:8554/s1"},
                      FFmpegUrlCase{"/s1", "", "secret", "rtsp://cam.local:8554/s1", "http://cam.local:8554/s1"},
                      FFmpegUrlCase{"/x/rtsp://y", "", "", "rtsp://cam.local:8554/x/rtsp://y",
                                    "http://cam.local:8554/x/rtsp://y"},
                      FFmpegUrlCase{"/x/rtsp://y", "u", "p", "rtsp://u:p@cam.local:8554/x/y",
                                    "http://u:p@cam.local:8554/x/rtsp://y"}));

TEST(FFmpegReceiverOptions, OrderTransportChoiceAndMediaTypes)
{
    using Options = std::vector<std::pair<std::string, std::string>>;
    const Options base = {{"buffer_size", "262144"}, {"min_port", "5000"}, {"max_port", "8000"}};
    auto with = [&](Options tail) {
        Options all = base;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    FFmpegRtspOptionFlags flags;
    EXPECT_EQ(vms_common::network::ffmpegRtspOptions(flags, ""),
              with({{"allowed_media_types", "video"}, {"user_agent", "VexorRtspClient/1.1"}}));
    flags.secureTunnel = true;
    flags.preferTcp = true;
    EXPECT_EQ(vms_common::network::ffmpegRtspOptions(flags, "Agent"),
              with({{"rtsp_transport", "https"}, {"allowed_media_types", "video"}, {"user_agent", "Agent/1.1"}}));
    flags.multicast = true;
    flags.audioEnabled = true;
    EXPECT_EQ(vms_common::network::ffmpegRtspOptions(flags, ""),
              with({{"rtsp_transport", "udp_multicast"}, {"user_agent", "VexorRtspClient/1.1"}}));
    FFmpegRtspOptionFlags tcp;
    tcp.preferTcp = true;
    tcp.metadataEnabled = true;
    EXPECT_EQ(vms_common::network::ffmpegRtspOptions(tcp, ""),
              with({{"rtsp_flags", "prefer_tcp"}, {"user_agent", "VexorRtspClient/1.1"}}));
}

TEST(FFmpegPacketSteps, H264KeyPacketCarriesItsParameterSets)
{
    const Bytes aud = {0, 0, 0, 1, 0x09, 0xF0};
    const Bytes sps = {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E};
    const Bytes pps = {0, 0, 0, 1, 0x68, 0xCE, 0x38};
    const Bytes sei = {0, 0, 0, 1, 0x06, 0x05, 0x01};
    const Bytes idr = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00};
    for (const bool withSei : {false, true}) {
        const Bytes packet =
            withSei ? ffmpegTestConcat({aud, sps, pps, sei, idr}) : ffmpegTestConcat({aud, sps, pps, idr});
        VideoStreamReceiver video;
        TRyxMemoryStream spsOut;
        TRyxMemoryStream ppsOut;
        int32_t prefix = -1;
        ASSERT_TRUE(vms_common::network::writeFFmpegH264Packet(video, packet.data(), static_cast<int>(packet.size()),
                                                               false, spsOut, ppsOut, prefix));
        EXPECT_EQ(video.frameType(), 7);
        EXPECT_EQ(prefix, static_cast<int32_t>(packet.size() - idr.size()));
        std::string expected;
        const int32_t count = 2;
        const auto spsLength = static_cast<int32_t>(sps.size());
        const auto ppsLength = static_cast<int32_t>(pps.size());
        expected.append(reinterpret_cast<const char*>(&count), 4);
        expected.append(reinterpret_cast<const char*>(&spsLength), 4);
        expected += ffmpegTestText(sps);
        expected.append(reinterpret_cast<const char*>(&ppsLength), 4);
        expected += ffmpegTestText(pps) + ffmpegTestText(idr);
        EXPECT_EQ(ffmpegTestPayload(video), expected) << "SEI in front: " << withSei;
    }
}

TEST(FFmpegPacketSteps, H264NonKeyAndOtherUnits)
{
    const Bytes slice = {0, 0, 0, 1, 0x41, 0x9A, 0x02};
    VideoStreamReceiver video;
    TRyxMemoryStream sps;
    TRyxMemoryStream pps;
    int32_t prefix = -1;
    ASSERT_TRUE(vms_common::network::writeFFmpegH264Packet(video, slice.data(), static_cast<int>(slice.size()), false,
                                                           sps, pps, prefix));
    EXPECT_EQ(video.frameType(), 8);
    EXPECT_EQ(ffmpegTestPayload(video), std::string(4, '\0') + ffmpegTestText(slice));

    // A lone SEI writes nothing; a packet shorter than a start code is no picture either.
    const Bytes lone = {0, 0, 0, 1, 0x06, 0x05};
    const Bytes tiny = {0, 0, 1};
    VideoStreamReceiver none;
    EXPECT_FALSE(vms_common::network::writeFFmpegH264Packet(none, lone.data(), static_cast<int>(lone.size()), false,
                                                            sps, pps, prefix));
    EXPECT_FALSE(vms_common::network::writeFFmpegH264Packet(none, tiny.data(), static_cast<int>(tiny.size()), false,
                                                            sps, pps, prefix));
    EXPECT_FALSE(none.hasData());
}

TEST(FFmpegPacketSteps, HevcFrameTypes)
{
    const Bytes idrW = {0, 0, 0, 1, 0x40, 0x01, 0, 0, 0, 1, 19 << 1, 0x01, 0xAF};
    const Bytes idrN = {0, 0, 1, 20 << 1, 0x01, 0xAF};
    const Bytes trail = {0, 0, 0, 1, 0x02, 0x01, 0xD0};
    EXPECT_EQ(vms_common::network::ffmpegHevcFrameType(idrW.data(), static_cast<int>(idrW.size()), false), 12);
    EXPECT_EQ(vms_common::network::ffmpegHevcFrameType(idrN.data(), static_cast<int>(idrN.size()), false), 12);
    EXPECT_EQ(vms_common::network::ffmpegHevcFrameType(trail.data(), static_cast<int>(trail.size()), false), 13);
    EXPECT_EQ(vms_common::network::ffmpegHevcFrameType(trail.data(), static_cast<int>(trail.size()), true), 12);
    EXPECT_EQ(vms_common::network::ffmpegHevcFrameType(nullptr, 0, false), 13);
    // Open-GOP streams: every intra random access point is a key picture without the demuxer's flag, the
    // types just outside that range are not.
    for (const auto& [nalType, expected] : std::vector<std::pair<int, int>>{
             {15, 13}, {16, 12}, {17, 12}, {18, 12}, {19, 12}, {20, 12}, {21, 12}, {22, 13}}) {
        const Bytes unit = {0, 0, 0, 1, static_cast<uint8_t>(nalType << 1), 0x01, 0xAF};
        EXPECT_EQ(vms_common::network::ffmpegHevcFrameType(unit.data(), static_cast<int>(unit.size()), false), expected)
            << nalType;
    }
}

struct MxpegCase {
    const char* name;
    Bytes packet;
    int type;
};

class FFmpegMxpeg : public ::testing::TestWithParam<MxpegCase> {};

TEST_P(FFmpegMxpeg, KeyFrameByComment)
{
    const MxpegCase& c = GetParam();
    EXPECT_EQ(vms_common::network::ffmpegMxpegFrameType(c.packet.data(), static_cast<int>(c.packet.size())), c.type);
}

namespace {
Bytes mxpegComment(const std::string& text, int declared = -1)
{
    const int length = declared >= 0 ? declared : static_cast<int>(text.size()) + 2;
    Bytes bytes = {0xFF, 0xFE, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)};
    for (const char c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
    }
    return bytes;
}
const Bytes mxpegSoi = {0xFF, 0xD8};
const Bytes mxpegEoi = {0xFF, 0xD9};
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Table, FFmpegMxpeg,
    ::testing::Values(
        MxpegCase{"Tagged", ffmpegTestConcat({mxpegSoi, mxpegComment("#:M1IMG=1 x=640"), mxpegEoi}), 15},
        MxpegCase{"TaggedAfterOtherComment",
                  ffmpegTestConcat({mxpegSoi, mxpegComment("MXF"), mxpegComment("#:M1IMG=1 x=640"), mxpegEoi}), 15},
        MxpegCase{"Untagged", ffmpegTestConcat({mxpegSoi, mxpegComment("Some other comment"), mxpegEoi}), 16},
        MxpegCase{"TooShort", ffmpegTestConcat({mxpegSoi, mxpegComment("#:M1IMG")}), 16},
        MxpegCase{"LengthBeyondPacket", ffmpegTestConcat({mxpegSoi, mxpegComment("#:M1IMG=1 x=640", 400)}), 16},
        MxpegCase{"ZeroLength", ffmpegTestConcat({mxpegSoi, mxpegComment("", 0), mxpegComment("", 0)}), 16},
        MxpegCase{"CutAfterMarker", Bytes{0xFF, 0xFE, 0x00}, 16}, MxpegCase{"Empty", Bytes{}, 16},
        MxpegCase{"OneByte", Bytes{0xFF}, 16}),
    [](const ::testing::TestParamInfo<MxpegCase>& info) { return info.param.name; });

TEST(FFmpegAudio, FormatTable)
{
    struct Case {
        int codec;
        int64_t bitRate;
        int code;  // -1: not taken
        int blockSize;
    };
    const Case cases[] = {
        {AV_CODEC_ID_PCM_MULAW, 64000, 7, 1},     {AV_CODEC_ID_PCM_ALAW, 0, 8, 1},
        {AV_CODEC_ID_ADPCM_G722, 64000, 2, 128},  {AV_CODEC_ID_ADPCM_G726LE, 16000, 3, 1},
        {AV_CODEC_ID_ADPCM_G726LE, 24000, 4, 3},  {AV_CODEC_ID_ADPCM_G726LE, 40000, 6, 5},
        {AV_CODEC_ID_ADPCM_G726LE, 20000, -1, 0}, {AV_CODEC_ID_MP2, 32000, 19, 1},
        {AV_CODEC_ID_MP2, 160000, 29, 1},         {AV_CODEC_ID_MP2, 192000, -1, 0},
        {AV_CODEC_ID_AAC, 12345, 30, 1},          {AV_CODEC_ID_PCM_S16BE, 0, 33, 1},
        {AV_CODEC_ID_MP3, 128000, 34, 1},         {AV_CODEC_ID_OPUS, 0, -1, 0},
    };
    for (const Case& c : cases) {
        const auto* format = vms_common::network::findFFmpegAudioFormat(c.codec, c.bitRate);
        if (c.code < 0) {
            EXPECT_EQ(format, nullptr) << c.codec << " " << c.bitRate;
            continue;
        }
        ASSERT_NE(format, nullptr) << c.codec << " " << c.bitRate;
        EXPECT_EQ(format->code, c.code);
        EXPECT_EQ(format->blockSize, c.blockSize);
    }
}

TEST(FFmpegAudio, DeliveredInWholeBlocks)
{
    AudioBufferProbe probe;
    MemoryStreamAudioReceiver audio;
    StreamReceiverSet sinks;
    sinks.audio = &audio;
    probe.feed({1, 2, 3, 4, 5, 6, 7}, 4, 3, sinks);
    EXPECT_EQ(sinks.bytesReceived, 6);
    EXPECT_EQ(audio.payloadType(), 4);
    EXPECT_EQ(probe.buffered(), 1);
    probe.feed({8, 9}, 4, 3, sinks);
    EXPECT_EQ(sinks.bytesReceived, 9);
    ASSERT_EQ(audio.stream().size(), 9U);
    EXPECT_EQ(std::memcmp(audio.stream().memory(), "\1\2\3\4\5\6\7\10\11", 9), 0);
    EXPECT_EQ(probe.buffered(), 0);
    // Without an audio sink the whole blocks are dropped rather than piling up; the remainder waits.
    StreamReceiverSet noAudio;
    for (int i = 0; i < 100; ++i) {
        probe.feed({1, 2, 3, 4}, 4, 3, noAudio);
    }
    EXPECT_EQ(probe.buffered(), 1);
    EXPECT_EQ(noAudio.bytesReceived, 0);
}

TEST(FFmpegReceiver, FixedAnswersAndClosedState)
{
    FFmpegRtspStreamReceiver rtsp("");
    FFmpegHttpStreamReceiver http("");
    EXPECT_EQ(rtsp.localPort(), 2);
    EXPECT_EQ(http.localPort(), 2);
    EXPECT_EQ(rtsp.takeLostPackets(), 0);
    EXPECT_EQ(rtsp.timeout, 3000U);
    EXPECT_EQ(rtsp.rtspPort, 554);
    EXPECT_EQ(http.httpPort, 80);
    EXPECT_FALSE(rtsp.isAlive());
    StreamReceiverSet sinks;
    EXPECT_FALSE(rtsp.receive(sinks));
    EXPECT_FALSE(http.receive(sinks));
    EXPECT_FALSE(rtsp.abort());
    EXPECT_TRUE(rtsp.abort());

    rtsp.setMulticastProperties("239.1.1.1", 5000, 5, "cam", "video");
    rtsp.setMulticastProperties("239.1.1.2", 5002, 14, "cam", "audio");
    rtsp.setMulticastProperties("239.1.1.3", 5004, 5, "cam", "video");
    EXPECT_TRUE(rtsp.isMulticast());
    ASSERT_EQ(rtsp.multicastStreams.size(), 2U);
    EXPECT_EQ(rtsp.multicastStreams["video"].address, "239.1.1.3");
    rtsp.removeStreams(5);
    ASSERT_EQ(rtsp.multicastStreams.size(), 1U);
    EXPECT_EQ(rtsp.multicastStreams.count("audio"), 1U);
}

TEST(FFmpegReceiver, LogLinesLoseUrlCredentials)
{
    using vms_common::network::scrubFFmpegLogLine;
    EXPECT_EQ(scrubFFmpegLogLine("Opening 'rtsp://admin:s3cret@10.0.0.5:554/s1' for reading"),
              "Opening 'rtsp://***@10.0.0.5:554/s1' for reading");
    EXPECT_EQ(scrubFFmpegLogLine("http://u:p@h/x and http://v:q@g:80"), "http://***@h/x and http://***@g:80");
    EXPECT_EQ(scrubFFmpegLogLine("rtsp://host/path@x"), "rtsp://host/path@x");
    EXPECT_EQ(scrubFFmpegLogLine("no url"), "no url");
}
