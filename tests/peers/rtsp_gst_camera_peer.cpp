#include "tests/peers/rtsp_gst_camera_peer.h"

#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

#include <cstdlib>
#include <memory>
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
    FarCameraSetup setup;
    setup.cameraArguments = cameraArguments;
    return runWithFarMulticastCamera(
        ip, setup, [&](FarCamera&) { return clientBody(); }, timeout);
}

namespace {

// What the sides tell each other: the far side that the camera serves (or that its set-up failed), the near side
// what the far side is to do next, and the far side that the camera stopped.
constexpr char kFarReady = 'r';
constexpr char kFarFailed = 'f';
constexpr char kFarStopCamera = 'x';
constexpr char kFarDone = 'd';
constexpr char kFarCameraStopped = 'k';

// socat forwarding the port of the address to the same port of the target; "" when it listens, else why not.
// Its diagnostics (on its standard error, which the shell joins to the output read) tell when it listens.
std::string farForward(std::vector<std::unique_ptr<PeerProcess>>& forwards, const std::string& address, uint16_t port,
                       const std::string& target)
{
    const std::string socat = findProgram("socat");
    const std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=" + address + ",reuseaddr,fork";
    forwards.push_back(std::make_unique<PeerProcess>(
        "/bin/sh", std::vector<std::string>{"-c", "exec \"$0\" -d -d \"$@\" 2>&1", socat, listen,
                                            "TCP:" + target + ":" + std::to_string(port)}));
    PeerProcess& forward = *forwards.back();
    // Each diagnostic a line: "2027/01/03 16:00:00 socat[81] N listening on AF=2 192.168.77.2:443".
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (forward.started() && forward.output().find("listening on") == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || forward.waitForLine("", left).empty()) {
            break;
        }
    }
    if (forward.output().find("listening on") != std::string::npos) {
        return "";
    }
    return "socat did not listen on " + address + ":" + std::to_string(port) + ": " + forwards.back()->output();
}

}  // namespace

std::string FarCamera::stop(std::chrono::milliseconds timeout)
{
    if (stopped_) {
        return readFile(outputFile_);
    }
    side_.send(kFarStopCamera);
    if (side_.receive(timeout) != kFarCameraStopped) {
        return std::string();
    }
    stopped_ = true;
    return readFile(outputFile_);
}

NamespaceRun runWithFarMulticastCamera(const std::string& ip, const FarCameraSetup& setup,
                                       const std::function<std::string(FarCamera&)>& nearBody,
                                       std::chrono::seconds timeout)
{
    // The far side hands the camera's output over in a file (the namespaces share the file system).
    const TempDir folder;
    const std::string outputFile = folder.file("camera.log");
    return runOnVethPair(
        [&](const VethSide& side) -> std::string {
            std::string text;
            std::vector<std::unique_ptr<PeerProcess>> forwards;
            if (!runIp(ip, {"route", "add", "224.0.0.0/4", "dev", "v0"})) {
                text = "route setup failed";
            }
            for (uint16_t port : setup.forwardedPorts) {
                if (text.empty()) {
                    text = farForward(forwards, "192.168.77.1", port, setup.forwardTo);
                }
            }
            const char far = text.empty() ? side.receive(std::chrono::seconds(180)) : kFarFailed;
            if (text.empty() && far != kFarReady) {
                text = far == kFarFailed ? "the far side's set-up failed" : "no camera";
            }
            if (text.empty()) {
                FarCamera camera(side, outputFile);
                text = nearBody(camera);
            }
            // The client is done (or never ran): the camera's side stops waiting for it.
            side.send(kFarDone);
            return text;
        },
        [&](const VethSide& side) -> std::string {
            std::vector<std::unique_ptr<PeerProcess>> forwards;
            if (!runIp(ip, {"route", "add", "224.0.0.0/4", "dev", "v1"})) {
                side.send(kFarFailed);
                return "route setup failed";
            }
            for (uint16_t port : setup.forwardedPorts) {
                const std::string failed = farForward(forwards, "192.168.77.2", port, "192.168.77.1");
                if (!failed.empty()) {
                    side.send(kFarFailed);
                    return failed;
                }
            }
            std::vector<std::string> arguments{peersDir() + "/rtsp_gst_camera.py",
                                               "--codec",
                                               "h264",
                                               "--multicast",
                                               "--address",
                                               "192.168.77.2",
                                               "--port",
                                               "8554"};
            arguments.insert(arguments.end(), setup.cameraArguments.begin(), setup.cameraArguments.end());
            PeerProcess camera("/usr/bin/python3", arguments);
            const bool up = !camera.waitForLine("PORT ", std::chrono::seconds(120)).empty();
            side.send(up ? kFarReady : kFarFailed);
            if (!up) {
                return "camera: " + camera.output();
            }
            char asked = side.receive(timeout);
            if (asked == kFarStopCamera) {
                camera.stop();
                writeFile(outputFile, camera.output());
                side.send(kFarCameraStopped);
                asked = side.receive(timeout);
            }
            if (setup.awaitTeardown && camera.waitForLine("REQUEST TEARDOWN", std::chrono::seconds(10)).empty()) {
                return "no TEARDOWN: " + camera.output();
            }
            return asked == kFarDone ? "ok" : "the near side did not end";
        },
        timeout);
}

}  // namespace vexor::test
