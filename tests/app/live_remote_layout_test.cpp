// The live mode's remote layout and decoder control in place: the main controller's maker gives the layout
// controller the remote layout over the monitors' links, the controller takes another client's monitor with
// it, and the playback's commands reach that monitor as actions; the viewer hands the decoder control the
// monitors' decoders.
#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_decoder_ctrl.h"
#include "client/app/live_monitors.h"
#include "client/app/live_video_wall_ctrl.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/remote/remote_layout_mirror.h"
#include "common/macros/actions/macro_action.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/app/live_mode_test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/network/nvpacket_golden.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Another client's monitor that keeps the kinds of the actions sent to it.
class LiveRemoteRecordingMonitor : public live_test::LiveTestMonitor {
public:
    LiveRemoteRecordingMonitor() : LiveTestMonitor("Monitor 1", ILayoutMonitorView::kRemoteClient, "192.168.77.2") {}
    bool send(vms_common::network::TNVPacket& packet) override
    {
        packet.finish();
        vms_common::network::TNVPacket received{vms_common::network::NVStreamHandle()};
        received.setStream(vexor::test::golden::streamOf(vexor::test::golden::bytesOf(packet)));
        vms_common::kova_core::TAction action;
        action.readFrom(received);
        sent.push_back(action.text + " " + action.getString("value"));
        return true;
    }
    std::vector<std::string> sent;
};

class LiveRemoteLayout : public live_test::LiveModeFixture {};

TEST_F(LiveRemoteLayout, TheMainControllersRemoteLayoutTakesAMonitorAndRelaysThePlayback)
{
    adjustParts = [](LiveModeParts& parts) {
        parts.remoteLayout = [] { return std::make_unique<RemoteLayoutMirror>(); };
    };
    makeAndInit();
    auto* remote = dynamic_cast<RemoteLayoutMirror*>(viewer->ctrlLayout->hooks().remoteLayout.get());
    ASSERT_NE(remote, nullptr);

    LiveRemoteRecordingMonitor other;
    ASSERT_TRUE(viewer->liveMonitors().setRemoteMonitor(&other));
    EXPECT_EQ(remote->remoteMonitor(), &other);
    EXPECT_EQ(log.count("Monitors.requestLayouts Monitor 1"), 1u);

    viewer->playbacks[0].startPlayback();
    viewer->playbacks[0].stopPlayback();
    EXPECT_EQ(other.sent, (std::vector<std::string>{"startplayback ", "stopplayback "}));
    remote->setRemoteKovaMonitor(nullptr);
}

TEST_F(LiveRemoteLayout, WithoutTheMakerThereIsNoRemoteLayout)
{
    makeAndInit();
    EXPECT_EQ(viewer->ctrlLayout->hooks().remoteLayout, nullptr);
    LiveRemoteRecordingMonitor other;
    EXPECT_FALSE(viewer->liveMonitors().setRemoteMonitor(&other));
}

}  // namespace

namespace {

// The decoder control in place: the viewer hands it the monitors' decoders and shows it for a decoder.
class LiveDecoderControl : public live_test::LiveModeFixture {};

TEST_F(LiveDecoderControl, TheViewerGivesItTheDecodersAndShowsItForOne)
{
    LiveDecoderCtrl* decoders = nullptr;
    adjustParts = [&](LiveModeParts& parts) {
        parts.decoderMain = [&] {
            auto made = std::make_unique<LiveDecoderCtrl>();
            decoders = made.get();
            return made;
        };
    };
    live_test::LiveTestMonitor hall("Hall", ILayoutMonitorView::kUnsupportedDecoder, "10.0.0.40");
    monitors.list = {&local, &hall};
    makeAndInit();
    ASSERT_NE(decoders, nullptr);
    viewer->refreshDecoderDevices();
    ASSERT_EQ(decoders->control().decoders().model.items.size(), 1u);
    EXPECT_EQ(decoders->control().decoders().model.items[0].address, "10.0.0.40");
    EXPECT_EQ(decoders->control().view()->decoderComboBox()->itemText(0), QStringLiteral("Hall"));
    // A window that is no monitor window: the control stays hidden and out of it.
    decoders->showInMonitorWindow(local.window());
    EXPECT_FALSE(decoders->control().view()->isVisible());
    EXPECT_EQ(decoders->control().view()->parentWidget(), nullptr);
}

}  // namespace

namespace {

// The video wall in place over the real monitors controller: the user's text, the question of the monitors
// controller and the monitor under a point of the screen.
TEST(LiveVideoWall, OverTheMonitorsController)
{
    int argc = 1;
    char name[] = "app_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    vms_common::kova_core_client::ClientEnvironment::instance().setConfigDir(dir.path());
    MonitorsCtrl monitors;
    monitors.init({});
    LiveVideoWallCtrl wall;
    wall.setMonitors(&monitors);
    wall.setPrimaryBar(monitors.windows().primaryMonitorBar());
    wall.init();
    wall.loadSettingsText("");
    EXPECT_EQ(wall.controller().model().rowCount(), 1);
    EXPECT_FALSE(wall.isMonitorInVideoWall("some id"));
    TKovaMonitor* primary = monitors.getPrimaryMonitor();
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(primary->window(), nullptr);
    EXPECT_EQ(wall.monitorAt(primary->window()->mapToGlobal(QPoint(5, 5))), primary);
    EXPECT_EQ(wall.monitorAt(QPoint(-100000, -100000)), nullptr);
    wall.placeOverlay(0);
    wall.setSetupMode(true);
    EXPECT_TRUE(wall.view().editMode());
}

}  // namespace
