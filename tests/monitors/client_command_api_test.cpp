// The command API over real TLS on 127.0.0.1: what an unauthenticated peer gets (nothing but the greeting,
// "Error: Unauthorized" and empty login answers), the authentication and its limit, the handlers' replies in
// the order of their tests, the login and logout commands of administrators, the monitor link of another
// client against it end to end, the TLS versions with the openssl program, and the local socket.
#include "client/monitors/api/client_command_api.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/viewer_panel_html.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/base/ini/ini_file.h"
#include "common/http/login/http_current_login.h"
#include "common/macros/actions/macro_action.h"
#include "common/marshalling/records/failover_login_status.h"
#include "common/model/environment/client_environment.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/network/payload/payload_login_records.h"
#include "common/platform/platform_folders.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/child_program.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/unprivileged_run.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/mainwindow/mainwindow_test_support.h"
#include "tests/monitors/client_command_api_fixture.h"
#include "tests/monitors/monitors_api_ui_queue.h"
#include "tests/network/nvpacket_golden.h"
#include "tests/network/server_test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/monitor_link_peer.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/peer_process.h"

#include <boost/asio/error.hpp>
#include <boost/asio/socket_base.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

using monitors_test::apiAuthenticationBytes;
using monitors_test::apiBytes;
using monitors_test::apiNamed;
using monitors_test::apiParsed;
using monitors_test::ClientApi_peer;
using monitors_test::kApiWait;

TEST_F(ClientApi_peer, AnUnauthenticatedPeerLearnsNothingAndChangesNothing)
{
    api->setUser("op", "Operator");
    api->setHostText("users.example");
    auto peer = connectPeer();

    TNVPacket show(monitor_messages::kCmdLayoutState);
    vms_common::network::NVPacketTextWriter(show).write("[Lobby]\r\n");
    show.addField(monitor_messages::kFieldText, "Monitor 1", 10, NVKind::Field);
    write(*peer, std::move(show));
    EXPECT_EQ(replyText(read(*peer)), "Error: Unauthorized");
    EXPECT_EQ(ui.pending(), 0U);

    vms_common::failover::ClientLoginStatusRequest status;
    status.id = 5;
    TNVPacket statusPacket(0);
    vms_common::network::nv::writePayload(status, statusPacket);
    write(*peer, std::move(statusPacket));
    vms_common::failover::ClientLoginStatusResponse statusAnswer;
    const TNVPacket statusReply = read(*peer);
    ASSERT_EQ(statusReply.commandId(), vms_common::failover::kCmdClientLoginStatusResponse);
    vms_common::network::nv::readPayload(statusAnswer, statusReply);
    EXPECT_EQ(statusAnswer.id, 5);
    EXPECT_EQ(statusAnswer.username, "");
    EXPECT_EQ(statusAnswer.host, "");

    vms_common::network::AuthorizationRequest authorization;
    TNVPacket authorizationPacket(0);
    vms_common::network::nv::writePayload(authorization, authorizationPacket);
    write(*peer, std::move(authorizationPacket));
    vms_common::network::AuthorizationResponse authorizationAnswer;
    vms_common::network::nv::readPayload(authorizationAnswer, read(*peer));
    EXPECT_FALSE(authorizationAnswer.success);
    EXPECT_EQ(authorizationAnswer.username, "");
    EXPECT_EQ(local->layout(), nullptr);

    // Authenticated, the same questions are answered.
    const auto response = authenticate(*peer, "viewer", "pw");
    EXPECT_TRUE(response.success);
    EXPECT_FALSE(response.isAdmin);
    EXPECT_EQ(response.username, "op");
    EXPECT_EQ(response.userId, "uid-op");
    EXPECT_EQ(read(*peer).commandId(), monitor_messages::kCmdUserLoggedIn);
    TNVPacket again(0);
    vms_common::network::nv::writePayload(status, again);
    write(*peer, std::move(again));
    vms_common::network::nv::readPayload(statusAnswer, read(*peer));
    EXPECT_EQ(statusAnswer.username, "op");
    EXPECT_EQ(statusAnswer.host, "users.example");
}

TEST_F(ClientApi_peer, TheFifthFailedAuthenticationClosesTheConnection)
{
    auto peer = connectPeer();
    for (int attempt = 1; attempt <= 4; ++attempt) {
        EXPECT_FALSE(authenticate(*peer, "viewer", "wrong").success) << attempt;
    }
    // Still open and still unauthenticated.
    write(*peer, apiNamed(monitor_messages::kCmdMonitorInformationRequest, "Monitor 1"));
    EXPECT_EQ(replyText(read(*peer)), "Error: Unauthorized");
    EXPECT_FALSE(authenticate(*peer, "viewer", "wrong").success);
    EXPECT_TRUE(peer->readPacket(kApiWait).empty());
    EXPECT_EQ(verifications.load(), 5);
}

TEST_F(ClientApi_peer, TheHandlersAnswerInTheOrderOfTheirTests)
{
    auto peer = connectPeer();
    // Without a user on this client only the authentication answer comes.
    ASSERT_TRUE(authenticate(*peer, "viewer", "pw").success);

    wall = false;
    EXPECT_EQ(replyText(ask(*peer, apiNamed(monitor_messages::kCmdMonitorInformationRequest, "Monitor 1"))),
              "Error: No videowall");
    wall = true;
    EXPECT_EQ(replyText(ask(*peer, apiNamed(monitor_messages::kCmdMonitorInformationRequest, "Monitor 1"))),
              "Error: No userlogin");
    api->setUser("op", "Operator");
    EXPECT_EQ(read(*peer).commandId(), monitor_messages::kCmdUserLoggedIn);

    api->setSetupMode(true);
    // The mode switch tells every peer the local monitors.
    EXPECT_EQ(read(*peer).commandId(), monitor_messages::kCmdMonitorInformation);
    EXPECT_EQ(replyText(ask(*peer, apiNamed(monitor_messages::kCmdLayoutStateRequest, "Monitor 1"))),
              "Error: Client in setup mode");
    api->setSetupMode(false);
    EXPECT_EQ(read(*peer).commandId(), monitor_messages::kCmdMonitorInformation);

    TNVPacket oneItem(monitor_messages::kCmdLayoutState);
    vms_common::network::NVPacketTextWriter(oneItem).write("[Lobby]\r\n");
    EXPECT_EQ(replyText(ask(*peer, std::move(oneItem))), "Error: Unknown error occurred");
    TNVPacket unknown(monitor_messages::kCmdLayoutState);
    vms_common::network::NVPacketTextWriter(unknown).write("[Lobby]\r\n");
    unknown.addField(monitor_messages::kFieldText, "Nowhere", 8, NVKind::Field);
    EXPECT_EQ(replyText(ask(*peer, std::move(unknown))), "Error: Monitor not found");
    EXPECT_EQ(replyText(ask(*peer, apiNamed(monitor_messages::kCmdLayoutStateRequest, "Monitor 1"))),
              "Error: No layout active on monitor");
    EXPECT_EQ(replyText(ask(*peer, apiNamed(monitor_messages::kCmdMonitorInformationRequest, ""))),
              "Error: Unknown error occurred");

    // An unlisted command goes to the UI thread and is not answered: the next answer is the next request's.
    write(*peer, apiNamed(0x40030199, "Monitor 1"));
    ASSERT_TRUE(ui.runNext());
    const TNVPacket info = ask(*peer, apiNamed(monitor_messages::kCmdMonitorInformationRequest, "monitor 1"));
    const auto read = monitor_messages::readMonitorInformation(info);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "Monitor 1");
    EXPECT_EQ(read->layoutText, std::optional<std::string>("-"));
    EXPECT_EQ(read->remoteStatus, 0);
    EXPECT_EQ(read->width, local->width());

    // A layout on the monitor: its state, the layout text enciphered with the site key set.
    TLayout layout;
    layout.sectionName = "Lobby";
    local->setLayout(&layout);
    const TNVPacket state = ask(*peer, apiNamed(monitor_messages::kCmdLayoutStateRequest, "Monitor 1"));
    const auto layoutState = monitor_messages::readLayoutState(state);
    ASSERT_TRUE(layoutState);
    EXPECT_EQ(layoutState->monitorName, "Monitor 1");
    EXPECT_EQ(layoutState->stateText, "[LayoutState]\nfullscreen.visible=0\n");
    kova::TIniFile ini(nullptr, false);
    ini.setText(crypto::decrypt(layoutState->layoutText, crypto::KeySet::site));
    EXPECT_TRUE(ini.sectionExists("Lobby"));
}

// A layout a peer pushes to a monitor of this client is shown there, but its HTML panel takes no local folder:
// the page of a folder would run next to the operator's files, and the peer is not the operator.
TEST_F(ClientApi_peer, APushedLayoutsHtmlPanelLoadsNoLocalFolder)
{
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout layouts(playbacks);
    layouts.setLayoutMonitors(monitors->monitors());
    api->layouts = &layouts;
    auto peer = connectPeer();
    ASSERT_TRUE(authenticate(*peer, "viewer", "pw").success);
    api->setUser("op", "Operator");
    EXPECT_EQ(read(*peer).commandId(), monitor_messages::kCmdUserLoggedIn);
    vexor::test::TempDir pages;
    vexor::test::writeFile(pages.file("index.html"), "<html><head><title>local</title></head></html>");
    TNVPacket show(monitor_messages::kCmdLayoutState);
    vms_common::network::NVPacketTextWriter(show).write(
        "[Lobby]\r\nid=L-1\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nPanelCount=1\r\nPanel.1.Type=10\r\n"
        "Panel.1.Width=400\r\nPanel.1.Height=300\r\nPanel.1.Id=1\r\nPanel.1.HTMLFolder=" +
        pages.path() + "\r\n\r\n");
    show.addField(monitor_messages::kFieldText, "Monitor 1", 10, NVKind::Field);
    write(*peer, std::move(show));
    ASSERT_TRUE(ui.runNext());
    TLayout* shown = local->layout();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->sectionName, "Lobby");
    ASSERT_EQ(shown->panels.Count(), 1);
    auto* html = qobject_cast<TfoViewerPanelHTML*>(shown->panels[0]);
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->folder(), "");
    EXPECT_TRUE(html->pages().empty());
    EXPECT_TRUE(log.contains("names a local folder, which a received layout may not; not taken"));
    local->setLayout(nullptr);
    layouts.hooks().monitors.clear();
    api->layouts = nullptr;
}

// The layout state describes the panels as shown: a device the operator put into a panel since the layout
// was read stays (the refresh does not read the panel settings again). With "LoadViewerPanelFromStatus" the
// written ini becomes the layout's panel store; a layout whose panels were not loaded yet loads them from
// its own store first, so the state and the new store hold its three panels.
TEST_F(ClientApi_peer, TheLayoutStateDescribesThePanelsAsShownAndMayBecomeTheirStore)
{
    namespace env = vms_common::kova_core_client;
    struct StateCase {
        bool statusOption;
        bool shownBefore;
        const char* panelCount;
        const char* firstDevice;
    };
    const StateCase cases[] = {
        {false, true, "3", "11"},
        {true, true, "3", "11"},
        {true, false, "3", "7"},
        {false, false, "3", "7"},
    };
    const bool optionBefore =
        env::ClientEnvironment::instance().options.getBool(env::ClientOption::LoadViewerPanelFromStatus);
    for (const StateCase& c : cases) {
        const std::string label =
            std::string(c.statusOption ? "option on" : "option off") + (c.shownBefore ? ", shown" : ", not loaded");
        env::ClientEnvironment::instance().options.setBool(env::ClientOption::LoadViewerPanelFromStatus,
                                                           c.statusOption);
        auto store = std::make_shared<kova::TIniFile>(nullptr, false);
        store->setText("[Lobby]\r\nPanel.1.Type=1\r\nPanel.1.Width=400\r\nPanel.1.Height=300\r\n"
                       "Panel.1.ServerId=5\r\nPanel.1.DeviceId=7\r\nPanel.2.Type=19\r\nPanel.2.Width=200\r\n"
                       "Panel.2.Height=150\r\nPanel.3.Type=2\r\nPanel.3.Width=400\r\nPanel.3.Height=300\r\n"
                       "PanelCount=3\r\n");
        TLayout layout;
        layout.sectionName = "Lobby";
        layout.loadFromIni(store);
        if (c.shownBefore) {
            layout.showPanels();
            auto* video = qobject_cast<TfoViewerPanelVideo*>(layout.getPanel(0));
            ASSERT_NE(video, nullptr) << label;
            video->deviceId = 11;
        }
        const std::shared_ptr<kova::TIniFile> storeBefore = layout.iniFile;
        local->setLayout(&layout);
        TNVPacket packet(0);
        api->writeLayoutState(local, packet);
        local->setLayout(nullptr);

        const auto state = monitor_messages::readLayoutState(apiParsed(apiBytes(packet)));
        ASSERT_TRUE(state) << label;
        kova::TIniFile written(nullptr, false);
        written.setText(crypto::decrypt(state->layoutText, crypto::KeySet::site));
        EXPECT_EQ(written.readString("Lobby", "PanelCount", ""), c.panelCount) << label;
        EXPECT_EQ(written.readString("Lobby", "Panel.1.DeviceId", ""), c.firstDevice) << label;
        EXPECT_TRUE(layout.reloadOnShow) << label;
        if (c.statusOption) {
            ASSERT_NE(layout.iniFile, storeBefore) << label;
            EXPECT_EQ(layout.iniFile->readString("Lobby", "Panel.1.DeviceId", ""), c.firstDevice) << label;
        } else {
            EXPECT_EQ(layout.iniFile, storeBefore) << label;
        }
    }
    env::ClientEnvironment::instance().options.setBool(env::ClientOption::LoadViewerPanelFromStatus, optionBefore);
}

TEST_F(ClientApi_peer, LoginAndLogoutCommandsNeedAnAdministrator)
{
    std::vector<std::string> hosts;
    int logouts = 0;
    uint32_t loginConnection = 0;
    api->onLoginCommand = [&](const vms_common::network::LoginCommand& command, uint32_t connection) {
        hosts.push_back(command.host);
        loginConnection = connection;
    };
    api->onLogoutCommand = [&] { ++logouts; };
    vms_common::network::LoginCommand command;
    command.host = "10.0.0.9";
    command.port = 443;
    command.token = "secret-token";
    const auto loginPacket = [&] {
        TNVPacket packet(0);
        vms_common::network::nv::writePayload(command, packet);
        return packet;
    };

    auto viewer = connectPeer();
    ASSERT_TRUE(authenticate(*viewer, "viewer", "pw").success);
    EXPECT_EQ(replyText(ask(*viewer, loginPacket())), "Error: Unauthorized");
    EXPECT_EQ(replyText(ask(*viewer, apiNamed(vms_common::network::kCmdLogoutCommand, "bye"))), "Error: Unauthorized");
    EXPECT_TRUE(hosts.empty());
    EXPECT_EQ(logouts, 0);

    auto admin = connectPeer();
    ASSERT_TRUE(authenticate(*admin, "admin", "pw").isAdmin);
    const TNVPacket taken = ask(*admin, loginPacket());
    EXPECT_EQ(monitor_messages::readLoginResult(taken), std::optional<bool>(true));
    ASSERT_EQ(hosts, std::vector<std::string>{"10.0.0.9"});
    // The outcome later, with the login status after it.
    api->answerLoginCommand(loginConnection, false);
    EXPECT_EQ(monitor_messages::readLoginResult(read(*admin)), std::optional<bool>(false));
    EXPECT_EQ(read(*admin).commandId(), vms_common::failover::kCmdClientLoginStatusResponse);

    write(*admin, apiNamed(vms_common::network::kCmdLogoutCommand, "bye"));
    ASSERT_TRUE(ui.runNext());
    EXPECT_EQ(logouts, 1);
}

TEST_F(ClientApi_peer, AnotherClientsMonitorFollowsThisClientsMonitor)
{
    // This client (B) has a user; another client's monitor (A) links to it as the operator "admin".
    api->setUser("op", "Operator");
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.userName = "admin";
        record.credential = crypto::encrypt("pw").value_or("");
    });
    // Declared before the monitor, so its link has stopped before they go.
    std::mutex seenMutex;
    std::condition_variable seenChanged;
    std::vector<TNVPacket> seen;
    TKovaMonitor remote{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    remote.setName("Monitor 1");
    remote.setAddress("127.0.0.1");
    remote.peer().setLinkPort(api->listenPort());
    remote.peer().setPacketHandler([&](const TNVPacket* packet) {
        {
            std::lock_guard<std::mutex> lock(seenMutex);
            seen.emplace_back(*packet);
        }
        seenChanged.notify_all();
    });
    const auto waitSeen = [&](uint32_t command, size_t count) {
        // Requests reaching B's UI thread are run here meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + kApiWait;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::unique_lock<std::mutex> lock(seenMutex);
                const auto have = [&] {
                    return static_cast<size_t>(std::count_if(seen.begin(), seen.end(), [&](const TNVPacket& p) {
                               return p.commandId() == command;
                           })) >= count;
                };
                if (seenChanged.wait_for(lock, 20ms, have)) {
                    return true;
                }
            }
            ui.runNext(0ms);
        }
        return false;
    };
    remote.setType(ILayoutMonitorView::kRemoteClient);
    const bool loggedInSeen = waitSeen(monitor_messages::kCmdUserLoggedIn, 1);
    if (!loggedInSeen) {
        std::lock_guard<std::mutex> lock(seenMutex);
        for (const TNVPacket& p : seen) {
            ADD_FAILURE() << std::hex << p.commandId();
        }
    }
    ASSERT_TRUE(loggedInSeen);
    ASSERT_TRUE(waitSeen(monitor_messages::kCmdMonitorInformation, 1));
    {
        std::lock_guard<std::mutex> lock(seenMutex);
        const auto first = std::find_if(seen.begin(), seen.end(), [](const TNVPacket& p) {
            return p.commandId() == vms_common::network::kCmdAuthenticationResponse;
        });
        const auto loggedIn = std::find_if(seen.begin(), seen.end(), [](const TNVPacket& p) {
            return p.commandId() == monitor_messages::kCmdUserLoggedIn;
        });
        EXPECT_LT(first, loggedIn);
    }
    ASSERT_TRUE(remote.peer().applyRemoteInfo());
    EXPECT_EQ(remote.width(), local->width());
    EXPECT_EQ(remote.height(), local->height());
    EXPECT_EQ(remote.peer().remoteStatus(), 0);
    EXPECT_EQ(remote.peer().errorMark(), "");

    // B's monitor shows another layout: A's handler gets the state, the layout deciphered with the site set.
    TLayout layout;
    layout.sectionName = "Hall";
    local->setLayout(&layout);
    api->monitorLayoutChanged(local);
    ASSERT_TRUE(waitSeen(monitor_messages::kCmdLayoutState, 1));
    {
        std::lock_guard<std::mutex> lock(seenMutex);
        const auto state = std::find_if(seen.begin(), seen.end(), [](const TNVPacket& p) {
            return p.commandId() == monitor_messages::kCmdLayoutState;
        });
        const auto read = monitor_messages::readLayoutState(*state);
        ASSERT_TRUE(read);
        kova::TIniFile ini(nullptr, false);
        ini.setText(crypto::decrypt(read->layoutText, crypto::KeySet::site));
        EXPECT_TRUE(ini.sectionExists("Hall"));
    }

    // B's user logs out: A's monitor has lost its peer.
    api->clearUser();
    ASSERT_TRUE(waitSeen(monitor_messages::kCmdUserLoggedOut, 1));
    EXPECT_NE(remote.peer().caption().find("Connection lost"), std::string::npos);
    EXPECT_EQ(remote.peer().errorMark(), "!");
    local->setLayout(nullptr);
}

TEST_F(ClientApi_peer, PeersAreCheckedByTheUserServersPasswordLogin)
{
    vexor::test::HttpStandin::Options options;
    options.certificate = certificates.folder() + "server.pem";
    options.key = certificates.folder() + "server.key";
    options.accounts = {{"admin", "pw", R"({"success": true, "userId": "uid-admin", "foreignKey": "",
                                         "username": "admin", "isAdmin": true, "firstLogin": false})"}};
    vexor::test::HttpStandin users(options);
    ASSERT_TRUE(users.ok());
    CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
        record.host = "127.0.0.1";
        record.port = users.port();
    });
    // The built-in check: the password login of the user server this client logged in at.
    api->verifyPeer = nullptr;
    api->setUser("op", "Operator");
    auto peer = connectPeer();
    EXPECT_FALSE(authenticate(*peer, "admin", "wrong").success);
    const auto response = authenticate(*peer, "admin", "pw");
    EXPECT_TRUE(response.success);
    // The user server's own verdict, not a blanket one.
    EXPECT_TRUE(response.isAdmin);
    EXPECT_EQ(read(*peer).commandId(), monitor_messages::kCmdUserLoggedIn);
    const auto requests = users.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[1].path, "/authentication/v1/basic");
}

// The listener's threads read the user fields while the UI thread changes them (a run for the thread
// sanitizer as much as for the answers).
TEST_F(ClientApi_peer, UsersChangeWhilePeersAsk)
{
    wall = false;
    constexpr int kPeers = 4;
    constexpr int kQuestions = 50;
    std::vector<std::unique_ptr<vexor::test::TlsTcpPeer>> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(connectPeer());
        ASSERT_TRUE(authenticate(*peers.back(), "viewer", "pw").success);
    }
    std::atomic<bool> done{false};
    std::vector<std::thread> askers;
    std::vector<int> answered(kPeers, 0);
    for (int i = 0; i < kPeers; ++i) {
        askers.emplace_back([&, i] {
            for (int q = 0; q < kQuestions; ++q) {
                vms_common::failover::ClientLoginStatusRequest status;
                status.id = q;
                TNVPacket packet(0);
                vms_common::network::nv::writePayload(status, packet);
                if (!peers[i]->write(apiBytes(packet))) {
                    return;
                }
                const TNVPacket answer = apiParsed(peers[i]->readPacket(kApiWait));
                vms_common::failover::ClientLoginStatusResponse response;
                vms_common::network::nv::readPayload(response, answer);
                // Either nobody or the whole user, never half of one.
                if (answer.commandId() == vms_common::failover::kCmdClientLoginStatusResponse && response.id == q &&
                    (response.username.empty() || response.username == "op")) {
                    ++answered[i];
                }
            }
        });
    }
    std::thread finisher([&] {
        for (std::thread& asker : askers) {
            asker.join();
        }
        done = true;
    });
    while (!done) {
        api->setUser("op", "Operator");
        api->setHostText("users.example");
        api->clearUser();
    }
    finisher.join();
    EXPECT_EQ(answered, std::vector<int>(kPeers, kQuestions));
}

// ---- Peers that do not authenticate, and what they cannot do

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kApiUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool kApiUnderSanitizer = true;
#else
constexpr bool kApiUnderSanitizer = false;
#endif
#else
constexpr bool kApiUnderSanitizer = false;
#endif

// The largest length word the packet framing takes at all.
constexpr uint32_t kApiLargestLengthWord = vms_common::network::kMaxNVPacketSize - 4;

std::vector<uint8_t> apiLengthWord(uint32_t length)
{
    return {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length >> 16),
            static_cast<uint8_t>(length >> 24)};
}

// 64 strangers from two addresses each announce the largest packet the framing allows and send 256 KiB of
// it: every one is closed at its length word (a stranger's packets hold 8 KiB at most), the client's
// resident size grows by a few MiB at most (42 MiB, and 8.5 GiB of address space, when the length word
// was trusted and the body kept), and a controller gets in beside them at once (it was refused, its
// address being full).
TEST_F(ClientApi_peer, StrangersAnnouncingTheLargestPacketCostLittleMemory)
{
    vexor::test::PeakResidentGrowth growth;
    ASSERT_TRUE(growth.valid());
    const auto vmKib = [] {
        const std::string status = vexor::test::readFile("/proc/self/status");
        return std::atol(status.c_str() + status.find("VmSize:") + 7);
    };
    const long vmBefore = vmKib();
    std::vector<std::unique_ptr<vexor::test::TlsTcpPeer>> strangers;
    for (int i = 0; i < 64; ++i) {
        strangers.push_back(connectPeer(i % 2 == 0 ? "127.0.0.2" : "127.0.0.3"));
        ASSERT_TRUE(strangers.back()->write(apiLengthWord(kApiLargestLengthWord))) << i;
        // The first 256 KiB of what it announced, which a trusting framing keeps (a closed one fails).
        strangers.back()->write(std::vector<uint8_t>(256 * 1024, 'b'), 2s);
    }
    resetWhenGone(strangers);
    for (size_t i = 0; i < strangers.size(); ++i) {
        ASSERT_TRUE(closedByServer(*strangers[i])) << i;
    }
    const auto start = std::chrono::steady_clock::now();
    auto controller = connectPeer("127.0.0.2");
    ASSERT_TRUE(authenticate(*controller, "viewer", "pw").success);
    const auto in = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    RecordProperty("peak_rss_growth_kib", static_cast<int>(growth.kib()));
    RecordProperty("virtual_growth_kib", static_cast<int>(vmKib() - vmBefore));
    RecordProperty("controller_in_ms", static_cast<int>(in.count()));
    // The sanitizers' shadow memory grows with every thread and allocation: the bound holds for the
    // program as built for use.
    if (!kApiUnderSanitizer) {
        EXPECT_LT(growth.kib(), 16 * 1024);
    }
    EXPECT_TRUE(log.contains("closed: a packet beyond the limit of 8192 bytes"));

    // Once authenticated, a packet as large as the protocol defines is taken (a layout text of 1 MiB).
    TNVPacket show(monitor_messages::kCmdLayoutState);
    vms_common::network::NVPacketTextWriter(show).write(std::string(1024 * 1024 - 1, 'x'));
    show.addField(monitor_messages::kFieldText, "Nowhere", 8, NVKind::Field);
    api->setUser("op", "Operator");
    EXPECT_EQ(read(*controller).commandId(), monitor_messages::kCmdUserLoggedIn);
    EXPECT_EQ(replyText(ask(*controller, std::move(show))), "Error: Monitor not found");
}

class ClientApiDeadline_peer : public ClientApi_peer {
protected:
    void prepare() override
    {
        auto& options = vms_common::kova_core_client::ClientEnvironment::instance().options;
        timeoutBefore = options.getInt(vms_common::kova_core_client::ClientOption::ApiAuthenticationTimeout);
        options.setInt(vms_common::kova_core_client::ClientOption::ApiAuthenticationTimeout, 1);
    }
    void TearDown() override
    {
        ClientApi_peer::TearDown();
        vms_common::kova_core_client::ClientEnvironment::instance().options.setInt(
            vms_common::kova_core_client::ClientOption::ApiAuthenticationTimeout, timeoutBefore);
    }
    int timeoutBefore = 10;
};

// A stranger that does not authenticate within the client option's seconds is closed; a peer that did is
// not.
TEST_F(ClientApiDeadline_peer, AStrangerIsClosedAtTheAuthenticationDeadline)
{
    const auto start = std::chrono::steady_clock::now();
    auto peer = connectPeer();
    auto stranger = connectPeer();
    ASSERT_TRUE(authenticate(*peer, "viewer", "pw").success);
    EXPECT_TRUE(closedByServer(*stranger));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
    EXPECT_TRUE(log.contains("has not authenticated within 1000 ms and is closed"));
    // Well past the deadline, the authenticated peer is still answered.
    vms_common::network::AuthorizationRequest authorization;
    TNVPacket packet(0);
    vms_common::network::nv::writePayload(authorization, packet);
    write(*peer, std::move(packet));
    vms_common::network::AuthorizationResponse answer;
    vms_common::network::nv::readPayload(answer, read(*peer));
    EXPECT_TRUE(answer.success);
}

// 32 idle strangers from the controller's own address and 32 from another fill every place a stranger can
// have: the controller still gets in at once (it took 32 strangers' leaving before), in the place of the
// oldest stranger of its address, and the authenticated places are not the strangers'.
TEST_F(ClientApi_peer, IdleStrangersNeverLockOutAPeerThatAuthenticates)
{
    std::vector<std::unique_ptr<vexor::test::TlsTcpPeer>> strangers;
    for (int i = 0; i < 64; ++i) {
        strangers.push_back(connectPeer(i < 32 ? "127.0.0.1" : "127.0.0.4"));
    }
    resetWhenGone(strangers);
    const auto start = std::chrono::steady_clock::now();
    auto controller = std::make_unique<vexor::test::TlsTcpPeer>(*context, static_cast<uint16_t>(api->listenPort()));
    ASSERT_TRUE(controller->handshaken()) << controller->error().message();
    ASSERT_EQ(read(*controller).commandId(), monitor_messages::kCmdGreeting);
    ASSERT_TRUE(authenticate(*controller, "admin", "pw").success);
    const auto in = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    RecordProperty("controller_in_ms", static_cast<int>(in.count()));
    EXPECT_LT(in, 10s) << "the controller waited for a stranger's deadline";
    EXPECT_TRUE(closedByServer(*strangers.front())) << "the oldest stranger of the address made room";
    EXPECT_TRUE(log.contains("the limit of 32 unauthenticated connections from one address is reached (127.0.0.1)"));

    // The controller's place is among the authenticated ones: more strangers do not push it out.
    for (int i = 0; i < 40; ++i) {
        strangers.push_back(connectPeer());
    }
    resetWhenGone(strangers);
    api->setUser("op", "Operator");
    EXPECT_EQ(read(*controller).commandId(), monitor_messages::kCmdUserLoggedIn);
}

// What the API pushes to its peers (video wall) reaches authenticated peers only: a stranger's first
// packet after the broadcasts is the answer to its own question. A peer that authenticates twice stays.
TEST_F(ClientApi_peer, BroadcastsReachAuthenticatedPeersOnly)
{
    auto peer = connectPeer();
    auto stranger = connectPeer();
    ASSERT_TRUE(authenticate(*peer, "viewer", "pw").success);
    // Authenticating again keeps the connection's place.
    ASSERT_TRUE(authenticate(*peer, "viewer", "pw").success);
    api->setUser("op", "Operator");
    api->setSetupMode(true);
    api->clearUser();
    EXPECT_EQ(read(*peer).commandId(), monitor_messages::kCmdUserLoggedIn);
    EXPECT_EQ(read(*peer).commandId(), monitor_messages::kCmdMonitorInformation);
    EXPECT_EQ(read(*peer).commandId(), monitor_messages::kCmdUserLoggedOut);
    vms_common::network::AuthorizationRequest authorization;
    TNVPacket packet(0);
    vms_common::network::nv::writePayload(authorization, packet);
    write(*stranger, std::move(packet));
    EXPECT_EQ(read(*stranger).commandId(), vms_common::network::kCmdAuthorizationResponse);
}

// 200 wrong authentications in one write: at most 5 answers, then the connection ends, and the requests
// after the fifth are neither checked against the user server nor answered (all 200 were checked before,
// one password login each). The close may reach the peer as a reset, which drops answers it has not read
// yet: the kernel resets a connection closed with the peer's bytes unread.
TEST_F(ClientApi_peer, PipelinedFailuresStopAtTheFifth)
{
    int32_t number = 0;
    auto peer = connectPeer(std::string(), &number);
    std::vector<uint8_t> burst;
    for (int i = 0; i < 200; ++i) {
        const std::vector<uint8_t> one = apiAuthenticationBytes("viewer", "wrong" + std::to_string(i));
        burst.insert(burst.end(), one.begin(), one.end());
    }
    ASSERT_TRUE(peer->write(burst));
    int answers = 0;
    while (!peer->readPacket(kApiWait).empty()) {
        ++answers;
    }
    EXPECT_GE(answers, 1);
    EXPECT_LE(answers, 5);
    // The connection has ended on the client's side once its parser has let go of every packet.
    ASSERT_TRUE(log.waitFor("Monitor " + std::to_string(number) + "(127.0.0.1) ended", kApiWait));
    EXPECT_EQ(verifications.load(), 5);
}

// A stranger's user name holding a line break and a forged log line stays inside its own line, escaped;
// a long one is cut (its 8 KiB-bounded packet would once have been logged whole).
TEST_F(ClientApi_peer, AStrangersUserNameNeitherForgesNorFloodsLogLines)
{
    struct NameCase {
        std::string name;
        std::string logged;
    };
    const std::string forged = "x\r\n(0001) (INFO) user admin logged in";
    const NameCase cases[] = {
        {forged, "'x\\r\\n(0001) (INFO) user admin logged in'"},
        {std::string(6000, 'n'), "'" + std::string(256, 'n') + "...(6000 bytes)'"},
        {"\x1b[2J" + std::string("screen"), "'\\x1b[2Jscreen'"},
    };
    for (const NameCase& c : cases) {
        auto peer = connectPeer();
        vms_common::network::AuthenticationRequest request;
        request.username = c.name;
        request.hashedPassword = crypto::hashPassword("wrong");
        TNVPacket packet(0);
        vms_common::network::nv::writePayload(request, packet);
        write(*peer, std::move(packet));
        EXPECT_EQ(read(*peer).commandId(), vms_common::network::kCmdAuthenticationResponse);
        EXPECT_TRUE(log.waitFor("API: authentication 1 of " + c.logged + " from host '127.0.0.1' failed", kApiWait))
            << c.logged;
    }
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos) << line;
        EXPECT_LT(line.size(), 1024U) << line.substr(0, 80);
    }
}

// Macro actions of the command API run only while a user is logged in here, and the web requests among
// them ("get", "post", "put", "update", "delete", which reach any address with the peer's body and
// credentials) only for an administrator.
TEST_F(ClientApi_peer, MacroActionsNeedAUserHereAndWebRequestsAnAdministrator)
{
    std::vector<std::string> executed;
    api->executeApiAction = [&](const vms_common::kova_core::TAction& action,
                                const vms_common::kova_core_client::ApiActionSource&) {
        executed.push_back(action.text);
        return true;
    };
    auto viewer = connectPeer();
    auto admin = connectPeer();
    ASSERT_TRUE(authenticate(*viewer, "viewer", "pw").success);
    ASSERT_TRUE(authenticate(*admin, "admin", "pw").success);
    struct ActionCase {
        bool userHere;
        bool byAdmin;
        std::string action;
        std::string reply;  // empty: executed, no answer
    };
    const ActionCase cases[] = {
        {false, false, "selectlayout", "Error: No userlogin"},
        {false, true, "post", "Error: No userlogin"},
        {true, false, "get", "Error: Unauthorized"},
        {true, false, "POST", "Error: Unauthorized"},
        {true, false, "Put", "Error: Unauthorized"},
        {true, false, "update", "Error: Unauthorized"},
        {true, false, "delete", "Error: Unauthorized"},
        {true, false, "selectlayout", ""},
        {true, true, "post", ""},
    };
    bool userHere = false;
    for (const ActionCase& c : cases) {
        if (c.userHere != userHere) {
            api->setUser("op", "Operator");
            EXPECT_EQ(read(*viewer).commandId(), monitor_messages::kCmdUserLoggedIn);
            EXPECT_EQ(read(*admin).commandId(), monitor_messages::kCmdUserLoggedIn);
            userHere = true;
        }
        vexor::test::TlsTcpPeer& from = c.byAdmin ? *admin : *viewer;
        executed.clear();
        vms_common::kova_core::TAction action(c.action, false);
        action.setValueText("https://10.9.9.9/");
        TNVPacket packet(0);
        action.writeTo(packet);
        write(from, std::move(packet));
        ASSERT_TRUE(ui.runNext()) << c.action;
        if (c.reply.empty()) {
            EXPECT_EQ(executed, std::vector<std::string>{c.action});
        } else {
            EXPECT_TRUE(executed.empty()) << c.action;
            EXPECT_EQ(replyText(read(from)), c.reply) << c.action;
        }
    }
}

TEST_F(ClientApi_peer, TlsOneTwoIsServedAndOneThreeRefused)
{
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    const std::string connect = "127.0.0.1:" + std::to_string(api->listenPort());
    const std::vector<std::string> environment = {"SSL_CERT_FILE=" + certificates.caFile(), "PATH=/usr/bin:/bin"};
    vexor::test::ChildProgram twelve(openssl, {"openssl", "s_client", "-connect", connect, "-tls1_2", "-brief"},
                                     environment);
    const auto twelveEnd = twelve.wait(kApiWait);
    ASSERT_TRUE(twelveEnd.ended);
    EXPECT_NE(twelve.output().find("Protocol version: TLSv1.2"), std::string::npos) << twelve.output();
    vexor::test::ChildProgram thirteen(openssl, {"openssl", "s_client", "-connect", connect, "-tls1_3", "-brief"},
                                       environment);
    const auto thirteenEnd = thirteen.wait(kApiWait);
    ASSERT_TRUE(thirteenEnd.ended);
    EXPECT_EQ(thirteen.output().find("Protocol version: TLSv1.3"), std::string::npos) << thirteen.output();
    EXPECT_NE(thirteenEnd.exitCode, 0) << thirteen.output();
}

TEST_F(ClientApi_peer, TheLocalSocketGreetsAndLivesInAFolderOfThisUserOnly)
{
    vexor::test::TlsLocalPeer peer(*context, api->localSocketPath);
    ASSERT_TRUE(peer.handshaken());
    EXPECT_EQ(apiParsed(peer.readPacket(kApiWait)).commandId(), monitor_messages::kCmdGreeting);

    // The default place: the per-user runtime folder, closed to everyone else.
    ClientCommandApi second(vexor::test::freeLoopbackPort());
    second.certificateFolder = certificates.folder();
    second.init();
    std::string runtime;
    ASSERT_EQ(vexor::platform::userRuntimeFolder(runtime), 0);
    EXPECT_EQ(second.localSocketPath.rfind(runtime, 0), 0U) << second.localSocketPath;
    struct stat status {};
    ASSERT_EQ(::stat(runtime.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700U);
    second.stop();
}

// The local socket serves this user only: a peer of another user is closed on at once, before the TLS
// handshake, even where the folder and the socket file would let it in (the check is the peer's user id
// as the kernel reports it, not the file modes).
TEST_F(ClientApi_peer, TheLocalSocketClosesOnAPeerOfAnotherUser)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user's peer needs the tests to run as root";
    }
    std::string folder = "/tmp/vexor-api-peer-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    ClientCommandApi open(vexor::test::freeLoopbackPort());
    open.certificateFolder = certificates.folder();
    open.localSocketPath = folder + "/api.sock";
    open.init();
    ASSERT_TRUE(vexor::test::waitForListeningPort(static_cast<unsigned short>(open.listenPort()), kApiWait));
    ASSERT_TRUE(vexor::test::waitForListeningLocalSocket(open.localSocketPath, kApiWait));
    ASSERT_EQ(::chmod(open.localSocketPath.c_str(), 0666), 0);

    const std::string path = open.localSocketPath;
    const std::string seen = vexor::test::runUnprivileged([&path]() -> std::string {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            return std::string("connect failed: ") + std::strerror(errno);
        }
        // A served peer would wait here for its handshake; a refused one reads the end at once.
        pollfd ready{fd, POLLIN, 0};
        const int events = ::poll(&ready, 1, 20000);
        char byte = 0;
        const ssize_t got = events == 1 ? ::read(fd, &byte, 1) : -1;
        ::close(fd);
        return events == 1 && got == 0 ? "closed" : "served";
    });
    open.stop();
    std::filesystem::remove_all(folder);
    EXPECT_EQ(seen, "closed");

    // This user is still served on the same socket kind.
    vexor::test::TlsLocalPeer peer(*context, api->localSocketPath);
    ASSERT_TRUE(peer.handshaken());
    EXPECT_EQ(apiParsed(peer.readPacket(kApiWait)).commandId(), monitor_messages::kCmdGreeting);
}

// Without a certificate (an installation that has not set the API up) the API stays off with one
// informational line and no error.
TEST(ClientApiWithoutCertificate, StaysOffWithOneInformationalLine)
{
    vexor::test::ScopedLogCapture log;
    vexor::test::TempDir dir;
    ClientCommandApi api(vexor::test::freeLoopbackPort());
    api.certificateFolder = dir.path();
    api.localSocketPath = dir.file("api.sock");
    api.init();
    api.stop();
    // Only the API's lines and the listener's: other threads of the test program log meanwhile.
    std::vector<vexor::test::RecordingLogSink::Line> lines;
    for (const auto& line : log.sink().lines()) {
        if (line.text.rfind("API:", 0) == 0 || line.text.find("TKova") != std::string::npos) {
            lines.push_back(line);
        }
    }
    ASSERT_EQ(lines.size(), 1U) << lines.back().text;
    EXPECT_EQ(lines[0].kind, "info");
    EXPECT_EQ(lines[0].text, "API: no certificate in '" + dir.path() + "/'; the command API is off");
    struct stat status {};
    EXPECT_NE(::stat(dir.file("api.sock").c_str(), &status), 0) << "the local socket is not served either";
}

}  // namespace

namespace {

// Before any login, peers are checked at the user server the client was started for (the start
// argument's host, on the default port), so that a client without a user can take an administrator's
// login command; without such a host no peer passes. In a network namespace of its own for port 443.
TEST(ClientApiBeforeLogin_peer_netns, PeersAreCheckedAtTheHostTheClientWasStartedFor)
{
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(
        []() -> std::string {
            vexor::test::TempDir dir;
            vexor::test::ServerCertificates certificates;
            if (!certificates.make()) {
                return "no certificates";
            }
            ::setenv("SSL_CERT_FILE", certificates.caFile().c_str(), 1);
            ::unsetenv("VEXOR_BYPASS_HTTP_PROXY");
            ::unsetenv("VEXOR_DISABLE_TLS");
            vexor::test::HttpStandin::Options options;
            options.port = 443;
            options.certificate = certificates.folder() + "server.pem";
            options.key = certificates.folder() + "server.key";
            options.accounts = {{"admin", "pw", R"({"success": true, "userId": "uid-admin", "foreignKey": "",
                                                 "username": "admin", "isAdmin": true, "firstLogin": false})"}};
            vexor::test::HttpStandin users(options);
            if (!users.ok()) {
                return "no user server";
            }
            CurrentLogin::instance().reset();
            auto& environment = vms_common::kova_core_client::ClientEnvironment::instance();
            environment.host.clear();
            ClientCommandApi api(vexor::test::freeLoopbackPort());
            api.certificateFolder = certificates.folder();
            api.localSocketPath = dir.file("api.sock");
            api.videoWallEnabled = [] { return true; };
            api.init();
            if (!vexor::test::waitForListeningPort(static_cast<unsigned short>(api.listenPort()), kApiWait)) {
                return "the API does not listen";
            }
            auto context = vexor::test::testClientContext(certificates.caFile());
            vexor::test::TlsTcpPeer peer(context, static_cast<uint16_t>(api.listenPort()));
            if (!peer.handshaken() ||
                apiParsed(peer.readPacket(kApiWait)).commandId() != monitor_messages::kCmdGreeting) {
                return "no greeting";
            }
            const auto authenticate = [&] {
                vms_common::network::AuthenticationRequest request;
                request.username = "admin";
                request.hashedPassword = crypto::hashPassword("pw");
                TNVPacket packet(0);
                vms_common::network::nv::writePayload(request, packet);
                peer.write(apiBytes(packet));
                vms_common::network::AuthenticationResponse response;
                vms_common::network::nv::readPayload(response, apiParsed(peer.readPacket(kApiWait)));
                return std::string(response.success ? "success" : "failure") + (response.isAdmin ? " admin" : "");
            };
            std::string result = "no host: " + authenticate();
            environment.host = "127.0.0.1";
            result += ", start argument's host: " + authenticate();
            size_t logins = 0;
            for (const auto& request : users.requests()) {
                logins += request.path == "/authentication/v1/basic" ? 1 : 0;
            }
            result += ", logins " + std::to_string(logins);
            api.stop();
            environment.host.clear();
            return result;
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "no host: failure, start argument's host: success admin, logins 1");
}

}  // namespace
