// One recorded picture fetched synchronously from the recording-server stand-in: an H.264 key frame made
// by ffmpeg comes back as a scaled JPEG, and every failure as its code and text.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_image_request.h"
#include "tests/common/test_support.h"
#include "tests/media/media_test_streams.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core_client::KovaServerImageRequest;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;
using Channel = NvRecordingServer::Channel;
namespace m = vexor::test::media;

constexpr double imageTestDay = 45000.5;

// The first frame of a one-frame 1280 x 720 H.264 stream made by ffmpeg (its key frame); null when ffmpeg
// could not make it.
const vms_common::graphics::TVideoDataStream* keyFrame720(const std::string& ffmpeg)
{
    static m::Frames frames;
    if (frames.empty()) {
        const std::string file =
            m::ffmpegFile(ffmpeg, "request720.h264",
                          {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-frames:v", "1", "-c:v", "libx264",
                           "-preset", "veryfast", "-pix_fmt", "yuv420p", "-f", "h264"});
        frames = m::splitH264(readFile(file));
    }
    return frames.empty() ? nullptr : frames.front().get();
}

std::string imageRecordBytes(double time, const vms_common::graphics::TVideoDataStream& frame)
{
    std::string record(22, '\0');
    const int32_t value = 0;
    const int32_t type = frame.frameType();
    const auto size = static_cast<uint32_t>(frame.size());
    std::memcpy(&record[0], &time, 8);
    std::memcpy(&record[8], &value, 4);
    std::memcpy(&record[14], &type, 4);
    std::memcpy(&record[18], &size, 4);
    record.append(frame.memory(), frame.size());
    return record;
}

std::vector<uint8_t> imageReply(double time, const vms_common::graphics::TVideoDataStream* frame,
                                const std::string& errorText = "")
{
    TNVPacket packet(0x40030119);
    if (frame != nullptr) {
        const std::string record = imageRecordBytes(time, *frame);
        packet.addField(0x4003011B, record.data(), static_cast<int32_t>(record.size()), NVKind::Field);
    }
    if (!errorText.empty()) {
        RecordingServerLink::addText(packet, 0x4003011A, errorText);
    }
    return NvRecordingServer::packetBytes(packet);
}

class ImageRequest_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = makeLinkSession(server);
        ASSERT_TRUE(loginLinkSession(*session));
    }
    void TearDown() override { session->Connection().Stop(); }

    KovaServerImageRequest::Request request(int width, int height, double day = imageTestDay, int timeoutMs = 5000)
    {
        KovaServerImageRequest::Request asked;
        asked.width = width;
        asked.height = height;
        asked.time = kova::TDateTime(day);
        asked.deviceId = 5;
        asked.timeoutMs = timeoutMs;
        return asked;
    }

    NvRecordingServer server{linkServerOptions()};
    std::unique_ptr<TKovaServer> session;
};

TEST_F(ImageRequest_peer, AWidthOf320GivesA320By180Jpeg)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const auto* frame = keyFrame720(ffmpeg);
    ASSERT_NE(frame, nullptr) << "ffmpeg made no H.264 key frame (libx264 missing?)";
    server.on(0x40030118, {{imageReply(imageTestDay + 0.0001, frame)}});
    KovaServerImageRequest::Request asked = request(320, 0);
    TRyxMemoryStream jpeg;
    ASSERT_EQ(session->ImageRequests().Fetch(asked, jpeg, false, kova::TDateTime(imageTestDay + 0.001)), 0);
    EXPECT_EQ(asked.height, 180);
    EXPECT_EQ(session->ImageRequests().ErrorText(), "");

    // The request as sent: device, time, end time.
    const auto sent = server.received(0x40030118);
    ASSERT_EQ(sent.size(), 1u);
    const TNVPacket packet = sent[0].packet();
    ASSERT_EQ(packet.items().size(), 3u);
    EXPECT_EQ(packet.items()[0].id, 0x00110003u);
    double day = 0;
    std::memcpy(&day, packet.items()[1].data, 8);
    EXPECT_EQ(day, imageTestDay);

    // Decoded back, the JPEG is 320 x 180.
    vms_common::graphics::TVideoDataStream back;
    back.setFrameType(0);
    back.write(jpeg.memory(), static_cast<int>(jpeg.size()));
    back.seek(0);
    vms_common::graphics::VideoDecoderSet decoders("", 0);
    vms_common::graphics::RyxBitmap bitmap;
    bitmap.setFormat(vms_common::graphics::BGR24);
    ASSERT_EQ(decoders.decode(&back, 0, bitmap, 0, 1, false, false, -1, nullptr), 0);
    EXPECT_EQ(bitmap.width(), 320);
    EXPECT_EQ(bitmap.height(), 180);
}

TEST_F(ImageRequest_peer, SizesAndRepliesGiveTheirCodes)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const auto* frame = keyFrame720(ffmpeg);
    ASSERT_NE(frame, nullptr) << "ffmpeg made no H.264 key frame (libx264 missing?)";
    TRyxMemoryStream jpeg;
    jpeg.write("old", 3);

    // Both sizes missing: decoded, then 2.
    server.on(0x40030118, {{imageReply(imageTestDay, frame)}});
    KovaServerImageRequest::Request both = request(0, 0);
    EXPECT_EQ(session->ImageRequests().Fetch(both, jpeg, false, kova::TDateTime(imageTestDay)), 2);
    EXPECT_EQ(session->ImageRequests().ErrorText(), "No image received");
    EXPECT_EQ(jpeg.size(), 0u);

    // A height only: the width follows.
    KovaServerImageRequest::Request height = request(-1, 90);
    EXPECT_EQ(session->ImageRequests().Fetch(height, jpeg, true, kova::TDateTime(imageTestDay)), 0);
    EXPECT_EQ(height.width, 160);

    // A side that would pass the largest picture made is refused before it is stored: 2e9 rows of a
    // 16:9 picture would be 3.6e9 columns, beyond a 32-bit size.
    KovaServerImageRequest::Request tall = request(-1, 2000000000);
    EXPECT_EQ(session->ImageRequests().Fetch(tall, jpeg, true, kova::TDateTime(imageTestDay)), 2);
    EXPECT_EQ(tall.width, 0);
    EXPECT_EQ(jpeg.size(), 0u);

    // The server's error text wins over its pictures, which are not decoded.
    server.on(0x40030118, {{imageReply(imageTestDay, frame, "no recording here")}});
    KovaServerImageRequest::Request failing = request(320, 0);
    EXPECT_EQ(session->ImageRequests().Fetch(failing, jpeg, false, kova::TDateTime(imageTestDay)), 7);
    EXPECT_EQ(session->ImageRequests().ErrorText(), "no recording here");
    EXPECT_EQ(failing.height, 0);

    // A reply without pictures: 3.
    server.on(0x40030118, {{imageReply(imageTestDay, nullptr)}});
    KovaServerImageRequest::Request empty = request(320, 0);
    EXPECT_EQ(session->ImageRequests().Fetch(empty, jpeg, false, kova::TDateTime(imageTestDay)), 3);
    EXPECT_EQ(session->ImageRequests().ErrorText(), "A decode error occured");

    // A picture that is not H.264 at all: 3.
    vms_common::graphics::TVideoDataStream garbage;
    garbage.setFrameType(frame->frameType());
    garbage.write("\0\0\0\0not a picture", 18);
    server.on(0x40030118, {{imageReply(imageTestDay, &garbage)}});
    KovaServerImageRequest::Request bad = request(320, 0);
    EXPECT_EQ(session->ImageRequests().Fetch(bad, jpeg, false, kova::TDateTime(imageTestDay)), 3);
}

TEST_F(ImageRequest_peer, AFutureTimeSendsNothing)
{
    TRyxMemoryStream jpeg;
    KovaServerImageRequest::Request future = request(320, 0, kova::TDateTime::nowUtc().value() + 1.0 / 86400.0);
    EXPECT_EQ(session->ImageRequests().Fetch(future, jpeg, false, future.time), 6);
    EXPECT_EQ(session->ImageRequests().ErrorText(), "Timestamp is in the future");
    // A command sent after it arrives first: the image request was never queued.
    session->Commands().SendCommand(0x400300E0);
    ASSERT_TRUE(server.waitForPacket(0x400300E0, 5s).has_value());
    EXPECT_TRUE(server.received(0x40030118).empty());
}

TEST_F(ImageRequest_peer, NoAnswerGivesOneAndALateAnswerIsNotTakenByTheNextRequest)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const auto* frame = keyFrame720(ffmpeg);
    ASSERT_NE(frame, nullptr) << "ffmpeg made no H.264 key frame (libx264 missing?)";
    TRyxMemoryStream jpeg;
    KovaServerImageRequest::Request first = request(320, 0, imageTestDay, 200);
    EXPECT_EQ(session->ImageRequests().Fetch(first, jpeg, false, kova::TDateTime(imageTestDay + 0.001)), 1);
    EXPECT_EQ(session->ImageRequests().ErrorText(), "Server did not respond");

    // The next request, for another time; while it waits, the answer to the first one arrives.
    const double secondDay = imageTestDay - 1.0;
    auto second = std::async(std::launch::async, [&] {
        KovaServerImageRequest::Request asked = request(320, 0, secondDay, 1500);
        TRyxMemoryStream out;
        return session->ImageRequests().Fetch(asked, out, false, kova::TDateTime(secondDay + 0.001));
    });
    ASSERT_TRUE(server.waitForPacketCount(0x40030118, 2, 5s));
    server.push(Channel::Command, imageReply(imageTestDay + 0.0001, frame));
    EXPECT_EQ(second.get(), 1);

    // Its own answer, even after a stale one, is taken.
    server.on(0x40030118, {{imageReply(imageTestDay + 0.0001, frame), imageReply(secondDay + 0.0001, frame)}});
    KovaServerImageRequest::Request third = request(320, 0, secondDay, 5000);
    EXPECT_EQ(session->ImageRequests().Fetch(third, jpeg, false, kova::TDateTime(secondDay + 0.001)), 0);
    EXPECT_GT(jpeg.size(), 0u);
}

// The server answers requests in their order, with nothing in a reply that names its request: an error
// answer to a request that timed out must not be taken for the next request's answer, whatever camera
// that one is for. The next request gets its own answer, a picture or an error.
TEST_F(ImageRequest_peer, ALateErrorAnswerForOneCameraIsNotTakenByTheNextCamerasRequest)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const auto* frame = keyFrame720(ffmpeg);
    ASSERT_NE(frame, nullptr) << "ffmpeg made no H.264 key frame (libx264 missing?)";
    struct OwnAnswer {
        const char* name;
        std::vector<uint8_t> reply;
        int code;
        std::string text;
    };
    const OwnAnswer answers[] = {
        {"picture", imageReply(imageTestDay + 0.0001, frame), 0, ""},
        {"error", imageReply(0, nullptr, "camera 2: no recording"), 7, "camera 2: no recording"},
    };
    size_t sent = 0;
    for (const OwnAnswer& own : answers) {
        TRyxMemoryStream jpeg;
        KovaServerImageRequest::Request first = request(320, 0, imageTestDay, 200);
        first.deviceId = 1;
        EXPECT_EQ(session->ImageRequests().Fetch(first, jpeg, false, kova::TDateTime(imageTestDay + 0.001)), 1)
            << own.name;
        ++sent;

        auto second = std::async(std::launch::async, [&] {
            KovaServerImageRequest::Request asked = request(320, 0, imageTestDay, 10000);
            asked.deviceId = 2;
            TRyxMemoryStream out;
            return session->ImageRequests().Fetch(asked, out, false, kova::TDateTime(imageTestDay + 0.001));
        });
        ASSERT_TRUE(server.waitForPacketCount(0x40030118, ++sent, 5s)) << own.name;
        // Camera 1's answer comes late, then camera 2's own.
        server.push(Channel::Command, imageReply(0, nullptr, "camera 1: no recording"));
        server.push(Channel::Command, own.reply);
        EXPECT_EQ(second.get(), own.code) << own.name;
        EXPECT_EQ(session->ImageRequests().ErrorText(), own.text) << own.name;
    }
}

}  // namespace
