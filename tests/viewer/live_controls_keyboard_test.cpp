// The keyboard binding of the live controls: the 42 keyboard slots fired from another thread, each landing on
// the UI thread as a dome call of a recording network dome or as a numbered message caught from the real
// QtMessagePoster; the encrypted "livecontrols.ini" with its defaults, ranges and a failed write; the keyboard
// following the operator's PTZ right; and the thread-safety run of many keyboard moves while the UI thread
// switches the controlled camera.
#include "client/viewer/controllers/live_controls_controller.h"

#include "client/app/qt_message_poster.h"
#include "client/viewer/controls/live_controls_form.h"
#include "client/widgets/controls/custom_timer.h"
#include "common/base/ini/ini_file.h"
#include "common/devices/keyboard/keyboard_thread.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/viewer/layouts_test_support.h"
#include "tests/viewer/live_controls_test_support.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace live_controls_test;
using vms_common::dome::TFocus;
using vms_common::dome::TIris;
using vms_common::dome::TZoom;
using vms_common::kova_core_client::TKeyboardThread;

namespace {

// Builds a controller on a settings file in a temporary folder and plays the keyboard's part from
// a separate thread. A slot call is handed over to the UI thread, so its effects can be checked
// only after the events have been processed; the cases fire with `fromKeyboardThread`, wait with
// `handedOver` and then look at the recording dome or at `messages`.
class KeyboardBindingTest : public ::testing::Test, public layouts_test::WithApp {
protected:
    KeyboardBindingTest() { setMessagePoster(&poster); }
    // The order matters: the controller is stopped and destroyed first, the events still queued
    // are delivered while `poster` and `messages` exist, and the poster is unregistered last,
    // before the member it points to goes away. `live` is null if a case ended before `make()`. A
    // case may have called `stop()` itself, so a second call has to be harmless.
    ~KeyboardBindingTest() override
    {
        if (live) {
            live->stop();
        }
        live.reset();
        // What the keyboard thread posted before its stop is handed over here, not in the next case's table.
        QCoreApplication::sendPostedEvents();
        setMessagePoster(nullptr);
    }

    std::string path() const { return folder.file("livecontrols.ini"); }
    // A settings file of the test's own, encrypted as the client writes it.
    void writeSettings(const std::vector<std::pair<std::string, std::string>>& keys)
    {
        kova::TIniFile ini(path(), crypto::settingsIniCipher(), false);
        for (const auto& [key, value] : keys) {
            ini.writeString("Serial", key, value);
        }
        // A fatal assertion ends only this helper, not the case that called it, and needs the void
        // return type.
        ASSERT_TRUE(ini.writeFile());
    }
    // Opens the file anew on each call, so a case sees what has been stored and not what the
    // controller holds in its members.
    kova::TIniFile readSettings() const { return kova::TIniFile(path(), crypto::settingsIniCipher(), false); }
    // The clock and the user name are set before `init()`, so they are in place when it runs. The
    // clock reads the fixture's `tick`, so a case moves time forward by adding to it. Called again
    // in a loop, this replaces the controller; the loops stop the former one at the end of each
    // round.
    void make()
    {
        live = std::make_unique<TCtrlLiveControls>(path());
        live->tickClock = [this] { return tick; };
        live->userName = "u";
        live->init();
    }
    // Runs the call on a thread of its own, as the keyboard thread calls its slots.
    void fromKeyboardThread(const std::function<void(TKeyboardThread&)>& call)
    {
        // The join means that the slot calls have returned when this method does, so capturing
        // `call` by reference holds. It does not mean that their effects have arrived: those wait
        // in the event queue of the UI thread.
        std::thread keyboard([&] { call(live->keyboard()); });
        keyboard.join();
    }
    // Everything handed over before has run once this shuttle value arrived.
    bool handedOver()
    {
        // A new number for each call, starting at 900001, so a mark that arrived for an earlier
        // wait cannot satisfy this one.
        const int32_t mark = ++sentinel;
        fromKeyboardThread([mark](TKeyboardThread& k) { k.onShuttle(mark); });
        return messages.waitFor(TCtrlLiveControls::ShuttleMessage, mark);
    }

    // Members are built in this order and destroyed in reverse. `keys` is given `folder`, so the
    // folder must come first, and the environment entry stands before `make()` creates a
    // controller.
    vexor::test::TempDir folder;
    vexor::test::ScopedTestKeyFile keys{folder};
    vexor::test::ScopedEnv com{"VEXOR_COM1", "/nonexistent/vexor-test-com1"};
    vexor::test::ScopedLogCapture log;
    QtMessagePoster poster;
    PostedMessages messages;
    // In milliseconds; the throttle check below adds 1000 for one second. It moves only when a
    // case changes it, so the timing does not depend on the speed of the machine.
    uint32_t tick = 100000;
    // Far from the shuttle value in the slot table, -5, so that marks can be filtered out without
    // touching a row's own message.
    int32_t sentinel = 900000;
    std::unique_ptr<TCtrlLiveControls> live;
};

TEST_F(KeyboardBindingTest, AMissingFileIsCreatedWithTheDefaults)
{
    make();
    const std::string stored = vexor::test::readFile(path());
    ASSERT_GE(stored.size(), 8u);
    // The length is given explicitly: seven characters and the byte 2 make the eight compared
    // here. The next check looks for a key name in the raw bytes, which would be found if the text
    // were stored readable.
    EXPECT_EQ(stored.substr(0, 8), std::string("RYXENC_\x02", 8)) << "encrypted as a whole";
    EXPECT_EQ(stored.find("KeyboardType"), std::string::npos);
    const kova::TIniFile ini = readSettings();
    // The comparison includes the order, which is alphabetical here, and fails on an extra key as
    // well as on a missing one.
    EXPECT_EQ(ini.getKeys("Serial"),
              (std::vector<std::string>{"KeyboardActive", "KeyboardCommPortNumber", "KeyboardSensitivity",
                                        "KeyboardType", "MaxPanTiltCommandsPerSecond", "UseCustomButtons"}));
    EXPECT_EQ(ini.readString("Serial", "KeyboardType", ""), "3");
    EXPECT_EQ(ini.readString("Serial", "KeyboardCommPortNumber", ""), "1");
    EXPECT_EQ(ini.readString("Serial", "KeyboardActive", ""), "0");
    EXPECT_EQ(ini.readString("Serial", "KeyboardSensitivity", ""), "100");
    EXPECT_EQ(ini.readString("Serial", "MaxPanTiltCommandsPerSecond", ""), "20");
    EXPECT_EQ(ini.readString("Serial", "UseCustomButtons", ""), "0");
    // Writing the defaults is not an edit, so a fresh installation does not start with unsaved
    // changes.
    EXPECT_FALSE(live->modified);
    EXPECT_FALSE(live->keyboard().isActive());
    // The type and the port are read from the keyboard object too: the stored values have to reach
    // the thread object, not just the controller's members.
    EXPECT_EQ(live->keyboard().requestedType.load(), 3);
    EXPECT_EQ(live->keyboard().portNumber.load(), 1);
}

TEST_F(KeyboardBindingTest, StoredValuesAreTakenWithinTheirRanges)
{
    struct Case {
        std::string type;
        std::string perSecond;
        int32_t expectedType;
        int32_t expectedPerSecond;
    };
    // The two settings treat bad values differently. A type outside the range, such as 2 or 12, or
    // one that is no number, becomes the default 3, while 11 is still taken. A rate below 1, such
    // as 0 or -5, becomes the default 20, but one that is too high is cut to the limit: 5000 gives
    // 1000. The case with rate 1 must stay last, because the throttle check after the loop goes on
    // with that controller.
    for (const Case& c : std::vector<Case>{
             {"12", "0", 3, 20}, {"11", "-5", 11, 20}, {"2", "5000", 3, 1000}, {"7", "10", 7, 10}, {"x", "1", 3, 1}}) {
        writeSettings({{"KeyboardType", c.type}, {"MaxPanTiltCommandsPerSecond", c.perSecond}});
        make();
        EXPECT_EQ(live->keyboardType, c.expectedType) << c.type;
        EXPECT_EQ(live->keyboard().requestedType.load(), c.expectedType) << c.type;
        EXPECT_EQ(live->maxPanTiltCommandsPerSecond, c.expectedPerSecond) << c.perSecond;
        EXPECT_FALSE(live->modified);
        live->stop();
    }
    // The throttle works at the smallest rate: a second between moving commands.
    auto dome = std::make_shared<LiveControlsRecordingDome>();
    live->setActiveViewer(ptzViewer(dome, 1, 2));
    // Drops whatever was recorded while the viewer was being set, so the list below holds the
    // moves alone.
    dome->clear();
    live->panTiltZoom(5, 0, TZoom::ZoomStop);
    // At one command a second the gap must be longer than 1000 ms. The move with 6 comes exactly
    // 1000 ms after the first and is dropped, not sent later; one millisecond more, at 1001, lets
    // the move with 7 through.
    tick += 1000;
    live->panTiltZoom(6, 0, TZoom::ZoomStop);
    tick += 1;
    live->panTiltZoom(7, 0, TZoom::ZoomStop);
    EXPECT_EQ(dome->calls(), (std::vector<std::string>{"move(5,0,4)", "move(7,0,4)"}));
}

// The file holds whole percent and the member a factor. 0.53 and 0.29 are in the list because the
// nearest floats lie just below them: 0.29F times 100 is slightly under 29, so cutting off the
// fraction could store 28, and the value would shrink with each round of loading and saving.
TEST_F(KeyboardBindingTest, SensitivityIsStoredInPercentAndComesBackUnchanged)
{
    for (const auto& [stored, sensitivity] :
         std::vector<std::pair<std::string, float>>{{"150", 1.5F}, {"53", 0.53F}, {"29", 0.29F}, {"100", 1.0F}}) {
        writeSettings({{"KeyboardSensitivity", stored}});
        make();
        EXPECT_FLOAT_EQ(live->keyboardSensitivity, sensitivity) << stored;
        // Nothing was edited after the load, so the flag is raised by hand; finding it cleared
        // afterwards shows that the save went through.
        live->modified = true;
        live->save();
        EXPECT_FALSE(live->modified);
        EXPECT_EQ(readSettings().readString("Serial", "KeyboardSensitivity", ""), stored);
        live->stop();
    }
}

TEST_F(KeyboardBindingTest, AFailedWriteKeepsTheSettingsModifiedAndTheFileAsItWas)
{
    make();
    const std::string before = vexor::test::readFile(path());
    // The arguments are the type, the port, whether the keyboard is active and whether custom
    // buttons are used, as the values read back at the end show.
    live->setKeyboard(7, 2, false, true);
    ASSERT_TRUE(live->modified);
    {
        // A full disk: writes beyond 16 bytes fail.
        vexor::test::ScopedFileSizeLimit limit(16);
        live->save();
    }
    EXPECT_TRUE(live->modified) << "the failure is not reported as success";
    EXPECT_EQ(vexor::test::readFile(path()), before) << "the stored file is whole";
    live->save();
    EXPECT_FALSE(live->modified);
    EXPECT_EQ(readSettings().readString("Serial", "KeyboardType", ""), "7");
    EXPECT_EQ(readSettings().readString("Serial", "KeyboardCommPortNumber", ""), "2");
    EXPECT_EQ(readSettings().readString("Serial", "UseCustomButtons", ""), "1");
}

// Type and port both change in one call, from 3 to 8 and from 1 to 4, yet the listener is told
// once. The members and the values the keyboard thread works with must change together.
TEST_F(KeyboardBindingTest, TheSetupPageChangesMembersThreadAndModified)
{
    make();
    std::vector<bool> told;
    live->onSettingsModified = [&](bool modified) { told.push_back(modified); };
    live->setKeyboard(8, 4, false, false);
    EXPECT_EQ(live->keyboardType, 8);
    EXPECT_EQ(live->commPort, 4);
    EXPECT_EQ(live->keyboard().requestedType.load(), 8);
    EXPECT_EQ(live->keyboard().portNumber.load(), 4);
    EXPECT_FALSE(live->keyboard().isActive());
    EXPECT_EQ(told, (std::vector<bool>{true}));
    int connectionReports = 0;
    live->onKeyboardConnectionChanged = [&] { ++connectionReports; };
    live->setKeyboardConnected(true);
    EXPECT_TRUE(live->keyboardConnected);
    EXPECT_EQ(connectionReports, 1);
}

// The file asks for a running keyboard, but the operator's right decides. Taking the right away
// stops it, `resumeKeyboard()` does not get round that, and giving the right back starts it again.
// The last check keeps this apart from editing: otherwise changing operators would leave settings
// waiting to be saved.
TEST_F(KeyboardBindingTest, AUserWithoutPtzControlStopsTheKeyboardTheFileSwitchedOn)
{
    writeSettings({{"KeyboardActive", "1"}});
    make();
    EXPECT_TRUE(live->keyboardActive);
    EXPECT_TRUE(live->keyboard().isActive());
    live->setSettings(liveControlsRights({"PTZStorePresetControl"}));
    EXPECT_FALSE(live->keyboardActive);
    EXPECT_FALSE(live->keyboard().isActive());
    live->resumeKeyboard();
    EXPECT_FALSE(live->keyboard().isActive()) << "no right, no keyboard";
    live->setSettings(liveControlsRights({"PTZControl"}));
    EXPECT_TRUE(live->keyboardActive);
    EXPECT_TRUE(live->keyboard().isActive());
    EXPECT_FALSE(live->modified) << "the right does not change the stored settings";
}

// A revert reads the file again: whoever shows the settings is told once they are the stored ones, not the
// edited ones.
TEST_F(KeyboardBindingTest, TheFileReadAgainTellsWhatShowsTheSettings)
{
    writeSettings({{"KeyboardCommPortNumber", "2"}});
    make();
    live->setKeyboard(live->keyboardType, 9, live->keyboardActive, false);
    std::vector<int> shown;
    // Records the port as it is at the moment of the call. The list {2} therefore shows both that
    // there was one call and that it came after the edited 9 had been replaced.
    live->onSettingsLoaded = [&] { shown.push_back(live->commPort); };
    live->load();
    EXPECT_EQ(shown, (std::vector<int>{2})) << "told once, with the stored port";
    EXPECT_FALSE(live->modified);
}

// The file is read again at the first login, after the operator's rights started the keyboard: a user with
// "PTZControl" keeps a running keyboard whatever "KeyboardActive" says, and the stored value stays as it was.
TEST_F(KeyboardBindingTest, TheFileReadAgainLeavesTheKeyboardOfAUserWithPtzControlRunning)
{
    writeSettings({{"KeyboardActive", "0"}});
    make();
    EXPECT_FALSE(live->keyboard().isActive());
    live->setSettings(liveControlsRights({"PTZControl"}));
    ASSERT_TRUE(live->keyboard().isActive());
    live->load();
    EXPECT_TRUE(live->keyboardActive);
    EXPECT_TRUE(live->keyboard().isActive()) << "the right has the last word";
    EXPECT_FALSE(live->modified);
    // The fallback "?" tells a missing key from a stored "0".
    EXPECT_EQ(readSettings().readString("Serial", "KeyboardActive", "?"), "0");
    // Without the right the file's word holds.
    live->setSettings(liveControlsRights({"PTZStorePresetControl"}));
    // The second load has the same file as the first; only the right differs, and this time the
    // stored "0" decides.
    live->load();
    EXPECT_FALSE(live->keyboard().isActive());
}

// Fires the slots one after another at the same controller and checks for each row the dome calls,
// the messages, the thread of the calls and whether the pending preset was stopped. State carries
// over from row to row, so a row may depend on those before it.
TEST_F(KeyboardBindingTest, TheFortyTwoSlotsAsOneTable)
{
    // Type 3, the default, raises no message for function keys, which a later case checks, so the
    // `onFunctionKey` row needs another type.
    writeSettings({{"KeyboardType", "7"}});
    make();
    // Without "PTZControl" the keyboard thread stays off: its own connection reports would join the messages.
    live->setSettings(liveControlsRights({"PTZToursControl"}, true));
    ASSERT_FALSE(live->keyboard().isActive());
    auto dome = std::make_shared<LiveControlsRecordingDome>();
    // The dome belongs to device 5 on server 7; the same pair is expected at the end for the
    // device whose settings changed.
    live->setActiveViewer(ptzViewer(dome, 7, 5));
    std::vector<std::pair<uint64_t, int32_t>> stored;
    live->onDevicePtzSettingsChanged = [&](uint64_t server, int32_t device) { stored.emplace_back(server, device); };

    // One slot call and its full effect: the dome calls in order, the messages as number and
    // value, and whether a preset waiting to run is cancelled. Empty lists are checked too, so a
    // row also states what must not happen.
    struct Row {
        const char* slot;
        std::function<void(TKeyboardThread&)> fire;
        std::vector<std::string> dome;
        std::vector<std::pair<int, int64_t>> messages;
        bool stopsPendingPreset;
    };
    // Rows of one slot must stand next to each other, because the count at the end compares each
    // name only with the one before. `onSetHomePreset(4, 10)` must come before `onGotoHome`, which
    // then moves to preset 4. The zoom value 9 leads to no dome call but still cancels the pending
    // preset. `onSelectPreset` has both kinds of effect, a dome call and a message. Shuttle, jog,
    // function keys, playback, snapshot and connection reports leave the pending preset alone.
    const std::vector<Row> rows = {
        {"onZoom", [](TKeyboardThread& k) { k.onZoom(TZoom::ZoomIn); }, {"zoomIn()"}, {}, true},
        {"onZoom", [](TKeyboardThread& k) { k.onZoom(TZoom::ZoomInStop); }, {"zoomInStop()"}, {}, true},
        {"onZoom", [](TKeyboardThread& k) { k.onZoom(TZoom::ZoomOut); }, {"zoomOut()"}, {}, true},
        {"onZoom", [](TKeyboardThread& k) { k.onZoom(TZoom::ZoomOutStop); }, {"zoomOutStop()"}, {}, true},
        {"onZoom", [](TKeyboardThread& k) { k.onZoom(TZoom::ZoomStop); }, {"zoomStop()"}, {}, true},
        {"onZoom", [](TKeyboardThread& k) { k.onZoom(static_cast<TZoom>(9)); }, {}, {}, true},
        {"onFocus", [](TKeyboardThread& k) { k.onFocus(TFocus::Far); }, {"focusFar()"}, {}, true},
        {"onFocus", [](TKeyboardThread& k) { k.onFocus(TFocus::FarStop); }, {"focusFarStop()"}, {}, true},
        {"onFocus", [](TKeyboardThread& k) { k.onFocus(TFocus::Near); }, {"focusNear()"}, {}, true},
        {"onFocus", [](TKeyboardThread& k) { k.onFocus(TFocus::NearStop); }, {"focusNearStop()"}, {}, true},
        {"onFocus", [](TKeyboardThread& k) { k.onFocus(TFocus::AutomaticOn); }, {"setAutoFocus(1)"}, {}, true},
        {"onFocus", [](TKeyboardThread& k) { k.onFocus(TFocus::AutomaticOff); }, {"setAutoFocus(0)"}, {}, true},
        {"onFocus", [](TKeyboardThread& k) { k.onFocus(TFocus::FocusStop); }, {"focusStop()"}, {}, true},
        {"onIris", [](TKeyboardThread& k) { k.onIris(TIris::Open); }, {"irisOpen()"}, {}, true},
        {"onIris", [](TKeyboardThread& k) { k.onIris(TIris::OpenStop); }, {"irisOpenStop()"}, {}, true},
        {"onIris", [](TKeyboardThread& k) { k.onIris(TIris::Close); }, {"irisClose()"}, {}, true},
        {"onIris", [](TKeyboardThread& k) { k.onIris(TIris::CloseStop); }, {"irisCloseStop()"}, {}, true},
        {"onIris", [](TKeyboardThread& k) { k.onIris(TIris::AutomaticOn); }, {"setAutoIris(1)"}, {}, true},
        {"onIris", [](TKeyboardThread& k) { k.onIris(TIris::AutomaticOff); }, {"setAutoIris(0)"}, {}, true},
        {"onIris", [](TKeyboardThread& k) { k.onIris(TIris::IrisStop); }, {"irisStop()"}, {}, true},
        {"onSelectCamera", [](TKeyboardThread& k) { k.onSelectCamera(12); }, {}, {{8, 12}}, true},
        {"onSelectPanel", [](TKeyboardThread& k) { k.onSelectPanel(3); }, {}, {{9, 3}}, true},
        {"onSelectLayout", [](TKeyboardThread& k) { k.onSelectLayout(4); }, {}, {{10, 4}}, true},
        {"onSelectMonitor", [](TKeyboardThread& k) { k.onSelectMonitor(2); }, {}, {{45, 2}}, true},
        {"onSelectPreset", [](TKeyboardThread& k) { k.onSelectPreset(5); }, {"moveToPreset(5)"}, {{38, 5}}, true},
        {"onProgramPreset", [](TKeyboardThread& k) { k.onProgramPreset(6); }, {"storePreset(6)"}, {}, true},
        {"onStartTour", [](TKeyboardThread& k) { k.onStartTour(2); }, {"stopTour(2)", "startTour(2)"}, {}, true},
        {"onStopTour", [](TKeyboardThread& k) { k.onStopTour(2); }, {"stopTour(2)"}, {}, true},
        {"onSelectTrace", [](TKeyboardThread& k) { k.onSelectTrace(3); }, {"startTrace(3)"}, {}, true},
        {"onStop", [](TKeyboardThread& k) { k.onStop(); }, {"stop()"}, {}, true},
        {"onSequenceBegin", [](TKeyboardThread& k) { k.onSequenceBegin(4); }, {"beginSequence(4)"}, {}, true},
        {"onSequenceItem",
         [](TKeyboardThread& k) { k.onSequenceItem(7, 30, 5); },
         {"addSequenceItem(0,0,7,30,5)"},
         {},
         true},
        {"onSequenceEnd", [](TKeyboardThread& k) { k.onSequenceEnd(); }, {"endSequence()"}, {}, true},
        {"onSequenceCancel", [](TKeyboardThread& k) { k.onSequenceCancel(); }, {"cancelSequence()"}, {}, true},
        {"onFlip", [](TKeyboardThread& k) { k.onFlip(); }, {"flip()"}, {}, true},
        {"onKeyFC", [](TKeyboardThread& k) { k.onKeyFC(); }, {}, {{11, 0}}, true},
        {"onAuxiliary1", [](TKeyboardThread& k) { k.onAuxiliary1(11); }, {"auxFunction1(11)"}, {}, true},
        {"onAuxiliary2", [](TKeyboardThread& k) { k.onAuxiliary2(12); }, {"auxFunction2(12)"}, {}, true},
        {"onAuxiliary3", [](TKeyboardThread& k) { k.onAuxiliary3(13); }, {"auxFunction3(13)"}, {}, true},
        {"onAuxiliary4", [](TKeyboardThread& k) { k.onAuxiliary4(14); }, {"auxFunction4(14)"}, {}, true},
        {"onAuxiliary5", [](TKeyboardThread& k) { k.onAuxiliary5(15); }, {"auxFunction5(15)"}, {}, true},
        {"onStartHomeReturn", [](TKeyboardThread& k) { k.onStartHomeReturn(); }, {"startHomeReturn()"}, {}, true},
        {"onStopHomeReturn", [](TKeyboardThread& k) { k.onStopHomeReturn(); }, {"stopHomeReturn()"}, {}, true},
        {"onSetHomePreset", [](TKeyboardThread& k) { k.onSetHomePreset(4, 10); }, {"setHomePreset(4,10)"}, {}, true},
        {"onAuxiliaryPair", [](TKeyboardThread& k) { k.onAuxiliaryPair(1, 2); }, {"auxFunctionPair(1,2)"}, {}, true},
        {"onPanTiltZoom",
         [](TKeyboardThread& k) { k.onPanTiltZoom(64, 0, TZoom::ZoomStop); },
         {"move(64,0,4)"},
         {},
         true},
        {"onConnectionChanged", [](TKeyboardThread& k) { k.onConnectionChanged(true); }, {}, {{46, 1}}, false},
        {"onPanTiltZoomSpeed",
         [](TKeyboardThread& k) { k.onPanTiltZoomSpeed(10, 20, 3); },
         {"moveWithZoomSpeed(10,20,3)"},
         {},
         true},
        {"onShuttle", [](TKeyboardThread& k) { k.onShuttle(-5); }, {}, {{69, -5}}, false},
        {"onJog", [](TKeyboardThread& k) { k.onJog(1); }, {}, {{70, 1}}, false},
        {"onWiper", [](TKeyboardThread& k) { k.onWiper(true); }, {"wiperOn()"}, {}, true},
        {"onWiper", [](TKeyboardThread& k) { k.onWiper(false); }, {"wiperOff()"}, {}, true},
        {"onGotoHome", [](TKeyboardThread& k) { k.onGotoHome(); }, {"moveToPreset(4)"}, {}, true},
        {"onFunctionKey", [](TKeyboardThread& k) { k.onFunctionKey(3); }, {}, {{74, 3}}, false},
        {"onKeyDone", [](TKeyboardThread& k) { k.onKeyDone(); }, {}, {{86, 0}}, false},
        {"onPlayForward", [](TKeyboardThread& k) { k.onPlayForward(4); }, {}, {{75, 4}}, false},
        {"onPlayBackward", [](TKeyboardThread& k) { k.onPlayBackward(4); }, {}, {{76, 4}}, false},
        {"onPlay", [](TKeyboardThread& k) { k.onPlay(); }, {}, {{77, 0}}, false},
        {"onStopPlayback", [](TKeyboardThread& k) { k.onStopPlayback(); }, {}, {{78, 0}}, false},
        {"onSnapshot", [](TKeyboardThread& k) { k.onSnapshot(); }, {}, {{79, 0}}, false},
    };
    // The pending preset must not come due while the table runs (it is only started and watched here).
    live->pendingPresetTimer()->setInterval(3600 * 1000);
    std::vector<std::string> slotsSeen;
    for (const Row& row : rows) {
        // Several rows for one slot, such as the six for `onZoom`, count once.
        if (slotsSeen.empty() || slotsSeen.back() != row.slot) {
            slotsSeen.push_back(row.slot);
        }
        SCOPED_TRACE(row.slot);
        dome->clear();
        messages.messages.clear();
        // Started anew for each row, because the row before may have stopped it.
        live->pendingPresetTimer()->start();
        // At the default of 20 commands a second the throttle needs more than 50 ms between moves,
        // so 100 ms keep it from swallowing a row's move.
        tick += 100;
        fromKeyboardThread(row.fire);
        // The mark goes through `onShuttle`, which by its own row does not stop the pending
        // preset, so waiting here does not disturb the timer check below.
        ASSERT_TRUE(handedOver());
        EXPECT_EQ(dome->calls(), row.dome);
        for (std::thread::id thread : dome->threads()) {
            EXPECT_EQ(thread, std::this_thread::get_id()) << "every dome call runs on the UI thread";
        }
        std::vector<std::pair<int, int64_t>> received = messages.messages;
        // Removes this round's mark only. The `onShuttle` row sends the same message number with
        // -5, and that entry has to stay for the comparison.
        received.erase(std::remove(received.begin(), received.end(),
                                   std::pair<int, int64_t>(TCtrlLiveControls::ShuttleMessage, sentinel)),
                       received.end());
        EXPECT_EQ(received, row.messages);
        // The two sides are opposites of the timer: a row marked true must have stopped it, and
        // one marked false must have left it running.
        EXPECT_EQ(!live->pendingPresetTimer()->isActive(), row.stopsPendingPreset);
    }
    EXPECT_EQ(slotsSeen.size(), 42u);
    // The home preset followed the keyboard, and the device's settings were to be stored twice.
    EXPECT_EQ(live->homePreset, 4);
    EXPECT_EQ(stored, (std::vector<std::pair<uint64_t, int32_t>>{{7, 5}, {7, 5}}));
}

TEST_F(KeyboardBindingTest, TheKeyboardsProgrammingNeedsItsRights)
{
    make();
    live->setSettings(liveControlsRights({"PTZControl"}));
    auto dome = std::make_shared<LiveControlsRecordingDome>();
    live->setActiveViewer(ptzViewer(dome, 7, 5));
    dome->clear();
    // Four calls in one go, none of which may reach the dome: the operator can steer the camera
    // but has neither of the rights named below.
    fromKeyboardThread([](TKeyboardThread& k) {
        k.onProgramPreset(3);
        k.onSequenceBegin(1);
        k.onSequenceItem(1, 2, 3);
        k.onSequenceEnd();
    });
    // Without this wait the empty list would prove nothing, since the calls might still be in the
    // queue.
    ASSERT_TRUE(handedOver());
    EXPECT_TRUE(dome->calls().empty()) << "storing presets wants the administrator, tours \"PTZToursControl\"";
}

TEST_F(KeyboardBindingTest, FunctionKeysRaiseNoMessageOnTheRyxKeyboard)
{
    make();
    ASSERT_EQ(live->keyboardType, 3);
    fromKeyboardThread([](TKeyboardThread& k) { k.onFunctionKey(2); });
    ASSERT_TRUE(handedOver());
    EXPECT_EQ(messages.count(TCtrlLiveControls::FunctionKeyMessage), 0u);
    // The same controller and the same key as before, with only the type changed, so the message
    // that now appears is due to the type.
    live->setKeyboard(9, 1, false, false);
    fromKeyboardThread([](TKeyboardThread& k) { k.onFunctionKey(2); });
    ASSERT_TRUE(handedOver());
    EXPECT_TRUE(messages.contains(TCtrlLiveControls::FunctionKeyMessage, 2));
}

// The flip is already in the UI thread's queue when `stop()` runs, so emptying the slots would not
// be enough: the queued call itself must come to nothing.
TEST_F(KeyboardBindingTest, AfterStopNoKeyboardEventReachesTheController)
{
    make();
    auto dome = std::make_shared<LiveControlsRecordingDome>();
    live->setActiveViewer(ptzViewer(dome, 7, 5));
    dome->clear();
    fromKeyboardThread([](TKeyboardThread& k) { k.onFlip(); });
    live->stop();  // before the UI thread ran the handed-over flip
    QCoreApplication::processEvents();
    // A second round also runs what the first may have posted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dome->calls().empty());
    // The slots are empty functions after the stop, so the keyboard object has nothing left to
    // call.
    EXPECT_FALSE(live->keyboard().onFlip);
    EXPECT_FALSE(live->keyboard().onConnectionChanged);
}

// Many keyboard events from another thread while the UI thread keeps switching the controlled camera:
// under the thread sanitizer no race is reported, and every dome call runs on the UI thread.
TEST_F(KeyboardBindingTest, ThreadSafetyOfKeyboardEventsWhileTheCameraChanges)
{
    make();
    live->setSettings(liveControlsRights({"PTZControl"}));
    auto firstDome = std::make_shared<LiveControlsRecordingDome>();
    auto secondDome = std::make_shared<LiveControlsRecordingDome>();
    const auto first = ptzViewer(firstDome, 7, 5);
    const auto second = ptzViewer(secondDome, 8, 6);
    // Each reading is 100 ms after the one before, so the throttle does not hold moves back. The
    // counter has no lock or atomic, so the clock must be read on a single thread; a reading on
    // the keyboard thread as well would be a race of its own.
    live->tickClock = [] {
        static uint32_t fake = 0;
        return fake += 100;
    };
    constexpr int kEvents = 10000;
    std::atomic<bool> done{false};
    std::thread keyboard([&] {
        TKeyboardThread& k = live->keyboard();
        for (int i = 0; i < kEvents; ++i) {
            if (i % 2 == 0) {
                // The speeds are built so that none is zero and each call is a real movement: pan
                // lies in 1 to 127 and tilt is below zero. Event 0 gives (1, -1) and event 126
                // gives (127, -27). The odd events choose presets 1 to 9.
                k.onPanTiltZoom(i % 127 + 1, -(i % 50) - 1, TZoom::ZoomStop);
            } else {
                k.onSelectPreset(i % 9 + 1);
            }
        }
        done = true;
    });
    int switches = 0;
    // Runs until the keyboard thread has finished, but for at least 50 switches, so the camera
    // changes often even if that thread is quick.
    while (!done || switches < 50) {
        live->setActiveViewer(switches % 2 == 0 ? first : second);
        ++switches;
        // Lets events handed over so far run between two switches, which mixes them with the
        // change of camera.
        QCoreApplication::processEvents();
    }
    keyboard.join();
    // The thread has ended, but its last events may still be queued; the counts below need them to
    // have run.
    ASSERT_TRUE(handedOver());
    const std::thread::id ui = std::this_thread::get_id();
    size_t calls = 0;
    for (const auto& dome : {firstDome, secondDome}) {
        for (std::thread::id thread : dome->threads()) {
            EXPECT_EQ(thread, ui);
        }
        calls += dome->calls().size();
    }
    // How many calls reach a dome depends on the timing of the two threads, so at least one is
    // asked for. The preset messages do not depend on it: half of 10000 events choose a preset,
    // and each of the 5000 must arrive.
    EXPECT_GT(calls, 0u);
    EXPECT_EQ(messages.count(TCtrlLiveControls::ShowPresetMessage), static_cast<size_t>(kEvents / 2));
}

}  // namespace
