#include "tests/peers/rtsp_gst_camera_peer.h"

#include "tests/peers/http_peers.h"

#include <cstdlib>
#include <vector>

namespace vexor::test {

namespace {

std::vector<std::string> gstCameraArguments(const std::string& codec, int sessionTimeout, bool unshared, bool multicast,
                                            const std::string& size, const std::string& backChannelFile)
{
    std::vector<std::string> arguments{peersDir() + "/rtsp_gst_camera.py", "--codec", codec, "--audio", "--timeout",
                                       std::to_string(sessionTimeout),     "--size",  size};
    if (unshared) {
        arguments.emplace_back("--unshared");
    }
    if (multicast) {
        arguments.emplace_back("--multicast");
    }
    if (!backChannelFile.empty()) {
        arguments.emplace_back("--backchannel");
        arguments.push_back(backChannelFile);
    }
    return arguments;
}

}  // namespace

GstRtspCameraPeer::GstRtspCameraPeer(const std::string& codec, int sessionTimeout, bool unshared, bool multicast,
                                     const std::string& size, const std::string& backChannelFile)
    : process_("/usr/bin/python3",
               gstCameraArguments(codec, sessionTimeout, unshared, multicast, size, backChannelFile))
{
    // Python, GStreamer's plug-in registry and an encoder start first: on a loaded machine that alone can
    // take most of a minute. The wait ends at the line.
    const std::string line = process_.waitForLine("PORT ", std::chrono::seconds(120));
    if (!line.empty()) {
        port_ = static_cast<uint16_t>(std::atoi(line.c_str() + 5));
    }
}

bool GstRtspCameraPeer::sawRequest(const std::string& method, std::chrono::milliseconds timeout)
{
    return !process_.waitForLine("REQUEST " + method, timeout).empty();
}

std::size_t GstRtspCameraPeer::waitForBackChannel(std::size_t bytes, std::chrono::milliseconds timeout)
{
    // The camera prints the running total after each write to the file: the wait is on its output.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (backChannelBytes_ < bytes) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        const std::string line = process_.waitForLine("BACKCHANNEL ", left);
        if (line.empty()) {
            break;
        }
        backChannelBytes_ = static_cast<std::size_t>(std::strtoull(line.c_str() + 12, nullptr, 10));
    }
    return backChannelBytes_;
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

NamespaceRun runAgainstFarMulticastCamera(const std::string& ip, const std::vector<std::string>& cameraArguments,
                                          const std::function<std::string()>& clientBody, std::chrono::seconds timeout)
{
    return runOnVethPair(
        [&](const VethSide& side) -> std::string {
            std::string text;
            if (!runIp(ip, {"route", "add", "224.0.0.0/4", "dev", "v0"})) {
                text = "route setup failed";
            } else if (!side.wait(std::chrono::seconds(60))) {
                text = "no camera";
            } else {
                text = clientBody();
            }
            // The client is done (or never ran): the camera's side stops waiting for it.
            side.signal();
            return text;
        },
        [&](const VethSide& side) -> std::string {
            if (!runIp(ip, {"route", "add", "224.0.0.0/4", "dev", "v1"})) {
                side.signal();
                return "route setup failed";
            }
            std::vector<std::string> arguments{peersDir() + "/rtsp_gst_camera.py",
                                               "--codec",
                                               "h264",
                                               "--multicast",
                                               "--address",
                                               "192.168.77.2",
                                               "--port",
                                               "8554"};
            arguments.insert(arguments.end(), cameraArguments.begin(), cameraArguments.end());
            PeerProcess camera("/usr/bin/python3", arguments);
            const bool up = !camera.waitForLine("PORT ", std::chrono::seconds(120)).empty();
            side.signal();
            if (!up) {
                return "camera: " + camera.output();
            }
            side.wait(timeout);
            if (camera.waitForLine("REQUEST TEARDOWN", std::chrono::seconds(10)).empty()) {
                return "no TEARDOWN: " + camera.output();
            }
            return "ok";
        },
        timeout);
}

}  // namespace vexor::test
