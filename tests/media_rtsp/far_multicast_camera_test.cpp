// The far camera's host as the client tests use it: a port of the far address forwarded to a peer of the near
// side (both hops, so that a client dialling the far host meets the peer listening on the near side's own
// address), and the camera stopped on the near side's word, its output handed back.
#include "tests/peers/netns_runner.h"
#include "tests/peers/rtsp_gst_camera_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr uint16_t kFarTestPort = 47123;

sockaddr_in farAddress(const char* host, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host, &address.sin_addr);
    return address;
}

// A connection to the host's port; -1 when it was refused or did not come within 10 s.
int farConnect(const char* host, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = farAddress(host, port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

// What arrives on the descriptor within 10 s, up to the size.
std::string farRead(int fd, size_t size)
{
    std::string text;
    char buffer[64];
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (text.size() < size) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

TEST(FarMulticastCamera_netns_peer, AForwardedPortReachesTheNearPeerAndAStoppedCameraClosesItsPort)
{
    VEXOR_REQUIRE_PROGRAM(ip, "ip");
    VEXOR_REQUIRE_PROGRAM(socat, "socat");
    vexor::test::FarCameraSetup setup;
    setup.forwardedPorts = {kFarTestPort};
    setup.forwardTo = "127.0.0.2";
    setup.awaitTeardown = false;
    const vexor::test::NamespaceRun run = vexor::test::runWithFarMulticastCamera(
        ip, setup,
        [](vexor::test::FarCamera& camera) -> std::string {
            // The near side's peer, on an address of its loopback that is not the forward's own.
            const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in own = farAddress("127.0.0.2", kFarTestPort);
            if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&own), sizeof(own)) != 0 ||
                ::listen(listener, 4) != 0) {
                return "no listener";
            }
            std::string result;
            const int client = farConnect("192.168.77.2", kFarTestPort);
            pollfd waiting{listener, POLLIN, 0};
            if (client < 0) {
                result = "the far port refused";
            } else if (::write(client, "over", 4) != 4 || ::poll(&waiting, 1, 10000) <= 0) {
                result = "the near peer was not reached";
            } else {
                const int accepted = ::accept(listener, nullptr, nullptr);
                const std::string got = farRead(accepted, 4);
                result = got == "over" ? "" : "the peer read '" + got + "'";
                ::close(accepted);
            }
            if (client >= 0) {
                ::close(client);
            }
            ::close(listener);
            const int before = farConnect("192.168.77.2", 8554);
            if (result.empty() && before < 0) {
                result = "the camera did not serve";
            }
            if (before >= 0) {
                ::close(before);
            }
            const std::string said = camera.stop(30s);
            if (result.empty() && said.find("PORT 8554") == std::string::npos) {
                result = "the camera's output: '" + said + "'";
            }
            const int after = farConnect("192.168.77.2", 8554);
            if (result.empty() && after >= 0) {
                result = "the camera still serves";
            }
            if (after >= 0) {
                ::close(after);
            }
            // A second stop hands the same output back without asking the far side again.
            if (result.empty() && camera.stop(1s) != said) {
                result = "the second stop";
            }
            return result.empty() ? "ok" : result;
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "ok|ok");
}

}  // namespace
