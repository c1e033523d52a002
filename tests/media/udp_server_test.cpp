/*
 * Runs UDP servers on the loopback address and checks what they receive, what state they report
 * and which lines they log. Most servers keep port 0, so the system picks a free port, which is
 * read back with boundPort once the server has started. Settings made before start shape the new
 * socket, while destination changes also act on a running one.
 */
#include "common/media/rtp/udp_server.h"
#include "tests/common/recording_log_sink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

using vms_common::network::TUdpServer;

namespace {

// Puts a recording sink into the shared logger for the length of one test. It has to come out
// again, or later tests would go on writing into it.
class UdpServerTest : public ::testing::Test {
protected:
    void SetUp() override { vms_common::logger::Logger::instance().addSink(log); }
    void TearDown() override { vms_common::logger::Logger::instance().removeSink(log); }

    std::shared_ptr<vexor::test::RecordingLogSink> log = std::make_shared<vexor::test::RecordingLogSink>();
};

}  // namespace

TEST_F(UdpServerTest, ReceivesADatagramWithItsSender)
{
    TUdpServer server;
    server.setAddress("127.0.0.1");
    server.pollTimeout = 5000;
    ASSERT_TRUE(server.start());
    // The line names the port that was asked for, 0, not the one the system chose.
    EXPECT_TRUE(log->contains("debug", "UDP server started on address 127.0.0.1, port 0"));
    const uint16_t port = server.boundPort();
    ASSERT_NE(port, 0);

    TUdpServer sender;
    sender.setAddress("127.0.0.1");
    ASSERT_TRUE(sender.start());
    // Set after the start on purpose: given earlier, the sender would try to bind the server's own
    // port and fail.
    sender.setPort(port);  // the destination's port follows the port
    sender.setDestination("127.0.0.1");
    ASSERT_TRUE(sender.send("hello", 5));

    char buffer[64] = {};
    const int n = server.receive(buffer, sizeof buffer);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(server.sourceAddressText(), "127.0.0.1");
    EXPECT_NE(server.sourcePort(), 0);
}

TEST_F(UdpServerTest, ZeroPollTimeoutReturnsAtOnceWithoutData)
{
    TUdpServer server;
    server.setAddress("127.0.0.1");
    ASSERT_TRUE(server.start());
    char buffer[16];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(server.receive(buffer, sizeof buffer), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    server.stop();
    // Once stopped, receive answers -1, which a caller can tell from the 0 of an idle socket.
    EXPECT_EQ(server.receive(buffer, sizeof buffer), -1);
    EXPECT_FALSE(server.send("x", 1));
}

TEST_F(UdpServerTest, BindFailureIsReportedAndLogged)
{
    TUdpServer first;
    first.setAddress("127.0.0.1");
    ASSERT_TRUE(first.start());
    TUdpServer second;
    second.setAddress("127.0.0.1");
    second.setPort(first.boundPort());
    EXPECT_FALSE(second.start());
    EXPECT_FALSE(second.isStarted());
    EXPECT_NE(second.lastError, 0);
    // The expected text ends at "reason: ", so the wording of the system's error does not matter.
    EXPECT_TRUE(log->contains("debug", "Could not start UDP server on address 127.0.0.1 and port " +
                                           std::to_string(first.boundPort()) + ": binding socket failed, reason: "));
}

TEST_F(UdpServerTest, InvalidAddressTextLeavesTheBindAddress)
{
    TUdpServer server;
    server.setAddress("127.0.0.1");
    server.setAddress("not an address");
    server.setAddress("300.1.1.1");
    EXPECT_EQ(server.bindAddressText(), "127.0.0.1");
}

TEST_F(UdpServerTest, UnresolvableMulticastGroupStillBinds)
{
    TUdpServer server;
    server.setAddress("127.0.0.1");
    server.multicast = true;
    // The .invalid domain is reserved and never resolves, so the group cannot be joined, yet the
    // bind must still succeed.
    server.group = "no-such-group.invalid";
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(server.isStarted());
    EXPECT_TRUE(log->contains("debug", "Multicast UDP server started for address no-such-group.invalid, port 0, "
                                       "interface 127.0.0.1"));
}

TEST_F(UdpServerTest, BroadcastOnlyForTheAllOnesDestination)
{
    TUdpServer server;
    server.setAddress("127.0.0.1");
    ASSERT_TRUE(server.start());
    EXPECT_FALSE(server.isBroadcastEnabled());
    server.setDestination("255.255.255.255");
    EXPECT_TRUE(server.isBroadcastEnabled());
    server.setDestination("192.168.1.255");
    EXPECT_FALSE(server.isBroadcastEnabled());
    // A destination set before the start carries over to the new socket.
    server.setDestination("255.255.255.255");
    // Broadcast permission belongs to a socket, so start has to grant it again on the new one.
    server.stop();
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(server.isBroadcastEnabled());
}

TEST_F(UdpServerTest, ReceiveBufferSizeIsRequested)
{
    TUdpServer server;
    server.setAddress("127.0.0.1");
    server.receiveBufferSize = 65536;
    ASSERT_TRUE(server.start());
    // Linux doubles the request for its bookkeeping (and caps it at rmem_max).
    EXPECT_GE(server.grantedReceiveBufferSize(), 65536);
}
