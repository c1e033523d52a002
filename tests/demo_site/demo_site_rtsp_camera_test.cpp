// The site's RTSP camera: its address read from the option's URL (what a camera needs, and nothing that a
// client could not reach), and camera 4's settings turned into a multicast camera's, each setting once.
#include "tests/peers/demo_site/demo_site_rtsp_camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using vexor::demo::DemoRtspCamera;
using vexor::demo::demoRtspCameraOf;

struct RtspUrlCase {
    const char* url;
    bool valid;
    const char* host;
    uint16_t port;
    const char* path;
    const char* user;
    const char* password;
};

TEST(DemoSiteRtspCamera, TheUrlGivesTheCamerasAddressAndCredentialsOrNothing)
{
    const RtspUrlCase cases[] = {
        {"rtsp://gate:Pw-1@192.168.77.2:8554/stream1", true, "192.168.77.2", 8554, "/stream1", "gate", "Pw-1"},
        // Without a port, RTSP's own; a password may hold "@" and ":" (the last "@" ends it).
        {"rtsp://gate:a@b:c@10.0.0.9/live/main?x=1", true, "10.0.0.9", 554, "/live/main?x=1", "gate", "a@b:c"},
        {"http://gate:Pw-1@192.168.77.2:8554/stream1", false},
        {"rtsp://192.168.77.2:8554/stream1", false},  // the camera asks for credentials
        {"rtsp://gate@192.168.77.2:8554/stream1", false},
        {"rtsp://:Pw-1@192.168.77.2:8554/stream1", false},
        {"rtsp://gate:Pw-1@192.168.77.2:8554/", false},  // no stream
        {"rtsp://gate:Pw-1@192.168.77.2:8554", false},
        {"rtsp://gate:Pw-1@192.168.77.2:0/stream1", false},
        {"rtsp://gate:Pw-1@192.168.77.2:65536/stream1", false},
        {"rtsp://gate:Pw-1@192.168.77.2:-5/stream1", false},
        {"rtsp://gate:Pw-1@192.168.77.2:/stream1", false},
        {"rtsp://gate:Pw-1@camera.local:8554/stream1", false},  // the multicast check compares addresses
        {"rtsp://gate:Pw-1@192.168.77:8554/stream1", false},
    };
    for (const RtspUrlCase& c : cases) {
        SCOPED_TRACE(c.url);
        const std::optional<DemoRtspCamera> camera = demoRtspCameraOf(c.url);
        ASSERT_EQ(camera.has_value(), c.valid);
        if (!c.valid) {
            continue;
        }
        EXPECT_EQ(camera->host, c.host);
        EXPECT_EQ(camera->port, c.port);
        EXPECT_EQ(camera->path, c.path);
        EXPECT_EQ(camera->user, c.user);
        EXPECT_EQ(camera->password, c.password);
    }
}

// The settings a camera has already (its address at the recording server's host, its codec) are replaced,
// not repeated: the recording server's settings text would name them twice, and the first would win.
TEST(DemoSiteRtspCamera, TheCamerasSettingsBecomeAMulticastCamerasEachOnce)
{
    std::vector<std::pair<std::string, std::string>> settings{
        {"CameraName", "Demo camera 4"}, {"CameraAddress", "127.0.0.2"}, {"Codec", "JPEG"}, {"CameraPort", "80"}};
    vexor::demo::demoApplyRtspCamera(*demoRtspCameraOf("rtsp://gate:Pw-1@192.168.77.2:8554/stream1"), settings);
    const auto value = [&](const std::string& name) -> std::string {
        const auto count =
            std::count_if(settings.begin(), settings.end(), [&](const auto& entry) { return entry.first == name; });
        EXPECT_EQ(count, 1) << name;
        const auto found =
            std::find_if(settings.begin(), settings.end(), [&](const auto& entry) { return entry.first == name; });
        return found == settings.end() ? std::string("?") : found->second;
    };
    EXPECT_EQ(value("CameraName"), "Demo camera 4");
    EXPECT_EQ(value("CameraPort"), "80");
    EXPECT_EQ(value("CameraAddress"), "http://192.168.77.2/");
    EXPECT_EQ(value("CameraRtspPort"), "8554");
    EXPECT_EQ(value("StreamUri"), "rtsp://192.168.77.2:8554/stream1");
    EXPECT_EQ(value("Codec"), "H.264");
    EXPECT_EQ(value("CameraAdminName"), "gate");
    EXPECT_EQ(value("CameraAdminPassword"), "Pw-1");
    EXPECT_EQ(value("Stream1MulticastEnabled"), "1");
    EXPECT_EQ(value("Stream1MulticastType"), "MulticastTypeRTSPAuto");
}

}  // namespace
