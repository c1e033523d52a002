// The remote layout on a real monitor link: layout states keep arriving from the other client (the peer's
// thread, read on the link's thread) while the UI thread lets the monitor go, binds it again and replaces the
// remote layout; no state reaches a layout that went, and a layout bound at the end takes the next state.
// The thread sanitizer's run of this program watches the handler's hand-over between the two threads.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "client/monitors/remote/remote_layout_mirror.h"
#include "common/http/login/http_current_login.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/scoped_env.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/mainwindow/mainwindow_test_support.h"
#include "tests/monitors/monitors_api_ui_queue.h"
#include "tests/network/server_test_support.h"
#include "tests/peers/monitor_link_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using vms_common::network::TNVPacket;

TNVPacket mirrorLinkState(int number)
{
    monitor_messages::LayoutState state;
    state.layoutText = "[Demo " + std::to_string(number) +
                       "]\r\nid=r1\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nPanelCount=1\r\nPanel.1.Type=19\r\n"
                       "Panel.1.Width=600\r\nPanel.1.Height=300\r\nPanel.1.Id=1\r\n\r\n";
    state.monitorName = "Monitor 1";
    state.kind = "RemoteLayout";
    state.stateText = "[LayoutState]\nfullscreen.visible=0\n";
    TNVPacket packet(0);
    monitor_messages::writeLayoutState(packet, state);
    return packet;
}

class RemoteLayoutMirrorLink_peer : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    void SetUp() override
    {
        if (!certificates.make()) {
            GTEST_SKIP() << "no openssl for the link's certificates";
        }
        trust = std::make_unique<vexor::test::ScopedEnv>("SSL_CERT_FILE", certificates.caFile().c_str());
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.userName = "op";
            record.credential = crypto::encrypt("secret").value_or("");
        });
        peer = std::make_unique<vexor::test::MonitorLinkPeer>(
            certificates.folder(), vexor::test::MonitorLinkPeer::Options{"op", crypto::hashPassword("secret")});
        ASSERT_TRUE(peer->listening());
        monitor = std::make_unique<TKovaMonitor>(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
        monitor->setName("Monitor 1");
        monitor->setAddress("127.0.0.1");
        monitor->peer().setLinkPort(peer->port());
        monitor->setType(ILayoutMonitorView::kRemoteClient);
    }
    void TearDown() override
    {
        monitor.reset();
        peer.reset();
        CurrentLogin::instance().reset();
    }
    // Runs what the link posted so far on this (the UI) thread.
    void runPosted()
    {
        while (queue.pending() > 0) {
            ASSERT_TRUE(queue.runNext());
        }
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    vexor::test::ServerCertificates certificates;
    std::unique_ptr<vexor::test::ScopedEnv> trust;
    monitors_test::ApiUiQueue queue;
    std::unique_ptr<vexor::test::MonitorLinkPeer> peer;
    std::unique_ptr<TKovaMonitor> monitor;
};

TEST_F(RemoteLayoutMirrorLink_peer, StatesArriveWhileTheLayoutIsLetGoAndBoundAgain)
{
    monitor->peer().refreshRemote();
    // The monitor's information request comes once the link is logged in.
    ASSERT_TRUE(peer->waitForPacket(monitor_messages::kCmdMonitorInformationRequest, 1, 20s));

    std::atomic<bool> sending{true};
    std::thread sender([&] {
        for (int i = 0; i < 400 && sending; ++i) {
            TNVPacket state = mirrorLinkState(i);
            peer->sendToAll(state);
        }
    });
    for (int round = 0; round < 40; ++round) {
        auto mirror = std::make_unique<RemoteLayoutMirror>();
        mirror->setRemoteKovaMonitor(monitor.get());
        runPosted();
        // What closing does last: the monitor's later messages are no longer this layout's.
        mirror->setRemoteKovaMonitor(nullptr);
        runPosted();
        mirror->setRemoteKovaMonitor(monitor.get());
        runPosted();
        // Goes while bound, with states of its own maybe still posted.
    }
    sending = false;
    sender.join();
    runPosted();

    // States still on their way may come first; the last one sent is the one the layout ends with.
    auto last = std::make_unique<RemoteLayoutMirror>();
    last->setRemoteKovaMonitor(monitor.get());
    TNVPacket final = mirrorLinkState(1000);
    peer->sendToAll(final);
    while (last->sectionName != "Demo 1000") {
        ASSERT_TRUE(queue.runNext()) << "the last state never reached the bound layout";
    }
    last->setRemoteKovaMonitor(nullptr);
}

}  // namespace
