#include "common/media/rtp/rtp_connection.h"
#include "common/media/rtp/udp_server.h"
#include "tests/common/recording_log_sink.h"
#include "tests/media/rtp_packet_builder.h"
#include "tests/peers/netns_runner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using vexor::test::RtpPacketBuilder;
using vms_common::network::RtpConnection;
using vms_common::network::RtpHeader;
using vms_common::network::TRtpDataType;

namespace {

using Bytes = std::vector<uint8_t>;

// A plain UDP socket on 127.0.0.1 for the camera's side.
class LoopbackSocket {
public:
    // local: the address the socket sends from (another loopback address plays another host).
    explicit LoopbackSocket(uint16_t port = 0, const char* local = "127.0.0.1")
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, local, &address.sin_addr);
        address.sin_port = htons(port);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackSocket() { ::close(fd_); }
    bool bound() const { return bound_; }
    uint16_t port() const { return port_; }
    void sendTo(uint16_t port, const Bytes& bytes) const
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // A datagram within the wait, or empty.
    Bytes receive(int waitMs) const
    {
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, waitMs) != 1) {
            return {};
        }
        Bytes buffer(2048);
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return buffer;
    }

private:
    int fd_ = -1;
    bool bound_ = false;
    uint16_t port_ = 0;
};

// A sender report: NTP time stamp and RTP time stamp.
Bytes senderReport(uint64_t ntp, uint32_t rtpTimestamp)
{
    Bytes out{0x80, 200, 0x00, 0x06};
    RtpPacketBuilder::put32(out, 0x11223344);
    RtpPacketBuilder::put32(out, static_cast<uint32_t>(ntp >> 32));
    RtpPacketBuilder::put32(out, static_cast<uint32_t>(ntp));
    RtpPacketBuilder::put32(out, rtpTimestamp);
    RtpPacketBuilder::put32(out, 10);
    RtpPacketBuilder::put32(out, 1000);
    return out;
}

Bytes rtpSps(uint16_t sequence, uint32_t timestamp)
{
    return RtpPacketBuilder().sequence(sequence).timestamp(timestamp).payload({0x67, 0x42, 0x00, 0x1E}).build();
}

struct StampedUnit {
    double frameTime;
    TRtpDataType type;
};

class RtpConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vms_common::logger::Logger::instance().addSink(log);
        connection.setBindAddress("127.0.0.1");
        connection.setStreamType(5);
        connection.receiveWait = 5000;
        connection.callback = [this](const kova::TDateTime& t, TRtpDataType type, const uint8_t*, int,
                                     const RtpHeader&) {
            units.push_back({t.value(), type});
        };
    }
    void TearDown() override { vms_common::logger::Logger::instance().removeSink(log); }

    // Starts on free ports chosen by the system.
    void startOnAnyPorts(uint32_t now = 1000)
    {
        connection.rtpPort = 0;
        connection.rtcpPort = 0;
        ASSERT_EQ(connection.start(now), 0);
    }
    RtpConnection connection;
    RtpConnection::Error error;
    std::vector<StampedUnit> units;
    std::shared_ptr<vexor::test::RecordingLogSink> log = std::make_shared<vexor::test::RecordingLogSink>();
};

constexpr double kMsPerDay = 86400000.0;

}  // namespace

TEST_F(RtpConnectionTest, FrameTimeFollowsTheSenderReport)
{
    connection.name = "video";  // clock rate 0 counts as 90 kHz for video
    // The camera's address is known before its first RTP packet: its report is taken at once.
    connection.setExpectedSource("127.0.0.1");
    startOnAnyPorts();
    LoopbackSocket camera;
    const uint64_t ntp = (uint64_t{3900000000} << 32) | 0x80000000u;  // half a second
    const Bytes report = senderReport(ntp, 1000000);
    camera.sendTo(connection.boundRtcpPort(), report);
    // Give the report its own poll so it is read before the RTP datagram.
    camera.sendTo(connection.boundRtpPort(), rtpSps(1, 1000000));
    ASSERT_GT(connection.poll(2000, error), 0);
    camera.sendTo(connection.boundRtpPort(), rtpSps(2, 1000000 + 90000));
    ASSERT_GT(connection.poll(2040, error), 0);
    camera.sendTo(connection.boundRtpPort(), rtpSps(3, 1000000 + 3600));
    ASSERT_GT(connection.poll(2080, error), 0);
    ASSERT_EQ(units.size(), 3u);
    const double base = kova::TDateTime::fromNtp(ntp).value();
    // The first datagram may have been read before the report; the later ones carry its time.
    EXPECT_NEAR((units[1].frameTime - base) * kMsPerDay, 1000.0, 1.0);
    EXPECT_NEAR((units[2].frameTime - base) * kMsPerDay, 40.0, 1.0);
    EXPECT_EQ(error.code, 0);
}

// A late first poll finds the sender's report waiting beside its first RTP packet and reads the report
// first; with no source known in advance the report waits for that packet to name the sender.
TEST_F(RtpConnectionTest, AReportReadBeforeTheFirstPacketWaitsForItsSender)
{
    struct Case {
        const char* what;
        bool fromTheRtpPort;
        double expectedMs;  // after the report; NaN: no time
    };
    const Case cases[] = {
        {"the sender's own report is taken", true, 100.0},
        {"a report from another port is dropped", false, std::nan("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RtpConnection fresh;
        fresh.setBindAddress("127.0.0.1");
        fresh.setStreamType(5);
        fresh.setClockRate(90000);
        fresh.receiveWait = 5000;
        std::vector<double> times;
        fresh.callback = [&times](const kova::TDateTime& t, TRtpDataType, const uint8_t*, int, const RtpHeader&) {
            times.push_back(t.value());
        };
        fresh.rtpPort = 0;
        fresh.rtcpPort = 0;
        ASSERT_EQ(fresh.start(1000), 0);
        LoopbackSocket camera;
        auto other = std::make_unique<LoopbackSocket>();
        if (other->port() == camera.port() + 1) {
            // The port after the RTP port is the sender's own report port.
            other = std::make_unique<LoopbackSocket>();
        }
        const uint64_t ntp = uint64_t{3900000000} << 32;
        (c.fromTheRtpPort ? camera : *other).sendTo(fresh.boundRtcpPort(), senderReport(ntp, 90000));
        camera.sendTo(fresh.boundRtpPort(), rtpSps(1, 90000 + 9000));
        camera.sendTo(fresh.boundRtpPort(), rtpSps(2, 90000 + 18000));
        ASSERT_GT(fresh.poll(2000, error), 0);
        ASSERT_GT(fresh.poll(2040, error), 0);
        ASSERT_EQ(times.size(), 2u);
        int ignored = 0;
        for (const auto& line : log->lines()) {
            ignored += line.text.find("ignored: not the stream's sender") != std::string::npos ? 1 : 0;
        }
        if (std::isnan(c.expectedMs)) {
            EXPECT_EQ(times[0], 0.0);
            EXPECT_EQ(times[1], 0.0);
            EXPECT_EQ(ignored, 1);
        } else {
            EXPECT_EQ(ignored, 0);
            EXPECT_NEAR((times[0] - kova::TDateTime::fromNtp(ntp).value()) * kMsPerDay, c.expectedMs, 1.0);
            EXPECT_NEAR((times[1] - kova::TDateTime::fromNtp(ntp).value()) * kMsPerDay, c.expectedMs + 100.0, 1.0);
        }
    }
}

TEST_F(RtpConnectionTest, OlderUnitUsesThePreviousReport)
{
    connection.setClockRate(90000);
    connection.setExpectedSource("127.0.0.1");
    startOnAnyPorts();
    LoopbackSocket camera;
    const uint64_t first = uint64_t{3900000000} << 32;
    const uint64_t second = uint64_t{3900000010} << 32;
    camera.sendTo(connection.boundRtcpPort(), senderReport(first, 500000));
    camera.sendTo(connection.boundRtpPort(), rtpSps(1, 500000));
    ASSERT_GT(connection.poll(2000, error), 0);
    camera.sendTo(connection.boundRtcpPort(), senderReport(second, 500000 + 900000));
    camera.sendTo(connection.boundRtpPort(), rtpSps(2, 500000 + 9000));
    ASSERT_GT(connection.poll(2040, error), 0);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_NEAR((units[1].frameTime - kova::TDateTime::fromNtp(first).value()) * kMsPerDay, 100.0, 1.0);
}

TEST_F(RtpConnectionTest, ForeignSenderIsDroppedAndReported)
{
    connection.setExpectedSource("10.0.0.1");
    startOnAnyPorts();
    LoopbackSocket camera;
    for (int i = 0; i < 3; ++i) {
        camera.sendTo(connection.boundRtpPort(), rtpSps(static_cast<uint16_t>(i), 0));
        EXPECT_EQ(connection.poll(2000 + i, error), 0);
    }
    EXPECT_TRUE(units.empty());
    EXPECT_EQ(error.code, -1);
    EXPECT_EQ(error.message, "RTP data received from host '127.0.0.1'. Expecting only data from host '10.0.0.1'. "
                             "Re-initializing the connection to '10.0.0.1'");
    // Logged once within 10 s, not per datagram; and it is not data.
    int lines = 0;
    for (const auto& line : log->lines()) {
        lines += line.text.rfind("RTP data received from host", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(connection.isAlive(1000 + 15001));

    // The expected sender passes.
    connection.setExpectedSource("127.0.0.1");
    camera.sendTo(connection.boundRtpPort(), rtpSps(10, 0));
    EXPECT_GT(connection.poll(3000, error), 0);
    EXPECT_EQ(error.code, 0);
    EXPECT_TRUE(error.message.empty());
    EXPECT_EQ(units.size(), 1u);
}

TEST_F(RtpConnectionTest, ReferenceTimeAndOnvifStamps)
{
    connection.useReferenceTime = true;
    connection.setClockRate(90000);
    const kova::TDateTime reference(46000.25);
    connection.setStartTime(reference);
    startOnAnyPorts();
    LoopbackSocket camera;
    camera.sendTo(connection.boundRtpPort(), rtpSps(1, 7000));
    ASSERT_GT(connection.poll(2000, error), 0);
    camera.sendTo(connection.boundRtpPort(), rtpSps(2, 7000 + 45000));
    ASSERT_GT(connection.poll(2000, error), 0);
    camera.sendTo(connection.boundRtpPort(), rtpSps(3, 6000));  // older than the reference
    ASSERT_GT(connection.poll(2000, error), 0);
    const uint64_t onvif = uint64_t{0xEB725A80} << 32;
    Bytes stamped = RtpPacketBuilder()
                        .sequence(4)
                        .timestamp(900000)
                        .extension(0xABAC, {0xEB, 0x72, 0x5A, 0x80, 0, 0, 0, 0, 0, 0, 0, 0})
                        .payload({0x67, 0x42})
                        .build();
    camera.sendTo(connection.boundRtpPort(), stamped);
    ASSERT_GT(connection.poll(2000, error), 0);
    camera.sendTo(connection.boundRtpPort(), rtpSps(5, 900000 + 9000));
    ASSERT_GT(connection.poll(2000, error), 0);
    ASSERT_EQ(units.size(), 5u);
    EXPECT_EQ(units[0].frameTime, reference.value());
    EXPECT_NEAR((units[1].frameTime - reference.value()) * kMsPerDay, 500.0, 1.0);
    EXPECT_EQ(units[2].frameTime, 0.0);
    const double t = kova::TDateTime::fromNtp(onvif).value();
    EXPECT_EQ(units[3].frameTime, t);
    EXPECT_NEAR((units[4].frameTime - t) * kMsPerDay, 100.0, 1.0);
}

TEST_F(RtpConnectionTest, ReceiverReportGoesToTheSenderPortPlusOne)
{
    // A camera on ports P and P + 1.
    std::unique_ptr<LoopbackSocket> rtp;
    std::unique_ptr<LoopbackSocket> rtcp;
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 200 && !rtcp; ++attempt) {
        const auto port = static_cast<uint16_t>(20000 + 2 * (random() % 10000));
        rtp = std::make_unique<LoopbackSocket>(port);
        auto candidate = std::make_unique<LoopbackSocket>(static_cast<uint16_t>(port + 1));
        if (rtp->bound() && candidate->bound()) {
            rtcp = std::move(candidate);
        }
    }
    ASSERT_TRUE(rtcp) << "no free port pair";

    connection.setExpectedSource("127.0.0.1");
    startOnAnyPorts(1000);
    const uint64_t ntp = (uint64_t{0xE5A12345} << 32) | 0x6789ABCDull;
    rtcp->sendTo(connection.boundRtcpPort(), senderReport(ntp, 1234));
    rtp->sendTo(connection.boundRtpPort(), rtpSps(77, 1234));
    ASSERT_GT(connection.poll(2000, error), 0);
    EXPECT_TRUE(rtcp->receive(0).empty()) << "no report before 15 s";
    // The report was read at the first poll (2000) unless it arrived late; either way at most 2000.
    rtp->sendTo(connection.boundRtpPort(), rtpSps(78, 1234 + 3600));
    ASSERT_GT(connection.poll(1000 + 15001, error), 0);
    const Bytes report = rtcp->receive(5000);
    ASSERT_EQ(report.size(), 48u);
    const uint32_t ssrc = connection.ssrc();
    const Bytes expectedHead{0x81, 0xC9, 0x00, 0x07, static_cast<uint8_t>(ssrc >> 24), static_cast<uint8_t>(ssrc >> 16),
                             static_cast<uint8_t>(ssrc >> 8), static_cast<uint8_t>(ssrc),
                             // the camera's SSRC
                             0x11, 0x22, 0x33, 0x44,
                             // fraction and cumulative lost
                             0, 0, 0, 0,
                             // extended highest sequence number
                             0, 0, 0, 78,
                             // jitter
                             0, 0, 0, 0,
                             // LSR: the middle 32 bits of the report's NTP time stamp
                             0x23, 0x45, 0x67, 0x89};
    EXPECT_EQ(Bytes(report.begin(), report.begin() + 28), expectedHead);
    const uint32_t dlsr =
        (uint32_t{report[28]} << 24) | (uint32_t{report[29]} << 16) | (uint32_t{report[30]} << 8) | report[31];
    // The report arrived at tick 2000, the receiver report went out at 16001: 14001 ms.
    EXPECT_EQ(dlsr, static_cast<uint32_t>(uint64_t{14001} * 65536 / 1000));
    const Bytes expectedSdes{0x81,
                             0xCA,
                             0x00,
                             0x03,
                             static_cast<uint8_t>(ssrc >> 24),
                             static_cast<uint8_t>(ssrc >> 16),
                             static_cast<uint8_t>(ssrc >> 8),
                             static_cast<uint8_t>(ssrc),
                             0x01,
                             0x04,
                             'K',
                             'o',
                             'v',
                             'a',
                             0x00,
                             0x00};
    EXPECT_EQ(Bytes(report.begin() + 32, report.end()), expectedSdes);

    // Multicast receivers send none.
    connection.setMulticast(true);
    rtp->sendTo(connection.boundRtpPort(), rtpSps(79, 1234 + 7200));
    ASSERT_GT(connection.poll(1000 + 40000, error), 0);
    EXPECT_TRUE(rtcp->receive(300).empty());
}

TEST_F(RtpConnectionTest, LivenessTimeouts)
{
    EXPECT_FALSE(connection.isAlive(0)) << "not started";
    startOnAnyPorts(0xFFFFF000u);  // across the tick counter's wrap
    EXPECT_TRUE(connection.isAlive(0xFFFFF000u + 15000));
    EXPECT_FALSE(connection.isAlive(0xFFFFF000u + 15001));
    LoopbackSocket camera;
    camera.sendTo(connection.boundRtpPort(), rtpSps(1, 0));
    ASSERT_GT(connection.poll(100, error), 0);
    EXPECT_TRUE(connection.isAlive(100 + 15000));
    EXPECT_FALSE(connection.isAlive(100 + 15001));
    connection.stop();
    EXPECT_FALSE(connection.isAlive(101));
}

TEST_F(RtpConnectionTest, StartFailsWhenAPortIsTaken)
{
    LoopbackSocket holder;
    connection.rtpPort = 0;
    connection.rtcpPort = holder.port();
    EXPECT_EQ(connection.start(0), 1);
    const uint32_t ssrc = connection.ssrc();
    connection.rtcpPort = 0;
    EXPECT_EQ(connection.start(0), 0);
    EXPECT_EQ(connection.ssrc(), ssrc + 1);
}

namespace {

// One camera in a network namespace of the test's own: RTP from 127.0.0.1:40000, its reports from 40001;
// another host (127.0.0.2) and another port of the camera's host send reports of a stream they do not
// carry. The frame times of the camera's units, or the step that failed.
std::string rtpForgedReportRun()
{
    RtpConnection connection;
    connection.setBindAddress("127.0.0.1");
    connection.setStreamType(5);
    connection.setClockRate(90000);
    connection.receiveWait = 5000;
    connection.rtpPort = 0;
    connection.rtcpPort = 0;
    std::vector<double> times;
    connection.callback = [&times](const kova::TDateTime& t, TRtpDataType, const uint8_t*, int, const RtpHeader&) {
        times.push_back(t.value());
    };
    LoopbackSocket rtp(40000);
    LoopbackSocket rtcp(40001);
    LoopbackSocket forger(40001, "127.0.0.2");
    LoopbackSocket otherPort(40005);
    if (!rtp.bound() || !rtcp.bound() || !forger.bound() || !otherPort.bound()) {
        return "a camera socket could not be bound";
    }
    if (connection.start(1000) != 0) {
        return "the connection did not start";
    }
    RtpConnection::Error error;
    const uint64_t real = uint64_t{3900000000} << 32;
    // 1 January 2001 in NTP seconds: where a forged report once moved the stream's frame times.
    const uint64_t forged = uint64_t{3187296000} << 32;
    // Before the first RTP packet nobody is known: a report waits for it, and this one, from another host, is
    // then dropped.
    forger.sendTo(connection.boundRtcpPort(), senderReport(forged, 0));
    rtp.sendTo(connection.boundRtpPort(), rtpSps(1, 90000));
    if (connection.poll(2000, error) <= 0) {
        return "no first RTP packet";
    }
    rtcp.sendTo(connection.boundRtcpPort(), senderReport(real, 90000));
    rtp.sendTo(connection.boundRtpPort(), rtpSps(2, 90000 + 9000));
    forger.sendTo(connection.boundRtcpPort(), senderReport(forged, 90000));
    rtp.sendTo(connection.boundRtpPort(), rtpSps(3, 90000 + 18000));
    otherPort.sendTo(connection.boundRtcpPort(), senderReport(forged, 90000));
    rtp.sendTo(connection.boundRtpPort(), rtpSps(4, 90000 + 27000));
    for (uint32_t tick = 2040; tick <= 2120; tick += 40) {
        if (connection.poll(tick, error) <= 0) {
            return "RTP packet missing at " + std::to_string(tick);
        }
    }
    std::string text;
    for (const double t : times) {
        // Milliseconds after the camera's report; "-" for a unit without a time.
        text += (text.empty() ? "" : " ") +
                (t == 0.0 ? std::string("-")
                          : std::to_string(std::lround((t - kova::TDateTime::fromNtp(real).value()) * kMsPerDay)));
    }
    return text;
}

}  // namespace

TEST(RtpConnection_netns, ReportsFromAnotherHostOrPortAreIgnored)
{
    const vexor::test::NamespaceRun run =
        vexor::test::runInNetworkNamespace([] { return rtpForgedReportRun(); }, std::chrono::seconds(60));
    VEXOR_REQUIRE_NAMESPACE(run);
    // Unit 1 came before any report; units 2 to 4 follow the camera's report alone (100, 200, 300 ms).
    EXPECT_EQ(run.text, "- 100 200 300");
}
