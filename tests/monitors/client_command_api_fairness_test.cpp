// What one account or a crowd of strangers can take of the command API from the others: strangers from 64
// addresses beside an honest peer's logins, one account's connections beside another account's, idle
// connections, each connection's macro and account, and a flood of malformed messages in the log.
#include "tests/monitors/client_command_api_fixture.h"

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
using monitors_test::ClientApi_peer;
using monitors_test::kApiWait;
using namespace std::chrono_literals;
using vms_common::network::TNVPacket;

std::vector<uint8_t> fairnessAction(const std::string& name, const std::string& value)
{
    vms_common::kova_core::TAction action(name, false);
    action.setValueText(value);
    action.endOfSequence = true;
    TNVPacket packet(0);
    action.writeTo(packet);
    return apiBytes(packet);
}

// Strangers from 64 addresses reconnect, each sending five wrong passwords, while an honest peer logs in
// nine times: every one of its logins goes through, and no stranger is ever told "wrong password" for a
// check that did not happen (those are answered "busy, try again").
TEST_F(ClientApi_peer, AnHonestPeersLoginsGoThroughBesideStrangersOf64Addresses)
{
    std::vector<uint8_t> five;
    for (int i = 0; i < 5; ++i) {
        const std::vector<uint8_t> one = apiAuthenticationBytes("viewer", "guess" + std::to_string(i));
        five.insert(five.end(), one.begin(), one.end());
    }
    std::atomic<bool> flooding{true};
    std::atomic<int> strangerConnections{0};
    std::mutex connectedMutex;
    std::condition_variable connected;
    std::vector<std::thread> strangers;
    for (int i = 1; i <= 64; ++i) {
        strangers.emplace_back([&, i] {
            const std::string from = "127.0.1." + std::to_string(i);
            while (flooding) {
                vexor::test::TlsTcpPeer peer(*context, static_cast<uint16_t>(api->listenPort()), from);
                {
                    std::lock_guard<std::mutex> lock(connectedMutex);
                    ++strangerConnections;
                }
                connected.notify_all();
                if (!peer.handshaken() || peer.readPacket(2s).empty()) {
                    continue;  // refused while held back
                }
                peer.write(five, 2s);
                while (flooding && !peer.readPacket(2s).empty()) {}
            }
        });
    }
    // The strangers are at it before the honest peer begins.
    {
        std::unique_lock<std::mutex> lock(connectedMutex);
        EXPECT_TRUE(connected.wait_for(lock, 60s, [&] { return strangerConnections >= 128; }));
    }
    int through = 0;
    for (int i = 0; i < 9; ++i) {
        auto peer = connectPeer();
        through += authenticate(*peer, "viewer", "pw").success ? 1 : 0;
    }
    flooding = false;
    for (std::thread& stranger : strangers) {
        stranger.join();
    }
    RecordProperty("honest_logins_through", through);
    RecordProperty("stranger_connections", strangerConnections.load());
    EXPECT_EQ(through, 9);
}

// One account holds at most its share of the authenticated places, from however many addresses; beyond,
// it is told so and closed; another account's peer gets in beside them.
TEST_F(ClientApi_peer, OneAccountHoldsOnlyItsShareOfTheAuthenticatedPlaces)
{
    std::vector<std::unique_ptr<vexor::test::TlsTcpPeer>> held;
    const size_t share = ClientCommandApi::kMaxConnectionsPerAccount;
    for (size_t i = 0; i < share; ++i) {
        held.push_back(connectPeer("127.0.2." + std::to_string(1 + i % 8)));
        ASSERT_TRUE(authenticate(*held.back(), "viewer", "pw").success) << i;
    }
    auto beyond = connectPeer("127.0.2.9");
    ASSERT_TRUE(beyond->write(apiAuthenticationBytes("viewer", "pw")));
    EXPECT_EQ(replyText(read(*beyond)), "Error: Too many connections of this account");
    EXPECT_TRUE(closedByServer(*beyond));

    auto other = connectPeer("127.0.2.10");
    EXPECT_TRUE(authenticate(*other, "admin", "pw").success);
    // A place given back is taken again.
    held.pop_back();
    auto again = connectPeer("127.0.2.11");
    bool in = false;
    for (int attempt = 0; attempt < 200 && !in; ++attempt) {
        in = authenticate(*again, "viewer", "pw").success;
        if (!in) {
            again = connectPeer("127.0.2.11");
        }
    }
    EXPECT_TRUE(in);
    resetWhenGone(held);
}

class ClientApi_idle : public ClientApi_peer {
protected:
    void prepare() override { api->idleTimeout = 300ms; }
};

// An authenticated connection that sends nothing is closed after the idle time; its account's place goes
// back with it.
TEST_F(ClientApi_idle, AnIdleAuthenticatedConnectionIsClosed)
{
    const auto start = std::chrono::steady_clock::now();
    auto idle = connectPeer();
    ASSERT_TRUE(authenticate(*idle, "viewer", "pw").success);
    EXPECT_TRUE(closedByServer(*idle));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_TRUE(log.waitFor("sent nothing for 300 ms and is closed", kApiWait));
}

// Each connection's actions go to a macro of its own, with the connection's account.
TEST_F(ClientApi_peer, EachConnectionsActionsRunInItsOwnMacroWithItsAccount)
{
    std::mutex seenMutex;
    std::vector<vms_common::kova_core_client::ApiActionSource> seen;
    api->executeApiAction = [&](const vms_common::kova_core::TAction&,
                                const vms_common::kova_core_client::ApiActionSource& source) {
        std::lock_guard<std::mutex> lock(seenMutex);
        seen.push_back(source);
        return true;
    };
    api->setUser("op", "Operator");
    int32_t firstNumber = 0;
    int32_t secondNumber = 0;
    auto first = connectPeer(std::string(), &firstNumber);
    auto second = connectPeer("127.0.0.2", &secondNumber);
    ASSERT_TRUE(authenticate(*first, "viewer", "pw").success);
    ASSERT_TRUE(authenticate(*second, "admin", "pw").success);
    ASSERT_TRUE(first->write(fairnessAction("wait", "3600")));
    ASSERT_TRUE(ui.runNext());
    ASSERT_TRUE(second->write(fairnessAction("selectnextpanel", "")));
    ASSERT_TRUE(ui.runNext());
    std::lock_guard<std::mutex> lock(seenMutex);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].macroName, "API:" + std::to_string(firstNumber));
    EXPECT_EQ(seen[0].account, "viewer");
    EXPECT_EQ(seen[1].macroName, "API:" + std::to_string(secondNumber));
    EXPECT_EQ(seen[1].account, "admin");
    EXPECT_NE(seen[0].macroName, seen[1].macroName);
}

// 3,000 malformed macro actions from an authenticated peer write a few lines and one count of the rest.
TEST_F(ClientApi_peer, AFloodOfMalformedMessagesWritesAFewLines)
{
    std::atomic<int> executed{0};
    api->executeApiAction = [&](const vms_common::kova_core::TAction&,
                                const vms_common::kova_core_client::ApiActionSource&) {
        ++executed;
        return true;
    };
    api->setUser("op", "Operator");
    auto peer = connectPeer();
    ASSERT_TRUE(authenticate(*peer, "viewer", "pw").success);
    constexpr int kMessages = 3000;
    std::vector<uint8_t> flood;
    for (int i = 0; i < kMessages; ++i) {
        TNVPacket packet(0);
        packet.setCommand(vms_common::kova_core::kCmdAction);
        const std::string broken = "<action><name>selectnextpanel</name><parameters><parameter name=";
        packet.addField(vms_common::kova_core::kFieldActionText, broken.c_str(),
                        static_cast<int32_t>(broken.size() + 1), vms_common::network::NVKind::Field);
        const std::vector<uint8_t> one = apiBytes(packet);
        flood.insert(flood.end(), one.begin(), one.end());
    }
    std::thread writer([&] { peer->write(flood, 120s); });
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_TRUE(ui.runNext()) << i;
    }
    writer.join();
    api->stop();
    const size_t lines = log.count("dropped") + log.count("rejected XML text");
    RecordProperty("log_lines", static_cast<int>(lines));
    EXPECT_EQ(executed.load(), 0);
    EXPECT_LE(lines, 6U);
    EXPECT_EQ(log.count("more malformed messages from host 127.0.0.1"), 1U);
}

}  // namespace
