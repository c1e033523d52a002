// A monitor's link to a peer of our own over TLS on 127.0.0.1: the login as the operator with the hashed
// password, the requests a client's monitor sends, what it makes of the peer's messages (posted to the UI
// thread, the packet handler after), a peer whose certificate is not trusted, and a decoder station that
// drops the link.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"
#include "common/http/login/http_current_login.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/post_recorder.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/mainwindow/mainwindow_test_support.h"
#include "tests/network/nvpacket_golden.h"
#include "tests/network/server_test_support.h"
#include "tests/peers/monitor_link_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::network::TNVPacket;

constexpr auto kLinkWait = 20s;

TNVPacket messagesReparsed(const TNVPacket& packet)
{
    return vexor::test::MonitorLinkPeer::Received{0, vexor::test::golden::bytesOf(packet)}.packet();
}

class MonitorLink_peer : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certificates.make());
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certificates.caFile().c_str());
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.userName = "op";
            record.credential = crypto::encrypt("secret").value_or("");
        });
    }
    void TearDown() override { CurrentLogin::instance().reset(); }

    std::unique_ptr<vexor::test::MonitorLinkPeer> makePeer(bool userLoggedIn = true)
    {
        auto peer = std::make_unique<vexor::test::MonitorLinkPeer>(
            certificates.folder(),
            vexor::test::MonitorLinkPeer::Options{"op", crypto::hashPassword("secret"), "3.0.0", userLoggedIn});
        EXPECT_TRUE(peer->listening());
        return peer;
    }

    std::unique_ptr<TKovaMonitor> makeMonitor(int kind, int port)
    {
        auto monitor = std::make_unique<TKovaMonitor>(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        monitor->setName("Monitor 1");
        monitor->setAddress("127.0.0.1");
        monitor->peer().setLinkPort(port);
        monitor->setType(kind);
        return monitor;
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    vexor::test::ServerCertificates certificates;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    vexor::test::PostRecorder posts;
};

// The packets the handler saw, in order, with a wait for a command.
class HandlerLog {
public:
    void add(uint32_t command)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back(command);
        }
        changed_.notify_all();
    }
    bool waitFor(uint32_t command, long count = 1)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kLinkWait,
                                 [&] { return std::count(commands_.begin(), commands_.end(), command) >= count; });
    }
    std::vector<uint32_t> commands() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint32_t> commands_;
};

TEST_F(MonitorLink_peer, AClientMonitorLogsInAsksAndTakesThePeersInformation)
{
    auto peer = makePeer();
    const std::string layoutText = "[Lobby]\r\nColumns=2\r\n\r\n";
    peer->respond(monitor_messages::kCmdMonitorInformationRequest, [&](const TNVPacket& request) {
        std::vector<TNVPacket> answers;
        answers.emplace_back(0);
        monitor_messages::MonitorInformation info;
        info.name = monitor_messages::readFirstText(request).value_or("");
        info.screenIndex = 1;
        info.width = 1920;
        info.height = 1080;
        info.layoutText = crypto::encrypt(layoutText, crypto::KeySet::site).value_or("");
        info.remoteStatus = 0;
        monitor_messages::writeMonitorInformation(answers.back(), info);
        return answers;
    });
    HandlerLog handled;
    auto monitor = makeMonitor(ILayoutMonitorView::kRemoteClient, peer->port());
    monitor->peer().setPacketHandler([&](const TNVPacket* packet) { handled.add(packet->commandId()); });
    EXPECT_EQ(monitor->peer().errorMark(), "!");

    monitor->peer().refreshRemote();
    ASSERT_TRUE(peer->waitForPacket(vms_common::network::kCmdAuthenticationRequest, 1, kLinkWait));
    vms_common::network::AuthenticationRequest login;
    vms_common::network::nv::readPayload(login,
                                         peer->received(vms_common::network::kCmdAuthenticationRequest)[0].packet());
    EXPECT_EQ(login.username, "op");
    EXPECT_EQ(login.hashedPassword, crypto::hashPassword("secret"));
    EXPECT_EQ(login.connectionType, 3);

    // Asked when the kind became 2, by refreshRemote, and once more when the peer said a user is logged in.
    ASSERT_TRUE(peer->waitForPacket(monitor_messages::kCmdMonitorInformationRequest, 3, kLinkWait));
    EXPECT_EQ(
        monitor_messages::readFirstText(peer->received(monitor_messages::kCmdMonitorInformationRequest)[1].packet()),
        std::optional<std::string>("Monitor 1"));
    // Every answer is in.
    ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdMonitorInformation, 3));
    EXPECT_TRUE(monitor->peer().isReady());
    EXPECT_TRUE(monitor->peer().isConnected());
    ASSERT_TRUE(posts.waitFor(52, 1, kLinkWait));
    EXPECT_GE(posts.count(51), 1U);
    EXPECT_EQ(posts.posts(52)[0].first, reinterpret_cast<uint64_t>(monitor.get()));
    // What the UI thread does on 52.
    EXPECT_TRUE(monitor->peer().applyRemoteInfo());
    EXPECT_EQ(monitor->width(), 1920);
    EXPECT_EQ(monitor->height(), 1080);
    EXPECT_EQ(monitor->screenIndex(), 1);
    EXPECT_EQ(monitor->peer().remoteLayoutText(), layoutText);
    EXPECT_EQ(monitor->peer().errorMark(), "");
    EXPECT_EQ(monitor->peer().caption(), "127.0.0.1\nMonitor 1");

    // The peer's user logs out: not ready, no size, told to the UI thread.
    const size_t stateBefore = posts.count(52);
    TNVPacket loggedOut(0);
    monitor_messages::writeBare(loggedOut, monitor_messages::kCmdUserLoggedOut);
    peer->sendToAll(loggedOut);
    ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdUserLoggedOut));
    EXPECT_FALSE(monitor->peer().isReady());
    EXPECT_EQ(monitor->width(), 0);
    EXPECT_EQ(posts.count(52), stateBefore + 1);
    // What the UI thread does on that 52 keeps the size at 0: the last description's size is not taken back.
    monitor->peer().applyRemoteInfo();
    EXPECT_EQ(monitor->width(), 0);
    EXPECT_EQ(monitor->height(), 0);
    EXPECT_EQ(monitor->peer().errorMark(), "!");
    EXPECT_NE(monitor->peer().caption().find("Connection lost"), std::string::npos);

    // Every packet reaches the handler after the monitor handled it, in the order it came.
    const std::vector<uint32_t> commands = handled.commands();
    const auto at = [&](uint32_t command) { return std::find(commands.begin(), commands.end(), command); };
    EXPECT_LT(at(monitor_messages::kCmdUserLoggedIn), at(monitor_messages::kCmdMonitorInformation));
    EXPECT_LT(at(monitor_messages::kCmdMonitorInformation), at(monitor_messages::kCmdUserLoggedOut));
    EXPECT_NE(at(monitor_messages::kCmdUserLoggedOut), commands.end());
}

TEST_F(MonitorLink_peer, ARemoteActiveLayoutCountsOnlyForTheMonitorsOwnName)
{
    auto peer = makePeer();
    HandlerLog handled;
    auto monitor = makeMonitor(ILayoutMonitorView::kRemoteClient, peer->port());
    monitor->peer().setPacketHandler([&](const TNVPacket* packet) { handled.add(packet->commandId()); });
    monitor->peer().refreshRemote();
    ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdUserLoggedIn));

    const auto activeLayout = [](const std::string& name, const std::string& text) {
        TNVPacket packet(monitor_messages::kCmdRemoteActiveLayout);
        packet.addField(monitor_messages::kFieldText, name.c_str(), static_cast<int32_t>(name.size() + 1), 2);
        vms_common::network::NVPacketTextWriter(packet).write(text);
        packet.finish();
        return packet;
    };
    TNVPacket mine = activeLayout("Monitor 1", "[Hall]\r\n");
    peer->sendToAll(mine);
    ASSERT_TRUE(posts.waitFor(51, 1, kLinkWait));
    EXPECT_EQ(monitor->peer().remoteLayoutText(), "[Hall]\r\n");

    // Another monitor's: the text is reset and nothing is posted. The handler still sees it.
    TNVPacket other = activeLayout("Monitor 2", "[Yard]\r\n");
    peer->sendToAll(other);
    TNVPacket marker(0);
    monitor_messages::writeReplyText(marker, "marker");
    peer->sendToAll(marker);
    ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdReplyText));
    EXPECT_EQ(monitor->peer().remoteLayoutText(), "-");
    EXPECT_EQ(posts.count(51), 1U);
    const std::vector<uint32_t> commands = handled.commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), monitor_messages::kCmdRemoteActiveLayout), 2);
}

// A peer that refuses a request ("Error: No videowall") changes what is known of its monitor: the UI
// thread is told (52), so that the views show the monitor's mark again, and the log says what it answered.
TEST_F(MonitorLink_peer, APeersRefusalIsToldToTheUiThreadAndLogged)
{
    vexor::test::ScopedLogCapture log;
    auto peer = makePeer();
    peer->respond(monitor_messages::kCmdMonitorInformationRequest, [](const TNVPacket&) {
        std::vector<TNVPacket> answers;
        answers.emplace_back(0);
        monitor_messages::writeReplyText(answers.back(), "Error: No videowall");
        return answers;
    });
    HandlerLog handled;
    auto monitor = makeMonitor(ILayoutMonitorView::kRemoteClient, peer->port());
    monitor->peer().setPacketHandler([&](const TNVPacket* packet) { handled.add(packet->commandId()); });
    monitor->peer().refreshRemote();
    ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdUserLoggedIn));
    ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdReplyText));
    ASSERT_TRUE(posts.waitFor(52, 1, kLinkWait));
    EXPECT_EQ(posts.posts(52)[0].first, reinterpret_cast<uint64_t>(monitor.get()));
    EXPECT_EQ(posts.count(51), 0U);
    EXPECT_TRUE(log->contains("debug", "TKovaMonitor 'Monitor 1' at '127.0.0.1' answered 'Error: No videowall'"));
    EXPECT_TRUE(log->contains("debug", "TKovaMonitor 'Monitor 1' at '127.0.0.1' received 0x20020002"));
    // A ready peer without a size: the mark the views show.
    EXPECT_TRUE(monitor->peer().isReady());
    EXPECT_EQ(monitor->peer().errorMark(), "!");
}

// A layout state from the peer is logged by the name of the layout its text deciphers to, never by the
// text; a text that does not decipher is told as such.
TEST_F(MonitorLink_peer, ALayoutStateIsLoggedByItsLayoutsName)
{
    auto peer = makePeer();
    HandlerLog handled;
    auto monitor = makeMonitor(ILayoutMonitorView::kRemoteClient, peer->port());
    monitor->peer().setPacketHandler([&](const TNVPacket* packet) { handled.add(packet->commandId()); });
    monitor->peer().refreshRemote();
    ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdUserLoggedIn));
    struct Case {
        std::string layoutText;
        std::string logged;
    };
    const std::vector<Case> cases{
        {crypto::encrypt("[Hall]\r\nPanelCount=0\r\n", crypto::KeySet::site).value_or(""), "layout 'Hall'"},
        {crypto::encrypt("[Yard]\r\n", crypto::KeySet::local).value_or(""), "layout '<not deciphered>'"},
        {"[Plain]\r\n", "layout 'Plain'"},
    };
    long count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        vexor::test::ScopedLogCapture log;
        monitor_messages::LayoutState state;
        state.layoutText = c.layoutText;
        state.monitorName = "Monitor 1";
        state.stateText = monitor_messages::layoutStateText(std::nullopt);
        TNVPacket packet(0);
        monitor_messages::writeLayoutState(packet, state);
        peer->sendToAll(packet);
        ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdLayoutState, ++count));
        EXPECT_TRUE(
            log->contains("debug", "TKovaMonitor 'Monitor 1' at '127.0.0.1' layout state of 'Monitor 1': " + c.logged));
        for (const auto& line : log->lines()) {
            EXPECT_EQ(line.text.find("PanelCount"), std::string::npos) << line.text;
        }
    }
}

TEST_F(MonitorLink_peer, APeerWithAnUntrustedCertificateNeverGetsTheCredential)
{
    auto peer = makePeer();
    // Another authority: the chain does not verify.
    vexor::test::ServerCertificates other;
    ASSERT_TRUE(other.make());
    vexor::test::ScopedEnv otherTrust("SSL_CERT_FILE", other.caFile().c_str());
    auto monitor = makeMonitor(ILayoutMonitorView::kRemoteClient, peer->port());
    monitor->peer().refreshRemote();
    // The handshake fails on our side; wait for the peer to see the connection end.
    ASSERT_TRUE(peer->waitForClosed(1, kLinkWait));
    EXPECT_TRUE(peer->received(vms_common::network::kCmdAuthenticationRequest).empty());
    EXPECT_TRUE(peer->received(monitor_messages::kCmdMonitorInformationRequest).empty());
    EXPECT_FALSE(monitor->peer().isReady());
}

TEST_F(MonitorLink_peer, ADecoderLinkLogsInByTypeFourAndStaysDownAfterADrop)
{
    auto peer = makePeer();
    auto monitor = makeMonitor(ILayoutMonitorView::kDecoder, peer->port());
    TNVPacket command(0);
    monitor_messages::writeNamedRequest(command, 0x200C0002, "layout");
    ASSERT_TRUE(monitor->send(command));
    ASSERT_TRUE(peer->waitForPacket(0x20020002, 1, kLinkWait));
    const TNVPacket login = peer->received(0x20020002)[0].packet();
    std::string user;
    login.hasString(vms_common::network::kNVTextFieldId, user);
    EXPECT_EQ(user, "op");
    ASSERT_TRUE(peer->waitForPacket(0x200C0002, 1, kLinkWait));
    monitor->peer().link()->setReconnectPause(1);

    // The report of the connection itself first: counted as the drop's, it would let the test send again
    // before the link has taken the drop in.
    ASSERT_TRUE(posts.waitFor(83, 1, kLinkWait));
    const size_t statesBefore = posts.count(83);
    peer->dropConnections();
    ASSERT_TRUE(peer->waitForClosed(1, kLinkWait));
    ASSERT_TRUE(posts.waitFor(83, statesBefore + 1, kLinkWait));
    EXPECT_FALSE(monitor->peer().isConnected());
    // Only the next send connects again.
    EXPECT_EQ(peer->acceptedCount(), 1);
    ASSERT_TRUE(monitor->send(command));
    ASSERT_TRUE(peer->waitForAccepted(2, kLinkWait));
    ASSERT_TRUE(peer->waitForPacket(0x200C0002, 2, kLinkWait));
    EXPECT_EQ(peer->received(0x200C0002)[1].connection, 2);
}

TEST_F(MonitorLink_peer, AHandlerMayRemoveItselfWhileItRuns)
{
    auto peer = makePeer();
    // Declared before the monitor, so the link has stopped before it goes.
    HandlerLog handled;
    auto monitor = makeMonitor(ILayoutMonitorView::kRemoteClient, peer->port());
    monitor->peer().setPacketHandler([&](const TNVPacket* packet) {
        handled.add(packet->commandId());
        monitor->peer().setPacketHandler(nullptr);
    });
    monitor->peer().refreshRemote();
    ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdGreeting));
    ASSERT_TRUE(peer->waitForPacket(monitor_messages::kCmdMonitorInformationRequest, 1, kLinkWait));
    // Later packets find no handler.
    TNVPacket marker(0);
    monitor_messages::writeReplyText(marker, "marker");
    peer->sendToAll(marker);
    monitor->peer().setPacketHandler([&](const TNVPacket* packet) { handled.add(packet->commandId()); });
    TNVPacket second(0);
    monitor_messages::writeReplyText(second, "second");
    peer->sendToAll(second);
    ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdReplyText));
    EXPECT_EQ(handled.commands().front(), monitor_messages::kCmdGreeting);
}

// Monitors deleted on the UI thread while their links receive: each link stops before its monitor goes,
// and nothing of a deleted monitor is touched afterwards (a run for the thread sanitizer too).
TEST_F(MonitorLink_peer, MonitorsGoWhileTheirLinksReceive)
{
    auto peer = makePeer();
    peer->respond(monitor_messages::kCmdMonitorInformationRequest, [](const TNVPacket& request) {
        std::vector<TNVPacket> answers;
        for (int i = 0; i < 20; ++i) {
            answers.emplace_back(0);
            monitor_messages::writeMonitorInformation(
                answers.back(), {monitor_messages::readFirstText(request).value_or(""), i, 640, 480, std::nullopt, 0});
        }
        return answers;
    });
    constexpr int kMonitors = 4;
    HandlerLog handled;
    std::vector<std::unique_ptr<TKovaMonitor>> monitors;
    for (int i = 0; i < kMonitors; ++i) {
        monitors.push_back(makeMonitor(ILayoutMonitorView::kRemoteClient, peer->port()));
        monitors.back()->peer().setPacketHandler([&](const TNVPacket* packet) { handled.add(packet->commandId()); });
    }
    // Every link is up and receiving.
    ASSERT_TRUE(peer->waitForAccepted(kMonitors, kLinkWait));
    ASSERT_TRUE(peer->waitForPacket(monitor_messages::kCmdMonitorInformationRequest, kMonitors, kLinkWait));
    ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdMonitorInformation, kMonitors));
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        TNVPacket loggedIn(0);
        monitor_messages::writeBare(loggedIn, monitor_messages::kCmdUserLoggedIn);
        // Each round waits for the next request, so the links keep receiving without the peer's queues
        // growing; the round after the last monitor went ends the wait.
        size_t requests = peer->received(monitor_messages::kCmdMonitorInformationRequest).size();
        while (flooding) {
            peer->sendToAll(loggedIn);
            if (!peer->waitForPacket(monitor_messages::kCmdMonitorInformationRequest, requests + 1, 2s)) {
                break;
            }
            requests = peer->received(monitor_messages::kCmdMonitorInformationRequest).size();
        }
    });
    for (auto& monitor : monitors) {
        monitor->peer().applyRemoteInfo();
        monitor.reset();
    }
    flooding = false;
    flood.join();
    // Every connection the links made ends with its monitor.
    ASSERT_TRUE(peer->waitForClosed(peer->acceptedCount(), kLinkWait))
        << peer->acceptedCount() << " accepted, " << peer->closedCount() << " closed";
    EXPECT_GE(peer->acceptedCount(), kMonitors);
}

TEST_F(MonitorLink_peer, ANewNameOrAddressConnectsTheLinkAgain)
{
    auto peer = makePeer();
    HandlerLog handled;
    auto monitor = makeMonitor(ILayoutMonitorView::kRemoteClient, peer->port());
    monitor->peer().setPacketHandler([&](const TNVPacket* packet) { handled.add(packet->commandId()); });
    ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdUserLoggedIn));
    ASSERT_TRUE(monitor->peer().isReady());

    // Another monitor of the peer: a new connection, and the peer is asked under the new name.
    monitor->setName("Monitor 2");
    EXPECT_EQ(monitor->width(), 0);
    ASSERT_TRUE(peer->waitForAccepted(2, kLinkWait));
    ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdUserLoggedIn, 2));
    // How many requests the first connection sent before it went is not fixed: wait for each next one until
    // the second connection's is there.
    bool askedByNewName = false;
    for (size_t count = 1; count <= 4 && !askedByNewName; ++count) {
        if (!peer->waitForPacket(monitor_messages::kCmdMonitorInformationRequest, count, kLinkWait)) {
            break;
        }
        for (const auto& request : peer->received(monitor_messages::kCmdMonitorInformationRequest)) {
            askedByNewName =
                askedByNewName || (request.connection == 2 && monitor_messages::readFirstText(request.packet()) ==
                                                                  std::optional<std::string>("Monitor 2"));
        }
    }
    EXPECT_TRUE(askedByNewName);

    // Another address (the certificate names it too): the link goes there.
    monitor->setAddress("localhost");
    EXPECT_FALSE(monitor->peer().isReady());
    ASSERT_TRUE(peer->waitForAccepted(3, kLinkWait));
    ASSERT_TRUE(handled.waitFor(monitor_messages::kCmdUserLoggedIn, 3));
    EXPECT_EQ(monitor->peer().link()->getHost(), "localhost");
}

// A monitor of the user's monitors text takes its kind before its name and address: the peer is asked about
// the monitor only by its name, never for a monitor without one.
TEST_F(MonitorLink_peer, AMonitorReadFromItsSectionAsksOnlyByItsName)
{
    auto peer = makePeer();
    kova::TIniFile ini(nullptr, false);
    ini.setText("[Monitor 1 @ 127.0.0.1]\ntype=2\nname=Monitor 1\naddress=127.0.0.1\nactive=1\n");
    TKovaMonitor monitor{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    monitor.peer().setLinkPort(peer->port());
    monitor.loadFromIni(ini, "Monitor 1 @ 127.0.0.1");
    ASSERT_EQ(monitor.kind(), ILayoutMonitorView::kRemoteClient);
    // What the monitors controller does with every such monitor once the text is read.
    monitor.peer().requestRemoteInfo();

    // Until the request by the name is in: whatever the link sent before it came first.
    std::vector<std::string> names;
    for (size_t count = 1; count <= 4 && std::find(names.begin(), names.end(), "Monitor 1") == names.end(); ++count) {
        if (!peer->waitForPacket(monitor_messages::kCmdMonitorInformationRequest, count, kLinkWait)) {
            break;
        }
        names.clear();
        for (const auto& request : peer->received(monitor_messages::kCmdMonitorInformationRequest)) {
            names.push_back(monitor_messages::readFirstText(request.packet()).value_or("<no name>"));
        }
    }
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        EXPECT_EQ(name, "Monitor 1");
    }
}

TEST_F(MonitorLink_peer, TheKindChoosesPortAndConnectionType)
{
    auto client = makeMonitor(ILayoutMonitorView::kRemoteClient, 0);
    client->peer().CreateMessageClientIfNeeded();
    EXPECT_EQ(client->peer().link()->getPort(), 51413);
    auto decoder = makeMonitor(ILayoutMonitorView::kDecoder, 0);
    decoder->peer().CreateMessageClientIfNeeded();
    EXPECT_EQ(decoder->peer().link()->getPort(), 51410);
}

class MonitorInfoMessage : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    MonitorInfoMessage()
    {
        monitor.setName("Monitor 1");
        monitor.setScreenIndex(0);
        layout.sectionName = "Lobby";
    }
    ~MonitorInfoMessage() override { monitor.setLayout(nullptr); }

    vexor::test::TempDir dir;
    TKovaMonitor monitor{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    TLayout layout;
};

TEST_F(MonitorInfoMessage, TheActiveLayoutTravelsEncipheredForThePeer)
{
    vexor::test::ScopedTestKeyFile keys(dir);
    TNVPacket packet(0);
    ASSERT_TRUE(monitor.peer().writeMonitorInfo(packet, -1));
    auto info = monitor_messages::readMonitorInformation(messagesReparsed(packet));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->layoutText, std::optional<std::string>("-"));
    EXPECT_EQ(info->remoteStatus, -1);

    monitor.setLayout(&layout);
    ASSERT_TRUE(monitor.peer().writeMonitorInfo(packet, 0));
    info = monitor_messages::readMonitorInformation(messagesReparsed(packet));
    ASSERT_TRUE(info && info->layoutText);
    EXPECT_TRUE(crypto::hasEncryptedPrefix(*info->layoutText));
    kova::TIniFile ini(nullptr, false);
    ini.setText(crypto::decrypt(*info->layoutText, crypto::KeySet::site));
    EXPECT_TRUE(ini.sectionExists("Lobby"));
}

TEST_F(MonitorInfoMessage, WithoutASiteKeyNothingIsSent)
{
    vexor::test::ScopedTestKeyFile localOnly(dir, true, false);
    vexor::test::ScopedLogCapture log;
    monitor.setLayout(&layout);
    TNVPacket packet(0);
    EXPECT_FALSE(monitor.peer().writeMonitorInfo(packet, 0));
    EXPECT_TRUE(log.sink().contains("no site key"));
}

}  // namespace
