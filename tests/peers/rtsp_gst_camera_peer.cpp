#include "tests/peers/rtsp_gst_camera_peer.h"

#include "tests/common/child_program.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

#include <signal.h>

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
    FarCameraSetup setup;
    setup.cameraArguments = cameraArguments;
    return runWithFarMulticastCamera(
        ip, setup, [&](FarCamera&) { return clientBody(); }, timeout);
}

std::string FarCamera::stop(std::chrono::milliseconds timeout)
{
    if (stopped_) {
        return readFile(outputFile_);
    }
    // The camera's host stops the camera on SIGUSR1 and says so once its output is in the file.
    if (!far_.started() || ::kill(far_.pid(), SIGUSR1) != 0 || far_.waitForLine("STOPPED", timeout).empty()) {
        return std::string();
    }
    stopped_ = true;
    return readFile(outputFile_);
}

NamespaceRun runWithFarMulticastCamera(const std::string& ip, const FarCameraSetup& setup,
                                       const std::function<std::string(FarCamera&)>& nearBody,
                                       std::chrono::seconds timeout)
{
    // The camera's output comes in a file (the namespaces share the file system).
    const TempDir folder;
    const std::string outputFile = folder.file("camera.log");
    return runInNetworkNamespace(
        [&]() -> std::string {
            // The set-up is the demonstration's (tests/peers/far_rtsp_camera.sh), run in this namespace, the
            // near side; the ip program found is the one it runs.
            std::vector<std::string> arguments{peersDir() + "/far_rtsp_camera.sh", "--log", outputFile, "--forward-to",
                                               setup.forwardTo};
            for (uint16_t port : setup.forwardedPorts) {
                arguments.insert(arguments.end(), {"--forward", std::to_string(port)});
            }
            arguments.emplace_back("--");
            arguments.insert(arguments.end(), setup.cameraArguments.begin(), setup.cameraArguments.end());
            const std::string ipFolder = ip.find('/') == std::string::npos ? "" : ip.substr(0, ip.rfind('/')) + ":";
            const char* path = std::getenv("PATH");
            PeerProcess far("/bin/bash", arguments, {"PATH=" + ipFolder + (path ? path : "/usr/sbin:/usr/bin:/bin")});
            // Python, GStreamer's plug-in registry and an encoder start first, after the forwards.
            if (far.waitForLine("READY", std::chrono::seconds(240)).empty()) {
                return "the far side's set-up failed: " + far.output() + "|no camera";
            }
            FarCamera camera(far, outputFile);
            const std::string text = nearBody(camera);
            std::string farText = "ok";
            if (setup.awaitTeardown &&
                !waitForTextInFolder(folder.path(), "camera.log", "REQUEST TEARDOWN", std::chrono::seconds(10))) {
                farText = "no TEARDOWN: " + readFile(outputFile);
            }
            return text + "|" + farText;
        },
        timeout);
}

}  // namespace vexor::test
