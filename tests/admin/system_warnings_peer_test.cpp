// The system events controller acknowledging back to a recording-server stand-in: one 0x40110065 packet
// per selected event of a known server, each holding the signal's parameter text marked handled and its
// time as eight little-endian bytes; nothing for an event whose server is not in the list; and the audit
// lines of the operator.
#include "client/admin/system/ctrl_system_warnings.h"

#include "common/base/threads/thread_locks.h"
#include "common/http/login/http_current_login.h"
#include "common/macros/signals/macro_signal.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/admin/admin_test_app.h"
#include "tests/common/post_recorder.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/peers/nvpacket_recording_server.h"

#include "ui_system_warnings_dialog.h"

#include <QTableWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vms_common::kova_core::TSignal;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

size_t swpCountLines(const vexor::test::RecordingLogSink& sink, const std::string& part)
{
    size_t n = 0;
    for (const auto& line : sink.lines()) {
        n += line.text.find(part) != std::string::npos ? 1 : 0;
    }
    return n;
}

// The value bytes of the first field with that id; empty when there is none.
std::vector<uint8_t> swpField(const vms_common::network::TNVPacket& packet, uint32_t id)
{
    for (const auto& item : packet.items()) {
        if (item.id == id) {
            return std::vector<uint8_t>(item.data, item.data + item.size);
        }
    }
    return {};
}

class SystemWarnings_peer : public ::testing::Test {
protected:
    static NvRecordingServer::Options options()
    {
        NvRecordingServer::Options o;
        o.version = "2.6.0";
        o.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", true}};
        return o;
    }

    void SetUp() override
    {
        CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.userName = "u1"; });
        auto session = std::make_unique<TKovaServer>();
        session->SetHost("127.0.0.1");
        session->SetPorts(server.commandPort(), server.streamPort());
        session->SetClientIdentity(77, "Test desk");
        session->SetDescription("Recorder One");
        session->Connection().Client().setConnectTimeoutMs(15000);
        ASSERT_TRUE(
            session->Connection().Connect(std::make_unique<vms_common::network::FederatedAuthenticator>("uid-1", "op"),
                                          vms_common::network::NVMessageClient::LoggedIn));
        // The id the server's settings would announce; the settings exchange is not what this test is about.
        session->serverId = 4711;
        {
            kova::TWriteLocker writer(*servers.lock);
            servers.AddServer(session.release());
        }
        ctrl.setServerList(&servers);
        ctrl.followupPath = "/nonexistent/EventFollowup.ini";
        ctrl.inform = [this](const QString&) { ++informed; };
        ctrl.init();
    }
    void TearDown() override
    {
        servers.StopAll();
        CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.userName.clear(); });
    }

    // Before the controller's widgets.
    QApplication& app = adminTestApp();
    vexor::test::ScopedLogCapture capture;
    vexor::test::PostRecorder posts;
    vexor::test::ScopedEnv plain{"VEXOR_DISABLE_TLS", "true"};
    NvRecordingServer server{options()};
    TKovaServerList servers{true};
    CtrlSystemWarnings ctrl;
    int informed = 0;
};

TEST_F(SystemWarnings_peer, AcknowledgeSendsEachSelectedEventOfAKnownServer)
{
    const double times[] = {46000.25, 46000.75};
    TSignal full("Storage");
    full.setValue("Disk full");
    full.setServerId(4711);
    full.timestamp = times[0];
    TSignal slow("Storage");
    slow.setValue("Disk slow");
    slow.setServerId(4711);
    slow.timestamp = times[1];
    TSignal lost("Storage");
    lost.setValue("Disk gone");
    lost.setServerId(99);
    lost.timestamp = 46001.0;
    ctrl.addSignal(full);
    ctrl.addSignal(lost);
    ctrl.addSignal(slow);
    ctrl.showSystemEventView();
    QTableWidget& table = *ctrl.view().form().lbWarnings;
    for (int row : {0, 2}) {
        table.setRangeSelected(QTableWidgetSelectionRange(row, 0, row, 2), true);
    }
    ctrl.acknowledgeSelected();

    ASSERT_TRUE(server.waitForPacketCount(0x40110065, 2, 10s));
    const auto received = server.received(0x40110065);
    ASSERT_EQ(received.size(), 2u);
    const char* values[] = {"Disk full", "Disk slow"};
    for (size_t i = 0; i < 2; ++i) {
        const vms_common::network::TNVPacket packet = received[i].packet();
        const std::vector<uint8_t> text = swpField(packet, 0x4011000D);
        ASSERT_FALSE(text.empty()) << i;
        const std::string xml(reinterpret_cast<const char*>(text.data()));
        TSignal echoed;
        echoed.readFrom(xml);
        EXPECT_EQ(echoed.text, "Storage") << i;
        EXPECT_EQ(echoed.getValue(), values[i]) << i;
        EXPECT_EQ(echoed.getServerId(), 4711u) << i;
        EXPECT_TRUE(echoed.handled) << i;  // the server hears that the client closed it
        // The time: the day count as an IEEE double, little-endian, eight bytes.
        uint8_t expected[8];
        std::memcpy(expected, &times[i], 8);
        const std::vector<uint8_t> time = swpField(packet, 0x40110004);
        ASSERT_EQ(time.size(), 8u) << i;
        EXPECT_EQ(std::memcmp(time.data(), expected, 8), 0) << i;
    }
    EXPECT_TRUE(ctrl.events()[0].signal->handled);
    EXPECT_TRUE(ctrl.events()[2].signal->handled);
    EXPECT_FALSE(ctrl.events()[1].signal->handled);
    EXPECT_EQ(swpCountLines(capture.sink(), "u1;AckowledgedEvent;Operator;Live;Event=Storage;Value=Disk full"), 1u);
    EXPECT_EQ(swpCountLines(capture.sink(), "u1;AckowledgedEvent;Operator;Live;Event=Storage;Value=Disk slow"), 1u);
    EXPECT_EQ(swpCountLines(capture.sink(), "u1;SystemEventViewAcknowledgeEvent;Operator;Live"), 1u);

    // The event of the unknown server alone: nothing goes out, the operator is told.
    table.clearSelection();
    table.setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 2), true);
    ctrl.acknowledgeSelected();
    EXPECT_EQ(informed, 1);
    EXPECT_EQ(swpCountLines(capture.sink(), "u1;AckowledgedEvent;Operator;Live;Event=Storage;Value=NotSent"), 1u);
    // A marker command sent after it arrives after anything the acknowledgement would have sent.
    {
        kova::TReadLocker reader(*servers.lock);
        servers.FindById(4711)->Commands().SendCommand(0x400300F5);
    }
    ASSERT_TRUE(server.waitForPacket(0x400300F5, 10s));
    EXPECT_EQ(server.received(0x40110065).size(), 2u);
    EXPECT_FALSE(ctrl.events()[1].signal->handled);
}

}  // namespace
