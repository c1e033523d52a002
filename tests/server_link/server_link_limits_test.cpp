// What a recording server can make the link hold: a flood of valid packets stays within the link's
// backlog and the process's memory, a packet beyond the link's limit is refused with the connection
// made again, a server gone silent with its connection open is lost and connected again, and server
// settings whose version was damaged refuse the server only until its next connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/network/client/network_client_thread.h"
#include "common/network/client/nv_message_client.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/recording_log_sink.h"
#include "tests/server_link/client_test_support.h"

namespace {

using namespace vexor::test;
using vms_common::kova_core_client::KovaServerCommands;
using vms_common::kova_core_client::TKovaServer;
using vms_common::network::TNVPacket;
using Channel = NvRecordingServer::Channel;

// The resident and the peak resident memory of this process, in bytes, from /proc/self/status.
uint64_t linkLimitsStatusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stoull(line.substr(key.size() + 1)) * 1024;
        }
    }
    return 0;
}

// Starts the peak resident memory afresh at the current one.
void linkLimitsResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The devices' recording ranges as a server repeats them (0x40010140): device id, first and last time
// and three counters, for four devices; 396 bytes.
std::vector<uint8_t> linkLimitsRangesPacket()
{
    TNVPacket packet(0x40010140);
    for (int32_t device = 1; device <= 4; ++device) {
        RecordingServerLink::addInt(packet, 0x40110151, device);
        RecordingServerLink::addDouble(packet, 0x40010002, 45000.0);
        RecordingServerLink::addDouble(packet, 0x40010002, 45001.0);
        RecordingServerLink::addUInt64(packet, 0x400102CD, 1);
        RecordingServerLink::addUInt64(packet, 0x400102CE, 2);
        RecordingServerLink::addUInt64(packet, 0x400102CF, 3);
    }
    return NvRecordingServer::packetBytes(packet);
}

// Counts the posts by code: a flood posts hundreds of thousands, which a recorder of every post would
// keep and scan again at each one.
class LinkLimitsPostCounter : public MessagePoster {
public:
    LinkLimitsPostCounter() { setMessagePoster(this); }
    ~LinkLimitsPostCounter() override { setMessagePoster(nullptr); }
    LinkLimitsPostCounter(const LinkLimitsPostCounter&) = delete;
    LinkLimitsPostCounter& operator=(const LinkLimitsPostCounter&) = delete;

    bool postMessage(int code, uint64_t, uint64_t, bool) override
    {
        add(code);
        return true;
    }
    bool postObject(int code, const std::shared_ptr<void>&, bool) override
    {
        add(code);
        return true;
    }
    bool waitFor(int code, uint64_t count = 1, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        awaited_ = {code};
        return changed_.wait_for(lock, timeout, [&] { return counts_[code] >= count; });
    }
    // The first of the codes posted at least once; 0 at the time-out.
    int waitForEither(int first, int second, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        awaited_ = {first, second};
        changed_.wait_for(lock, timeout, [&] { return counts_[first] > 0 || counts_[second] > 0; });
        return counts_[first] > 0 ? first : (counts_[second] > 0 ? second : 0);
    }
    uint64_t count(int code)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_[code];
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        counts_.clear();
    }

private:
    void add(int code)
    {
        bool awaited = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++counts_[code];
            awaited = std::find(awaited_.begin(), awaited_.end(), code) != awaited_.end();
        }
        if (awaited) {
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, uint64_t> counts_;  // Guarded by mutex_.
    std::vector<int> awaited_;  // Guarded by mutex_.
};

std::unique_ptr<TKovaServer> linkLimitsLoggedIn(NvRecordingServer& server, RecordingServerLink& link,
                                                LinkLimitsPostCounter& posts)
{
    link.answerStartupRequests();
    auto session = makeLinkSession(server);
    if (!loginLinkSession(*session)) {
        return nullptr;
    }
    session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
    if (!posts.waitFor(24)) {
        return nullptr;
    }
    return session;
}

TEST(ServerLinkLimits_peer, AFloodOfValidPacketsStaysWithinTheBacklogAndTheMemoryBudget)
{
    LinkLimitsPostCounter posts;
    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    auto session = linkLimitsLoggedIn(server, link, posts);
    ASSERT_TRUE(session);
    const vms_common::network::ReceiveLimits limits =
        session->Connection().Client().commandConnection().receiveLimits();
    EXPECT_LE(limits.backlogBytes, 8u << 20);  // a few MiB
    EXPECT_EQ(limits.maxPacketBytes, 16u << 20);

    const std::vector<uint8_t> ranges = linkLimitsRangesPacket();
    ASSERT_EQ(ranges.size(), 396u);
    const uint64_t before = linkLimitsStatusBytes("VmRSS");
    linkLimitsResetPeak();
    // 40 MB of ranges: more than the budget, far more than any buffer between the two holds.
    const uint64_t count = 100000;
    server.flood(Channel::Command, ranges, count);
    // Every range packet reaches the dispatch, which announces each.
    ASSERT_TRUE(posts.waitFor(43, count, 120s)) << posts.count(43);
    const uint64_t peak = linkLimitsStatusBytes("VmHWM");
    EXPECT_LE(session->Connection().Client().commandConnection().peakBacklogBytes(),
              limits.backlogBytes + (512u << 10));
    EXPECT_LT(peak, before + (64u << 20)) << "before " << before << " peak " << peak;
    EXPECT_TRUE(session->Connection().IsLoggedIn());
    session->Connection().Stop();
}

TEST(ServerLinkLimits_peer, A60MiBPacketIsRefusedWithOneLineAndTheLinkComesBack)
{
    ScopedLogCapture capture;
    LinkLimitsPostCounter posts;
    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    auto session = linkLimitsLoggedIn(server, link, posts);
    ASSERT_TRUE(session);
    SignalRecorder signalLog;
    signalLog.attach(*session);
    {
        TNVPacket packet(0x40110001);
        std::vector<uint8_t> payload(60u << 20, 0x42);
        packet.addField(0x40110006, payload.data(), static_cast<int32_t>(payload.size()),
                        vms_common::network::NVKind::Field);
        server.push(Channel::Command, NvRecordingServer::packetBytes(packet));
    }
    ASSERT_TRUE(signalLog.waitFor("ServerConnectionLost", 10s));
    ASSERT_TRUE(signalLog.waitFor("ServerConnectionRestored", 10s));
    // Refused at its length word: nothing of it was gathered.
    EXPECT_EQ(capture->contains("announces more than"), true);
    EXPECT_LT(session->Connection().Client().commandConnection().peakBacklogBytes(), uint64_t(1) << 20);
    session->Connection().Stop();
}

// A packet near the link's limit on its way to its handler is held a few times at most, not a dozen: the
// link stays up, and the peak grows by little more than the packet itself.
TEST(ServerLinkLimits_peer, APacketNearTheLimitIsHeldOnlyAFewTimesOnItsWay)
{
    LinkLimitsPostCounter posts;
    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    auto session = linkLimitsLoggedIn(server, link, posts);
    ASSERT_TRUE(session);
    constexpr size_t kPayload = 15u << 20;
    std::vector<uint8_t> bytes;
    {
        TNVPacket packet(0x40110001);
        std::vector<uint8_t> payload(kPayload, 0x42);
        packet.addField(0x40110006, payload.data(), static_cast<int32_t>(payload.size()),
                        vms_common::network::NVKind::Field);
        bytes = NvRecordingServer::packetBytes(packet);
    }
    const uint64_t before = linkLimitsStatusBytes("VmRSS");
    linkLimitsResetPeak();
    server.push(Channel::Command, bytes);
    bytes.clear();
    bytes.shrink_to_fit();
    // The ranges behind it reach the dispatch once the large packet was handled.
    const uint64_t rangesBefore = posts.count(43);
    server.push(Channel::Command, linkLimitsRangesPacket());
    ASSERT_TRUE(posts.waitFor(43, rangesBefore + 1, 60s));
    const uint64_t peak = linkLimitsStatusBytes("VmHWM");
    RecordProperty("peak_growth_mib", static_cast<int>((peak - before) >> 20));
    // The server's copy of the bytes lives in this process too: that one, the parser's and one more.
    EXPECT_LT(peak, before + 4 * kPayload) << "before " << before << " peak " << peak;
    EXPECT_TRUE(session->Connection().IsLoggedIn());
    session->Connection().Stop();
}

TEST(ServerLinkLimits_peer, AServerSilentWithItsConnectionOpenIsLostAndConnectedAgain)
{
    LinkLimitsPostCounter posts;
    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    auto session = linkLimitsLoggedIn(server, link, posts);
    ASSERT_TRUE(session);
    SignalRecorder signalLog;
    signalLog.attach(*session);
    session->Connection().Client().setKeepAliveInterval(100);
    // Answered keep-alives keep the link: ten of them span three intervals several times over.
    ASSERT_TRUE(server.waitForPacketCount(vms_common::network::TNetworkClientThread::kKeepAliveCommand, 10, 10s));
    EXPECT_EQ(server.closedCount(Channel::Command), 0);
    posts.clear();
    server.setSilent(true);
    ASSERT_TRUE(signalLog.waitFor("ServerConnectionLost", 10s));
    ASSERT_TRUE(posts.waitFor(97));  // the operator's "connection lost"
    server.setSilent(false);
    ASSERT_TRUE(signalLog.waitFor("ServerConnectionRestored", 10s));
    EXPECT_TRUE(server.waitForAccepted(Channel::Command, 2, 5s));
    session->Connection().Stop();
}

TEST(ServerLinkLimits_peer, SettingsWithADamagedVersionRefuseTheServerUntilItsNextConnection)
{
    LinkLimitsPostCounter posts;
    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    auto session = linkLimitsLoggedIn(server, link, posts);
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->versionOk.load());
    session->Connection().SetVersionRetryPause(100);
    SignalRecorder signalLog;
    signalLog.attach(*session);
    RecordingServerLink::State damaged = link.state;
    damaged.version = "#.0";  // the first digit altered on its way
    server.push(Channel::Command, RecordingServerLink::serverSettingsReply(damaged));
    ASSERT_TRUE(posts.waitFor(64));
    EXPECT_FALSE(session->versionOk.load());
    ASSERT_TRUE(signalLog.waitFor("ServerConnectionLost", 10s));
    // Connected and logged in again by itself; the server's next settings are taken again.
    ASSERT_TRUE(signalLog.waitFor("ServerConnectionRestored", 10s));
    ASSERT_TRUE(server.waitForAccepted(Channel::Command, 2, 5s));
    ASSERT_TRUE(server.waitForPacketCount(0x400200DB, 2, 10s));  // its authorization
    const uint64_t settingsPosts = posts.count(24);
    session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
    ASSERT_TRUE(posts.waitFor(24, settingsPosts + 1));
    EXPECT_TRUE(session->versionOk.load());
    EXPECT_EQ(posts.count(64), 1u);
    session->Connection().Stop();
}

TEST(ServerLinkLimits_peer, AfterManyAlteredSettingsTheLinkIsConnectedAndTakesTheServersSettings)
{
    LinkLimitsPostCounter posts;
    NvRecordingServer server(linkServerOptions());
    RecordingServerLink link(server);
    auto session = linkLimitsLoggedIn(server, link, posts);
    ASSERT_TRUE(session);
    session->Connection().SetVersionRetryPause(50);
    const std::vector<uint8_t> settings = RecordingServerLink::serverSettingsReply(link.state);
    posts.clear();
    // Each copy with one byte after the header changed, as a damaged or hostile server sends them; then the
    // intact settings and the calendar, whose post says that all before it were handled.
    for (uint32_t i = 0; i < 256; ++i) {
        std::vector<uint8_t> altered = settings;
        const size_t at = 28 + (i * 7919u) % (altered.size() - 28);
        altered[at] = static_cast<uint8_t>(altered[at] ^ (1u + i % 255u));
        server.push(Channel::Command, altered);
    }
    server.push(Channel::Command, settings);
    server.push(Channel::Command, RecordingServerLink::calendarReply());
    const int first = posts.waitForEither(7, 64);
    ASSERT_NE(first, 0);
    if (first == 64) {
        // A copy's version was refused: the connection comes again and logs in.
        ASSERT_TRUE(server.waitForAccepted(Channel::Command, 2, 10s));
        ASSERT_TRUE(server.waitForPacketCount(0x400200DB, 2, 10s));
        const uint64_t settingsPosts = posts.count(24);
        session->Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
        ASSERT_TRUE(posts.waitFor(24, settingsPosts + 1));
    }
    EXPECT_TRUE(session->versionOk.load());
    EXPECT_EQ(session->ServerId(), 4242u);
    session->Connection().Stop();
}

}  // namespace
