// The DCZ and Pelco-D keyboards: their messages and frames typed in by hand, what each reports, and the
// DCZ keyboard's silence watchdog on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/devices/keyboard/keyboard_dcz.h"
#include "common/devices/keyboard/keyboard_pelco.h"
#include "common/devices/serial/serial_port.h"
#include "tests/common/scoped_env.h"
#include "tests/devices/keyboard_recorder.h"
#include "tests/devices/pty_pair.h"

namespace {

using namespace std::chrono_literals;
using vexor::test::KeyboardRecorder;
using vms_common::Keyboard::TKeyboardBase;
using vms_common::Keyboard::TKeyboardDCZ;
using vms_common::Keyboard::TKeyboardPelco;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Works on its own copy and expects the parser to take every byte, even of an unfinished frame:
// the keyboard keeps such a tail itself, so the next call passes only the new bytes. A test that
// checks what is left over calls parseInput directly.
void feed(TKeyboardBase& keyboard, Bytes bytes)
{
    keyboard.parseInput(bytes);
    EXPECT_TRUE(bytes.empty());
}

// Key down and up messages of a key at row r, column c.
std::string down(int r, int c)
{
    // Row and column must be single digits: row 3, column 4 gives "[K+34]".
    return "[K+" + std::to_string(r) + std::to_string(c) + "]";
}
std::string up(int r, int c)
{
    return "[K-" + std::to_string(r) + std::to_string(c) + "]";
}

// Presses and releases both report keyDone; without it the list shows only what the keys did, in
// the same order.
Lines withoutKeyDone(const Lines& events)
{
    Lines kept;
    std::copy_if(events.begin(), events.end(), std::back_inserter(kept),
                 [](const std::string& e) { return e != "keyDone"; });
    return kept;
}

TEST(KeyboardDCZ_parser, JoystickShuttleAndJogMessages)
{
    struct Case {
        const char* input;
        bool withSpeed;
        Lines events;
        Lines logs;
    };
    // The expected values fit a joystick full scale of 7 and a shuttle full scale of 70, both
    // mapped to 127 with the fraction cut: 3 * 127 / 7 = 54, 35 * 127 / 70 = 63. A jog step counts
    // 128. Tilt changes sign, so -02 gives 36. Zoom is scaled only for the speed handler;
    // otherwise it becomes an enum number.
    const Case cases[] = {
        {"[J003-02000]", false, {"ptz 54 36 4"}, {"Keyboard: Panspeed: 54, Tiltspeed: 36, Zoom: 0"}},
        {"[J-07007-01]", false, {"ptz -127 -127 2"}, {"Keyboard: Panspeed: -127, Tiltspeed: -127, Zoom: -1"}},
        {"[J000000007]", true, {"ptzSpeed 0 0 127"}, {"Keyboard: Panspeed: 0, Tiltspeed: 0, Zoom: 127"}},
        {"[S070]", false, {"shuttle 127"}, {"Keyboard, Shuttle: 127"}},
        {"[S-35]", false, {"shuttle -63"}, {"Keyboard, Shuttle: -63"}},
        {"[D-1]", false, {"jog -128"}, {"Keyboard, Jog: -128"}},
        // Wrong lengths, unknown types, bytes outside brackets and a lone ']' give nothing.
        {"[J0030020]", false, {}, {}},
        {"[S70]", false, {}, {}},
        {"[X12345]", false, {}, {}},
        {"junk]J003002000]", false, {}, {}},
        // Two messages in one read.
        {"[S070][D02]", false, {"shuttle 127", "jog 256"}, {"Keyboard, Shuttle: 127", "Keyboard, Jog: 256"}},
        // A message that never ends is cut at 12 bytes; the next one is read whole.
        {"[J0030020000000000000[S070]", false, {"shuttle 127"}, {"Keyboard, Shuttle: 127"}},
        // Fields that are not numbers: the message is dropped.
        {"[Jabcdefghi]", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // A new keyboard for each case, so an unfinished message cannot run into the next input.
        TKeyboardDCZ keyboard;
        KeyboardRecorder recorder;
        recorder.attach(keyboard, c.withSpeed);
        feed(keyboard, text(c.input));
        EXPECT_EQ(recorder.events, c.events);
        EXPECT_EQ(recorder.logs, c.logs);
    }
}

TEST(KeyboardDCZ, KeyTable)
{
    EXPECT_EQ(TKeyboardDCZ::keyCode(3, 4), 1);
    EXPECT_EQ(TKeyboardDCZ::keyCode(6, 5), 0);
    EXPECT_EQ(TKeyboardDCZ::keyCode(6, 2), 21);
    EXPECT_EQ(TKeyboardDCZ::keyCode(6, 6), 41);
    EXPECT_EQ(TKeyboardDCZ::keyCode(1, 3), 34);
    EXPECT_EQ(TKeyboardDCZ::keyCode(8, 7), 33);
    // -1 stands for a place without a key (row 2, column 1) and for places outside the table: row
    // 0, row 9, column 10.
    EXPECT_EQ(TKeyboardDCZ::keyCode(2, 1), -1);
    EXPECT_EQ(TKeyboardDCZ::keyCode(0, 1), -1);
    EXPECT_EQ(TKeyboardDCZ::keyCode(9, 1), -1);
    EXPECT_EQ(TKeyboardDCZ::keyCode(1, 10), -1);
}

TEST(KeyboardDCZ, DigitsAndTheCameraKeySelectACameraAndNextStepsOn)
{
    TKeyboardDCZ keyboard;
    KeyboardRecorder recorder;
    recorder.attach(keyboard);
    // 1 is row 3 column 4, 2 is row 3 column 5, the camera key row 6 column 2, next row 6 column 6.
    feed(keyboard, text(down(3, 4) + up(3, 4) + down(3, 5) + up(3, 5) + down(6, 2) + up(6, 2)));
    EXPECT_EQ(withoutKeyDone(recorder.events), Lines{"camera 12"});
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "keyDone"), 6);
    recorder.clear();
    // Next and previous step from the camera last reported, with no digits typed: 12 to 13 here,
    // then back to 12 and 11.
    feed(keyboard, text(down(6, 6) + up(6, 6)));
    EXPECT_EQ(withoutKeyDone(recorder.events), Lines{"camera 13"});
    EXPECT_NE(std::find(recorder.logs.begin(), recorder.logs.end(), "Keyboard, SelectCamera: 13"), recorder.logs.end());
    // Previous twice: 12, 11.
    recorder.clear();
    feed(keyboard, text(down(6, 4) + up(6, 4) + down(6, 4) + up(6, 4)));
    EXPECT_EQ(withoutKeyDone(recorder.events), (Lines{"camera 12", "camera 11"}));
    // A lens key resets the selection: next then does nothing.
    recorder.clear();
    // The lens key reports focus 2 when pressed and focus 6 when released; the next key adds
    // nothing but its keyDone lines.
    feed(keyboard, text(down(4, 8) + up(4, 8) + down(6, 6) + up(6, 6)));
    EXPECT_EQ(withoutKeyDone(recorder.events), (Lines{"focus 2", "focus 6"}));
}

// Every nine-digit number fits in int32_t, while 9999999999 would exceed its maximum of
// 2147483647. Digits after the ninth are ignored and the first nine still count.
TEST(KeyboardDCZ, LongTypedNumbersStopGrowingAtNineDigits)
{
    TKeyboardDCZ keyboard;
    KeyboardRecorder recorder;
    recorder.attach(keyboard);
    std::string keys;
    for (int i = 0; i < 15; ++i) {
        keys += down(3, 4) + up(3, 4);  // digit 1
    }
    feed(keyboard, text(keys + down(6, 2) + up(6, 2)));
    EXPECT_EQ(withoutKeyDone(recorder.events), Lines{"camera 111111111"});
}

TEST(KeyboardDCZ, PresetKeySelectsOrStoresAndTourKeyWithoutNumber)
{
    TKeyboardDCZ keyboard;
    KeyboardRecorder recorder;
    recorder.attach(keyboard);
    // 7 then the preset key (row 3 column 1): select preset 7.
    feed(keyboard, text(down(5, 4) + up(5, 4) + down(3, 1) + up(3, 1)));
    EXPECT_EQ(withoutKeyDone(recorder.events), Lines{"preset 7"});
    // Preset key held while typing 4: store preset 4.
    recorder.clear();
    // The order decides: a number typed before the key selects, a digit typed while the key is
    // down stores. The release must then not select a preset as well.
    feed(keyboard, text(down(3, 1) + down(4, 4) + up(4, 4) + up(3, 1)));
    EXPECT_EQ(withoutKeyDone(recorder.events), Lines{"program 4"});
    EXPECT_NE(std::find(recorder.logs.begin(), recorder.logs.end(), "Keyboard, ProgramPreset: 4"), recorder.logs.end());
    // The tour key with no number typed starts tour -1.
    recorder.clear();
    // -1 also shows that the 7 and the 4 typed earlier were used up and do not leak into a later
    // key.
    feed(keyboard, text(down(4, 1) + up(4, 1)));
    EXPECT_EQ(withoutKeyDone(recorder.events), Lines{"tour -1"});
    // Quick preset 3, function key 2, the wiper.
    recorder.clear();
    feed(keyboard, text(down(8, 5) + up(8, 5) + down(1, 4) + up(1, 4) + down(6, 1) + up(6, 1)));
    EXPECT_EQ(withoutKeyDone(recorder.events), (Lines{"preset 3", "function 2", "wiper 1", "wiper 0"}));
}

TEST(KeyboardDCZ, AnEmptyHandlerThrowsAndLeavesTheRestForTheNextParse)
{
    TKeyboardDCZ keyboard;
    KeyboardRecorder recorder;
    recorder.attach(keyboard);
    keyboard.onShuttle = nullptr;  // skipped where empty
    keyboard.onSelectPreset = nullptr;
    // A shuttle message whose empty handler is skipped, a preset key whose empty handler throws,
    // then a jog. The key's message is already gone from the input when the exception arrives, so
    // a caller that catches it goes on with [D01] and does not meet the same message again. The
    // throw also leaves the key without a keyDone.
    Bytes input = text("[S070]" + down(8, 4) + "[D01]");
    EXPECT_THROW(keyboard.parseInput(input), std::bad_function_call);
    EXPECT_EQ(input, text("[D01]"));
    keyboard.parseInput(input);
    EXPECT_EQ(recorder.events, Lines{"jog 128"});
}

TEST(KeyboardPelco_parser, Frames)
{
    struct Case {
        const char* name;
        bool customButtons;
        Bytes input;
        Lines events;
    };
    // The last byte is the sum of the five after FF, modulo 256: 01 + 00 + 04 + 20 + 00 = 25,
    // while 01 + 00 + 50 + 00 + FF = 150 leaves 50. Speeds fit a scale of 127 / 63 with the
    // fraction cut: hex 20 (32) gives 64, 3F gives 127, and FF gives 514, which is not clamped.
    // Left and up are negative. A frame with a wrong sum reports nothing, not even its panel.
    const Case cases[] = {
        {"pan left 32", false, {0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25}, {"panel 1", "ptz -64 0 4"}},
        {"twice",
         false,
         {0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25, 0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25},
         {"panel 1", "ptz -64 0 4"}},
        {"flip", false, {0xFF, 0x01, 0x00, 0x07, 0x00, 0x21, 0x29}, {"panel 1", "flip"}},
        {"preset 34 does nothing", false, {0xFF, 0x01, 0x00, 0x07, 0x00, 0x22, 0x2A}, {"panel 1"}},
        {"preset 5", false, {0xFF, 0x01, 0x00, 0x07, 0x00, 0x05, 0x0D}, {"panel 1", "preset 5"}},
        {"function key 5", true, {0xFF, 0x01, 0x00, 0x07, 0x00, 0x05, 0x0D}, {"panel 1", "function 5"}},
        {"set preset 9", false, {0xFF, 0x02, 0x00, 0x03, 0x00, 0x09, 0x0E}, {"panel 2", "program 9"}},
        {"pattern 2", false, {0xFF, 0x01, 0x00, 0x23, 0x00, 0x02, 0x26}, {"panel 1", "tour 2"}},
        {"auto focus off", false, {0xFF, 0x01, 0x00, 0x2B, 0x00, 0x01, 0x2D}, {"panel 1", "focus 5"}},
        {"right up zoom in", false, {0xFF, 0x01, 0x00, 0x2A, 0x3F, 0x3F, 0xA9}, {"panel 1", "ptz 127 -127 0"}},
        {"down full speed zoom out", false, {0xFF, 0x01, 0x00, 0x50, 0x00, 0xFF, 0x50}, {"panel 1", "ptz 0 514 2"}},
        {"focus near and iris close",
         false,
         {0xFF, 0x01, 0x05, 0x00, 0x00, 0x00, 0x06},
         {"panel 1", "focus 2", "iris 2"}},
        {"focus far", false, {0xFF, 0x01, 0x00, 0x80, 0x00, 0x00, 0x81}, {"panel 1", "focus 0"}},
        {"bad checksum", false, {0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x26}, {}},
        {"noise before a frame", false, {0x12, 0x34, 0xFF, 0x01, 0x00, 0x07, 0x00, 0x21, 0x29}, {"panel 1", "flip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The keyboard remembers panel and movement between frames, so a shared one would already
        // lose both lines of the second case.
        TKeyboardPelco keyboard;
        keyboard.setCustomButtons(c.customButtons);
        KeyboardRecorder recorder;
        recorder.attach(keyboard);
        feed(keyboard, c.input);
        EXPECT_EQ(recorder.events, c.events);
    }
}

TEST(KeyboardPelco, ChangesOnlyAndTheLogLines)
{
    TKeyboardPelco keyboard;
    KeyboardRecorder recorder;
    recorder.attach(keyboard);
    feed(keyboard, {0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25});
    feed(keyboard, {0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x26});
    // Stop: speeds back to 0, one event.
    feed(keyboard, {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01});
    // A repeated stop changes nothing, so it adds neither an event nor a log line. The zoom is an
    // enum number in the event (4) but a speed in the log (0).
    feed(keyboard, {0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(recorder.events, (Lines{"panel 1", "ptz -64 0 4", "ptz 0 0 4"}));
    EXPECT_EQ(recorder.logs, (Lines{"Keyboard: Panspeed: -64, Tiltspeed: 0, Zoomspeed: 0", "Keyboard: invalid checksum",
                                    "Keyboard: Panspeed: 0, Tiltspeed: 0, Zoomspeed: 0"}));
    // A frame split over two reads.
    recorder.clear();
    // The address 3 is already in this part, but the panel is reported only once the whole frame
    // is in and its sum holds: 03 + 00 + 07 + 00 + 21 = 2B.
    feed(keyboard, {0xFF, 0x03, 0x00});
    EXPECT_TRUE(recorder.events.empty());
    feed(keyboard, {0x07, 0x00, 0x21, 0x2B});
    EXPECT_EQ(recorder.events, (Lines{"panel 3", "flip"}));
}

// VEXOR_COM1 leads port 1 to a pseudo-terminal, and the test plays the device at its peer end.
// Members are destroyed in reverse order, so the port goes before the variable and the terminal
// behind it.
class KeyboardPty : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A process may hold only one application object, so an existing one is reused. argc and
        // argv are static because QCoreApplication refers to them for as long as it lives.
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "devices_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication application(argc, argv);
        }
    }

    void SetUp() override
    {
        // Without a pseudo-terminal the test fails in CI and is skipped elsewhere, so CI cannot
        // pass without having run it. Both macros return from SetUp, and the test body does not
        // run.
        if (!pty.start()) {
            if (vexor::test::runningInCi()) {
                FAIL() << pty.error();
            }
            GTEST_SKIP() << pty.error();
        }
        com = std::make_unique<vexor::test::ScopedEnv>("VEXOR_COM1", pty.comPath().c_str());
        port.setPort(1);
    }

    vexor::test::PtyPair pty;
    std::unique_ptr<vexor::test::ScopedEnv> com;
    vms_common::Keyboard::TSerialPort port;
};

TEST_F(KeyboardPty, DczAsksForItsStatusWhenSilentAndClosesAfterAHundredSilentPolls)
{
    TKeyboardDCZ keyboard;
    KeyboardRecorder recorder;
    recorder.attach(keyboard);
    keyboard.setPort(&port);
    keyboard.setActive(true);
    ASSERT_TRUE(keyboard.isActive());
    EXPECT_EQ(port.deviceControlText(), "baud=9600 parity=N data=8 stop=1");
    int polls = 0;
    for (; polls < 24; ++polls) {
        ASSERT_EQ(keyboard.poll(), 0);
    }
    ASSERT_EQ(keyboard.poll(), 0);  // the 25th
    EXPECT_EQ(pty.peerRead(9, 10s), text("[Status?]"));
    // A message resets the count: 25 more silent polls before the next question.
    ASSERT_TRUE(pty.peerWrite(text("[X]")));
    int32_t got = 0;
    // Bytes need time to cross the terminal, so polling repeats until one call returns more than
    // 0, with 500 as the bound. "[X]" has an unknown type and reports no key or joystick event,
    // but it still counts as life on the line.
    for (int i = 0; i < 500 && got == 0; ++i) {
        got = keyboard.poll();
    }
    ASSERT_GT(got, 0);
    // The questions fall on silent polls 25, 50, 75 and 100: four of 9 bytes each, the 36 read
    // below.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(keyboard.poll(), 0);
        ASSERT_TRUE(keyboard.isActive()) << i;
    }
    EXPECT_EQ(pty.peerRead(36, 10s), text("[Status?][Status?][Status?][Status?]"));
    // The closing poll still returns 0, unlike a lost line, where poll gives -1; only isActive
    // tells that the port was closed.
    ASSERT_EQ(keyboard.poll(), 0);  // the 101st closes the port
    EXPECT_FALSE(keyboard.isActive());
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(recorder.events, (Lines{"connected", "disconnected"}));
}

TEST_F(KeyboardPty, PelcoFramesFromThePeerAndALostLine)
{
    TKeyboardPelco keyboard;
    KeyboardRecorder recorder;
    recorder.attach(keyboard);
    keyboard.setPort(&port);
    keyboard.setActive(true);
    ASSERT_TRUE(keyboard.isActive());
    ASSERT_TRUE(pty.peerWrite({0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25}));
    for (int i = 0; i < 500 && recorder.events.size() < 3; ++i) {
        ASSERT_GE(keyboard.poll(), 0);
    }
    EXPECT_EQ(recorder.events, (Lines{"connected", "panel 1", "ptz -64 0 4"}));
    pty.stop();
    int32_t got = 0;
    // The keyboard must notice the lost line by itself: nobody switches it off here, yet poll
    // turns to -1 and the port is given up.
    for (int i = 0; i < 250 && got >= 0; ++i) {
        got = keyboard.poll();
    }
    EXPECT_EQ(got, -1);
    EXPECT_FALSE(keyboard.isActive());
    EXPECT_EQ(recorder.events.back(), "disconnected");
}

// A port opens whether or not a keyboard is on it: the keyboard is connected once something came on the
// line, and a port opened again waits for it again.
TEST_F(KeyboardPty, ABareLineIsNoConnectedKeyboardUntilItSpeaks)
{
    TKeyboardPelco keyboard;
    KeyboardRecorder recorder;
    recorder.attach(keyboard);
    keyboard.setPort(&port);
    keyboard.setActive(true);
    ASSERT_TRUE(keyboard.isActive());
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(keyboard.poll(), 0);
    }
    EXPECT_FALSE(keyboard.isConnected());
    EXPECT_TRUE(recorder.events.empty());
    ASSERT_TRUE(pty.peerWrite({0xFF, 0x01, 0x00, 0x04, 0x20, 0x00, 0x25}));
    for (int i = 0; i < 500 && recorder.events.size() < 3; ++i) {
        ASSERT_GE(keyboard.poll(), 0);
    }
    EXPECT_TRUE(keyboard.isConnected());
    EXPECT_EQ(recorder.events, (Lines{"connected", "panel 1", "ptz -64 0 4"}));
    keyboard.setActive(false);
    EXPECT_EQ(recorder.events.back(), "disconnected");
    // Emptied so that the last check sees only what the second opening reports: being connected
    // must not carry over from the first.
    recorder.events.clear();
    keyboard.setActive(true);
    ASSERT_TRUE(keyboard.isActive());
    ASSERT_EQ(keyboard.poll(), 0);
    EXPECT_FALSE(keyboard.isConnected());
    EXPECT_TRUE(recorder.events.empty());
}

// Without a port setActive leaves the keyboard inactive, so setPort has to come first. The base
// parseInput empties its input and reports nothing, so bytes do not pile up.
TEST(KeyboardBase, WithoutAPortNothingHappens)
{
    TKeyboardBase keyboard;
    KeyboardRecorder recorder;
    recorder.attach(keyboard);
    keyboard.setActive(true);
    EXPECT_FALSE(keyboard.isActive());
    EXPECT_EQ(keyboard.poll(), -1);
    EXPECT_TRUE(recorder.events.empty());
    Bytes input = text("anything");
    keyboard.parseInput(input);
    EXPECT_TRUE(input.empty());
}

}  // namespace
