// A camera of the site that the client reaches by RTSP itself: a multicast camera of its own host, whose
// recording server hands its stream settings to the client instead of its pictures (a client on another
// host than the recording server joins the camera's group itself). The site makes camera 4 such a camera
// when it is given the camera's address; the camera itself is a program of the test's own
// (tests/peers/rtsp_gst_camera.py).
//
//   std::optional<DemoRtspCamera> camera = demoRtspCameraOf("rtsp://gate:Pw-1@192.168.77.2:8554/stream1");
//   demoApplyRtspCamera(*camera, settings);     // camera 4's settings as the recording server sends them
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexor::demo {

// The site's camera that becomes the RTSP camera ("Demo camera 4", panel 4 of "Demo 2x2").
constexpr int kDemoRtspCameraNumber = 4;

struct DemoRtspCamera {
    std::string host;  // a dotted IPv4 address
    uint16_t port = 554;
    std::string path;  // from its "/"
    std::string user;
    std::string password;
};

// "rtsp://USER:PASSWORD@HOST[:PORT]/PATH"; nothing for another scheme, a host that is no IPv4 address, a
// port outside 1 to 65535, no path or no credentials (the camera asks for them).
std::optional<DemoRtspCamera> demoRtspCameraOf(const std::string& url);

// The camera's settings replaced and added: its address, RTSP port and stream, H.264, its credentials, and
// the first stream's multicast negotiated over RTSP ("MulticastTypeRTSPAuto": the group is the camera's
// choice).
void demoApplyRtspCamera(const DemoRtspCamera& camera, std::vector<std::pair<std::string, std::string>>& settings);

}  // namespace vexor::demo
