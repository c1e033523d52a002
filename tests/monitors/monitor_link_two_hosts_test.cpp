// Two clients on two hosts: the ends of a veth pair, each in a network namespace and a process of its own.
// Client B (192.168.77.2) runs its command API on the installation's port 51413 as a video wall; client A
// (192.168.77.1) has the user server (the stand-in's "/authentication/v1/basic" with an administrator) and
// a monitor "Monitor 1" of kind 2 at B's address. Both trust the test authority through SSL_CERT_FILE, whose
// certificate names both addresses. A logs B in with the login command, then A's monitor links to B and
// follows it: the monitor information, a layout switch, the video wall option turned off, B's logout.
// The two sides go step by step: each tells the other through the pair's pipes when it has done its part.
#include "client/monitors/api/client_command_api.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"
#include "common/http/login/http_current_login.h"
#include "common/marshalling/records/failover_login_status.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/scoped_env.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/mainwindow/mainwindow_test_support.h"
#include "tests/monitors/monitors_api_ui_queue.h"
#include "tests/network/connection_test_support.h"
#include "tests/network/nvpacket_golden.h"
#include "tests/network/server_test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::network::TNVPacket;

constexpr auto kTwoHostsWait = 30s;
constexpr char kTwoHostsA[] = "192.168.77.1";
constexpr char kTwoHostsB[] = "192.168.77.2";
constexpr uint16_t kTwoHostsApiPort = 51413;
constexpr uint16_t kTwoHostsUsersPort = 443;

// A peer of our own on another host, which checks that host's address in the certificate.
class TwoHostsPeer : public vexor::test::TestPeer<vexor::test::TlsTcpStream> {
public:
    TwoHostsPeer(boost::asio::ssl::context& context, const std::string& host, uint16_t port)
        : vexor::test::TestPeer<vexor::test::TlsTcpStream>(context)
    {
        boost::system::error_code error;
        stream().next_layer().connect({boost::asio::ip::make_address(host), port}, error);
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(stream().native_handle()), host.c_str());
        if (!error) {
            stream().handshake(boost::asio::ssl::stream_base::client, error);
        }
        handshaken = !error;
    }
    TNVPacket next()
    {
        TNVPacket packet{vms_common::network::NVStreamHandle()};
        packet.setStream(vexor::test::golden::streamOf(readPacket(kTwoHostsWait)));
        return packet;
    }
    bool send(TNVPacket packet)
    {
        packet.finish();
        return write(vexor::test::golden::bytesOf(packet));
    }
    bool handshaken = false;
};

std::string twoHostsReplyText(const TNVPacket& packet)
{
    if (packet.commandId() != monitor_messages::kCmdReplyText) {
        return "<not a reply text>";
    }
    return monitor_messages::readFirstText(packet).value_or("<none>");
}

std::string twoHostsLastLine(const std::string& text)
{
    const size_t cut = text.rfind('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// The name of the first section header of an ini text.
std::string twoHostsFirstSection(const std::string& text)
{
    const size_t open = text.find('[');
    const size_t close = open == std::string::npos ? open : text.find(']', open);
    return close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
}

// Client B: its monitors, its command API on 51413 and the part of its login controller (the login at the
// command's host succeeds). Steps on A's word: 1 another layout on its monitor, 2 the video wall option off,
// 3 on again, 4 the end.
std::string twoHostsClientB(const vexor::test::VethSide& side, const std::string& folder)
{
    mainwindow_test::app();
    monitors_test::ApiUiQueue ui;
    nlohmann::json report;
    // The user server this client logs in at: its peers are checked there too.
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.host = kTwoHostsA;
        record.port = kTwoHostsUsersPort;
    });
    MonitorsCtrl monitors(folder + "b-localmonitors.ini");
    monitors.init({});
    TKovaMonitor* local = monitors.locals().findByName("Monitor 1");
    if (local == nullptr) {
        return "no local monitor";
    }
    report["width"] = local->width();
    report["height"] = local->height();
    TLayout lobby;
    lobby.sectionName = "Lobby";
    TLayout hall;
    hall.sectionName = "Hall";
    local->setLayout(&lobby);

    std::atomic<bool> wall{true};
    std::optional<std::pair<uint32_t, std::string>> pendingLogin;
    ClientCommandApi api(kTwoHostsApiPort);
    api.certificateFolder = folder;
    api.localSocketPath = folder + "b-api.sock";
    api.monitors = &monitors;
    api.videoWallEnabled = [&] { return wall.load(); };
    api.onLoginCommand = [&](const vms_common::network::LoginCommand& command, uint32_t connection) {
        pendingLogin.emplace(connection, command.host);
    };
    api.onLogoutCommand = [&] { api.clearUser(); };
    api.init();
    if (!vexor::test::waitForListeningPort(kTwoHostsApiPort, kTwoHostsWait)) {
        return "the API does not listen";
    }
    side.signal();

    int step = 0;
    const auto deadline = std::chrono::steady_clock::now() + 240s;
    while (step < 4 && std::chrono::steady_clock::now() < deadline) {
        ui.runNext(20ms);
        if (pendingLogin) {
            CurrentLogin::instance().update([](CurrentLogin::Record& record) {
                record.userName = "op";
                record.userId = "uid-op";
            });
            api.setHostText(pendingLogin->second);
            api.setUser("op", "Operator");
            api.answerLoginCommand(pendingLogin->first, true);
            report["loginHost"] = pendingLogin->second;
            pendingLogin.reset();
        }
        if (!side.wait(0ms)) {
            continue;
        }
        ++step;
        if (step == 1) {
            local->setLayout(&hall);
            api.monitorLayoutChanged(local);
        } else if (step == 2) {
            wall = false;
        } else if (step == 3) {
            wall = true;
        }
        side.signal();
    }
    report["steps"] = step;
    api.stop();
    local->setLayout(nullptr);
    return report.dump();
}

// What A's monitor receives, for the test thread to wait on.
class TwoHostsSeen {
public:
    void add(const TNVPacket& packet)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            packets_.emplace_back(packet);
        }
        changed_.notify_all();
    }
    // The count-th packet of the command (1 the first); nothing when it did not come in time.
    std::optional<TNVPacket> wait(uint32_t command, size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        std::optional<TNVPacket> found;
        changed_.wait_for(lock, kTwoHostsWait, [&] {
            size_t seen = 0;
            for (const TNVPacket& packet : packets_) {
                if (packet.commandId() == command && ++seen == count) {
                    found = packet;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::vector<uint32_t> commands()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<uint32_t> ids;
        for (const TNVPacket& packet : packets_) {
            ids.push_back(packet.commandId());
        }
        return ids;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<TNVPacket> packets_;
};

std::string twoHostsClientA(const vexor::test::VethSide& side, const std::string& folder)
{
    mainwindow_test::app();
    nlohmann::json report;
    vexor::test::HttpStandin::Options options;
    options.host = kTwoHostsA;
    options.port = kTwoHostsUsersPort;
    options.certificate = folder + "server.pem";
    options.key = folder + "server.key";
    options.accounts = {{"admin", "pw", R"({"success": true, "userId": "uid-admin", "foreignKey": "",
                                         "username": "admin", "isAdmin": true, "firstLogin": false})"}};
    vexor::test::HttpStandin users(options);
    if (!users.ok()) {
        return "no user server";
    }
    if (!side.wait(60s)) {
        return "B did not start";
    }
    auto context = vexor::test::testClientContext(folder + "ca.pem");

    // The test's own golden packets against B's API.
    TwoHostsPeer peer(context, kTwoHostsB, kTwoHostsApiPort);
    if (!peer.handshaken) {
        return "no TLS to B";
    }
    report["greeting"] = peer.next().commandId();
    TNVPacket show(monitor_messages::kCmdLayoutState);
    vms_common::network::NVPacketTextWriter(show).write("[Lobby]\r\n");
    show.addField(monitor_messages::kFieldText, "Monitor 1", 10, vms_common::network::NVKind::Field);
    peer.send(std::move(show));
    report["unauthenticatedShow"] = twoHostsReplyText(peer.next());
    const auto authenticate = [&](const std::string& password) {
        vms_common::network::AuthenticationRequest request;
        request.username = "admin";
        request.hashedPassword = crypto::hashPassword(password);
        TNVPacket packet(0);
        vms_common::network::nv::writePayload(request, packet);
        peer.send(std::move(packet));
        vms_common::network::AuthenticationResponse response;
        vms_common::network::nv::readPayload(response, peer.next());
        return response;
    };
    report["wrongPassword"] = authenticate("wrong").success;
    const auto admin = authenticate("pw");
    report["authenticated"] = admin.success;
    report["isAdmin"] = admin.isAdmin;

    vms_common::network::LoginCommand command;
    command.host = kTwoHostsA;
    command.port = kTwoHostsUsersPort;
    command.token = "token-of-b";
    TNVPacket login(0);
    vms_common::network::nv::writePayload(command, login);
    peer.send(std::move(login));
    nlohmann::json answers = nlohmann::json::array();
    for (int i = 0; i < 4; ++i) {
        const TNVPacket answer = peer.next();
        if (answer.commandId() == monitor_messages::kCmdLoginResult) {
            answers.push_back(monitor_messages::readLoginResult(answer).value_or(false) ? "result 1" : "result 0");
        } else if (answer.commandId() == vms_common::failover::kCmdClientLoginStatusResponse) {
            vms_common::failover::ClientLoginStatusResponse status;
            vms_common::network::nv::readPayload(status, answer);
            answers.push_back("status " + status.username + "@" + status.host);
        } else {
            answers.push_back(answer.commandId());
        }
    }
    report["loginAnswers"] = answers;

    // A's monitor of B, linked as A's operator.
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.userName = "admin";
        record.credential = crypto::encrypt("pw").value_or("");
    });
    TwoHostsSeen seen;
    TLayout shown;
    TKovaMonitor remote{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    remote.setName("Monitor 1");
    remote.setAddress(kTwoHostsB);
    remote.peer().setPacketHandler([&](const TNVPacket* packet) { seen.add(*packet); });
    remote.setType(ILayoutMonitorView::kRemoteClient);
    if (!seen.wait(monitor_messages::kCmdMonitorInformation, 1)) {
        report["stoppedAt"] = "monitor information";
        return report.dump();
    }
    report["linkFirst"] = seen.commands();
    report["applied"] = remote.peer().applyRemoteInfo();
    report["width"] = remote.width();
    report["height"] = remote.height();
    report["remoteStatus"] = remote.peer().remoteStatus();
    report["errorMark"] = remote.peer().errorMark();
    // What the viewer controller does with the remote layout text: the layout named by its first section.
    shown.sectionName = twoHostsFirstSection(remote.peer().remoteLayoutText());
    remote.setLayout(&shown);
    report["captionEnd"] = twoHostsLastLine(remote.peer().caption());

    // 1: B shows another layout.
    side.signal();
    side.wait(kTwoHostsWait);
    if (const auto state = seen.wait(monitor_messages::kCmdLayoutState, 1)) {
        const auto read = monitor_messages::readLayoutState(*state);
        if (read) {
            kova::TIniFile ini(nullptr, false);
            ini.setText(crypto::decrypt(read->layoutText, crypto::KeySet::site));
            report["switchedTo"] = ini.sectionExists("Hall") ? "Hall" : "not Hall";
            report["switchedState"] = read->stateText;
            report["switchedMonitor"] = read->monitorName;
        }
    }

    // 2: B's video wall option off; A's monitor links again (another spelling of the name).
    side.signal();
    side.wait(kTwoHostsWait);
    remote.setName("monitor 1");
    if (const auto reply = seen.wait(monitor_messages::kCmdReplyText, 1)) {
        report["wallOffReply"] = twoHostsReplyText(*reply);
    }
    report["wallOffMark"] = remote.peer().errorMark();

    // 3: the option on again; B's user logs out by the logout command.
    side.signal();
    side.wait(kTwoHostsWait);
    TNVPacket logout(0);
    monitor_messages::writeNamedRequest(logout, vms_common::network::kCmdLogoutCommand, "from A");
    peer.send(std::move(logout));
    report["loggedOutSeen"] = seen.wait(monitor_messages::kCmdUserLoggedOut, 1).has_value();
    report["loggedOutCaptionEnd"] = twoHostsLastLine(remote.peer().caption());
    report["loggedOutMark"] = remote.peer().errorMark();
    remote.setLayout(nullptr);

    // 4: the end.
    side.signal();
    side.wait(kTwoHostsWait);
    int verifications = 0;
    for (const auto& request : users.requests()) {
        verifications += request.path == "/authentication/v1/basic" ? 1 : 0;
    }
    report["verifications"] = verifications;
    return report.dump();
}

TEST(MonitorLinkTwoHosts_peer_netns, AMonitorOfAnotherHostsClientFollowsIt)
{
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    ASSERT_TRUE(vexor::test::makeTestCertificates(openssl, dir.path(), "IP:192.168.77.1,IP:192.168.77.2"));
    vexor::test::writeFile(dir.file("fullchain.crt"),
                           vexor::test::readFile(dir.file("server.pem")) + vexor::test::readFile(dir.file("ca.pem")));
    vexor::test::writeFile(dir.file("private.key"), vexor::test::readFile(dir.file("server.key")));
    const vexor::test::ScopedEnv trust("SSL_CERT_FILE", dir.file("ca.pem").c_str());
    const std::string folder = dir.path() + "/";

    const vexor::test::NamespaceRun run = vexor::test::runOnVethPair(
        [&](const vexor::test::VethSide& side) { return twoHostsClientA(side, folder); },
        [&](const vexor::test::VethSide& side) { return twoHostsClientB(side, folder); }, 300s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const size_t cut = run.text.rfind('|');
    ASSERT_NE(cut, std::string::npos) << run.text;
    const nlohmann::json a = nlohmann::json::parse(run.text.substr(0, cut), nullptr, false);
    const nlohmann::json b = nlohmann::json::parse(run.text.substr(cut + 1), nullptr, false);
    ASSERT_TRUE(a.is_object()) << run.text;
    ASSERT_TRUE(b.is_object()) << run.text;
    ASSERT_FALSE(a.contains("stoppedAt")) << a.dump(1);

    // The golden packets: nothing before the authentication; the login command 1 at once, then the outcome
    // and the client login status of B's new user at the user server's host.
    EXPECT_EQ(a["greeting"], monitor_messages::kCmdGreeting);
    EXPECT_EQ(a["unauthenticatedShow"], "Error: Unauthorized");
    EXPECT_EQ(a["wrongPassword"], false);
    EXPECT_EQ(a["authenticated"], true);
    EXPECT_EQ(a["isAdmin"], true);
    const nlohmann::json loginAnswers = {"result 1", monitor_messages::kCmdUserLoggedIn, "result 1",
                                         std::string("status op@") + kTwoHostsA};
    EXPECT_EQ(a["loginAnswers"], loginAnswers);
    EXPECT_EQ(b["loginHost"], kTwoHostsA);

    // A's monitor: greeted, authenticated (B asked A's user server), B's user, then the monitor information
    // with B's screen size and status 0. (The monitor asks when it links and again when B's user is
    // reported, so a second answer may already follow.)
    std::vector<uint32_t> first = a["linkFirst"].get<std::vector<uint32_t>>();
    first.resize(std::min<size_t>(first.size(), 4));
    const std::vector<uint32_t> expectedFirst = {
        monitor_messages::kCmdGreeting, vms_common::network::kCmdAuthenticationResponse,
        monitor_messages::kCmdUserLoggedIn, monitor_messages::kCmdMonitorInformation};
    EXPECT_EQ(first, expectedFirst);
    EXPECT_EQ(a["applied"], true);
    EXPECT_EQ(a["width"], b["width"]);
    EXPECT_EQ(a["height"], b["height"]);
    EXPECT_GT(a["width"].get<int>(), 0);
    EXPECT_EQ(a["remoteStatus"], 0);
    EXPECT_EQ(a["errorMark"], "");
    EXPECT_EQ(a["captionEnd"], "Lobby");

    // The layout switch, enciphered with the site set; the option off; the logout.
    EXPECT_EQ(a["switchedTo"], "Hall");
    EXPECT_EQ(a["switchedState"], "[LayoutState]\nfullscreen.visible=0\n");
    EXPECT_EQ(a["switchedMonitor"], "Monitor 1");
    EXPECT_EQ(a["wallOffReply"], "Error: No videowall");
    EXPECT_EQ(a["wallOffMark"], "!");
    EXPECT_EQ(a["loggedOutSeen"], true);
    EXPECT_EQ(a["loggedOutCaptionEnd"], "Connection lost");
    EXPECT_EQ(a["loggedOutMark"], "!");
    EXPECT_EQ(b["steps"], 4);
    // Every authentication at B went to A's user server: the golden peer's two, one for each of the monitor's
    // two links.
    EXPECT_EQ(a["verifications"], 4);
}

}  // namespace
