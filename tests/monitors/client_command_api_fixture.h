// The command API under test over real TLS on 127.0.0.1: a client option set, a monitor, the API with a
// certificate of its own and a peer check that counts its calls, and the test's peers and their packets.
#pragma once

#include "client/monitors/api/client_command_api.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/layouts/layout.h"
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

namespace monitors_test {

using namespace std::chrono_literals;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

inline constexpr auto kApiWait = 20s;

inline vms_common::network::TNVPacket apiParsed(const std::vector<uint8_t>& bytes)
{
    TNVPacket packet{vms_common::network::NVStreamHandle()};
    packet.setStream(vexor::test::golden::streamOf(bytes));
    return packet;
}

inline std::vector<uint8_t> apiBytes(vms_common::network::TNVPacket& packet)
{
    packet.finish();
    return vexor::test::golden::bytesOf(packet);
}

// An authentication request's bytes, with the password hashed as peers send it.
inline std::vector<uint8_t> apiAuthenticationBytes(const std::string& user, const std::string& password)
{
    vms_common::network::AuthenticationRequest request;
    request.username = user;
    request.hashedPassword = crypto::hashPassword(password);
    vms_common::network::TNVPacket packet(0);
    vms_common::network::nv::writePayload(request, packet);
    return apiBytes(packet);
}

inline vms_common::network::TNVPacket apiNamed(uint32_t command, const std::string& name)
{
    TNVPacket packet(0);
    monitor_messages::writeNamedRequest(packet, command, name);
    return packet;
}

class ClientApi_peer : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certificates.make());
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certificates.caFile().c_str());
        context = std::make_unique<boost::asio::ssl::context>(vexor::test::testClientContext(certificates.caFile()));
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.userName = "op";
            record.userId = "uid-op";
            record.credential = crypto::encrypt("pw").value_or("");
        });
        monitors = std::make_unique<MonitorsCtrl>(dir.file("localmonitors.ini"));
        monitors->init({});
        ASSERT_GE(monitors->locals().count(), 1);
        local = monitors->locals().findByName("Monitor 1");
        ASSERT_NE(local, nullptr);

        api = std::make_unique<ClientCommandApi>(vexor::test::freeLoopbackPort());
        api->certificateFolder = certificates.folder();
        api->localSocketPath = dir.file("api.sock");
        api->monitors = monitors.get();
        api->videoWallEnabled = [this] { return wall; };
        api->verifyPeer =
            [this](const std::string& user,
                   const std::string& hashed) -> std::optional<vms_common::network::AuthenticationResponse> {
            ++verifications;
            vms_common::network::AuthenticationResponse answer;
            answer.success = hashed == crypto::hashPassword("pw") && (user == "admin" || user == "viewer");
            answer.isAdmin = user == "admin";
            return answer;
        };
        prepare();
        api->init();
        // The listener binds on its own threads, the port and the local socket each on one of them.
        ASSERT_TRUE(vexor::test::waitForListeningPort(static_cast<unsigned short>(api->listenPort()), kApiWait));
        ASSERT_TRUE(vexor::test::waitForListeningLocalSocket(api->localSocketPath, kApiWait));
    }
    void TearDown() override
    {
        if (local != nullptr) {
            local->setLayout(nullptr);
        }
        // Null when the set-up stopped before making it (no certificate could be made).
        if (api) {
            api->stop();
        }
        CurrentLogin::instance().reset();
    }
    // Before init: what a test changes of the API or the options.
    virtual void prepare() {}

    // A peer from the loopback address (127.0.0.1 when empty), greeted; its connection number (the
    // greeting's connection id, which names the connection in the log) when asked for.
    std::unique_ptr<vexor::test::TlsTcpPeer> connectPeer(const std::string& from = std::string(),
                                                         int32_t* number = nullptr)
    {
        auto peer = std::make_unique<vexor::test::TlsTcpPeer>(*context, static_cast<uint16_t>(api->listenPort()), from);
        EXPECT_TRUE(peer->handshaken()) << peer->error().message();
        const TNVPacket greeting = apiParsed(peer->readPacket(kApiWait));
        EXPECT_EQ(greeting.commandId(), monitor_messages::kCmdGreeting);
        if (number != nullptr) {
            *number = 0;
            greeting.getValue(monitor_messages::kFieldConnectionId, *number);
        }
        return peer;
    }
    // Peers that go with a reset rather than a close keep no port of theirs in TIME_WAIT, where it would
    // stop a later test's listener from binding it (its port is picked from the same range).
    static void resetWhenGone(std::vector<std::unique_ptr<vexor::test::TlsTcpPeer>>& peers)
    {
        for (const auto& peer : peers) {
            boost::system::error_code ignored;
            peer->stream().next_layer().set_option(boost::asio::socket_base::linger(true, 0), ignored);
        }
    }
    // True when the server ended the connection: a read that ends with an error other than the time-out.
    static bool closedByServer(vexor::test::TlsTcpPeer& peer)
    {
        while (!peer.readPacket(kApiWait).empty()) {}
        return peer.lastError() && peer.lastError() != boost::asio::error::operation_aborted;
    }
    TNVPacket read(vexor::test::TlsTcpPeer& peer) { return apiParsed(peer.readPacket(kApiWait)); }
    void write(vexor::test::TlsTcpPeer& peer, TNVPacket packet) { ASSERT_TRUE(peer.write(apiBytes(packet))); }
    // A packet that goes to the UI thread: written, its handler run, the first answer read.
    TNVPacket ask(vexor::test::TlsTcpPeer& peer, TNVPacket packet)
    {
        write(peer, std::move(packet));
        EXPECT_TRUE(ui.runNext());
        return read(peer);
    }
    vms_common::network::AuthenticationResponse authenticate(vexor::test::TlsTcpPeer& peer, const std::string& user,
                                                             const std::string& password)
    {
        vms_common::network::AuthenticationRequest request;
        request.username = user;
        request.hashedPassword = crypto::hashPassword(password);
        TNVPacket packet(0);
        vms_common::network::nv::writePayload(request, packet);
        write(peer, std::move(packet));
        const TNVPacket answer = read(peer);
        EXPECT_EQ(answer.commandId(), vms_common::network::kCmdAuthenticationResponse);
        vms_common::network::AuthenticationResponse response;
        vms_common::network::nv::readPayload(response, answer);
        return response;
    }
    static std::string replyText(const TNVPacket& packet)
    {
        EXPECT_EQ(packet.commandId(), monitor_messages::kCmdReplyText);
        return monitor_messages::readFirstText(packet).value_or("<none>");
    }

    vexor::test::WaitingLogCapture log;
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    vexor::test::ServerCertificates certificates;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    std::unique_ptr<boost::asio::ssl::context> context;
    ApiUiQueue ui;
    std::unique_ptr<MonitorsCtrl> monitors;
    TKovaMonitor* local = nullptr;
    std::unique_ptr<ClientCommandApi> api;
    bool wall = true;
    std::atomic<int> verifications{0};
};

}  // namespace monitors_test
