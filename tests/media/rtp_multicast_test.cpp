// Multicast reception in a network namespace of the test's own (only loopback, with a multicast route),
// so no group traffic leaves the machine.
#include "common/media/rtp/udp_server.h"
#include "tests/common/child_program.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using vms_common::network::TUdpServer;

namespace {

// Has ffmpeg stream RTP to a multicast group over loopback and checks that TUdpServer receives it.
// The two ip commands run first, then the server starts, then the sender, because datagrams sent
// before the server has joined the group would be lost. The lambda reports through its returned
// text, which names what failed or is "ok", and the test compares that text once the namespace run
// is over.
bool multicastRun(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    vexor::test::ChildProgram child(program, argv, {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
    const vexor::test::ChildEnd end = child.wait(std::chrono::seconds(30));
    return end.ended && end.exitCode == 0;
}

}  // namespace

TEST(RtpMulticast_netns_peer, FfmpegGroupStreamReachesAMulticastServer)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    VEXOR_REQUIRE_PROGRAM(ffmpeg, "ffmpeg");
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(
        [&]() -> std::string {
            if (!multicastRun(ip, {"link", "set", "lo", "multicast", "on"}) ||
                !multicastRun(ip, {"route", "add", "224.0.0.0/4", "dev", "lo"})) {
                return "route setup failed";
            }
            TUdpServer server;
            server.multicast = true;
            server.group = "239.1.2.3";
            server.reuseAddress = true;
            server.setPort(5004);
            server.pollTimeout = 10000;
            if (!server.start()) {
                return "start failed";
            }
            // One second at 25 pictures a second gives at least 25 packets, well above the ten
            // awaited; ttl=0 keeps them on this host.
            vexor::test::ChildProgram sender(ffmpeg,
                                             {ffmpeg, "-v", "error", "-f", "lavfi", "-i",
                                              "testsrc=size=160x120:rate=25", "-t", "1", "-c:v", "libx264", "-f", "rtp",
                                              "rtp://239.1.2.3:5004?ttl=0"},
                                             {"PATH=/usr/bin:/bin"});
            char buffer[65536];
            int packets = 0;
            bool rtpVersion = true;
            while (packets < 10) {
                // Zero or a negative result ends the loop early, and the count reached so far goes
                // into the returned text.
                const int n = server.receive(buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                // The version is the top two bits, so a first byte of 0x80 gives 2; without the
                // cast a signed char would give -2.
                rtpVersion = rtpVersion && (static_cast<uint8_t>(buffer[0]) >> 6) == 2;
                ++packets;
            }
            sender.wait(std::chrono::seconds(30));
            if (packets < 10) {
                return "received " + std::to_string(packets) + " packets";
            }
            return rtpVersion ? "ok" : "not RTP";
        },
        std::chrono::seconds(60));
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "ok");
}
