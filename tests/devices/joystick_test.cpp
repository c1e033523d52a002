// Joysticks through the real libevdev, reading a joystick file served by a FUSE peer of our own inside a
// mount namespace of the test's own (these machines' kernels have no uinput): axis scaling with dead zone
// and saturation, the button maps, and losing and finding the device again.
#include <gtest/gtest.h>

#include <linux/input.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/devices/keyboard/keyboard_joystick.h"
#include "common/platform/platform_game_controller.h"
#include "tests/common/test_support.h"
#include "tests/devices/keyboard_recorder.h"
#include "tests/peers/fuse_joystick.h"
#include "tests/peers/netns_runner.h"

namespace {

using namespace std::chrono_literals;
using vexor::test::FuseJoystick;
using vexor::test::KeyboardRecorder;
using vms_common::Keyboard::KeyboardJortekKey1003;
using vms_common::Keyboard::KeyboardSPC7000;
using vms_common::Keyboard::TKeyboardStandardJoyStick;

// The comma goes in once there is text, so {"connected", "camera 23"} gives "connected,camera 23"
// and an empty list gives an empty string. This is the form the expected event lists are written
// in.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : ",") + line;
    }
    return text;
}

// Runs body(folder, stick) in a child with its own user and mount namespaces, the stick mounted on folder.
vexor::test::NamespaceRun withStick(const std::function<std::string(const std::string&, FuseJoystick&)>& body)
{
    // The body runs in the child, so it hands its findings back as one string, which the test
    // compares in the parent. Setup errors come back the same way, with texts that start with "no
    // mount", the prefix VEXOR_REQUIRE_STICK looks for.
    return vexor::test::runInNetworkNamespace(
        [&body] {
            // The namespace has to be entered before the mount below, or the mount would not be
            // confined to the child.
            const std::string entered = vexor::test::enterMountNamespace();
            if (!entered.empty()) {
                return "no mount namespace: " + entered;
            }
            // Declared before the stick on purpose: locals are destroyed in reverse order, so the
            // stick goes first and the folder it is mounted on after it.
            vexor::test::TempDir folder;
            FuseJoystick stick;
            const std::string mounted = stick.mount(folder.path());
            if (!mounted.empty()) {
                return "no mount: " + mounted;
            }
            return body(folder.path(), stick);
        },
        60s);
}

TEST(GameController, AxisScaleDeadZoneAndSaturation)
{
    using vexor::platform::scaleGameControllerAxis;
    struct Case {
        int32_t value, minimum, maximum, expected;
    };
    // The expected numbers fit a straight line from 1000 to 9500 of a full 10000: (5250 - 1000) /
    // 8500 is one half, so 5000. Below it the result is 0, above it full scale. Also covered are a
    // range that does not centre on zero, a range of no width (7 to 7), which gives 0, and a value
    // outside its range, which gives full scale.
    const Case cases[] = {
        {0, -10000, 10000, 0},          {1000, -10000, 10000, 0},      {-1000, -10000, 10000, 0},
        {5250, -10000, 10000, 5000},    {-5250, -10000, 10000, -5000}, {9500, -10000, 10000, 10000},
        {-9600, -10000, 10000, -10000}, {10000, -10000, 10000, 10000}, {128, 0, 255, 0},
        {255, 0, 255, 10000},           {0, 0, 255, -10000},           {50, 7, 7, 0},
        {40000, -10000, 10000, 10000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scaleGameControllerAxis(c.value, c.minimum, c.maximum), c.expected)
            << c.value << " in " << c.minimum << ".." << c.maximum;
    }
}

TEST(GameController, NoDeviceInTheFolderLeavesTheJoystickInactive)
{
    vexor::test::TempDir empty;
    TKeyboardStandardJoyStick keyboard(empty.path());
    KeyboardRecorder recorder;
    // Has to come before setActive, whose event would otherwise go unrecorded.
    recorder.attach(keyboard);
    keyboard.setActive(true);
    EXPECT_FALSE(keyboard.isActive());
    // A failed activation reports "disconnected" even though the device was never connected.
    EXPECT_EQ(recorder.events, std::vector<std::string>{"disconnected"});
}

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in,
// which must be the test itself. Where namespaces or mounts are not available the test is skipped,
// but in CI it fails, so that the cover is not lost unnoticed. Other texts, such as "not opened",
// pass through to the comparison. The argument is evaluated several times, so give it a variable
// and not a call.
#define VEXOR_REQUIRE_STICK(run)                                                                                       \
    if (!(run).made || (run).text.rfind("no mount", 0) == 0) {                                                         \
        if (vexor::test::runningInCi()) {                                                                              \
            FAIL() << (run).text;                                                                                      \
        }                                                                                                              \
        GTEST_SKIP() << (run).text;                                                                                    \
    }

TEST(Joystick_peer, LibevdevReadsTheServedDevice)
{
    const auto run = withStick([](const std::string& folder, FuseJoystick& stick) {
        auto controller = vexor::platform::createGameController(folder);
        if (controller->open() != vexor::platform::gameControllerOk) {
            return std::string("not opened");
        }
        stick.setAxis(ABS_X, 5250);
        stick.setButton(FuseJoystick::buttonCode(3), true);
        vexor::platform::GameControllerState state;
        // Kept apart from the state so that the text shows both: 0 for a successful read, then the
        // scaled axis and two buttons.
        const int read = controller->read(state);
        return controller->name() + "|" + std::to_string(read) + "|" + std::to_string(state.x) + "|" +
               std::to_string(state.buttons[3]) + "|" + std::to_string(state.buttons[4]);
    });
    VEXOR_REQUIRE_STICK(run);
    // The axis value 5250 arrives as 5000, already scaled by the controller. A pressed button
    // reads 128 and one left alone 0.
    EXPECT_EQ(run.text, std::string(FuseJoystick::kName) + "|0|5000|128|0");
}

TEST(Joystick_peer, StandardStickSpeedsAndButtons)
{
    const auto run = withStick([](const std::string& folder, FuseJoystick& stick) {
        TKeyboardStandardJoyStick keyboard(folder);
        // The second pause is the wait after a device is found held by another program; the test
        // of the held device below sets it to a second.
        keyboard.setPauses(0, 0);
        KeyboardRecorder recorder;
        recorder.attach(keyboard);
        keyboard.setActive(true);
        // With the stick at rest this poll reports nothing, so the first ptz event in the list
        // comes from the axis change that follows.
        keyboard.poll();
        // The speed is 5000 * 127 / 10000 = 63.5, cut to 63.
        stick.setAxis(ABS_X, 5250);  // reads 5000: pan 63
        keyboard.poll();
        keyboard.poll();  // held still: nothing new
        stick.setAxis(ABS_X, 900);  // dead zone
        keyboard.poll();
        // The third number of a ptz event is the zoom direction: 4 at rest, 0 for this end of the
        // axis and 2 for the other. Pan and tilt stay 0 here.
        stick.setAxis(ABS_Z, 10000);
        keyboard.poll();
        // Both axes change before one poll and come out as one event, "ptz 0 -127 2".
        stick.setAxis(ABS_Z, -10000);
        stick.setAxis(ABS_Y, -10000);
        keyboard.poll();
        stick.setAxis(ABS_Z, 0);
        stick.setAxis(ABS_Y, 0);
        keyboard.poll();
        // Two buttons in one poll give two events, preset 1 and function 1. The release of button
        // 0 further down reports nothing.
        stick.setButton(FuseJoystick::buttonCode(0), true);
        stick.setButton(FuseJoystick::buttonCode(10), true);
        keyboard.poll();
        stick.setButton(FuseJoystick::buttonCode(0), false);
        keyboard.poll();
        // With custom buttons on, the same button 0 reports "function 1" instead of "preset 1",
        // and that is the last event in the list.
        keyboard.setCustomButtons(true);
        stick.setButton(FuseJoystick::buttonCode(0), true);
        keyboard.poll();
        // Index 2 is the log line of the third movement, the zoom at full scale, which shows the
        // zoom speed 127 that the ptz event leaves out.
        return joined(recorder.events) + "|" + recorder.logs.at(2) + "|" + recorder.logs.back();
    });
    VEXOR_REQUIRE_STICK(run);
    EXPECT_EQ(run.text, "connected,ptz 63 0 4,ptz 0 0 4,ptz 0 0 0,ptz 0 -127 2,ptz 0 0 4,preset 1,function 1,"
                        "function 1|Keyboard: Panspeed: 0, Tiltspeed: 0, Zoom: 127|Button 0 down");
}

TEST(Joystick_peer, Spc7000NumbersPlaybackAndShuttle)
{
    const auto run = withStick([](const std::string& folder, FuseJoystick& stick) {
        KeyboardSPC7000 keyboard(folder);
        keyboard.setPauses(0, 0);
        KeyboardRecorder recorder;
        recorder.attach(keyboard);
        keyboard.setActive(true);
        // A full press and release, with a poll after each, so that the keyboard sees both
        // changes; setting and clearing the button between two polls could hide the press.
        auto click = [&](int button) {
            stick.setButton(FuseJoystick::buttonCode(button), true);
            keyboard.poll();
            stick.setButton(FuseJoystick::buttonCode(button), false);
            keyboard.poll();
        };
        // Typed digits collect until a selection key takes them: 7 gives a 2, 14 gives a 3, and 16
        // turns them into "camera 23". The number is used up by that, so the second 16 has none.
        click(7);
        click(14);
        click(16);  // camera 23
        click(16);  // no number: only logged
        // Each press steps the forward speed up by one, giving 1, 2, 3.
        click(37);
        click(37);
        click(37);
        click(1);  // shuttle on
        // In shuttle mode the X axis reports "shuttle 127" where it would otherwise give a ptz
        // event.
        stick.setAxis(ABS_X, 10000);
        keyboard.poll();
        // The stick is still held at 10000 during this click, yet no "ptz 127" is expected: the
        // change of mode reports no movement by itself, and the next axis change does.
        click(36);  // back to PTZ
        stick.setAxis(ABS_X, -10000);
        keyboard.poll();
        // One key for both: the first press plays and the second stops.
        click(41);
        click(41);
        return joined(recorder.events);
    });
    VEXOR_REQUIRE_STICK(run);
    EXPECT_EQ(run.text, "connected,camera 23,forward 1,forward 2,forward 3,shuttle 127,ptz -127 0 4,play,"
                        "stopPlayback");
}

// Every key of the SPC-7000's table once: each selection key with a typed number, the clear key, jog,
// normal speed and snapshot.
TEST(Joystick_peer, Spc7000KeyTable)
{
    const auto run = withStick([](const std::string& folder, FuseJoystick& stick) {
        KeyboardSPC7000 keyboard(folder);
        keyboard.setPauses(0, 0);
        KeyboardRecorder recorder;
        recorder.attach(keyboard);
        keyboard.setActive(true);
        // Digits and selection keys alternate: 4, 18, 0 is "layout 10" and 5, 9 is "panel 6". Near
        // the end 4 types a digit, 22 clears it, and 16, the camera key, then has no number, so
        // these three leave no event.
        for (int button : {4, 18, 0, 5, 9, 8, 13, 15, 23, 12, 33, 11, 34, 17, 35, 4, 22, 16, 28, 30, 38, 42}) {
            stick.setButton(FuseJoystick::buttonCode(button), true);
            keyboard.poll();
            stick.setButton(FuseJoystick::buttonCode(button), false);
            keyboard.poll();
        }
        return joined(recorder.events);
    });
    VEXOR_REQUIRE_STICK(run);
    EXPECT_EQ(run.text, "connected,layout 10,panel 6,monitor 7,function 8,trace 9,tour 4,preset 5,jog -1,jog 1,"
                        "forward 2,stopPlayback,snapshot");
}

TEST(Joystick_peer, SpeedsCycleAndJortekButtons)
{
    const auto run = withStick([](const std::string& folder, FuseJoystick& stick) {
        KeyboardSPC7000 spc(folder);
        spc.setPauses(0, 0);
        KeyboardRecorder spcEvents;
        spcEvents.attach(spc);
        spc.setActive(true);
        // Seven presses go one past the top speed: after "backward 6" the cycle goes on at 2 and
        // not at 1.
        for (int i = 0; i < 7; ++i) {
            stick.setButton(FuseJoystick::buttonCode(39), true);
            spc.poll();
            stick.setButton(FuseJoystick::buttonCode(39), false);
            spc.poll();
        }
        // Closes the device before the next keyboard opens the same one, and accounts for the
        // "disconnected" in the first half of the result.
        spc.setActive(false);
        KeyboardJortekKey1003 jortek(folder);
        jortek.setPauses(0, 0);
        KeyboardRecorder jortekEvents;
        jortekEvents.attach(jortek);
        jortek.setActive(true);
        // The buttons stay down, so each poll sees one new press next to the older ones, which are
        // not reported again. Four presses give three events: one of these buttons has no event in
        // this keyboard's map.
        for (int button : {2, 12, 10, 15}) {
            stick.setButton(FuseJoystick::buttonCode(button), true);
            jortek.poll();
        }
        return joined(spcEvents.events) + "|" + joined(jortekEvents.events);
    });
    VEXOR_REQUIRE_STICK(run);
    EXPECT_EQ(run.text, "connected,backward 1,backward 2,backward 3,backward 4,backward 5,backward 6,backward 2,"
                        "disconnected|connected,preset 3,function 1,function 4");
}

TEST(Joystick_peer, AnUnmountReportsTheLossAndANewMountReconnects)
{
    const auto run = withStick([](const std::string& folder, FuseJoystick& stick) {
        TKeyboardStandardJoyStick keyboard(folder);
        keyboard.setPauses(0, 0);
        KeyboardRecorder recorder;
        recorder.attach(keyboard);
        keyboard.setActive(true);
        stick.setAxis(ABS_X, 10000);
        keyboard.poll();
        stick.unmount();
        // The loss is noticed by this poll: it closes the device and reports the first
        // "disconnected".
        keyboard.poll();
        const bool lost = !keyboard.isActive();
        // The failed attempt reports "disconnected" once more, which is why the expected list has
        // it twice in a row.
        keyboard.setActive(true);  // nothing mounted: stays inactive
        const bool stillLost = !keyboard.isActive();
        // A second peer on the same folder. The keyboard does not pick it up by itself here; the
        // setActive below opens it.
        FuseJoystick again;
        const std::string mounted = again.mount(folder);
        keyboard.setActive(true);
        again.setAxis(ABS_X, -10000);
        keyboard.poll();
        // The mount result comes last and is empty on success, so the expected text ends in a bare
        // "|".
        return joined(recorder.events) + "|" + (lost ? "lost" : "kept") + "|" + (stillLost ? "lost" : "found") + "|" +
               mounted;
    });
    VEXOR_REQUIRE_STICK(run);
    EXPECT_EQ(run.text, "connected,ptz 127 0 4,disconnected,disconnected,connected,ptz -127 0 4|lost|lost|");
}

// A device another program holds (EACCES) is tried again after a second and stays connected; one that went
// away (ENODEV) is closed and its loss reported.
TEST(Joystick_peer, AHeldDeviceIsRetriedAfterASecondAndAGoneOneIsClosed)
{
    const auto run = withStick([](const std::string& folder, FuseJoystick& stick) {
        std::string text;
        stick.refuseOpens(EACCES);
        // Asks a controller directly, without a keyboard, to show the code that a refused open
        // gives.
        text += std::to_string(vexor::platform::createGameController(folder)->open()) + "|";
        TKeyboardStandardJoyStick keyboard(folder);
        keyboard.setPauses(0, TKeyboardStandardJoyStick::kRetryPauseMs);
        KeyboardRecorder recorder;
        recorder.attach(keyboard);
        // The open is still refused, so this reports "disconnected" and leaves the keyboard closed
        // until the setActive after refuseOpens(0).
        keyboard.setActive(true);
        text += std::string(keyboard.isActive() ? "open" : "closed") + "|";
        stick.refuseOpens(0);
        keyboard.setActive(true);
        // Held by another program while reading: the poll waits a second and the device stays.
        stick.refuseReads(EACCES);
        stick.setAxis(ABS_X, 10000);
        const auto start = std::chrono::steady_clock::now();
        keyboard.poll();
        const auto waited = std::chrono::steady_clock::now() - start;
        // The limit is 950 ms and not a full second, to leave some room in the timing.
        text += std::string(waited >= std::chrono::milliseconds(950) ? "waited" : "no wait") + "|" +
                (keyboard.isActive() ? "open" : "closed") + "|";
        // Free again: the event queued meanwhile is read.
        stick.refuseReads(0);
        // Yields "ptz 127 0 4" without a new "connected", which shows that the device was kept
        // open through the refusal.
        keyboard.poll();
        // Gone: closed, the loss reported.
        stick.refuseReads(ENODEV);
        // Takes the retry pause away again before the last poll, whose read fails with ENODEV.
        keyboard.setPauses(0, 0);
        keyboard.poll();
        text += std::string(keyboard.isActive() ? "open" : "closed") + "|" + joined(recorder.events);
        return text;
    });
    VEXOR_REQUIRE_STICK(run);
    // Three words follow the error code: closed while the open is refused, waited and open while
    // reads are refused, closed again once the device is gone.
    EXPECT_EQ(run.text, std::to_string(vexor::platform::gameControllerAccessDenied) +
                            "|closed|waited|open|closed|disconnected,connected,ptz 127 0 4,disconnected");
}

}  // namespace
