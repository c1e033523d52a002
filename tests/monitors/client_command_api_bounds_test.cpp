// What floods of peers can hold of the command API: an authenticated peer's pipelined requests wait on its
// own connection (the posted ones stay at their bound, nothing is lost), a macro action the engine refuses
// is answered as a failure, and reconnecting strangers get a few password checks a second and a few log
// lines, while a peer from another address still gets in.
#include "client/monitors/api/api_authentication_throttle.h"
#include "tests/monitors/client_command_api_fixture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using monitors_test::apiAuthenticationBytes;
using monitors_test::apiBytes;
using monitors_test::apiParsed;
using monitors_test::ClientApi_peer;
using monitors_test::kApiWait;
using namespace std::chrono_literals;
using vms_common::network::TNVPacket;

std::vector<uint8_t> boundsAction(const std::string& name, const std::string& value)
{
    vms_common::kova_core::TAction action(name, false);
    action.setValueText(value);
    TNVPacket packet(0);
    action.writeTo(packet);
    return apiBytes(packet);
}

// 20,000 macro actions in one write, while the UI thread runs none: at most the bound waits for the UI
// thread (all 20,000 were posted at once) and the peer's write does not end, the socket not being read;
// as the UI thread works them off, every action runs, in order.
TEST_F(ClientApi_peer, AnAuthenticatedPeersFloodWaitsOnItsOwnConnection)
{
    std::mutex executedMutex;
    std::vector<int> executed;
    api->executeApiAction = [&](const vms_common::kova_core::TAction& action,
                                const vms_common::kova_core_client::ApiActionSource&) {
        std::lock_guard<std::mutex> lock(executedMutex);
        executed.push_back(std::stoi(action.valueText()));
        return true;
    };
    api->setUser("op", "Operator");
    auto peer = connectPeer();
    ASSERT_TRUE(authenticate(*peer, "viewer", "pw").success);
    ASSERT_EQ(read(*peer).commandId(), monitor_messages::kCmdUserLoggedIn);
    constexpr int kActions = 20000;
    std::vector<uint8_t> flood;
    for (int i = 0; i < kActions; ++i) {
        const std::vector<uint8_t> one = boundsAction("selectnextpanel", std::to_string(i));
        flood.insert(flood.end(), one.begin(), one.end());
    }
    std::mutex writtenMutex;
    std::condition_variable writtenChanged;
    bool written = false;
    std::thread writer([&] {
        const bool ok = peer->write(flood, 300s);
        {
            std::lock_guard<std::mutex> lock(writtenMutex);
            written = ok;
        }
        writtenChanged.notify_all();
    });
    const auto writtenWithin = [&](std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(writtenMutex);
        return writtenChanged.wait_for(lock, timeout, [&] { return written; });
    };
    ASSERT_TRUE(ui.waitPending(ClientCommandApi::kMaxRequestsWaiting, kApiWait));
    // A wait for what must not happen: the time bounds the look, and a busy machine only slows the peer.
    const bool writtenWhileWaiting = writtenWithin(3s);
    const size_t waiting = ui.pending();
    RecordProperty("requests_waiting", static_cast<int>(waiting));
    EXPECT_FALSE(writtenWhileWaiting);
    EXPECT_LE(waiting, static_cast<size_t>(ClientCommandApi::kMaxRequestsWaiting));

    size_t mostWaiting = 0;
    size_t done = 0;
    while (done < static_cast<size_t>(kActions)) {
        mostWaiting = std::max(mostWaiting, ui.pending());
        if (!ui.runNext()) {
            break;
        }
        std::lock_guard<std::mutex> lock(executedMutex);
        done = executed.size();
    }
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_LE(mostWaiting, static_cast<size_t>(ClientCommandApi::kMaxRequestsWaiting));
    std::lock_guard<std::mutex> lock(executedMutex);
    ASSERT_EQ(executed.size(), static_cast<size_t>(kActions));
    for (int i = 0; i < kActions; ++i) {
        ASSERT_EQ(executed[static_cast<size_t>(i)], i);
    }
}

TEST_F(ClientApi_peer, AMacroActionTheEngineRefusesIsAnsweredAsAFailure)
{
    api->executeApiAction = [](const vms_common::kova_core::TAction&,
                               const vms_common::kova_core_client::ApiActionSource&) { return false; };
    api->setUser("op", "Operator");
    auto peer = connectPeer();
    ASSERT_TRUE(authenticate(*peer, "viewer", "pw").success);
    ASSERT_EQ(read(*peer).commandId(), monitor_messages::kCmdUserLoggedIn);
    ASSERT_TRUE(peer->write(boundsAction("selectnextpanel", "1")));
    ASSERT_TRUE(ui.runNext());
    EXPECT_EQ(replyText(read(*peer)), "Error: Too many actions queued");
}

// A peer that queued actions and went: once everything it sent reached the UI thread, the close is told with
// its connection's macro and account, so that what it queued is dropped; another peer's connection still
// hears the texts of its own macro, and the gone connection's macro reaches nobody.
TEST_F(ClientApi_peer, AClosedConnectionIsToldAfterEverythingItSent)
{
    std::vector<std::string> events;
    api->executeApiAction = [&](const vms_common::kova_core::TAction& action,
                                const vms_common::kova_core_client::ApiActionSource& source) {
        events.push_back("run " + action.valueText() + " " + source.macroName);
        return true;
    };
    api->onConnectionClosed = [&](const vms_common::kova_core_client::ApiActionSource& source) {
        events.push_back("closed " + source.macroName + " " + source.account);
    };
    api->setUser("op", "Operator");
    int32_t gone = 0;
    auto leaving = connectPeer("", &gone);
    ASSERT_TRUE(authenticate(*leaving, "viewer", "pw").success);
    ASSERT_EQ(read(*leaving).commandId(), monitor_messages::kCmdUserLoggedIn);
    int32_t staying = 0;
    auto peer = connectPeer("", &staying);
    ASSERT_TRUE(authenticate(*peer, "admin", "pw").success);
    ASSERT_EQ(read(*peer).commandId(), monitor_messages::kCmdUserLoggedIn);

    std::vector<uint8_t> three;
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> one = boundsAction("selectnextpanel", std::to_string(i));
        three.insert(three.end(), one.begin(), one.end());
    }
    ASSERT_TRUE(leaving->write(three));
    ASSERT_TRUE(ui.waitPending(3, kApiWait));
    leaving.reset();
    ASSERT_TRUE(ui.waitPending(4, kApiWait));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ui.runNext());
    }
    const std::string macro = "API:" + std::to_string(gone);
    EXPECT_EQ(events, (std::vector<std::string>{"run 0 " + macro, "run 1 " + macro, "run 2 " + macro,
                                                "closed " + macro + " viewer"}));

    api->answerActionSource(macro, "Error: Too many exports waiting");
    api->answerActionSource("API:" + std::to_string(staying), "Error: Too many exports waiting");
    EXPECT_EQ(replyText(read(*peer)), "Error: Too many exports waiting");
}

// 16 strangers from two addresses make 600 connections, each sending five wrong passwords at once: the user server is asked a few times a second at most (each connection's five were checked, some
// thousands a second), each address's failures are logged five times and then counted in one line, a peer
// from a third address authenticates meanwhile, and a flooding address's right password is not recognised
// while it is held back.
TEST_F(ClientApi_peer, ReconnectingStrangersGetAFewChecksASecondAndFewLogLines)
{
    const std::vector<std::string> addresses = {"127.0.0.2", "127.0.0.3"};
    constexpr int kConnections = 600;
    std::vector<uint8_t> five;
    for (int i = 0; i < 5; ++i) {
        const std::vector<uint8_t> one = apiAuthenticationBytes("viewer", "guess" + std::to_string(i));
        five.insert(five.end(), one.begin(), one.end());
    }
    std::atomic<bool> flooding{true};
    // The failed authentications' answers the strangers of each address read.
    std::array<std::atomic<int>, 2> refusals{};
    std::mutex countMutex;
    std::condition_variable counted;
    int connections = 0;  // Guarded by countMutex.
    const auto connectionCount = [&] {
        std::lock_guard<std::mutex> lock(countMutex);
        return connections;
    };
    std::vector<std::thread> strangers;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 16; ++i) {
        strangers.emplace_back([&, i] {
            while (flooding) {
                vexor::test::TlsTcpPeer peer(*context, static_cast<uint16_t>(api->listenPort()),
                                             addresses[static_cast<size_t>(i) % 2]);
                {
                    std::lock_guard<std::mutex> lock(countMutex);
                    ++connections;
                }
                counted.notify_all();
                if (!peer.handshaken() || peer.readPacket(2s).empty()) {
                    continue;  // refused
                }
                peer.write(five, 2s);
                while (flooding && !peer.readPacket(2s).empty()) {
                    ++refusals[static_cast<size_t>(i) % 2];
                }
            }
        });
    }
    // A peer of another address in the middle of the flood.
    const auto controllerStart = std::chrono::steady_clock::now();
    auto controller = connectPeer("127.0.0.4");
    const bool controllerIn = authenticate(*controller, "viewer", "pw").success;
    const auto controllerIn_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - controllerStart);
    {
        std::unique_lock<std::mutex> lock(countMutex);
        counted.wait_for(lock, 60s, [&] { return connections >= kConnections; });
    }
    flooding = false;
    for (std::thread& stranger : strangers) {
        stranger.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int checks = verifications.load();
    RecordProperty("connections", connectionCount());
    RecordProperty("checks", checks);
    RecordProperty("checks_per_second_x100", static_cast<int>(checks * 100 / seconds));
    RecordProperty("controller_in_ms", static_cast<int>(controllerIn_ms.count()));
    EXPECT_TRUE(controllerIn);
    // The turns: each address's own burst of 5 before its first failure, then the shared burst of 8 and 4 a
    // second (the controller's check apart from them).
    EXPECT_LE(checks, static_cast<int>(2 * 5 + 8 + 4 * seconds + 1)) << connectionCount() << " connections";
    EXPECT_GE(connectionCount(), kConnections);

    // The flooding address is held back: its right password is not checked. Its last hold may have run out
    // while a loaded machine joined the strangers, so three more failures are counted against it first: held
    // now for at least 16 s, far longer than the late peer takes.
    for (int i = 0; i < 3; ++i) {
        api->authenticationThrottle().endCheck(addresses[0], false);
    }
    ASSERT_FALSE(api->authenticationThrottle().admits(addresses[0]));
    const int before = verifications.load();
    vexor::test::TlsTcpPeer late(*context, static_cast<uint16_t>(api->listenPort()), addresses[0]);
    if (late.handshaken() && !late.readPacket(2s).empty()) {
        ASSERT_TRUE(late.write(apiAuthenticationBytes("viewer", "pw")));
        vms_common::network::AuthenticationResponse response;
        vms_common::network::nv::readPayload(response, apiParsed(late.readPacket(kApiWait)));
        EXPECT_FALSE(response.success);
    }
    EXPECT_EQ(verifications.load(), before);

    api->stop();
    EXPECT_EQ(log.count("API: authentication"), 10U);
    for (size_t a = 0; a < addresses.size(); ++a) {
        const std::string& address = addresses[a];
        EXPECT_EQ(log.count("from host '" + address + "' failed"), 5U) << address;
        // One summary of the rest, which a loaded machine may not have made (its strangers refused at once
        // while the address was held back); the strangers may have read fewer answers than were sent.
        const size_t summaries = log.count("more failed authentications from host " + address);
        EXPECT_LE(summaries, 1U) << address;
        if (refusals[a] > 5) {
            EXPECT_EQ(summaries, 1U) << address << ": " << refusals[a].load() << " refusals read";
        }
    }
}

// The fifth failure of an address within the window holds it back, other addresses not; a success counts
// nothing against it (and is remembered, as its address is trusted).
TEST(ApiAuthenticationThrottle, TheFifthFailureOfAnAddressHoldsItBack)
{
    using Turn = ApiAuthenticationThrottle::Turn;
    ApiAuthenticationThrottle throttle;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(throttle.beginCheck("10.0.0.1"), Turn::Given);
        EXPECT_FALSE(throttle.endCheck("10.0.0.1", false));
        EXPECT_TRUE(throttle.admits("10.0.0.1"));
    }
    ASSERT_EQ(throttle.beginCheck("10.0.0.2"), Turn::Given);
    EXPECT_FALSE(throttle.endCheck("10.0.0.2", true));
    ASSERT_EQ(throttle.beginCheck("10.0.0.1"), Turn::Given);
    const auto hold = throttle.endCheck("10.0.0.1", false);
    ASSERT_TRUE(hold);
    EXPECT_EQ(*hold, std::chrono::seconds(2));
    EXPECT_FALSE(throttle.admits("10.0.0.1"));
    EXPECT_EQ(throttle.beginCheck("10.0.0.1"), Turn::Held);
    EXPECT_TRUE(throttle.admits("10.0.0.2"));
    EXPECT_EQ(throttle.addressCount(), 2U);
    throttle.stop();
    EXPECT_EQ(throttle.beginCheck("10.0.0.2"), Turn::Stopped);
}

// The shared pace of failing addresses, spent by one of them: a clean address and one trusted for its
// correct authentication still get their turns at once, a failing one is answered busy (not held), and
// an address's own pace bounds even a clean address.
TEST(ApiAuthenticationThrottle, FailingAddressesShareAPaceThatHonestOnesPass)
{
    using Turn = ApiAuthenticationThrottle::Turn;
    ApiAuthenticationThrottle::Settings settings;
    settings.failuresBeforeHold = 1000;
    settings.addressBurst = 3;
    settings.addressChecksPerSecond = 0;
    settings.sharedBurst = 2;
    settings.sharedChecksPerSecond = 0;
    settings.longestWait = std::chrono::milliseconds(0);
    ApiAuthenticationThrottle throttle(settings);
    // The trusted address failed once too: its trust lets it pass the shared pace.
    ASSERT_EQ(throttle.beginCheck("10.0.0.9"), Turn::Given);
    throttle.endCheck("10.0.0.9", true);
    throttle.endCheck("10.0.0.9", false);
    for (const char* stranger : {"10.0.1.1", "10.0.1.2"}) {
        ASSERT_EQ(throttle.beginCheck(stranger), Turn::Given);
        throttle.endCheck(stranger, false);
    }
    // Both strangers failed once; the shared burst of 2 goes to their next checks.
    EXPECT_EQ(throttle.beginCheck("10.0.1.1"), Turn::Given);
    EXPECT_EQ(throttle.beginCheck("10.0.1.2"), Turn::Given);
    EXPECT_EQ(throttle.beginCheck("10.0.1.1"), Turn::Busy);
    EXPECT_TRUE(throttle.admits("10.0.1.1"));
    EXPECT_EQ(throttle.beginCheck("10.0.0.9"), Turn::Given);
    EXPECT_EQ(throttle.beginCheck("10.0.2.1"), Turn::Given);
    EXPECT_EQ(throttle.beginCheck("10.0.2.1"), Turn::Given);
    EXPECT_EQ(throttle.beginCheck("10.0.2.1"), Turn::Given);
    EXPECT_EQ(throttle.beginCheck("10.0.2.1"), Turn::Busy);
}

}  // namespace
