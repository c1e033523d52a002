// The demonstration site's picture answers of its recording server, on the recording-server stand-in: the
// reference-image request (0x400300E3) gets a person's ID picture (0x4001028C: the JPEG, angle 0, the id),
// the device-image request (0x400300E6) the camera's picture of the moment (0x40010028, the request's device,
// number and size repeated); a request of no person or no camera of the site gets nothing.
#include "common/network/nvpacket/nvpacket.h"
#include "tests/common/test_support.h"
#include "tests/peers/demo_site/demo_site_cameras.h"
#include "tests/peers/demo_site/demo_site_pictures.h"
#include "tests/peers/demo_site/demo_site_services.h"
#include "tests/peers/demo_site/demo_site_thumbnails.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <gtest/gtest.h>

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

TEST(DemoSiteDeviceImages, ACamerasRequestGetsItsPictureOfTheMomentAtTheSizeAskedAndNoCameraGetsNothing)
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

}  // namespace
