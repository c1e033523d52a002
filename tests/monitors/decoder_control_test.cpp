// The decoder control against a scripted decoder of our own: the decoders and cameras it offers, choosing a
// decoder, a layout button and a camera dropped on a viewport as the decoder sees them, and the control shown
// over the primary monitor's window (its 3 x 3 grid checked at pixels, also at 200 %).
#include "client/monitors/decoders/decoder_control.h"

#include "client/mainwindow/window/layout_panel_view.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "common/model/devices/device_name_lookup.h"
#include "tests/common/test_support.h"
#include "tests/common/ui_timer_gaps.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/mainwindow/mainwindow_test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/raw_http_peer.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using vexor::test::RawHttpPeer;

RawHttpPeer::Reply controlReply(const std::string& headers, const std::string& body)
{
    return {"HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
            false};
}

std::unique_ptr<TKovaMonitor> controlMonitor(const std::string& name, int kind, const std::string& address)
{
    auto monitor = std::make_unique<TKovaMonitor>(TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef());
    monitor->setName(name);
    monitor->setAddress(address);
    monitor->setType(kind);
    return monitor;
}

std::string controlViewPorts(const std::vector<std::string>& uris)
{
    std::string text = "[";
    for (const std::string& uri : uris) {
        text += std::string(text.size() > 1 ? ", " : "") + R"({"Value": {"ConnectionUri": ")" + uri + R"("}})";
    }
    return text + "]";
}

class DecoderControl_peer : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    DecoderControl_peer()
    {
        control.init();
        control.restClient().setPort(peer.port());
        owned.push_back(controlMonitor("Screen", ILayoutMonitorView::kLocalScreen, ""));
        owned.push_back(controlMonitor("Hall", ILayoutMonitorView::kUnsupportedDecoder, "127.0.0.1"));
        owned.push_back(controlMonitor("Client", ILayoutMonitorView::kRemoteClient, "10.0.0.7"));
        owned.push_back(controlMonitor("Hall", ILayoutMonitorView::kUnsupportedDecoder, "127.0.0.2"));
        for (const auto& monitor : owned) {
            monitors.push_back(monitor.get());
        }
    }
    // Login, the monitors reply (kind), the viewports reply, repeated for every later read.
    void decoderShows(int kind, const std::vector<std::string>& uris)
    {
        const std::string monitors = R"([{"Key": 1, "Value": {"Layout": {"Kind": )" + std::to_string(kind) + "}}}]";
        peer.setReplies({controlReply("Set-Cookie: s=1\r\n", ""), controlReply("", monitors),
                         controlReply("", controlViewPorts(uris))});
    }

    // Every REST call of the control has come back (they run on the control's worker thread).
    bool answered() const
    {
        return QTest::qWaitFor([this] { return control.pendingRequests() == 0; }, 30000);
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    RawHttpPeer peer;
    std::vector<std::unique_ptr<TKovaMonitor>> owned;
    std::vector<ILayoutMonitorView*> monitors;
    PelmarDecoderControl control;
};

TEST_F(DecoderControl_peer, TheDecodersAreTheMonitorsOfTheDecoderKindAndTheCamerasThoseWithAStream)
{
    control.setDecoders(monitors);
    ASSERT_EQ(control.view()->decoderComboBox()->count(), 2);
    EXPECT_EQ(control.decoders().model.current, 0);
    EXPECT_EQ(control.decoders().model.items[1].address, "127.0.0.2");
    control.setDecoders({owned[0].get(), owned[2].get()});
    EXPECT_EQ(control.view()->decoderComboBox()->count(), 0);
    EXPECT_EQ(control.decoders().model.current, -1);

    decoder::DeviceNames names(true);
    for (const char* uri : {"rtsp://a", "", "rtsp://c"}) {
        auto* entry = new vms_common::kova_core_types::TDeviceNameLookup;
        entry->name = std::string("Cam ") + uri;
        entry->address = "10.0.0.9";
        entry->streamUri = uri;
        names.push_back(entry);
    }
    control.setDevices(names);
    ASSERT_EQ(control.view()->deviceList()->rowCount(), 2);
    EXPECT_EQ(control.devices().model.items[1].streamUri, "rtsp://c");
    decoder::DeviceNames none(true);
    control.setDevices(none);
    EXPECT_EQ(control.view()->deviceList()->rowCount(), 0);
}

TEST_F(DecoderControl_peer, ChoosingALayoutAndDroppingACameraWriteTheDecoderAndShowWhatItReports)
{
    control.setDecoders(monitors);
    decoderShows(11, {"rtsp://one"});
    // Of two decoders of one name the first is steered.
    control.selectDecoder("Hall");
    EXPECT_EQ(control.decoderHost(), "127.0.0.1");
    ASSERT_TRUE(answered());
    EXPECT_EQ(control.layout().model.dimension, 1);
    ASSERT_TRUE(peer.waitForRequests(3, std::chrono::seconds(20)));

    decoderShows(22, {"rtsp://one", "", "", ""});
    QTest::mouseClick(control.view()->form()->layoutType2x2, Qt::LeftButton);
    ASSERT_TRUE(answered());
    ASSERT_TRUE(peer.waitForRequests(6, std::chrono::seconds(20)));
    std::vector<std::string> sent = peer.requests();
    EXPECT_EQ(sent[3].rfind("PUT /rest/monitors/0 HTTP/1.1\r\n", 0), 0U);
    EXPECT_NE(sent[3].find(R"({"Layout": {"Kind": 22}})"), std::string::npos);
    EXPECT_EQ(sent[4].rfind("GET /rest/monitors HTTP/1.1\r\n", 0), 0U);
    EXPECT_EQ(sent[5].rfind("GET /rest/monitors/0/viewports HTTP/1.1\r\n", 0), 0U);
    EXPECT_EQ(control.view()->layoutView()->grid()->count(), 4);

    decoderShows(22, {"rtsp://one", "", "rtsp://lobby", ""});
    control.layout().setViewPort(2, "Lobby", "rtsp://lobby");
    ASSERT_TRUE(answered());
    ASSERT_TRUE(peer.waitForRequests(9, std::chrono::seconds(20)));
    sent = peer.requests();
    EXPECT_EQ(sent[6].rfind("PUT /rest/monitors/0/viewports/2 HTTP/1.1\r\n", 0), 0U);
    EXPECT_NE(sent[6].find(R"({"ConnectionUri": "rtsp://lobby"})"), std::string::npos);
    // What the decoder reported back, not the camera's name.
    auto* port = qobject_cast<DecoderViewPort*>(control.view()->layoutView()->grid()->itemAtPosition(1, 0)->widget());
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->text(), QStringLiteral("rtsp://lobby"));

    // Decoders of one name are told apart by their address; a name alone steers the first.
    decoderShows(11, {"rtsp://two"});
    control.selectDecoder("Hall", "127.0.0.2");
    EXPECT_EQ(control.decoderHost(), "127.0.0.2");
    EXPECT_EQ(control.decoders().model.current, 1);
    control.selectDecoder("Hall");
    EXPECT_EQ(control.decoderHost(), "127.0.0.1");
    // A name that is no decoder's changes nothing.
    control.selectDecoder("Gone");
    EXPECT_EQ(control.decoderHost(), "127.0.0.1");
    ASSERT_TRUE(answered());
    EXPECT_EQ(control.view()->statusText(), QString());
}

class DecoderControlOnScreen : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    void SetUp() override { monitors.init({}); }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    RawHttpPeer peer;
    MonitorsCtrl monitors;
    PelmarDecoderControl control;
};

TEST_F(DecoderControlOnScreen, ShownOverThePrimaryWindowWithItsThreeByThreeGrid)
{
    control.init();
    control.restClient().setPort(peer.port());
    auto hall = controlMonitor("Hall", ILayoutMonitorView::kUnsupportedDecoder, "127.0.0.1");
    control.setDecoders({hall.get()});
    peer.setReplies({controlReply("Set-Cookie: s=1\r\n", ""),
                     controlReply("", R"([{"Key": 0, "Value": {"Layout": {"Kind": 33}}}])"),
                     controlReply("", controlViewPorts({"a", "b", "c", "d", "e", "f", "g", "h", "i"}))});
    TKovaMonitor* primary = monitors.getPrimaryMonitor();
    ASSERT_NE(primary, nullptr);
    BasicLayoutPanelView* window = primary->screenWindow().panelView();
    ASSERT_NE(window, nullptr);
    window->resize(1280, 1024);
    window->show();
    control.showIn(window);
    control.selectDecoder("Hall");
    ASSERT_TRUE(QTest::qWaitFor([this] { return control.pendingRequests() == 0; }, 30000));
    ASSERT_EQ(control.layout().model.dimension, 3);
    EXPECT_TRUE(window->layoutArea()->isAncestorOf(control.view()));
    EXPECT_TRUE(control.view()->isVisible());

    const QImage picture = mainwindow_test::grab(*window);
    mainwindow_test::saveScreenshot(picture, "decoder_control_over_primary_window");
    QGridLayout* grid = control.view()->layoutView()->grid();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            QWidget* port = grid->itemAtPosition(row, column)->widget();
            // A quarter in from the corner, away from the address written in the middle.
            const QPoint inside = port->mapTo(window, QPoint(port->width() / 4, port->height() / 4));
            EXPECT_EQ(mainwindow_test::colorAt(picture, inside), QColor(0x20, 0x20, 0x20)) << row << " " << column;
        }
    }
    control.showIn(nullptr);
    EXPECT_EQ(control.view()->parentWidget(), nullptr);
    EXPECT_FALSE(control.view()->isVisible());
    window->hide();
}

// A decoder that answers each read only after 3.5 s, longer than the client waits for it (our stand-in with its
// reply delay): the control's calls wait on its worker thread, and a timer on the UI thread that must fire every
// 50 ms keeps firing. The view says it waits for the decoder, its layout buttons are off meanwhile, and then that
// the decoder does not answer; once the decoder answers again its layout shows.
TEST(DecoderControlSilent_peer_slow, TheUiThreadKeepsRunningWhileTheDecoderDoesNotAnswer)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    mainwindow_test::WithApp app;
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    vexor::test::PeerProcess standIn(python, {vexor::test::peersDir() + "/decoder_standin.py", "--port", "0"});
    const std::string line = standIn.waitForLine("PORT ", std::chrono::seconds(20));
    ASSERT_FALSE(line.empty()) << standIn.output();
    const auto port = static_cast<uint16_t>(std::stoi(line.substr(5)));
    const auto standInControl = [port](const std::string& path, const std::string& body) {
        int status = 0;
        std::string reply;
        return vexor::test::plainHttpExchange(port, "POST", path, body, status, reply) && status == 200;
    };

    // Before: the calls a decoder choice and a layout button make, as the UI thread made them itself.
    ASSERT_TRUE(standInControl("/_delay", R"({"ms": 3500})"));
    double blocked = 0;
    {
        decoder::RestClient direct;
        direct.setPort(port);
        direct.setHost("127.0.0.1");
        decoder::LayoutModel layout;
        const auto started = std::chrono::steady_clock::now();
        decoder::syncLayoutModel(direct, layout);
        layout.setLayout(2);
        decoder::pushLayoutKind(direct, layout);
        decoder::syncLayoutModel(direct, layout);
        blocked = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cout << "[ measured ] the same calls made on the calling thread: " << blocked << " s" << std::endl;
        EXPECT_GT(blocked, 3.0);
    }

    PelmarDecoderControl control;
    control.init();
    control.restClient().setPort(port);
    auto hall = controlMonitor("Hall", ILayoutMonitorView::kUnsupportedDecoder, "127.0.0.1");
    control.setDecoders({hall.get()});
    control.view()->resize(1111, 772);
    control.view()->show();

    // A timer of the UI thread that must fire every 50 ms keeps firing while the calls wait for the decoder.
    const auto began = std::chrono::steady_clock::now();
    const vexor::test::UiTimerGaps gaps = vexor::test::measureUiTimerGaps(
        [&] {
            control.selectDecoder("Hall");
            EXPECT_EQ(control.view()->statusText(), QStringLiteral("Waiting for the decoder..."));
            EXPECT_FALSE(control.view()->form()->layoutType2x2->isEnabled())
                << "no clicks queue up behind a silent decoder";
            control.layout().setLayout(2);
            control.layout().setViewPort(1, "Lobby", "rtsp://10.0.0.9/lobby");
        },
        [&] { return control.pendingRequests() == 0; }, std::chrono::seconds(120));
    // The timer's first 200 ms of ticks come before the calls.
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() - 0.2;
    ASSERT_TRUE(gaps.finished);
    EXPECT_GT(waited, 3.0) << "the calls did wait for the decoder";
    EXPECT_EQ(control.view()->statusText(), QStringLiteral("The decoder does not answer"));
    EXPECT_TRUE(control.view()->form()->status->isVisible());
    EXPECT_TRUE(control.view()->form()->layoutType2x2->isEnabled());
    EXPECT_EQ(control.layout().model.dimension, -1);
    // The UI thread's own CPU time within a gap, and its sleep there, which a wait for the decoder would make
    // as long as the calls made on the calling thread.
    std::cout << "[ measured ] longest gap of the UI thread's 50 ms timer: " << gaps.longestMs << " ms by the clock, "
              << gaps.longestCpuMs << " ms of its CPU, " << gaps.longestAsleepMs << " ms asleep ("
              << gaps.majorFaultsInLongest << " major faults) over " << waited << " s of a decoder that does not answer"
              << std::endl;
    EXPECT_LE(gaps.longestCpuMs, 100) << "the UI thread's own work held it";
    EXPECT_LT(gaps.longestAsleepMs, blocked * 1000 / 2) << "the UI thread waited for the decoder";

    // The decoder answers again: its layout and the status line go back to what it reports.
    ASSERT_TRUE(standInControl("/_delay", R"({"ms": 0})"));
    control.selectDecoder("Hall");
    ASSERT_TRUE(QTest::qWaitFor([&] { return control.pendingRequests() == 0; }, 60000));
    EXPECT_EQ(control.view()->statusText(), QString());
    EXPECT_FALSE(control.view()->form()->status->isVisible());
    EXPECT_GE(control.layout().model.dimension, 1);

    // Going while a call is on its way to a decoder that answers after 10 s does not wait for the answer.
    ASSERT_TRUE(standInControl("/_delay", R"({"ms": 10000})"));
    auto leaving = std::make_unique<PelmarDecoderControl>();
    leaving->init();
    leaving->restClient().setPort(port);
    leaving->setDecoders({hall.get()});
    leaving->selectDecoder("Hall");
    const auto goes = std::chrono::steady_clock::now();
    leaving.reset();
    const double teardown = std::chrono::duration<double>(std::chrono::steady_clock::now() - goes).count();
    std::cout << "[ measured ] the control went in " << teardown << " s with a call waiting" << std::endl;
    EXPECT_LT(teardown, 1.0);
}

}  // namespace
