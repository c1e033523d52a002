// The live-controls controller with recording network domes: which cameras it steers, the throttle of the
// moving commands (an injected clock), the pending preset (its timer), reversed controls, drivers kept or
// released, tours edited in the real editor and programmed into the dome, the strips' and panels' rights.
#include "client/viewer/controllers/live_controls_controller.h"

#include "ui_dome_tour_editor.h"

#include "client/viewer/controls/dome_tour_editor.h"
#include "client/viewer/controls/live_controls_form.h"
#include "client/viewer/panels/panel_area_selection.h"
#include "client/viewer/panels/panel_ptz_steering.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/controls/custom_timer.h"
#include "common/base/strings/string_list.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/live_controls_test_support.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidgetItem>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace live_controls_test;
using vms_common::dome::TZoom;

namespace {

// The fixture owns one controller, one strip and one recording dome, and the tests read what the
// controller did from dome->calls(). Time stands still unless a test adds to tick, so the throttle
// is exercised without waiting.
class LiveControlsControllerTest : public ::testing::Test, public layouts_test::WithApp {
protected:
    LiveControlsControllerTest()
    {
        // The clock reads the member at each call, so changing tick takes effect on the very next
        // command.
        live.tickClock = [this] { return tick; };
        live.userName = "u";
        live.init();
        strip.show();
    }
    // The strip and the dome are declared after the controller and so are destroyed before it;
    // stopping it in the destructor body ends its work while both still exist.
    ~LiveControlsControllerTest() override { live.stop(); }

    // Answers the tour editor once it runs: the edit, then OK (or Cancel).
    void answerEditor(std::function<void(TfoEditDomeTour&)> edit, bool accept)
    {
        // The strip is the parent, so a timer that never gets to answer is deleted with it.
        auto* timer = new QTimer(&strip);
        // A zero interval fires on each pass of the event loop. Call this before editTour: the
        // timer then answers from inside that call, which returns only once the editor is closed.
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, [this, timer, edit, accept] {
            TfoEditDomeTour& editor = *live.editor();
            if (!editor.isVisible()) {
                return;
            }
            // Stopped before the edit and the click, so an event loop run by either cannot answer
            // a second time. The deletion is deferred because this code runs inside the timer's
            // own signal.
            timer->stop();
            timer->deleteLater();
            // A failed ASSERT inside edit returns from that lambda only, so the click below still
            // closes the editor and the test can end.
            edit(editor);
            (accept ? editor.form()->btOk : editor.form()->btCancel)->click();
        });
        timer->start();
    }

    // Declared first because the key file and the controller's ini file lie in it, and so it is
    // removed last.
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys{folder};
    // The keyboard never finds a port in these tests.
    vexor::test::ScopedEnv com{"VEXOR_COM1", "/nonexistent/vexor-test-com1"};
    vexor::test::ScopedLogCapture log;
    // Unsigned 32-bit, so sums on it wrap modulo 2^32 as a tick count does.
    uint32_t tick = 100000;
    TCtrlLiveControls live{folder.file("livecontrols.ini")};
    TfoLiveControls strip;
    // Shared with the viewers and the controller, so the recorded calls can still be read after
    // the controller has let the dome go.
    std::shared_ptr<LiveControlsRecordingDome> dome = std::make_shared<LiveControlsRecordingDome>();
};

// The default window is 50 ms, must be exceeded, and counts from the last command sent, not from
// the last one dropped. After the send at +0, the commands at +30 and +50 are dropped, yet +51
// passes although a dropped one came 1 ms before.
TEST_F(LiveControlsControllerTest, AMoveWithin50msIsDroppedAndAStopAlwaysPasses)
{
    live.setActiveViewer(ptzViewer(dome, 7, 5));
    // Forgets whatever the takeover recorded, so the comparison below sees the test's own commands
    // only.
    dome->clear();
    live.panTiltZoom(10, 0, TZoom::ZoomStop);
    tick += 30;
    live.panTiltZoom(20, 0, TZoom::ZoomStop);  // dropped
    tick += 20;
    live.panTiltZoom(30, 5, TZoom::ZoomStop);  // 50 ms: still dropped
    tick += 1;
    live.panTiltZoom(30, 5, TZoom::ZoomStop);  // 51 ms: sent
    tick += 1;
    live.panTiltZoom(0, 0, TZoom::ZoomStop);  // a stop right after: sent
    // Stops skip the throttle but not the comparison with the last command, so an identical one is
    // not sent twice.
    live.panTiltZoom(0, 0, TZoom::ZoomStop);  // the same stop again: a repeat
    tick += 1;
    // The pan and tilt alone decide what counts as a stop. This one differs from the last command
    // in its zoom, so it is no repeat and goes out 1 ms later.
    live.panTiltZoom(0, 0, TZoom::ZoomIn);  // a zoom without pan and tilt is a stop of the movement
    // The third number is the zoom value: 4 for ZoomStop and 0 for ZoomIn.
    EXPECT_EQ(dome->calls(), (std::vector<std::string>{"move(10,0,4)", "move(30,5,4)", "move(0,0,4)", "move(0,0,0)"}));
    // The driver is called directly on the caller's thread, which is why the calls can be checked
    // without running an event loop.
    for (std::thread::id thread : dome->threads()) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

// Taking over a camera does not reset the last command to something else, so the first stop still
// compares equal and is skipped.
TEST_F(LiveControlsControllerTest, TheFirstStopAfterConstructionIsSuppressed)
{
    live.setActiveViewer(ptzViewer(dome, 7, 5));
    dome->clear();
    live.panTiltZoom(0, 0, TZoom::ZoomStop);
    EXPECT_TRUE(dome->calls().empty()) << "it equals the initial last command";
}

TEST_F(LiveControlsControllerTest, TheThrottleFollowsTheRateAndSurvivesTheWrapOfTheTickCount)
{
    live.setActiveViewer(ptzViewer(dome, 7, 5));
    // The window is 1000 / 5 = 200 ms: the command 150 ms after the first is dropped and the one
    // at 201 ms is sent.
    live.maxPanTiltCommandsPerSecond = 5;  // 200 ms
    tick = 0xFFFFFF00u;
    dome->clear();
    live.panTiltZoom(10, 0, TZoom::ZoomStop);
    tick = 0xFFFFFF00u + 150;
    live.panTiltZoom(20, 0, TZoom::ZoomStop);
    tick = 0xFFFFFF00u + 201;  // past the wrap
    live.panTiltZoom(30, 0, TZoom::ZoomStop);
    EXPECT_EQ(dome->calls(), (std::vector<std::string>{"move(10,0,4)", "move(30,0,4)"}));
}

TEST_F(LiveControlsControllerTest, ReversedControlsNegatePanAndTiltOnly)
{
    auto viewer = ptzViewer(dome, 7, 5);
    // Set before the viewer is handed over, so the controller finds the option already on when it
    // takes the camera.
    viewer->settings->ReverseControls->setBool(true);
    live.setActiveViewer(viewer);
    dome->clear();
    // Both signs turn, (40,-20) to (-40,20), while ZoomOut stays 2.
    live.panTiltZoom(40, -20, TZoom::ZoomOut);
    // Moves past the 50 ms window, so the throttle cannot be what decides about the second
    // command.
    tick += 100;
    live.panTiltZoomAlternate(12, 34, 3);
    EXPECT_EQ(dome->calls(), (std::vector<std::string>{"move(-40,20,2)", "moveWithZoomSpeed(-12,-34,3)"}));
}

// A driver is always required; beside it one of three things is enough: a protocol other than "-",
// dewarping switched on, or one of the two camera types listed. Each row changes just what it
// tests on an otherwise controllable camera.
TEST_F(LiveControlsControllerTest, PtzCamerasAreThoseWithADomeDriverAndAProtocolDewarpingOrBrand)
{
    struct Case {
        const char* name;
        // Changes the viewer's settings before the controller sees them.
        std::function<void(vms_common::kova_core::TDeviceSettings&)> dress;
        bool withDome;
        bool controlled;
    };
    const std::vector<Case> cases = {
        {"dome protocol", [](auto&) {}, true, true},
        {"no driver", [](auto&) {}, false, false},
        {"no protocol", [](auto& d) { d.MatrixType->setText("-"); }, true, false},
        {"dewarped",
         [](auto& d) {
             d.MatrixType->setText("-");
             d.DewarpingEnabled->setBool(true);
         },
         true, true},
        {"Samsung WiseNet III",
         [](auto& d) {
             d.MatrixType->setText("-");
             d.CameraType->setText("Samsung WiseNet III");
         },
         true, true},
        {"Hanwha Techwin",
         [](auto& d) {
             d.MatrixType->setText("-");
             d.CameraType->setText("Hanwha Techwin");
         },
         true, true},
    };
    live.addLiveControls(&strip);
    for (const Case& c : cases) {
        auto viewer = ptzViewer(dome, 7, 5);
        c.dress(*viewer->settings);
        if (!c.withDome) {
            // Even with a valid protocol, a viewer without a driver must not be controlled.
            viewer->setDome(nullptr);
        }
        live.setActiveViewer(viewer);
        EXPECT_EQ(live.dome != nullptr, c.controlled) << c.name;
        EXPECT_EQ(live.deviceId, c.controlled ? 5 : 0) << c.name;
        // The test viewer brings three presets, so the box holds 3 entries for a controlled camera
        // and none for a refused one.
        EXPECT_EQ(strip.findChild<QComboBox*>("cbPresets")->count(), c.controlled ? 3 : 0) << c.name;
        // All rows share one dome, so it is let go here; otherwise a row could pass on the state
        // left by the row before.
        live.setActiveViewer(nullptr);
    }
}

TEST_F(LiveControlsControllerTest, TheCameraIsTakenOverWithItsPresetsHomePresetAndTours)
{
    live.setSettings(liveControlsRights({"PTZControl"}));
    live.addLiveControls(&strip);
    auto viewer = ptzViewer(dome, 7, 5);
    // Six tours are joined by "-", each written as its number, a colon and comma-separated items
    // of three numbers. Here tour 1 has one item, tour 2 has two, and 3 to 6 are empty.
    viewer->settings->DomeTours->setText("1:1.127.3,2.127.3-2:-3:-4:-5:-6:");
    live.setActiveViewer(viewer);
    EXPECT_EQ(live.serverId, 7u);
    EXPECT_EQ(live.homePreset, 2);
    EXPECT_EQ(live.presetNames->lines, (std::vector<std::string>{"Gate", "Yard", "Door"}));
    // Reading the tours and writing them back gives the same text, empty tours included.
    EXPECT_EQ(live.toursText(), "1:1.127.3,2.127.3-2:-3:-4:-5:-6:");
    EXPECT_TRUE(strip.findChild<QPushButton*>("btWipe")->isEnabled());
    live.setActiveViewer(nullptr);
    EXPECT_FALSE(strip.findChild<QPushButton*>("btWipe")->isEnabled()) << "no dome: the dome controls are off";
    EXPECT_EQ(live.homePreset, 0);
    EXPECT_EQ(live.serverId, 0u);
    EXPECT_TRUE(live.tours.empty());
    // With no camera the text is empty, not a list of six empty tours.
    EXPECT_EQ(live.toursText(), "");
}

// The controller compares drivers, not viewers: a second viewer with the same driver must not
// interrupt a movement with a stop.
TEST_F(LiveControlsControllerTest, TheSameDriverIsNeitherReleasedNorTakenAgain)
{
    auto first = ptzViewer(dome, 7, 5);
    auto sameDome = ptzViewer(dome, 7, 5);
    auto other = std::make_shared<LiveControlsRecordingDome>();
    live.setActiveViewer(first);
    live.setActiveViewer(sameDome);
    EXPECT_TRUE(dome->calls().empty());
    // Only the dome being left gets a call. The new one receives nothing on takeover, as its list
    // further down holds just its own later stop.
    live.setActiveViewer(ptzViewer(other, 7, 6));
    EXPECT_EQ(dome->calls(), (std::vector<std::string>{"stop()"})) << "the dome let go is released";
    EXPECT_EQ(live.dome, other);
    live.setActiveViewer(nullptr);
    EXPECT_EQ(other->calls(), (std::vector<std::string>{"stop()"}));
    EXPECT_EQ(live.dome, nullptr);
}

TEST_F(LiveControlsControllerTest, AZoomWithinTwoSecondsOfAPresetChangeCancelsThePreset)
{
    live.addLiveControls(&strip);
    live.setActiveViewer(ptzViewer(dome, 7, 5));
    dome->clear();
    // The hook is empty until the controller fills it, and calling an empty std::function throws,
    // so this is checked first.
    ASSERT_TRUE(strip.onPresetChanged);
    // Choosing an entry in the box sends nothing yet; it only starts the timer, which gives the
    // operator time to change course.
    strip.onPresetChanged(1);
    EXPECT_TRUE(live.pendingPresetTimer()->isActive());
    EXPECT_EQ(live.pendingPresetTimer()->interval(), TCtrlLiveControls::kPendingPresetMs);
    strip.on_btZoomIn_pressed();
    EXPECT_FALSE(live.pendingPresetTimer()->isActive()) << "any PTZ action cancels the pending preset";
    // Only the zoom arrives: the pending preset is dropped, not sent early.
    EXPECT_EQ(dome->calls(), (std::vector<std::string>{"move(0,0,0)"}));

    // Without another action the timer sends the preset (the timer is made short for the test).
    dome->clear();
    // The strip counts from 0 and the dome from 1, so index 2 becomes preset 3 in both the call
    // and the log line.
    strip.onPresetChanged(2);
    live.pendingPresetTimer()->setInterval(20);
    live.pendingPresetTimer()->start();
    // The timer already runs, but it can fire only once wait() runs the event loop, so the spy
    // cannot miss the timeout. The 20 s are an upper bound, not a delay.
    QSignalSpy fired(live.pendingPresetTimer(), &QTimer::timeout);
    ASSERT_TRUE(fired.wait(20000));
    EXPECT_EQ(dome->calls(), (std::vector<std::string>{"moveToPreset(3)"}));
    // The timer fires once; a repeating one would send the dome back to the preset again and
    // again.
    EXPECT_FALSE(live.pendingPresetTimer()->isActive());
    EXPECT_TRUE(log->contains("user", "u;SelectPreset;Operator;Live;ServerId=7,DeviceId=5,Preset=3"));
}

TEST_F(LiveControlsControllerTest, APresetButtonSendsAtOnceAndSelectsTheIndexInEveryStrip)
{
    TfoLiveControls second;
    second.show();
    live.addLiveControls(&strip);
    live.addLiveControls(&second);
    // Adding a strip that is already known must leave a single entry.
    live.addLiveControls(&second);  // once only
    EXPECT_EQ(live.liveControls().size(), 2u);
    live.setActiveViewer(ptzViewer(dome, 7, 5));
    dome->clear();
    // Unlike a choice in the box, this goes out without the timer: index 2 is sent as preset 3
    // straight away.
    strip.onPresetExecute(2);
    EXPECT_EQ(dome->calls(), (std::vector<std::string>{"moveToPreset(3)"}));
    EXPECT_EQ(second.findChild<QComboBox*>("cbPresets")->currentIndex(), 2);
    EXPECT_EQ(log->lines().back().text, "u;SelectPreset;Operator;Live;ServerId=7,DeviceId=5,Preset=3");
    strip.onPresetHome();
    // The home preset is 2, counted from 1 as the dome does, hence index 1 in the boxes.
    EXPECT_EQ(dome->calls().back(), "moveToPreset(2)");
    // Every strip's preset box then names the home preset the dome went to, not the one chosen before.
    EXPECT_EQ(strip.findChild<QComboBox*>("cbPresets")->currentIndex(), 1);
    EXPECT_EQ(second.findChild<QComboBox*>("cbPresets")->currentIndex(), 1);
    live.removeLiveControls(&second);
    // Removing a strip clears its hooks, so a later press on it cannot reach a controller that no
    // longer knows it.
    EXPECT_FALSE(second.onPresetExecute);
    EXPECT_EQ(live.liveControls().size(), 1u);
}

TEST_F(LiveControlsControllerTest, StripButtonsReachTheDome)
{
    live.addLiveControls(&strip);
    live.setActiveViewer(ptzViewer(dome, 7, 5));
    dome->clear();
    // Each row pairs one strip hook with the single driver call it must cause. Preset indexes
    // shift by one (4 becomes 5), while tour and trace numbers pass unchanged.
    const std::vector<std::pair<std::function<void()>, std::string>> rows = {
        {[&] { strip.onFocusNearPressed(); }, "focusNear()"},
        {[&] { strip.onFocusNearReleased(); }, "focusNearStop()"},
        {[&] { strip.onFocusFarPressed(); }, "focusFar()"},
        {[&] { strip.onFocusFarReleased(); }, "focusFarStop()"},
        {[&] { strip.onIrisOpenPressed(); }, "irisOpen()"},
        {[&] { strip.onIrisOpenReleased(); }, "irisOpenStop()"},
        {[&] { strip.onIrisClosePressed(); }, "irisClose()"},
        {[&] { strip.onIrisCloseReleased(); }, "irisCloseStop()"},
        {[&] { strip.onAutoFocus(true); }, "setAutoFocus(1)"},
        {[&] { strip.onAutoIris(false); }, "setAutoIris(0)"},
        {[&] { strip.onPresetMemory(4); }, "storePreset(5)"},
        {[&] { strip.onFlipPosition(); }, "flip()"},
        {[&] { strip.onWipePressed(); }, "wiperOn()"},
        {[&] { strip.onWipeReleased(); }, "wiperOff()"},
        {[&] { strip.onIrOn(); }, "infraredOn()"},
        {[&] { strip.onIrOff(); }, "infraredOff()"},
        {[&] { strip.onStartTour(3); }, "startTour(3)"},
        {[&] { strip.onStopTour(3); }, "stopTour(3)"},
        {[&] { strip.onTraceStart(2); }, "startTrace(2)"},
        {[&] { strip.onTraceStop(2); }, "stopTrace(2)"},
        {[&] { strip.onTraceRecordStart(1); }, "startTraceRecording(1)"},
        {[&] { strip.onTraceRecordStop(1); }, "stopTraceRecording(1)"},
    };
    for (const auto& [press, expected] : rows) {
        dome->clear();
        // Arms the pending preset before each press, so that there is something to cancel. No
        // event loop runs here, so the timer cannot fire and add a call of its own.
        strip.onPresetChanged(0);
        press();
        EXPECT_EQ(dome->calls(), (std::vector<std::string>{expected})) << expected;
        // Tours, traces and infrared are left out of this check: for them the test demands nothing
        // about the pending preset.
        if (expected.find("Tour") == std::string::npos && expected.find("Trace") == std::string::npos &&
            expected.find("infrared") == std::string::npos) {
            EXPECT_FALSE(live.pendingPresetTimer()->isActive()) << expected << " cancels the pending preset";
        }
    }
    // With no dome every action is skipped.
    live.setActiveViewer(nullptr);
    dome->clear();
    // The strip's hooks stay in place without a camera, so it is the controller that must ignore
    // each of them.
    for (const auto& row : rows) {
        row.first();
    }
    EXPECT_TRUE(dome->calls().empty());
}

TEST_F(LiveControlsControllerTest, ThreeDPtzSetsEveryStripAndTellsTheOwner)
{
    TfoLiveControls second;
    live.addLiveControls(&strip);
    live.addLiveControls(&second);
    std::vector<bool> told;
    live.on3DPtzChanged = [&](bool on) { told.push_back(on); };
    strip.on3DPtz(true);
    EXPECT_TRUE(second.findChild<QPushButton*>("pb3DPTZ")->isChecked());
    // The owner hears of it once although two strips are set: updating a button from code must not
    // come back as another press.
    EXPECT_EQ(told, (std::vector<bool>{true}));
}

TEST_F(LiveControlsControllerTest, OnlyChangedToursAreProgrammedAndStored)
{
    auto viewer = ptzViewer(dome, 7, 5);
    viewer->settings->DomeTours->setText("1:1.127.3-2:5.50.10-3:-4:-5:-6:");
    live.setActiveViewer(viewer);
    std::vector<std::pair<uint64_t, int32_t>> stored;
    live.onDevicePtzSettingsChanged = [&](uint64_t server, int32_t device) { stored.emplace_back(server, device); };
    dome->clear();
    answerEditor(
        [](TfoEditDomeTour& editor) {
            // The editor opens on the tour whose number was passed to editTour.
            ASSERT_TRUE(editor.form()->rbTour2->isChecked());
            // Adding continues from the last item: after 5.50.10 comes 6.50.10.
            editor.form()->btAdd->click();
        },
        true);
    live.editTour(2);
    // A changed tour is programmed as a whole, its old first item included, while the untouched
    // tour 1 causes no call.
    EXPECT_EQ(dome->calls(), (std::vector<std::string>{"beginSequence(2)", "addSequenceItem(1,1,5,50,10)",
                                                       "addSequenceItem(1,2,6,50,10)", "endSequence()"}));
    EXPECT_EQ(stored, (std::vector<std::pair<uint64_t, int32_t>>{{7, 5}}));
    EXPECT_EQ(live.toursText(), "1:1.127.3-2:5.50.10,6.50.10-3:-4:-5:-6:");
    // The flags must be cleared after saving, or the next OK would program the same tour again.
    for (const DomeTour& tour : live.tours) {
        EXPECT_FALSE(tour.changed);
    }

    // Cancel after edits changes nothing.
    dome->clear();
    answerEditor([](TfoEditDomeTour& editor) { editor.form()->btAdd->click(); }, false);
    live.editTour(1);
    EXPECT_TRUE(dome->calls().empty());
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_EQ(live.toursText(), "1:1.127.3-2:5.50.10,6.50.10-3:-4:-5:-6:");
}

TEST_F(LiveControlsControllerTest, ToursEditedWithoutADomeAreNeitherSentNorStored)
{
    auto viewer = ptzViewer(dome, 7, 5);
    live.setActiveViewer(viewer);
    bool stored = false;
    live.onDevicePtzSettingsChanged = [&](uint64_t, int32_t) { stored = true; };
    // Takes away only the driver and keeps the camera as the controlled one, so the editor still
    // opens and OK is the step that has to notice the missing dome.
    live.dome.reset();
    answerEditor([](TfoEditDomeTour& editor) { editor.form()->btAdd->click(); }, true);
    live.editTour(1);
    EXPECT_FALSE(stored);
    EXPECT_EQ(live.toursText(), "") << "the camera's tours stay as they were";
    // Without a controlled camera the editor does not even open.
    live.setActiveViewer(nullptr);
    // No answer is prepared here, so an editor that did open would have nobody to close it.
    live.editTour(1);
    EXPECT_FALSE(live.editor()->isVisible());
}

TEST_F(LiveControlsControllerTest, PanelHooksAskForPtzControlOnEveryPath)
{
    TfoViewerPanelVideo panel;
    TfoViewerPanelTarget target;
    live.addLiveVideoPanel(&panel);
    live.addTargetPanel(&target);
    live.setActiveViewer(ptzViewer(dome, 7, 5));
    // Fires the four hooks in turn. The clock moves on by 100 ms after the moves, so a call
    // missing from the record is due to the rights and not to the throttle.
    const auto fireAll = [&] {
        panel.ptz().onPtzMove(10, 20, 4);
        tick += 100;
        panel.areaSelection().onAreaSelected(1, 2, 3, 4, 640, 360);
        int pan = 900;
        int tilt = -50;
        int zoom = 2147483647;
        panel.ptz().onAbsolutePosition(pan, tilt, zoom);
        target.ptz().onPtzMove(-30, 0, 4);
        tick += 100;
    };
    dome->clear();
    // The other PTZ rights do not stand in for PTZControl. They are set after the panels were
    // added, so the check has to happen when a hook is called.
    live.setSettings(liveControlsRights({"PTZStorePresetControl", "PTZToursControl"}));
    fireAll();
    EXPECT_TRUE(dome->calls().empty()) << "moves, area zoom and the absolute position need PTZControl";
    live.setSettings(liveControlsRights({"PTZControl"}));
    fireAll();
    // The arguments arrive unchanged, up to the largest 32-bit zoom value.
    EXPECT_EQ(dome->calls(), (std::vector<std::string>{"move(10,20,4)", "ptz3D(1,2,3,4,640,360)",
                                                       "command35(900,-50,2147483647)", "move(-30,0,4)"}));
    live.removeLiveVideoPanel(&panel);
    live.removeTargetPanel(&target);
    EXPECT_FALSE(panel.ptz().onPtzMove);
    EXPECT_FALSE(panel.areaSelection().onAreaSelected);
    EXPECT_FALSE(panel.ptz().onAbsolutePosition);
    EXPECT_FALSE(target.ptz().onPtzMove);
}

TEST_F(LiveControlsControllerTest, StripsFollowTheRightsInTheirOrder)
{
    live.setActiveViewer(ptzViewer(dome, 7, 5));
    live.setSettings(liveControlsRights({"PTZControl", "PTZToursControl"}));
    // Added after the rights were set, so a new strip must receive the current rights at once and
    // not wait for the next change.
    live.addLiveControls(&strip);
    EXPECT_TRUE(strip.findChild<QPushButton*>("btEditTour")->isEnabled());
    EXPECT_FALSE(strip.findChild<QPushButton*>("btTraceRecord")->isEnabled());
    live.setSettings(liveControlsRights({"PTZControl", "PTZTraceControl"}));
    EXPECT_FALSE(strip.findChild<QPushButton*>("btEditTour")->isEnabled());
    EXPECT_TRUE(strip.findChild<QPushButton*>("btTraceRecord")->isEnabled());
    // The administrator flag comes first and "PTZStorePresetControl" after it: the store button follows
    // the right.
    // (The button's own state: without "PTZControl" its page is disabled around it.)
    QPushButton* store = strip.findChild<QPushButton*>("btPresetMemory");
    // The second argument is the administrator flag. Even with it on, the missing store right
    // leaves the button disabled.
    live.setSettings(liveControlsRights({"PTZControl"}, true));
    // Qt sets this attribute when a widget is itself disabled, whereas isEnabled() is also false
    // when only a parent is.
    EXPECT_TRUE(store->testAttribute(Qt::WA_ForceDisabled));
    live.setSettings(liveControlsRights({"PTZStorePresetControl"}, false));
    EXPECT_FALSE(store->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_FALSE(strip.findChild<QPushButton*>("btWipe")->isEnabled());
}

// Every strip, not only the one that was added last, takes the camera's presets, the rights and the preset
// shown; the strips belong to their panels, so a controller that goes leaves them alive.
TEST_F(LiveControlsControllerTest, EveryStripFollowsTheCameraAndTheRightsAndOutlivesTheController)
{
    auto other = std::make_unique<TCtrlLiveControls>(folder.file("other.ini"));
    other->init();
    auto* second = new TfoLiveControls;
    // A QPointer turns null when its object is destroyed, which shows afterwards whether the
    // controller deleted the strip.
    QPointer<TfoLiveControls> alive(second);
    second->show();
    other->addLiveControls(&strip);
    other->addLiveControls(second);
    other->setSettings(liveControlsRights({"PTZControl", "PTZTraceControl"}));
    other->setActiveViewer(ptzViewer(dome, 7, 5));
    for (TfoLiveControls* each : {&strip, second}) {
        EXPECT_EQ(each->findChild<QComboBox*>("cbPresets")->count(), 3);
        EXPECT_TRUE(each->findChild<QPushButton*>("btTraceRecord")->isEnabled());
        EXPECT_FALSE(each->findChild<QPushButton*>("btEditTour")->isEnabled());
    }
    // Takes the dome's numbering from 1, so 3 selects index 2.
    other->showPresetNumber(3);
    EXPECT_EQ(strip.findChild<QComboBox*>("cbPresets")->currentIndex(), 2);
    EXPECT_EQ(second->findChild<QComboBox*>("cbPresets")->currentIndex(), 2);
    other->setSettings(liveControlsRights({"PTZControl", "PTZToursControl"}));
    EXPECT_FALSE(second->findChild<QPushButton*>("btTraceRecord")->isEnabled());
    EXPECT_TRUE(second->findChild<QPushButton*>("btEditTour")->isEnabled());
    other->setActiveViewer(nullptr);
    EXPECT_EQ(second->findChild<QComboBox*>("cbPresets")->count(), 0);
    EXPECT_FALSE(second->findChild<QPushButton*>("btWipe")->isEnabled());

    // Only this strip is removed by hand. The second stays attached on purpose, so that the
    // controller is destroyed while it still holds one.
    other->removeLiveControls(&strip);
    other->stop();
    other.reset();
    // A fatal check, because going on would delete the strip a second time.
    ASSERT_FALSE(alive.isNull()) << "the controller deleted a strip it does not own";
    delete second;
}

// Until a PTZ camera's picture is chosen there is no dome to steer: a strip of a layout just shown has its
// pad and its dome buttons off, whatever the rights allow, and its pad says what makes them work; once a
// dome is steered they follow the rights, and they are off again when none is. The bookmark needs no dome.
TEST_F(LiveControlsControllerTest, WithoutADomeTheStripIsOffAndSaysToChooseADomesPicture)
{
    // isEnabled() takes the parents into account, so a control on a disabled page counts as off
    // too.
    const auto on = [this](const char* name) { return strip.findChild<QWidget*>(name)->isEnabled(); };
    const auto padTip = [this] { return strip.findChild<QWidget*>("imPanTilt")->toolTip().toStdString(); };
    const char* const domeControls[] = {"imPanTilt", "btPresetOne", "btPresetHome", "btZoomIn",
                                        "btWipe",    "btStartTour", "btTraceStart", "pb3DPTZ"};
    // All the rights these controls need are granted first, so the missing dome is the only thing
    // that can keep them off.
    live.setSettings(liveControlsRights({"PTZControl", "PTZToursControl", "PTZTraceControl"}));
    live.addLiveControls(&strip);
    for (const char* name : domeControls) {
        EXPECT_FALSE(on(name)) << name << " before a dome is chosen";
    }
    EXPECT_TRUE(on("btBookmark"));
    EXPECT_EQ(padTip(), "Click the picture of a PTZ camera to steer its dome");
    // New rights while none is steered leave them off.
    live.setSettings(liveControlsRights({"PTZControl"}));
    EXPECT_FALSE(on("imPanTilt"));
    EXPECT_FALSE(on("btPresetOne"));

    live.setActiveViewer(ptzViewer(dome, 7, 5));
    for (const char* name : domeControls) {
        EXPECT_TRUE(on(name)) << name << " with a dome";
    }
    EXPECT_EQ(padTip(), "Pan and tilt dome");
    live.setSettings(liveControlsRights({}));
    EXPECT_FALSE(on("imPanTilt")) << "without PTZControl";

    // The right is given back before the camera is dropped, so the last checks again depend on the
    // dome alone.
    live.setSettings(liveControlsRights({"PTZControl"}));
    live.setActiveViewer(nullptr);
    EXPECT_FALSE(on("imPanTilt"));
    EXPECT_FALSE(on("btPresetOne"));
    EXPECT_EQ(padTip(), "Click the picture of a PTZ camera to steer its dome");
}

TEST_F(LiveControlsControllerTest, ADroppedCameraReleasesItsDomeAndEmptiesThePresetBoxes)
{
    live.setSettings(liveControlsRights({"PTZControl"}));
    live.addLiveControls(&strip);
    live.setActiveViewer(ptzViewer(dome, 7, 5));
    dome->clear();
    // Each pair is a device and then its server; the steered camera is {5, 7}.
    live.checkDeviceList({{5, 7}, {6, 7}});
    EXPECT_TRUE(dome->calls().empty()) << "still listed";
    // Each entry matches in one half only, device 5 on server 8 and device 6 on server 7. The
    // camera counts as listed only if both numbers match in the same pair.
    live.checkDeviceList({{5, 8}, {6, 7}});
    EXPECT_EQ(dome->calls(), (std::vector<std::string>{"stop()"})) << "a moving dome gets its stop";
    EXPECT_EQ(live.dome, nullptr);
    EXPECT_EQ(live.deviceId, 0);
    EXPECT_EQ(live.homePreset, 0);
    EXPECT_EQ(strip.findChild<QComboBox*>("cbPresets")->count(), 0);
    EXPECT_FALSE(strip.findChild<QPushButton*>("btWipe")->isEnabled()) << "without a dome the controls are off";
    EXPECT_FALSE(strip.findChild<QWidget*>("imPanTilt")->isEnabled());
    dome->clear();
    // The strip's hook is still set after the drop, so this call does reach the controller.
    strip.onFlipPosition();
    EXPECT_TRUE(dome->calls().empty()) << "dome actions are skipped afterwards";
}

}  // namespace
