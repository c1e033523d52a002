// The RTSP client against GStreamer's RTSP server as the camera (tests/peers/rtsp_gst_camera.py, Digest
// required): set-up over UDP unicast with the RTP connections of the RTP side, the units they deliver
// decode with ffmpeg, the session timeout and keep-alive reach the server, TEARDOWN arrives, and a wrong
// password ends in a refusal.
#include "common/media/rtp/rtp_connection.h"
#include "common/media/rtp/udp_port_allocator.h"
#include "common/media/rtsp/rtsp_client.h"
#include "tests/common/child_program.h"
#include "tests/common/test_support.h"
#include "tests/peers/rtsp_gst_camera_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::network::RtpConnection;
using vms_common::network::RtpHeader;
using vms_common::network::RtspClient;
using vms_common::network::SdpMediaDescription;
using vms_common::network::streamTypeOf;
using vms_common::network::TRtpDataType;
using vms_common::network::TRtpStreamInfo;
using vms_common::network::UdpPortAllocator;

using GstCameraPeer = vexor::test::GstRtspCameraPeer;

struct GstCameraCase {
    const char* name;
    const char* codec;
    const char* encodingName;
    int streamType;
    const char* rawFormat;  // ffmpeg's name of the raw stream the units make
};

// Binds the connection to a fresh even port pair of the allocator; other test programs take ports from
// the same range at the same time, so a pair that is gone by the time of the bind is skipped.
uint16_t gstBindPair(RtpConnection& connection)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const uint16_t port = UdpPortAllocator::instance().takeFree();
        if (port == 0) {
            return 0;
        }
        connection.rtpPort = port;
        connection.rtcpPort = port + 1;
        if (connection.start(0) == 0) {
            return port;
        }
        connection.stop();
    }
    return 0;
}

// Polls both connections until the video has delivered the units of at least pictures pictures.
void gstReceive(RtpConnection& video, RtpConnection& audio, const int& pictures, int wanted)
{
    RtpConnection::Error error;
    uint32_t tick = 0;
    // Generous: a camera encoding H.265 in software beside a full test run can take long for its first
    // pictures; the wait ends as soon as they are in.
    const auto deadline = std::chrono::steady_clock::now() + 240s;
    while (pictures < wanted && std::chrono::steady_clock::now() < deadline) {
        tick += 10;
        ASSERT_GE(video.poll(tick, error), 0);
        ASSERT_GE(audio.poll(tick, error), 0);
    }
}

}  // namespace

class RtspGstCamera_peer : public ::testing::TestWithParam<GstCameraCase> {};

TEST_P(RtspGstCamera_peer, DigestSetupPlayAndDecodableUnits)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const GstCameraCase& c = GetParam();
    GstCameraPeer camera(c.codec, 6);
    ASSERT_NE(camera.port(), 0) << camera.output();

    RtpConnection video;
    video.setBindAddress("127.0.0.1");
    video.setStreamType(c.streamType);
    video.setClockRate(90000);
    video.receiveWait = 5;
    std::string units;
    int pictures = 0;
    video.callback = [&](const kova::TDateTime&, TRtpDataType type, const uint8_t* data, int length, const RtpHeader&) {
        units.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
        // Pictures only: JPEG, H.264 and H.265 slices (parameter sets and SEI are units of their own).
        if (type == 1 || type == 9 || type == 10 || type == 14 || type == 15) {
            ++pictures;
        }
    };
    RtpConnection audio;
    audio.setBindAddress("127.0.0.1");
    audio.setStreamType(14);
    audio.setClockRate(8000);
    audio.receiveWait = 5;
    int audioUnits = 0;
    audio.callback = [&](const kova::TDateTime&, TRtpDataType type, const uint8_t*, int, const RtpHeader&) {
        EXPECT_EQ(type, 27);
        ++audioUnits;
    };
    const uint16_t videoPort = gstBindPair(video);
    const uint16_t audioPort = gstBindPair(audio);
    ASSERT_NE(videoPort, 0);
    ASSERT_NE(audioPort, 0);

    RtspClient rtsp;
    rtsp.setStream("127.0.0.1", camera.port(), "/stream1", "user", "secret");
    rtsp.streamRequests.push_back(std::make_unique<TRtpStreamInfo>("video", videoPort));
    rtsp.streamRequests.push_back(std::make_unique<TRtpStreamInfo>("audio", audioPort));
    ASSERT_TRUE(rtsp.describeAndSetup()) << camera.output();
    EXPECT_TRUE(rtsp.useDigest());
    EXPECT_FALSE(rtsp.useBasic());
    EXPECT_TRUE(rtsp.supportsGetParameter());
    EXPECT_EQ(rtsp.sessionTimeout(), 6u);

    ASSERT_EQ(rtsp.mediaDescriptions().size(), 2u);
    SdpMediaDescription& videoMedia = *rtsp.mediaDescriptions()[0];
    SdpMediaDescription& audioMedia = *rtsp.mediaDescriptions()[1];
    EXPECT_EQ(videoMedia.encodingName, c.encodingName);
    EXPECT_EQ(videoMedia.port1, videoPort);
    EXPECT_EQ(videoMedia.port2, videoPort + 1);
    EXPECT_FALSE(videoMedia.sessionId.empty());
    EXPECT_EQ(streamTypeOf(videoMedia.mediaType, videoMedia.encodingName, videoMedia.payloadType).first, c.streamType);
    EXPECT_EQ(streamTypeOf(audioMedia.mediaType, audioMedia.encodingName, audioMedia.payloadType).first, 14);
    EXPECT_EQ(videoMedia.clockRate, 90000u);
    video.setFmtp(videoMedia.fmtp);
    // As the stream receiver does: the session description fixes the payload types, which hold from the
    // connections' start on (another test's camera may still send to a port taken here a moment ago).
    video.setNegotiatedPayloadType(static_cast<int32_t>(videoMedia.payloadType));
    audio.setNegotiatedPayloadType(static_cast<int32_t>(audioMedia.payloadType));
    video.stop();
    audio.stop();
    ASSERT_EQ(video.start(0), 0);
    ASSERT_EQ(audio.start(0), 0);

    // Each media has a session of its own (no Session header goes with SETUP), so each is played.
    ASSERT_TRUE(rtsp.play(videoMedia)) << camera.output();
    ASSERT_TRUE(rtsp.play(audioMedia)) << camera.output();
    EXPECT_TRUE(camera.sawRequest("PLAY"));
    ASSERT_NO_FATAL_FAILURE(gstReceive(video, audio, pictures, 50));
    EXPECT_GE(pictures, 50);
    EXPECT_GT(audioUnits, 0);

    rtsp.sendKeepAlive();
    EXPECT_TRUE(camera.sawRequest("GET_PARAMETER"));
    rtsp.teardown();
    EXPECT_TRUE(camera.sawRequest("TEARDOWN"));
    if (videoMedia.sessionId != audioMedia.sessionId) {
        EXPECT_TRUE(camera.sawRequest("TEARDOWN")) << "one per session";
    }
    EXPECT_FALSE(rtsp.isConnected());

    // The units, one after the other, are a stream ffmpeg decodes.
    vexor::test::TempDir dir;
    const std::string file = dir.file(std::string("received.") + c.rawFormat);
    std::ofstream(file, std::ios::binary).write(units.data(), static_cast<std::streamsize>(units.size()));
    vexor::test::ChildProgram decode(
        ffmpeg, {ffmpeg, "-v", "error", "-f", c.rawFormat, "-i", file, "-f", "framemd5", "-"}, {"PATH=/usr/bin:/bin"});
    const vexor::test::ChildEnd end = decode.wait(std::chrono::seconds(120));
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0) << decode.output().substr(0, 2000);
    int decoded = 0;
    for (std::size_t at = decode.output().find("\n0,"); at != std::string::npos;
         at = decode.output().find("\n0,", at + 1)) {
        ++decoded;
    }
    EXPECT_GE(decoded, 40) << decode.output().substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Codecs, RtspGstCamera_peer,
                         ::testing::Values(GstCameraCase{"h264", "h264", "H264", 5, "h264"},
                                           GstCameraCase{"h265", "h265", "H265", 6, "hevc"},
                                           GstCameraCase{"mjpeg", "mjpeg", "JPEG", 0, "mjpeg"}),
                         [](const ::testing::TestParamInfo<GstCameraCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(RtspGstCamera_peer, WrongPasswordIsRefusedAfterOneDigestAnswer)
{
    GstCameraPeer camera("h264", 60);
    ASSERT_NE(camera.port(), 0) << camera.output();
    RtspClient rtsp;
    rtsp.setStream("127.0.0.1", camera.port(), "/stream1", "user", "wrong");
    rtsp.streamRequests.push_back(std::make_unique<TRtpStreamInfo>("video", 0));
    EXPECT_FALSE(rtsp.describeAndSetup());
    EXPECT_EQ(rtsp.replyParser().statusCode(), 401);
    EXPECT_TRUE(rtsp.useDigest());
    EXPECT_FALSE(camera.sawRequest("SETUP", 500ms));
}
