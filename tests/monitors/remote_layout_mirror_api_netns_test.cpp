// The remote layout against the other client's real command API: in a network namespace of its own the API
// listens on its fixed port 51413 with its TLS certificate, its macro actions going to a recorder where the
// macro engine would take them; a monitor of kind 2 links to it as the operator, and the remote layout over
// that monitor mirrors what the API's monitor shows and relays the operator's pointer actions to it.
#include "client/monitors/api/client_command_api.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/remote/remote_layout_mirror.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"
#include "common/http/login/http_current_login.h"
#include "common/macros/actions/macro_action.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/mainwindow/mainwindow_test_support.h"
#include "tests/monitors/monitors_api_ui_queue.h"
#include "tests/network/nvpacket_golden.h"
#include "tests/network/server_test_support.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::network::TNVPacket;

constexpr int kApiPort = 51413;
constexpr auto kMirrorApiWait = 20s;

// The packet as the monitor's link reads it off the wire.
TNVPacket mirrorApiOverTheWire(TNVPacket packet)
{
    packet.finish();
    TNVPacket parsed{vms_common::network::NVStreamHandle()};
    parsed.setStream(vexor::test::golden::streamOf(vexor::test::golden::bytesOf(packet)));
    return parsed;
}

// Runs what the API and the links post to the UI thread (this thread) until the condition holds; false when
// nothing more came in time. Every step that the condition waits for posts, so each wait ends on an event.
bool mirrorApiRunUntil(monitors_test::ApiUiQueue& ui, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + kMirrorApiWait;
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ui.runNext(left)) {
            return false;
        }
    }
    return true;
}

// One client's monitor "M" behind the real command API, another client's monitor "m" linked to it and the
// remote layout over that monitor; what the steps saw, one line each.
std::string mirrorApiStory(const std::string& certificateFolder)
{
    std::ostringstream out;
    vexor::test::TempDir dir;
    monitors_test::ApiUiQueue ui;
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.userName = "op";
        record.userId = "uid-op";
        record.credential = crypto::encrypt("pw").value_or("");
    });

    // ---- The other client: its monitor and its command API on the fixed port.
    MonitorsCtrl monitors(dir.file("localmonitors.ini"));
    monitors.init({});
    TKovaMonitor* local = monitors.locals().findByName("Monitor 1");
    if (local == nullptr) {
        return "no local monitor";
    }
    local->setName("M");
    struct Executed {
        std::string kind;
        std::string value;
    };
    std::vector<Executed> executed;
    ClientCommandApi api(kApiPort);
    api.certificateFolder = certificateFolder;
    api.localSocketPath = dir.file("api.sock");
    api.monitors = &monitors;
    api.videoWallEnabled = [] { return true; };
    api.verifyPeer = [](const std::string& user,
                        const std::string& hashed) -> std::optional<vms_common::network::AuthenticationResponse> {
        vms_common::network::AuthenticationResponse answer;
        answer.success = user == "op" && hashed == crypto::hashPassword("pw");
        return answer;
    };
    // Where the macro engine's executeApiAction would take the action.
    api.executeApiAction = [&executed](const vms_common::kova_core::TAction& action,
                                       const vms_common::kova_core_client::ApiActionSource&) {
        executed.push_back({action.text, action.getString("value")});
        return true;
    };
    api.init();
    if (!vexor::test::waitForListeningPort(static_cast<unsigned short>(kApiPort), kMirrorApiWait)) {
        return "the command API does not listen on 51413";
    }
    api.setUser("op", "Operator");
    TLayout shown;
    shown.sectionName = "L";
    local->setLayout(&shown);

    // ---- This client: the other client's monitor, its link on the kind's own port.
    std::mutex seenMutex;
    std::set<uint32_t> seen;
    auto remote = std::make_unique<TKovaMonitor>(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
    remote->setName("m");
    remote->setAddress("127.0.0.1");
    remote->peer().setPacketHandler([&](const TNVPacket* packet) {
        {
            std::lock_guard<std::mutex> lock(seenMutex);
            seen.insert(packet->commandId());
        }
        // Wakes the UI thread's wait.
        ui.postObject(112, std::make_shared<std::function<void()>>([] {}), false);
    });
    remote->setType(ILayoutMonitorView::kRemoteClient);
    const bool loggedIn = mirrorApiRunUntil(ui, [&] {
        std::lock_guard<std::mutex> lock(seenMutex);
        return seen.count(monitor_messages::kCmdUserLoggedIn) > 0;
    });
    out << "logged in: " << (loggedIn ? "yes" : "no") << "\n";

    auto mirror = std::make_unique<RemoteLayoutMirror>();
    int applied = 0;
    mirror->onLayoutReceived = [&applied](kova::TIniFile*) { ++applied; };
    mirror->setRemoteKovaMonitor(remote.get());

    // The layout state asked for: its monitor name is "M", the monitor here "m".
    remote->peer().requestRemoteLayout();
    const bool first = mirrorApiRunUntil(ui, [&] { return applied == 1; });
    out << "state of M on m: " << (first ? "applied" : "not applied") << ", layout " << mirror->sectionName
        << ", monitor " << mirror->remoteMonitorName() << "\n";

    // States the command API never writes (it writes five items and the kind "RemoteLayout"), handed to the
    // linked monitor as its link's thread hands what it read; then the API's next state, after them in the
    // queue.
    TNVPacket written(0);
    api.writeLayoutState(local, written);
    std::optional<monitor_messages::LayoutState> state =
        monitor_messages::readLayoutState(mirrorApiOverTheWire(std::move(written)));
    if (!state) {
        return out.str() + "the API wrote no layout state";
    }
    state->kind = "remotelayout";
    TNVPacket otherCase(0);
    monitor_messages::writeLayoutState(otherCase, *state);
    const TNVPacket otherCaseRead = mirrorApiOverTheWire(std::move(otherCase));
    remote->peer().ReceiveCommandPacket(&otherCaseRead);
    TNVPacket fourItems(monitor_messages::kCmdLayoutState);
    for (const std::string& item : {state->layoutText, std::string("M"), std::string("RemoteLayout"), std::string()}) {
        fourItems.addField(monitor_messages::kFieldText, item.c_str(), static_cast<int32_t>(item.size() + 1),
                           vms_common::network::NVKind::Field);
    }
    const TNVPacket fourItemsRead = mirrorApiOverTheWire(std::move(fourItems));
    remote->peer().ReceiveCommandPacket(&fourItemsRead);
    TLayout next;
    next.sectionName = "L2";
    local->setLayout(&next);
    api.monitorLayoutChanged(local);
    const bool second = mirrorApiRunUntil(ui, [&] { return mirror->sectionName == "L2"; });
    out << "kind remotelayout and four items, then the next state: " << (second ? "reached" : "not reached")
        << ", applied " << applied << " in all\n";
    local->setLayout(&shown);
    api.monitorLayoutChanged(local);
    mirrorApiRunUntil(ui, [&] { return mirror->sectionName == "L"; });

    // ---- The relayed pointer actions, each followed by a marker: what the API executed up to the marker
    // is the action's whole effect.
    int markers = 0;
    const auto relayed = [&](const std::function<void()>& act) {
        const size_t before = executed.size();
        act();
        const std::string marker = std::to_string(++markers);
        mirror->sendRemoteAction("marker", marker);
        const bool reached = mirrorApiRunUntil(ui, [&] {
            return !executed.empty() && executed.back().kind == "marker" && executed.back().value == marker;
        });
        std::vector<Executed> effect;
        if (reached) {
            effect.assign(executed.begin() + static_cast<std::ptrdiff_t>(before), executed.end() - 1);
        }
        return std::make_pair(reached, effect);
    };
    const auto describe = [](const std::pair<bool, std::vector<Executed>>& result) {
        if (!result.first) {
            return std::string("the marker never came");
        }
        std::string text;
        for (const Executed& action : result.second) {
            text += (text.empty() ? "" : " then ") + action.kind + " " + action.value;
        }
        return text.empty() ? std::string("nothing") : text;
    };
    out << "press at 10, 20: " << describe(relayed([&] { mirror->relayMouseDown("P", 10, 20); })) << "\n";
    out << "wheel -120 at 5, 6: " << describe(relayed([&] { mirror->relayWheel("P", -120, 5, 6); })) << "\n";
    // The move counter runs over the whole process: of eight moves in a row, exactly two are sent, four apart.
    const auto moves = relayed([&] {
        for (int i = 0; i < 8; ++i) {
            mirror->relayMouseMove("P", i, i);
        }
    });
    std::vector<int> movedTo;
    bool onlyMoves = moves.first;
    for (const Executed& action : moves.second) {
        const size_t colon = action.value.find(':');
        onlyMoves = onlyMoves && action.kind == "layoutobjectmousemove" && action.value.rfind("M.L.P:", 0) == 0;
        movedTo.push_back(colon == std::string::npos ? -1 : std::atoi(action.value.c_str() + colon + 1));
    }
    out << "eight moves: " << movedTo.size() << " sent"
        << (onlyMoves && movedTo.size() == 2 && movedTo[1] - movedTo[0] == 4 ? ", four apart" : ", not four apart")
        << "\n";
    out << "release at 7, 8: " << describe(relayed([&] { mirror->relayMouseUp("P", 7, 8); })) << "\n";

    mirror.reset();
    remote.reset();
    local->setLayout(nullptr);
    api.stop();
    CurrentLogin::instance().reset();
    return out.str();
}

class RemoteLayoutMirrorApi_peer_netns : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    vexor::test::ServerCertificates certificates;
};

TEST_F(RemoteLayoutMirrorApi_peer_netns, RelayedActionsReachTheApisExecutorAndItsStatesTheMirror)
{
    ASSERT_TRUE(certificates.make());
    const std::string folder = certificates.folder();
    const std::string trust = certificates.caFile();
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace(
        [&] {
            vexor::test::ScopedEnv trusted("SSL_CERT_FILE", trust.c_str());
            return mirrorApiStory(folder);
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "logged in: yes\n"
                        "state of M on m: applied, layout L, monitor M\n"
                        "kind remotelayout and four items, then the next state: reached, applied 2 in all\n"
                        "press at 10, 20: layoutobjectmousedown M.L.P:10,20\n"
                        "wheel -120 at 5, 6: layoutobjectmousewheel M.L.P:5,6,-120\n"
                        "eight moves: 2 sent, four apart\n"
                        "release at 7, 8: layoutobjectmousemove M.L.P:7,8 then layoutobjectmouseup M.L.P:7,8\n");
}

}  // namespace
