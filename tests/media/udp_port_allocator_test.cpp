#include "common/media/rtp/udp_port_allocator.h"
#include "common/platform/platform_udp_table.h"
#include "tests/common/recording_log_sink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using vms_common::network::UdpPortAllocator;

namespace {

// A clock and a UDP table the test moves by hand.
struct FakeSystem {
    std::atomic<int64_t> now{1000};
    std::mutex mutex;
    std::vector<uint16_t> table;
    bool failing = false;

    UdpPortAllocator::Clock clock()
    {
        return [this] { return now.load(); };
    }
    UdpPortAllocator::TableReader reader()
    {
        return [this](std::vector<uint16_t>& ports) {
            std::lock_guard<std::mutex> lock(mutex);
            if (failing) {
                return 2;
            }
            ports = table;
            return 0;
        };
    }
};

}  // namespace

TEST(UdpTable_parser, ReadsLocalPortsFromTheKernelLayout)
{
    const std::string text =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer "
        "drops\n"
        "  123: 0100007F:13BC 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000        0 4242 2 0 0\n"
        "  124: 00000000:138D 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 4243 2 0 0\n"
        "  125: 00000000000000000000000000000000:FFFF 00000000000000000000000000000000:0000 07 0 0\n"
        "garbage line\n"
        "  126: 0100007F:XYZ1 00000000:0000 07\n";
    std::vector<uint16_t> ports;
    vexor::platform::parseUdpTablePorts(text, ports);
    EXPECT_EQ(ports, (std::vector<uint16_t>{5052, 5005, 65535}));
}

TEST(UdpPortAllocator, HandsOutEvenPortsSkippingThoseInUse)
{
    struct Case {
        std::vector<uint16_t> table;
        std::vector<uint16_t> expected;
    };
    const std::vector<Case> cases = {
        {{}, {5000, 5002, 5004, 5006}},
        {{5004}, {5000, 5002, 5006, 5008}},
        {{5005}, {5000, 5002, 5006, 5008}},  // the RTCP half holds its RTP port
        {{4999, 8003, 5000}, {5002, 5004, 5006, 5008}},
    };
    for (const Case& c : cases) {
        FakeSystem system;
        system.table = c.table;
        UdpPortAllocator allocator(system.clock(), system.reader());
        allocator.configure(5000, 8000, true);
        std::vector<uint16_t> got;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            got.push_back(allocator.takeFree());
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(UdpPortAllocator, RtcpPortAboveTheRangeHoldsTheTopPort)
{
    FakeSystem system;
    system.table = {5003};
    UdpPortAllocator allocator(system.clock(), system.reader());
    allocator.configure(5000, 5002, true);
    EXPECT_EQ(allocator.takeFree(), 5000);
    EXPECT_EQ(allocator.takeFree(), 0);
}

TEST(UdpPortAllocator, OddLowAndExhaustedRange)
{
    FakeSystem system;
    UdpPortAllocator allocator(system.clock(), system.reader());
    allocator.configure(5001, 5005, true);
    EXPECT_EQ(allocator.takeFree(), 5002);
    EXPECT_EQ(allocator.takeFree(), 5004);
    EXPECT_EQ(allocator.takeFree(), 0);
    allocator.configure(7, 9, false);
    EXPECT_EQ(allocator.takeFree(), 7);
    EXPECT_EQ(allocator.takeFree(), 8);
}

TEST(UdpPortAllocator, PortComesBackOnlyAfterTenSecondsUnseen)
{
    FakeSystem system;
    UdpPortAllocator allocator(system.clock(), system.reader());
    allocator.configure(5000, 5002, true);
    EXPECT_EQ(allocator.takeFree(), 5000);
    EXPECT_EQ(allocator.takeFree(), 5002);
    EXPECT_EQ(allocator.takeFree(), 0);
    // Within the interval no refresh runs.
    system.now += 10000;
    EXPECT_EQ(allocator.takeFree(), 0);
    // A refresh after exactly 10 s still does not release them (more than 10 s is needed).
    system.now += 1;
    {
        std::lock_guard<std::mutex> lock(system.mutex);
        system.table = {5003};  // 5002 is now bound (its RTCP port seen)
    }
    EXPECT_EQ(allocator.takeFree(), 5000);
    system.now += 10001;
    // 5000 was handed out more than 10 s ago and never bound; 5002 was seen at the last refresh.
    EXPECT_EQ(allocator.takeFree(), 5000);
    EXPECT_EQ(allocator.takeFree(), 0);
    {
        std::lock_guard<std::mutex> lock(system.mutex);
        system.table.clear();
    }
    system.now += 10001;
    EXPECT_EQ(allocator.takeFree(), 5000);
    EXPECT_EQ(allocator.takeFree(), 5002);
}

TEST(UdpPortAllocator, UnreadableTableIsLoggedAndChangesNothing)
{
    auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    vms_common::logger::Logger::instance().addSink(sink);
    FakeSystem system;
    system.table = {5000};
    UdpPortAllocator allocator(system.clock(), system.reader());
    allocator.configure(5000, 5004, true);
    system.failing = true;
    system.now += 20000;
    EXPECT_EQ(allocator.takeFree(), 5002);
    vms_common::logger::Logger::instance().removeSink(sink);
    EXPECT_TRUE(sink->contains("error", "Unable to refresh udp status"));
}

TEST(UdpPortAllocator, SkipsAPortBoundInTheSystemTable)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const uint16_t held = ntohs(address.sin_port);
    const auto rtpPort = static_cast<uint16_t>(held & ~1u);

    UdpPortAllocator allocator;  // the system's table
    allocator.configure(rtpPort, rtpPort, true);
    EXPECT_EQ(allocator.takeFree(), 0) << "port " << held << " is bound";
    ::close(fd);
}

// Eight threads take ports while refreshes run: a port is never handed out again while it is taken (bound,
// or handed out within the last 10 s).
TEST(UdpPortAllocator, ConcurrentTakersNeverShareAPort)
{
    std::atomic<int64_t> now{1000};
    // The clock runs once per take, under the allocator's lock: the time a thread read last is the time of
    // its last take.
    static thread_local int64_t lastRead = 0;
    std::mutex mutex;
    std::map<uint16_t, std::vector<int64_t>> handedOut;
    std::vector<uint16_t> bound;
    // Every port a taker got is bound by it, so it shows in the table.
    UdpPortAllocator allocator(
        [&] {
            lastRead = now.fetch_add(50);  // a refresh about every 200 takes
            return lastRead;
        },
        [&](std::vector<uint16_t>& ports) {
            std::lock_guard<std::mutex> lock(mutex);
            ports = bound;
            return 0;
        });
    allocator.configure(5000, 8000, true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const uint16_t port = allocator.takeFree();
                if (port != 0) {
                    std::lock_guard<std::mutex> lock(mutex);
                    handedOut[port].push_back(lastRead);
                    bound.push_back(port);
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Every even port of the range went out; one that went out twice had not been seen for over 10 s.
    EXPECT_EQ(handedOut.size(), 1501u);
    for (auto& [port, times] : handedOut) {
        std::sort(times.begin(), times.end());
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_GT(times[i] - times[i - 1], UdpPortAllocator::kReleaseAfterMs) << "port " << port;
        }
    }
}
