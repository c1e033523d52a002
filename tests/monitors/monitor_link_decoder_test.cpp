// A decoder station's monitor (kind 1) against the recording-server stand-in playing the station, in a
// network namespace of the test's own so that the link takes the station's real port, 51410. The stand-in
// speaks plain NVPacket; socat terminates the link's TLS on 51410 in front of it, with the test authority's
// certificate, so the link verifies the station as it would a real one.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "common/http/login/http_current_login.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/child_program.h"
#include "tests/common/post_recorder.h"
#include "tests/common/scoped_env.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/mainwindow/mainwindow_test_support.h"
#include "tests/network/server_test_support.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using vms_common::network::TNVPacket;

constexpr auto kDecoderWait = 20s;
constexpr uint16_t kDecoderStationPort = 51410;
constexpr uint32_t kDecoderLayoutCommand = 0x200C0002;

// In the namespace: the station, its TLS front, a decoder monitor that sends it a layout, a drop, and the
// next send. What was seen, as JSON.
std::string decoderStationRun(const std::string& socat, const std::string& folder)
{
    mainwindow_test::app();
    vexor::test::PostRecorder posts;
    nlohmann::json report;
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.userName = "op";
        record.credential = crypto::encrypt("secret").value_or("");
    });
    vexor::test::NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-op"}};
    vexor::test::NvRecordingServer station(options);
    vexor::test::ChildProgram front(socat,
                                    {"socat",
                                     "OPENSSL-LISTEN:" + std::to_string(kDecoderStationPort) + ",reuseaddr,fork,cert=" +
                                         folder + "server.pem,key=" + folder + "server.key,verify=0",
                                     "TCP:127.0.0.1:" + std::to_string(station.commandPort())},
                                    {"PATH=/usr/bin:/bin"});
    if (!vexor::test::waitForListeningPort(kDecoderStationPort, kDecoderWait)) {
        return "no TLS front: " + front.output();
    }

    TKovaMonitor monitor{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    monitor.setName("Station 1");
    monitor.setAddress("127.0.0.1");
    monitor.setType(ILayoutMonitorView::kDecoder);
    TNVPacket command(0);
    monitor_messages::writeNamedRequest(command, kDecoderLayoutCommand, "layout");
    report["sent"] = monitor.send(command);
    const auto login = station.waitForPacket(0x20020002, kDecoderWait);
    if (login) {
        std::string user;
        login->packet().hasString(vms_common::network::kNVTextFieldId, user);
        report["loginUser"] = user;
    }
    report["layoutReceived"] = station.waitForPacketCount(kDecoderLayoutCommand, 1, kDecoderWait);
    report["connected"] = monitor.peer().isConnected();
    // A link that came back by itself would do so within this pause.
    monitor.peer().link()->setReconnectPause(1);

    // The report of the connection itself first: counted as the drop's, it would let the test send again
    // before the link has taken the drop in.
    report["upSeen"] = posts.waitFor(83, 1, kDecoderWait);
    const size_t statesBefore = posts.count(83);
    station.dropConnections(vexor::test::NvRecordingServer::Channel::Command);
    report["dropSeen"] = posts.waitFor(83, statesBefore + 1, kDecoderWait);
    report["connectedAfterDrop"] = monitor.peer().isConnected();
    report["acceptedAfterDrop"] = station.acceptedCount(vexor::test::NvRecordingServer::Channel::Command);

    report["sentAgain"] = monitor.send(command);
    report["acceptedAgain"] =
        station.waitForAccepted(vexor::test::NvRecordingServer::Channel::Command, 2, kDecoderWait);
    report["layoutAgain"] = station.waitForPacketCount(kDecoderLayoutCommand, 2, kDecoderWait);
    // The server records each packet as it reads it; the login is awaited rather than read at once.
    station.waitForPacketCount(0x20020002, 2, kDecoderWait);
    report["secondLogins"] = station.received(0x20020002).size();
    // On the second connection too the login comes before the layout.
    std::vector<uint32_t> secondCommands;
    for (const vexor::test::NvRecordingServer::ReceivedPacket& packet : station.received()) {
        if (packet.channel == vexor::test::NvRecordingServer::Channel::Command && packet.connection == 2 &&
            (packet.command == 0x20020002 || packet.command == kDecoderLayoutCommand)) {
            secondCommands.push_back(packet.command);
        }
    }
    report["secondConnectionOrder"] = secondCommands;
    CurrentLogin::instance().reset();
    return report.dump();
}

TEST(MonitorLinkDecoder_peer_netns, TheStationOn51410LogsTheLinkInAndADropStaysDownUntilTheNextSend)
{
    VEXOR_REQUIRE_PROGRAM(socat, "socat");
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    vexor::test::ServerCertificates certificates;
    ASSERT_TRUE(certificates.make());
    const vexor::test::ScopedEnv trust("SSL_CERT_FILE", certificates.caFile().c_str());

    const vexor::test::NamespaceRun run =
        vexor::test::runInNetworkNamespace([&] { return decoderStationRun(socat, certificates.folder()); }, 120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json seen = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_TRUE(seen.is_object()) << run.text;

    // Logged in by connection type 4 as this client's operator, then the layout.
    EXPECT_EQ(seen["sent"], true);
    EXPECT_EQ(seen["loginUser"], "op");
    EXPECT_EQ(seen["layoutReceived"], true);
    EXPECT_EQ(seen["connected"], true);
    EXPECT_EQ(seen["upSeen"], true);
    // The drop: down, and not connected again by itself.
    EXPECT_EQ(seen["dropSeen"], true);
    EXPECT_EQ(seen["connectedAfterDrop"], false);
    EXPECT_EQ(seen["acceptedAfterDrop"], 1);
    // The next send connects and logs in again.
    EXPECT_EQ(seen["sentAgain"], true);
    EXPECT_EQ(seen["acceptedAgain"], true);
    EXPECT_EQ(seen["layoutAgain"], true);
    EXPECT_EQ(seen["secondLogins"], 2);
    EXPECT_EQ(seen["secondConnectionOrder"], nlohmann::json::array({0x20020002, kDecoderLayoutCommand}));
}

}  // namespace
