// The demonstration site's picture answers of its recording server, on the recording-server stand-in: the
// reference-image request (0x400300E3) gets a person's ID picture (0x4001028C: the JPEG, angle 0, the id),
// the device-image request (0x400300E6) the camera's reference image of the number asked (0x40010028, the
// request's device, number and size repeated), its picture of the site's start until "set reference image"
// (0x401100EE) takes the picture of that moment; a request of no person or no camera of the site gets nothing.
#include "common/network/nvpacket/nvpacket.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_cameras.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_pictures.h"
#include "tests/peers/demo_site/demo_site_services.h"
#include "tests/peers/demo_site/demo_site_thumbnails.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::network::TNVPacket;

// The answers of the server's responder for the packet, each parsed again.
std::vector<TNVPacket> servicesTestAnswers(const NvRecordingServer& server, uint32_t command, TNVPacket request)
{
    std::vector<TNVPacket> parsed;
    const NvRecordingServer::Responder responder = server.responderOf(command);
    if (!responder) {
        return parsed;
    }
    NvRecordingServer::ReceivedPacket received;
    received.command = command;
    received.bytes = NvRecordingServer::packetBytes(request);
    for (const NvRecordingServer::Answer& answer : responder(received)) {
        NvRecordingServer::ReceivedPacket back;
        back.bytes = answer.bytes;
        parsed.push_back(back.packet());
    }
    return parsed;
}

int32_t servicesTestInt(const TNVPacket& packet, uint32_t id)
{
    int32_t value = -12345;
    packet.getValue(id, value);
    return value;
}

std::string servicesTestJpeg(const TNVPacket& packet)
{
    const vms_common::network::NVItem* item = packet.findItem(0x00090001);
    return item != nullptr && item->data != nullptr ? std::string(reinterpret_cast<const char*>(item->data), item->size)
                                                    : std::string();
}

TEST(DemoSiteReferenceImages, APersonsRequestGetsItsIdPictureAndNoPersonGetsNothing)
{
    NvRecordingServer server;
    vexor::demo::DemoServices::answerReferenceImages(server);
    for (const int32_t person : {1, 7, 123456}) {
        SCOPED_TRACE(person);
        TNVPacket request(0x400300E3);
        RecordingServerLink::addInt(request, 0x40010258, person);
        const std::vector<TNVPacket> answers = servicesTestAnswers(server, 0x400300E3, request);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].commandId(), 0x4001028Cu);
        EXPECT_EQ(servicesTestInt(answers[0], 0x40010258), person);
        EXPECT_EQ(servicesTestInt(answers[0], 0x40010037), 0) << "not turned";
        EXPECT_EQ(servicesTestInt(answers[0], 0x40010038), 0);
        std::string error;
        // A field pads its bytes to whole words: the picture is read up to its end marker.
        std::string jpeg = servicesTestJpeg(answers[0]);
        jpeg = jpeg.substr(0, jpeg.rfind("\xFF\xD9") + 2);
        const std::optional<vexor::demo::DemoBlockPicture> picture = vexor::demo::DemoBlockPicture::parse(jpeg, &error);
        ASSERT_TRUE(picture.has_value()) << error;
        EXPECT_EQ(picture->width(), 160);
        EXPECT_EQ(picture->height(), 192);
    }
    TNVPacket noId(0x400300E3);
    EXPECT_TRUE(servicesTestAnswers(server, 0x400300E3, noId).empty());
    for (const int32_t person : {0, -3}) {
        TNVPacket request(0x400300E3);
        RecordingServerLink::addInt(request, 0x40010258, person);
        EXPECT_TRUE(servicesTestAnswers(server, 0x400300E3, request).empty()) << person;
    }
}

TEST(DemoSiteDeviceImages, ACamerasRequestGetsItsPictureAtTheSizeAskedAndNoCameraGetsNothing)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    vexor::test::TempDir folder;
    vexor::demo::DemoCameras cameras;
    std::string error;
    ASSERT_TRUE(cameras.make(folder.path(), &error)) << error;
    NvRecordingServer server;
    const vexor::demo::DemoThumbnails thumbnails(server, cameras);
    const auto request = [](int32_t device) {
        TNVPacket packet(0x400300E6);
        RecordingServerLink::addInt(packet, 0x00110003, device);
        RecordingServerLink::addInt(packet, 0x40010029, 3);
        RecordingServerLink::addInt(packet, 0x401100F2, 200);
        RecordingServerLink::addInt(packet, 0x401100F3, 150);
        return packet;
    };
    for (const int32_t camera : {1, 4}) {
        SCOPED_TRACE(camera);
        const std::vector<TNVPacket> answers = servicesTestAnswers(server, 0x400300E6, request(camera));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].commandId(), 0x40010028u);
        EXPECT_EQ(servicesTestInt(answers[0], 0x00110003), camera);
        EXPECT_EQ(servicesTestInt(answers[0], 0x40010029), 3);
        EXPECT_EQ(servicesTestInt(answers[0], 0x401100F2), 200);
        EXPECT_EQ(servicesTestInt(answers[0], 0x401100F3), 150);
        const std::string jpeg = servicesTestJpeg(answers[0]);
        ASSERT_GT(jpeg.size(), 1000u);
        EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8") << "a JPEG";
    }
    for (const int32_t camera : {0, 5, -1}) {
        EXPECT_TRUE(servicesTestAnswers(server, 0x400300E6, request(camera)).empty()) << camera;
    }
}

TEST(DemoSiteDeviceImages, SettingAReferenceImageTakesThePictureOfThatMomentForItsNumberAndTellsTheClient)
{
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    vexor::test::TempDir folder;
    vexor::demo::DemoCameras cameras;
    std::string error;
    ASSERT_TRUE(cameras.make(folder.path(), &error)) << error;
    NvRecordingServer server;
    // The site's clock, moved by the test: the picture of each moment differs (its burnt-in clock).
    const int64_t start = vexor::demo::demoFrameNow();
    std::atomic<int64_t> now{start};
    const vexor::demo::DemoThumbnails thumbnails(server, cameras, [&now] { return now.load(); });
    const auto request = [](int32_t device, int32_t number) {
        TNVPacket packet(0x400300E6);
        RecordingServerLink::addInt(packet, 0x00110003, device);
        RecordingServerLink::addInt(packet, 0x40010029, number);
        RecordingServerLink::addInt(packet, 0x401100F2, 320);
        RecordingServerLink::addInt(packet, 0x401100F3, 180);
        return packet;
    };
    const auto shown = [&](int32_t device, int32_t number) {
        const std::vector<TNVPacket> answers = servicesTestAnswers(server, 0x400300E6, request(device, number));
        return answers.size() == 1 ? servicesTestJpeg(answers[0]) : std::string();
    };
    const auto pictureOf = [&](int32_t device, int64_t frame) {
        return vexor::demo::DemoThumbnails::scaledJpeg(cameras.picture(device, frame), 320, 180).value_or("");
    };
    now += 100;
    EXPECT_EQ(shown(2, 0).substr(0, shown(2, 0).rfind("\xFF\xD9") + 2), pictureOf(2, start))
        << "before it is set, the picture of the site's start";
    const int64_t taken = now.load();
    TNVPacket set(0x401100EE);
    RecordingServerLink::addInt(set, 0x00110003, 2);
    RecordingServerLink::addInt(set, 0x40010029, 0);
    const std::vector<TNVPacket> told = servicesTestAnswers(server, 0x401100EE, set);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].commandId(), 0x40010031u) << "the device's images changed";
    EXPECT_EQ(servicesTestInt(told[0], 0x00110003), 2);
    EXPECT_EQ(servicesTestInt(told[0], 0x40010029), 0);

    now += 250 + 37;
    const std::string reference = shown(2, 0);
    ASSERT_FALSE(reference.empty());
    // A field pads its bytes to whole words.
    EXPECT_EQ(reference.substr(0, reference.rfind("\xFF\xD9") + 2), pictureOf(2, taken))
        << "the picture of the moment it was set";
    const std::string later = shown(2, 1);
    EXPECT_EQ(later.substr(0, later.rfind("\xFF\xD9") + 2), pictureOf(2, start))
        << "another number keeps the picture of the site's start";
    const std::string other = shown(3, 0);
    EXPECT_EQ(other.substr(0, other.rfind("\xFF\xD9") + 2), pictureOf(3, start)) << "another camera's too";
    ASSERT_NE(pictureOf(2, taken), pictureOf(2, start)) << "the two moments' pictures differ";

    for (const int32_t camera : {0, 5}) {
        TNVPacket unknown(0x401100EE);
        RecordingServerLink::addInt(unknown, 0x00110003, camera);
        RecordingServerLink::addInt(unknown, 0x40010029, 0);
        EXPECT_TRUE(servicesTestAnswers(server, 0x401100EE, unknown).empty()) << camera;
    }
}

}  // namespace
