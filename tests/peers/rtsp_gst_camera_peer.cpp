#include "tests/peers/rtsp_gst_camera_peer.h"

#include "tests/peers/http_peers.h"

#include <cstdlib>
#include <vector>

namespace vexor::test {

namespace {

std::vector<std::string> gstCameraArguments(const std::string& codec, int sessionTimeout, bool unshared, bool multicast,
                                            const std::string& size)
{
    std::vector<std::string> arguments{peersDir() + "/rtsp_gst_camera.py", "--codec", codec, "--audio", "--timeout",
                                       std::to_string(sessionTimeout),     "--size",  size};
    if (unshared) {
        arguments.emplace_back("--unshared");
    }
    if (multicast) {
        arguments.emplace_back("--multicast");
    }
    return arguments;
}

}  // namespace

GstRtspCameraPeer::GstRtspCameraPeer(const std::string& codec, int sessionTimeout, bool unshared, bool multicast,
                                     const std::string& size)
    : process_("/usr/bin/python3", gstCameraArguments(codec, sessionTimeout, unshared, multicast, size))
{
    const std::string line = process_.waitForLine("PORT ", std::chrono::seconds(30));
    if (!line.empty()) {
        port_ = static_cast<uint16_t>(std::atoi(line.c_str() + 5));
    }
}

bool GstRtspCameraPeer::sawRequest(const std::string& method, std::chrono::milliseconds timeout)
{
    return !process_.waitForLine("REQUEST " + method, timeout).empty();
}

int GstRtspCameraPeer::count(const std::string& text) const
{
    int n = 0;
    for (std::size_t at = process_.output().find(text); at != std::string::npos;
         at = process_.output().find(text, at + 1)) {
        ++n;
    }
    return n;
}

}  // namespace vexor::test
