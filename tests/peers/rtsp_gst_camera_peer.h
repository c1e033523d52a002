// GStreamer's RTSP server as a camera (rtsp_gst_camera.py): started on a free port, Digest required (user
// "user", password "secret"), serving rtsp://127.0.0.1:<port>/stream1 with G.711 audio beside the video.
//
//   vexor::test::GstRtspCameraPeer camera("h264", 60);
//   receiver.setRtspProperties("127.0.0.1", camera.port(), "/stream1", "user", "secret", true);
//   EXPECT_TRUE(camera.sawRequest("TEARDOWN"));
//
// With a back-channel file it is an ONVIF camera offering the audio back channel (PCMU at 8000 Hz): the
// samples it receives go to that file, and waitForBackChannel waits until it holds a number of them.
#pragma once

#include "tests/peers/netns_runner.h"
#include "tests/peers/peer_process.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vexor::test {

class GstRtspCameraPeer {
public:
    // codec "h264", "h265" or "mjpeg"; the session timeout in seconds. Several clients need a pipeline
    // each (unshared); multicast lets clients ask for a group of 239.1.2.0/24; size is "WIDTHxHEIGHT";
    // a back-channel file makes it offer the ONVIF audio back channel, whose samples are written there.
    GstRtspCameraPeer(const std::string& codec, int sessionTimeout, bool unshared = false, bool multicast = false,
                      const std::string& size = "320x240", const std::string& backChannelFile = std::string());
    // 0 when the server did not come up.
    uint16_t port() const { return port_; }
    // True when the server reports a request of the method within the time (lines already seen by an
    // earlier call are not looked at again).
    bool sawRequest(const std::string& method, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The number of back-channel samples in the file once it holds at least bytes of them, or the last
    // number the camera reported when the time runs out first (0 when none came).
    std::size_t waitForBackChannel(std::size_t bytes, std::chrono::milliseconds timeout);
    // How often text occurs in the output read so far.
    int count(const std::string& text) const;
    std::string output() const { return process_.output(); }

private:
    PeerProcess process_;
    uint16_t port_ = 0;
    std::size_t backChannelBytes_ = 0;
};

// A client body against GStreamer's camera as a multicast camera on a host of its own behind a veth pair
// (tests/peers/far_rtsp_camera.sh, the demonstration's set-up, run in a network namespace of the test's own, the
// near side): on one host the camera's own sockets would hold the group's ports. The camera serves
// rtsp://192.168.77.2:8554/stream1 (H.264, groups of 239.1.2.0/24) with the extra arguments ("--user",
// "--password"...), 224.0.0.0/4 is routed through the pair on both ends, and the body runs once the camera
// serves. The run's text is the body's, "|", then "ok" when the camera saw a TEARDOWN after the body ended, else
// why not. ip is the ip program's path (the set-up runs that one).
NamespaceRun runAgainstFarMulticastCamera(const std::string& ip, const std::vector<std::string>& cameraArguments,
                                          const std::function<std::string()>& clientBody, std::chrono::seconds timeout);

// The same set-up for a client body that needs more of the far host: peers of the near side that the client
// reaches at the far address (a recording server on a machine of its own), and the camera stopped while the
// client still shows it.
struct FarCameraSetup {
    // The camera's extra arguments ("--user", "--password"...).
    std::vector<std::string> cameraArguments;
    // Ports of 192.168.77.2 forwarded (socat, TCP) to the same ports of `forwardTo` on the near side, through
    // 192.168.77.1: a client dialling the far address reaches the near side's peer listening there.
    std::vector<uint16_t> forwardedPorts;
    std::string forwardTo = "127.0.0.1";
    // After the near body: the camera's TEARDOWN awaited (a client that ended its session), and the run's far
    // text "ok" only when it came.
    bool awaitTeardown = true;
};

// The near body's hold on the far side: the set-up's process.
class FarCamera {
public:
    FarCamera(PeerProcess& far, std::string outputFile) : far_(far), outputFile_(std::move(outputFile)) {}
    // Stops the camera's program (its sessions end with it, without a TEARDOWN); its output up to then (its
    // REQUEST lines: what clients asked of it), or "" when the far side did not answer within the time.
    std::string stop(std::chrono::milliseconds timeout);

private:
    PeerProcess& far_;
    std::string outputFile_;
    bool stopped_ = false;
};

// Runs the near body against the far camera (and the forwards), once they serve. The run's text is the body's,
// "|", then the far side's: "ok", or why not (with awaitTeardown, "no TEARDOWN: " and the camera's output).
NamespaceRun runWithFarMulticastCamera(const std::string& ip, const FarCameraSetup& setup,
                                       const std::function<std::string(FarCamera&)>& nearBody,
                                       std::chrono::seconds timeout);

}  // namespace vexor::test
