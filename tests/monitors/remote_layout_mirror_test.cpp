// The remote layout over a monitor of another client: the pointer actions it relays as macro actions, the
// layout states and reply texts it takes from the monitor's link, and, in place in the layout controller
// over the monitors controller's screens, the mirror on the primary screen under its bar and its close.
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/monitors/remote/remote_layout_mirror.h"
#include "client/monitors/remote/remote_monitor_bar_view.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/controllers/playback_controller.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"
#include "common/macros/actions/macro_action.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/datetime/date_time.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/mainwindow/mainwindow_test_support.h"
#include "tests/monitors/monitors_api_ui_queue.h"
#include "tests/network/nvpacket_golden.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vms_common::network::TNVPacket;

// The packet as its receiver reads it off the wire.
TNVPacket remoteOverTheWire(TNVPacket packet)
{
    packet.finish();
    TNVPacket parsed{vms_common::network::NVStreamHandle()};
    parsed.setStream(vexor::test::golden::streamOf(vexor::test::golden::bytesOf(packet)));
    return parsed;
}

// One layout of one clock panel, named as the other client names it.
std::string remoteClockLayout(const std::string& name)
{
    return "[" + name +
           "]\r\nid=r1\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\nFixedResolution=1\r\nPanelCount=1\r\n"
           "Panel.1.Type=19\r\nPanel.1.Width=600\r\nPanel.1.Height=300\r\nPanel.1.Id=1\r\nPanel.1.Name=Clock\r\n\r\n";
}

// What a relayed action carried.
struct RemoteSentAction {
    std::string kind;
    std::string value;
    TNVPacket packet{0};
};

// The other client's monitor as the remote layout sees it: it keeps what is sent.
class RemoteRecordingMonitor : public ILayoutMonitorView {
public:
    int32_t kind() const override { return kRemoteClient; }
    bool isActive() const override { return true; }
    std::string tag() const override { return "7"; }
    std::string name() const override { return monitorName; }
    TLayout* layout() const override { return nullptr; }
    bool send(TNVPacket& packet) override
    {
        TNVPacket received = remoteOverTheWire(packet);
        vms_common::kova_core::TAction action;
        action.readFrom(received);
        sent.push_back({action.text, action.getString("value"), received});
        return true;
    }
    bool isSelected() const override { return false; }
    bool isPrimary() const override { return false; }
    bool isHidden() const override { return true; }
    void select() override {}
    std::string identifier() const override { return "id7"; }
    std::string address() const override { return "192.168.77.2"; }
    int number() const override { return 2; }
    void setLayout(TLayout*) override {}
    TLayout* previousLayout() const override { return nullptr; }
    void setOriginalLayout() override {}
    QWidget* layoutContainer() const override { return nullptr; }
    QScrollArea* layoutScrollArea() const override { return nullptr; }
    QWidget* window() const override { return nullptr; }
    TFullScreenLayout* fullScreenLayout() const override { return nullptr; }
    void layoutChanged() override {}
    void reportChanged() override {}

    std::string monitorName = "M";
    std::vector<RemoteSentAction> sent;
};

TNVPacket remoteLayoutStatePacket(const std::string& layoutText, const std::string& monitorName,
                                  const std::string& kind = "RemoteLayout", double time = 0)
{
    monitor_messages::LayoutState state;
    state.layoutText = layoutText;
    state.monitorName = monitorName;
    state.kind = kind;
    state.stateText = "[LayoutState]\nfullscreen.visible=0\n";
    state.playbackTime = time;
    TNVPacket packet(0);
    monitor_messages::writeLayoutState(packet, state);
    return remoteOverTheWire(std::move(packet));
}

class RemoteLayoutMirrorRelay : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    RemoteLayoutMirrorRelay()
    {
        layout.setRemoteKovaMonitor(&other);
        // The monitor name comes from the last layout state; this one is refused (kind), the name stays.
        layout.applyLayoutState("", "M", "none", "", 0);
        layout.sectionName = "L";
    }

    RemoteRecordingMonitor other;
    RemoteLayoutMirror layout;
};

struct RemoteRelayCase {
    const char* what;
    std::function<void(RemoteLayoutMirror&)> act;
    std::vector<std::pair<std::string, std::string>> expected;
};

TEST_F(RemoteLayoutMirrorRelay, EachPointerActionBecomesItsNamedActions)
{
    const std::vector<RemoteRelayCase> cases = {
        {"press",
         [](RemoteLayoutMirror& l) { l.relayMouseDown("P", 10, 20); },
         {{"layoutobjectmousedown", "M.L.P:10,20"}}},
        {"wheel",
         [](RemoteLayoutMirror& l) { l.relayWheel("P", -120, 5, 6); },
         {{"layoutobjectmousewheel", "M.L.P:5,6,-120"}}},
        {"release",
         [](RemoteLayoutMirror& l) { l.relayMouseUp("P", 7, 8); },
         {{"layoutobjectmousemove", "M.L.P:7,8"}, {"layoutobjectmouseup", "M.L.P:7,8"}}},
        {"double click",
         [](RemoteLayoutMirror& l) { l.relayDoubleClick("P", 0, 0); },
         {{"layoutobjectdblclick", "M.L.P:0,0"}}},
        {"background press",
         [](RemoteLayoutMirror& l) { l.relayBackgroundMouseDown(3, 4); },
         {{"layoutobjectmousedown", "M.L:3,4"}}},
        {"background release",
         [](RemoteLayoutMirror& l) { l.relayBackgroundMouseUp(3, 4); },
         {{"layoutobjectmouseup", "M.L:3,4"}}},
        {"playback command",
         [](RemoteLayoutMirror& l) { l.sendRemoteAction("setplaybackspeed", "-3"); },
         {{"setplaybackspeed", "-3"}}},
    };
    for (const RemoteRelayCase& c : cases) {
        other.sent.clear();
        c.act(layout);
        ASSERT_EQ(other.sent.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(other.sent[i].kind, c.expected[i].first) << c.what;
            EXPECT_EQ(other.sent[i].value, c.expected[i].second) << c.what;
            // One complete step of its own on the other client.
            vms_common::kova_core::TAction action;
            action.readFrom(other.sent[i].packet);
            EXPECT_EQ(other.sent[i].packet.commandId(), vms_common::kova_core::kCmdAction) << c.what;
            EXPECT_EQ(action.getSequenceId(), 0) << c.what;
            EXPECT_TRUE(action.endOfSequence) << c.what;
            EXPECT_FALSE(action.isServerAction) << c.what;
        }
    }
}

TEST_F(RemoteLayoutMirrorRelay, OnlyEveryFourthMoveIsSentAcrossLayouts)
{
    // The count goes on over the whole process, so where in it these moves start is not known: of any four
    // moves in a row exactly one is sent, and sent moves lie four apart.
    std::vector<int> sentAt;
    RemoteLayoutMirror second;
    second.setRemoteKovaMonitor(&other);
    for (int i = 0; i < 12; ++i) {
        const size_t before = other.sent.size();
        (i % 2 == 0 ? layout : second).relayMouseMove("P", i, i);
        if (other.sent.size() != before) {
            EXPECT_EQ(other.sent.back().kind, "layoutobjectmousemove");
            sentAt.push_back(i);
        }
    }
    ASSERT_EQ(sentAt.size(), 3U);
    EXPECT_EQ(sentAt[1] - sentAt[0], 4);
    EXPECT_EQ(sentAt[2] - sentAt[1], 4);
    second.setRemoteKovaMonitor(nullptr);
}

TEST_F(RemoteLayoutMirrorRelay, TheDeviceAndSequenceActionsCarryTheirParameters)
{
    layout.sendSelectDevice(18446744073709551615ULL, -4, 3, "L-1");
    layout.sendSelectCameraSequence("Lobby tour", 2, "L-1");
    ASSERT_EQ(other.sent.size(), 2U);
    vms_common::kova_core::TAction device;
    device.readFrom(other.sent[0].packet);
    EXPECT_EQ(other.sent[0].kind, "SelectDevice");
    EXPECT_EQ(device.getString("deviceid"), "0");
    EXPECT_EQ(device.getString("serverid"), "18446744073709551615");
    EXPECT_EQ(device.getString("panelid"), "3");
    EXPECT_EQ(device.getString("layoutid"), "L-1");
    vms_common::kova_core::TAction sequence;
    sequence.readFrom(other.sent[1].packet);
    EXPECT_EQ(other.sent[1].kind, "SelectCameraSequence");
    EXPECT_EQ(sequence.getString("value"), "Lobby tour");
    EXPECT_EQ(sequence.getString("serverid"), "0");
    EXPECT_EQ(sequence.getString("panelid"), "2");
}

TEST_F(RemoteLayoutMirrorRelay, NothingIsSentWithoutARemoteMonitor)
{
    layout.setRemoteKovaMonitor(nullptr);
    layout.relayMouseDown("P", 1, 2);
    layout.sendSelectDevice(1, 2, 3, "x");
    layout.sendRemoteAction("startplayback", "");
    EXPECT_TRUE(other.sent.empty());
}

// ---- Layout states and reply texts through a real monitor's link handler

class RemoteLayoutMirrorState : public ::testing::Test, protected mainwindow_test::WithApp {
protected:
    RemoteLayoutMirrorState()
    {
        other.setName("Monitor 1");
        other.setAddress("192.168.77.2");
        other.setType(ILayoutMonitorView::kRemoteClient);
        layout = std::make_unique<RemoteLayoutMirror>();
        layout->showWarning = [this](const QString& text) { warnings.push_back(text.toStdString()); };
        layout->onLayoutReceived = [this](kova::TIniFile* state) {
            ++received;
            receivedState = state != nullptr ? state->readString("LayoutState", "fullscreen.visible", "?") : "";
        };
        layout->getPlaybackDateTime = [] { return kova::TDateTime(46000.25); };
        layout->onPlaybackDateTimeChosen = [this](const kova::TDateTime& time) { chosenTimes.push_back(time.value()); };
        layout->setRemoteKovaMonitor(&other);
    }
    ~RemoteLayoutMirrorState() override
    {
        if (layout) {
            layout->setRemoteKovaMonitor(nullptr);
        }
    }

    // What the link's thread would do with the packet, then the UI thread's turn.
    void deliver(const TNVPacket& packet)
    {
        const size_t before = queue.pending();
        other.peer().ReceiveCommandPacket(&packet);
        while (queue.pending() > before) {
            ASSERT_TRUE(queue.runNext());
        }
    }

    vexor::test::TempDir dir;
    vexor::test::ScopedTestKeyFile keys{dir};
    monitors_test::ApiUiQueue queue;
    TKovaMonitor other{TKovaMonitor::MediaServiceRef(), TKovaMonitor::ThumbnailRef()};
    std::unique_ptr<RemoteLayoutMirror> layout;
    std::vector<std::string> warnings;
    std::vector<double> chosenTimes;
    std::string receivedState;
    int received = 0;
};

TEST_F(RemoteLayoutMirrorState, AStateOfTheMonitorInAnyCaseIsApplied)
{
    const std::string enciphered = crypto::encrypt(remoteClockLayout("Demo 2x2"), crypto::KeySet::site).value_or("");
    ASSERT_FALSE(enciphered.empty());
    deliver(remoteLayoutStatePacket(enciphered, "MONITOR 1", "RemoteLayout", 46001.5));
    EXPECT_EQ(received, 1);
    EXPECT_EQ(receivedState, "0");
    EXPECT_EQ(layout->sectionName, "Demo 2x2");
    EXPECT_EQ(layout->panels.Count(), 1);
    EXPECT_EQ(layout->remoteMonitorName(), "MONITOR 1");
    // The local time to go back to, and the other client's time chosen.
    EXPECT_DOUBLE_EQ(layout->savedPlaybackTime().value(), 46000.25);
    ASSERT_EQ(chosenTimes.size(), 1U);
    EXPECT_DOUBLE_EQ(chosenTimes[0], 46001.5);
}

TEST_F(RemoteLayoutMirrorState, ForeignShortOrUnreadableStatesChangeNothing)
{
    const std::string text = remoteClockLayout("Demo 2x2");
    TNVPacket fourItems(0);
    fourItems.setCommand(monitor_messages::kCmdLayoutState);
    for (const char* item : {"[x]\r\n", "Monitor 1", "RemoteLayout", ""}) {
        fourItems.addField(monitor_messages::kFieldText, item, static_cast<int32_t>(std::strlen(item) + 1),
                           vms_common::network::NVKind::Field);
    }
    fourItems = remoteOverTheWire(std::move(fourItems));
    const std::vector<std::pair<const char*, TNVPacket>> cases = {
        {"kind in other case", remoteLayoutStatePacket(text, "Monitor 1", "remotelayout")},
        {"other monitor", remoteLayoutStatePacket(text, "Monitor 2")},
        {"four items", fourItems},
        {"another command", TNVPacket(monitor_messages::kCmdMonitorInformation)},
    };
    for (const auto& [what, packet] : cases) {
        deliver(packet);
        EXPECT_EQ(received, 0) << what;
        EXPECT_TRUE(layout->sectionName.empty()) << what;
        EXPECT_TRUE(warnings.empty()) << what;
    }
    // A text that carries the enciphered prefix but does not decipher is no layout.
    std::string broken = crypto::encrypt(text, crypto::KeySet::site).value_or("");
    ASSERT_GT(broken.size(), 20U);
    broken[broken.size() - 3] ^= 0x5A;
    deliver(remoteLayoutStatePacket(broken, "Monitor 1"));
    EXPECT_EQ(received, 0);
    EXPECT_EQ(layout->panels.Count(), 0);
}

TEST_F(RemoteLayoutMirrorState, APendingPressKeepsTheSavedTime)
{
    deliver(remoteLayoutStatePacket(remoteClockLayout("Demo 2x2"), "Monitor 1"));
    EXPECT_DOUBLE_EQ(layout->savedPlaybackTime().value(), 46000.25);
    layout->getPlaybackDateTime = [] { return kova::TDateTime(1.0); };
    // other is a kind-2 monitor without a link peer: the press goes nowhere, but is pending.
    layout->relayMouseDown("Clock", 10, 20);
    EXPECT_TRUE(layout->mouseDownPending());
    deliver(remoteLayoutStatePacket(remoteClockLayout("Demo 2x2"), "Monitor 1"));
    EXPECT_FALSE(layout->mouseDownPending());
    EXPECT_DOUBLE_EQ(layout->savedPlaybackTime().value(), 46000.25);
}

// The local playback follows the other client's time once a state came: the time to go back to is the one
// before the first state, however many follow, and a new link saves it afresh.
TEST_F(RemoteLayoutMirrorState, LaterStatesKeepTheLocalTimeOfTheFirst)
{
    double local = 46000.25;
    layout->getPlaybackDateTime = [&local] { return kova::TDateTime(local); };
    layout->onPlaybackDateTimeChosen = [&local](const kova::TDateTime& time) { local = time.value(); };
    deliver(remoteLayoutStatePacket(remoteClockLayout("Demo 2x2"), "Monitor 1", "RemoteLayout", 46001.5));
    EXPECT_DOUBLE_EQ(local, 46001.5);
    deliver(remoteLayoutStatePacket(remoteClockLayout("Wall 1x1"), "Monitor 1", "RemoteLayout", 46002.0));
    EXPECT_DOUBLE_EQ(local, 46002.0);
    EXPECT_DOUBLE_EQ(layout->savedPlaybackTime().value(), 46000.25);

    layout->setRemoteKovaMonitor(&other);
    deliver(remoteLayoutStatePacket(remoteClockLayout("Demo 2x2"), "Monitor 1", "RemoteLayout", 46003.0));
    EXPECT_DOUBLE_EQ(layout->savedPlaybackTime().value(), 46002.0);
}

TEST_F(RemoteLayoutMirrorState, AReplyTextBeforeControlEndsTheAttemptAndWhileActiveIsOnlyShown)
{
    vexor::test::ScopedLogCapture log;
    TNVPacket reply(0);
    monitor_messages::writeReplyText(reply, "Error: No layout active on monitor");
    reply = remoteOverTheWire(std::move(reply));
    deliver(reply);
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0], "Error: No layout active on monitor");
    EXPECT_TRUE(log.sink().contains("remote monitor error : 'Error: No layout active on monitor', from host : "
                                    "192.168.77.2"));
    EXPECT_EQ(layout->remoteMonitor(), nullptr);
    // Unbound: the monitor's later messages no longer reach the layout.
    deliver(remoteLayoutStatePacket(remoteClockLayout("Demo 2x2"), "Monitor 1"));
    EXPECT_EQ(received, 0);

    layout->setRemoteKovaMonitor(&other);
    RemoteRecordingMonitor localScreen;
    layout->onLayoutReceived = [&](kova::TIniFile*) { layout->bind(&localScreen); };
    deliver(remoteLayoutStatePacket(remoteClockLayout("Demo 2x2"), "Monitor 1"));
    ASSERT_TRUE(layout->isActive());
    deliver(reply);
    EXPECT_EQ(warnings.size(), 2U);
    EXPECT_EQ(layout->remoteMonitor(), &other);
}

TEST_F(RemoteLayoutMirrorState, AFunctionPostedForALayoutThatWentDoesNothing)
{
    const TNVPacket state = remoteLayoutStatePacket(remoteClockLayout("Demo 2x2"), "Monitor 1");
    other.peer().ReceiveCommandPacket(&state);
    ASSERT_EQ(queue.pending(), 1U);
    layout.reset();
    // The handler was emptied with the layout; the posted function finds it gone.
    ASSERT_TRUE(queue.runNext());
    EXPECT_EQ(received, 0);
    other.peer().ReceiveCommandPacket(&state);
    EXPECT_EQ(queue.pending(), 0U);
}

// ---- In place: the layout controller's remote layout on the monitors controller's screens

const char* const kRemoteLocalLayout = "[Local]\r\nid=l1\r\nVersion=2\r\nWidth=1280\r\nHeight=1024\r\n"
                                       "FixedResolution=1\r\nPanelCount=1\r\nPanel.1.Type=19\r\nPanel.1.Width=600\r\n"
                                       "Panel.1.Height=300\r\nPanel.1.Id=1\r\n\r\n";

class RemoteLayoutMirrorInPlace : public RemoteLayoutMirrorState {
protected:
    void SetUp() override
    {
        monitors.init({});
        layouts.hooks().userName = "anna";
        layouts.layoutsStore().setText(kRemoteLocalLayout);
        layouts.setLayoutMonitors(monitors.monitors());
        auto remote = std::move(layout);
        mirror = remote.get();
        mirror->setRemoteKovaMonitor(&other);
        mirror->showWarning = [this](const QString& text) { warnings.push_back(text.toStdString()); };
        layouts.setRemoteLayout(std::move(remote));
        screen = monitors.getPrimaryMonitor();
        ASSERT_NE(screen, nullptr);
        local = layouts.hooks().layouts.findByName("Local");
        ASSERT_NE(local, nullptr);
        layouts.placement().showLayout(local, screen, false, true);
        ASSERT_EQ(screen->layout(), local);
    }
    void TearDown() override
    {
        mirror->setRemoteKovaMonitor(nullptr);
        layouts.hooks().monitors.clear();
        for (ILayoutMonitorView* monitor : monitors.monitors()) {
            if (monitor->layout() != nullptr) {
                monitor->layout()->setContainer(nullptr);
                monitor->setLayout(nullptr);
            }
        }
        layouts.clearLayouts();
    }

    MonitorsCtrl monitors;
    std::array<TCtrlPlayback, 2> playbacks;
    TCtrlLayout layouts{playbacks};
    RemoteLayoutMirror* mirror = nullptr;  // The controller's.
    TKovaMonitor* screen = nullptr;
    TLayout* local = nullptr;
};

TEST_F(RemoteLayoutMirrorInPlace, TheMirrorTakesThePrimaryScreenUnderItsBarAndCloseGivesItBack)
{
    deliver(remoteLayoutStatePacket(remoteClockLayout("Demo 2x2"), "Monitor 1"));
    ASSERT_TRUE(mirror->isActive());
    EXPECT_EQ(screen->layout(), mirror);
    EXPECT_TRUE(screen->isRemoteView());
    EXPECT_EQ(mirror->pendingLayout, local);
    RemoteMonitorBarView* bar = mirror->bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), screen->window());
    EXPECT_EQ(bar->title(), QStringLiteral("Monitor 1 (192.168.77.2) - Demo 2x2"));
    EXPECT_EQ(bar->y(), 42);
    EXPECT_EQ(bar->x(), (screen->window()->width() - 1) / 2 - bar->width() / 2);
    layouts.relayRemoteState(true);
    EXPECT_EQ(bar->y(), 0);
    // Taking over another monitor is refused while this one is controlled.
    EXPECT_TRUE(mirror->isBusy());

    // A second state replaces the mirror in place.
    deliver(remoteLayoutStatePacket(remoteClockLayout("Demo 3x3"), "Monitor 1"));
    EXPECT_EQ(screen->layout(), mirror);
    EXPECT_EQ(bar->title(), QStringLiteral("Monitor 1 (192.168.77.2) - Demo 3x3"));
    EXPECT_EQ(mirror->pendingLayout, local);

    QTest::mouseClick(bar->form()->pbClose, Qt::LeftButton);
    EXPECT_FALSE(mirror->isActive());
    EXPECT_EQ(screen->layout(), local);
    EXPECT_FALSE(screen->isRemoteView());
    EXPECT_EQ(bar->parentWidget(), nullptr);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(mirror->remoteMonitor(), nullptr);
    // The formerly mirrored monitor's messages no longer reach the layout.
    deliver(remoteLayoutStatePacket(remoteClockLayout("Demo 2x2"), "Monitor 1"));
    EXPECT_EQ(screen->layout(), local);
}

TEST_F(RemoteLayoutMirrorInPlace, ClearingTheLayoutsEndsRemoteControl)
{
    deliver(remoteLayoutStatePacket(remoteClockLayout("Demo 2x2"), "Monitor 1"));
    ASSERT_TRUE(mirror->isActive());
    layouts.clearLayouts();
    EXPECT_FALSE(mirror->isActive());
    EXPECT_NE(screen->layout(), mirror);
}

// ---- The bar's look

class RemoteMonitorBar : public ::testing::Test, protected mainwindow_test::WithApp {};

TEST_F(RemoteMonitorBar, ShowsItsPlaceholderAndTwoShadesWithAFrame)
{
    RemoteMonitorBarView bar;
    EXPECT_EQ(bar.title(), QStringLiteral("Monitor 2 - Layout name"));
    EXPECT_EQ(bar.size(), QSize(500, 26));
    EXPECT_TRUE(bar.form()->pbClose->text().isEmpty());
    EXPECT_FALSE(bar.form()->pbClose->icon().isNull());
    bar.setTitle("Écran 1 (10.0.0.1) - Demo 2x2");
    EXPECT_EQ(bar.title(), QString::fromUtf8("Écran 1 (10.0.0.1) - Demo 2x2"));
    bar.show();
    const QImage picture = mainwindow_test::grab(bar);
    mainwindow_test::saveScreenshot(picture, "remote_monitor_bar");
    // Upper half #3D3D3D, lower half #303030, a 1-pixel #202020 frame; sampled right of the title.
    EXPECT_EQ(mainwindow_test::colorAt(picture, QPoint(400, 5)), QColor(0x3D, 0x3D, 0x3D));
    EXPECT_EQ(mainwindow_test::colorAt(picture, QPoint(400, 20)), QColor(0x30, 0x30, 0x30));
    EXPECT_EQ(mainwindow_test::colorAt(picture, QPoint(0, 13)), QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(mainwindow_test::colorAt(picture, QPoint(250, 0)), QColor(0x20, 0x20, 0x20));
    // The close button draws its picture (lighter than the bar) and no frame of its own.
    const QRect close = bar.form()->pbClose->geometry();
    int lighter = 0;
    for (int x = close.left(); x <= close.right(); ++x) {
        for (int y = close.top(); y <= close.bottom(); ++y) {
            lighter += mainwindow_test::colorAt(picture, QPoint(x, y)).lightness() > 0x60 ? 1 : 0;
        }
    }
    EXPECT_GT(lighter, 4);
    bool closed = false;
    bar.onClose = [&] { closed = true; };
    QTest::mouseClick(bar.form()->pbClose, Qt::LeftButton);
    EXPECT_TRUE(closed);
}

}  // namespace

namespace {

// A mirrored monitor removed with the user's monitors (no question to the owner) is let go of first, so the
// remote layout never reaches a deleted monitor.
TEST_F(RemoteLayoutMirrorInPlace, AMirroredMonitorRemovedWithTheUsersMonitorsIsLetGo)
{
    TKovaMonitor* other = monitors.createMonitor();
    ASSERT_NE(other, nullptr);
    other->setName("Monitor 9");
    other->setType(ILayoutMonitorView::kRemoteClient);
    mirror->setRemoteKovaMonitor(other);
    std::vector<TKovaMonitor*> deleting;
    monitors.onMonitorDeleting = [&](TKovaMonitor* gone) {
        deleting.push_back(gone);
        if (mirror->remoteMonitor() == gone) {
            mirror->setRemoteKovaMonitor(nullptr);
        }
    };
    layouts.setLayoutMonitors(monitors.monitors());
    monitors.removeNonLocalMonitors();
    layouts.setLayoutMonitors(monitors.monitors());
    EXPECT_EQ(deleting, (std::vector<TKovaMonitor*>{other}));
    EXPECT_EQ(mirror->remoteMonitor(), nullptr);
    monitors.onMonitorDeleting = nullptr;
}

}  // namespace
