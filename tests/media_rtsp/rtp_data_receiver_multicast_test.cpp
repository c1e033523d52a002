// The camera stream receiver on multicast, inside a network namespace of the test's own (only loopback,
// with a multicast route), so no group traffic leaves the machine: the plain multicast mode on an ffmpeg
// sender, and RTSP multicast with GStreamer's RTSP server handing out the group from the far end of a
// veth pair.
#include "common/media/rtp/stream_sinks.h"
#include "common/media/rtsp/rtp_data_receiver.h"
#include "tests/common/child_program.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/rtsp_gst_camera_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using vms_common::graphics::VideoStreamReceiver;
using vms_common::network::RtpDataReceiver;
using vms_common::network::StreamReceiverSet;

// Frames received within the time, and how many of them were H.264 key pictures.
struct RdrMulticastCount {
    int frames = 0;
    int keys = 0;
};

// Returns what came, possibly less than wanted. The limit is checked between receive calls, so one
// in progress can run past it.
RdrMulticastCount rdrMulticastReceive(RtpDataReceiver& receiver, int wanted, std::chrono::seconds limit)
{
    VideoStreamReceiver video;
    StreamReceiverSet sinks;
    sinks.video = &video;
    RdrMulticastCount count;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (count.frames < wanted && std::chrono::steady_clock::now() < deadline) {
        // Empties the sink for each attempt, so the type read below belongs to the frame just
        // received.
        video.reset();
        if (receiver.receive(sinks)) {
            ++count.frames;
            count.keys += video.frameType() == 7 ? 1 : 0;
        }
    }
    return count;
}

}  // namespace

TEST(RtpDataReceiverMulticast_netns_peer, PlainModeReceivesAnFfmpegGroup)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    // The lambda reports through its text: ok, or words naming the step that failed, which the
    // comparison at the end prints.
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(
        [&]() -> std::string {
            // An empty text means the route is in place. It has to exist before the receiver joins
            // its group over loopback.
            const std::string route = vexor::test::routeMulticastOverLoopback(ip);
            if (!route.empty()) {
                return route;
            }
            RtpDataReceiver receiver("VexorRtspClient");
            receiver.setMulticastProperties("239.1.2.3", 5004, 5, "127.0.0.1", "video");
            // Started ahead of the sender so that the group is joined when the first packets go
            // out.
            receiver.start();
            if (!receiver.isAlive() || receiver.streamMulticastAddress() != "239.1.2.3") {
                return "not started";
            }
            // Sends 6 s at 25 pictures a second in real time, 150 in all. A key picture every 25
            // means that 60 received frames hold one even if the first was missed; ttl=0 keeps the
            // datagrams on this host.
            vexor::test::ChildProgram sender(ffmpeg,
                                             {ffmpeg, "-v", "error", "-re", "-f", "lavfi", "-i",
                                              "testsrc=size=320x240:rate=25", "-t", "6", "-c:v", "libx264", "-g", "25",
                                              "-bf", "0", "-f", "rtp", "rtp://239.1.2.3:5004?ttl=0"},
                                             {"PATH=/usr/bin:/bin"});
            const RdrMulticastCount count = rdrMulticastReceive(receiver, 60, 30s);
            receiver.stop();
            // The 60 frames take about 2.4 s of the 6, so the sender is usually still running
            // here.
            sender.wait(30s);
            if (count.frames < 60 || count.keys < 1) {
                return "frames " + std::to_string(count.frames) + ", key frames " + std::to_string(count.keys);
            }
            return receiver.isAlive() ? "alive after stop" : "ok";
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "ok");
}

TEST(RtpDataReceiverMulticast_netns_peer, RtspMulticastJoinsTheGroupTheCameraNames)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    const vexor::test::NamespaceRun run = vexor::test::runAgainstFarMulticastCamera(
        ip, {},
        []() -> std::string {
            RtpDataReceiver receiver("VexorRtspClient");
            receiver.setRtspProperties("192.168.77.2", 8554, "/stream1", "user", "secret", true);
            // Set before start, which sets up the session and so has to know the transport by
            // then.
            receiver.setMulticast(true);
            receiver.start();
            std::string result = "ok";
            const std::string group = receiver.streamMulticastAddress();
            // Video alone was asked for, so a working session has exactly one connection.
            if (receiver.connections().size() != 1) {
                result = "no session";
            } else if (group.rfind("239.1.2.", 0) != 0) {
                // Only the front of the address is compared, as the last number is left to the
                // camera; an empty group fails too.
                result = "group '" + group + "'";
            } else {
                const RdrMulticastCount count = rdrMulticastReceive(receiver, 50, 30s);
                if (count.frames < 50 || count.keys < 1) {
                    result = "frames " + std::to_string(count.frames) + ", key frames " + std::to_string(count.keys);
                }
            }
            // Reached on every branch, since failures are kept in result instead of returned
            // early.
            receiver.stop();
            return result;
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // The lambda returns a single ok; the bar and the second ok come from the way the runner
    // builds its text.
    EXPECT_EQ(run.text, "ok|ok");
}
