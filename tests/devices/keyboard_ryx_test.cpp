// The Ryx keyboard protocol: short commands and frames typed in by hand (stuffing and checksums worked out
// on paper), and what the keyboard reports for each.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/devices/keyboard/keyboard_ryx.h"
#include "tests/devices/keyboard_recorder.h"
#include "tests/devices/ryx_frame.h"

namespace {

using vexor::test::KeyboardRecorder;
using vms_common::Keyboard::TKeyboardRyx;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// A frame on the wire (ryx_frame.h), checked below against a frame typed in full.
Bytes frame(uint16_t type, const Bytes& payload, uint8_t spare = 0)
{
    return vexor::test::ryxFrame(type, payload, spare);
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// PTZ pan -20, tilt 10, zoom in; the spare header byte 03 makes the checksum 1B, sent stuffed.
const Bytes kStuffedPtz = {0x41, 0x20, 0x03, 0x40, 0x02, 0xEC, 0x0A, 0x40, 0x1B, 0x03, 0x1B, 0x00};

struct KeyboardRyx_parser : ::testing::Test {
    KeyboardRyx_parser() { recorder.attach(keyboard); }
    void feed(const Bytes& bytes)
    {
        input.insert(input.end(), bytes.begin(), bytes.end());
        keyboard.parseInput(input);
    }
    TKeyboardRyx keyboard;
    KeyboardRecorder recorder;
    Bytes input;
};

TEST_F(KeyboardRyx_parser, TheFrameBuilderMatchesAFrameTypedInFull)
{
    EXPECT_EQ(frame(0x4002, {0xEC, 0x0A, 0x40}, 0x03), kStuffedPtz);
}

TEST_F(KeyboardRyx_parser, StuffedPtzFrame)
{
    feed(kStuffedPtz);
    EXPECT_EQ(recorder.events, Lines{"ptz -20 -10 0"});
    EXPECT_EQ(recorder.logs, Lines{"Keyboard: Panspeed: -20, Tiltspeed: 10, Zoomspeed: 64"});
    EXPECT_TRUE(input.empty());
}

TEST_F(KeyboardRyx_parser, PtzWithoutTheCombinedHandlerUsesTheSingleOnes)
{
    keyboard.onPanTiltZoom = nullptr;
    feed(frame(0x4002, {0xEC, 0x0A, 0xC0}));
    feed(frame(0x4002, {0x05, 0xF6, 0x00}));
    feed(frame(0x4002, {0x00, 0x00, 0x12}));
    EXPECT_EQ(recorder.events, (Lines{"panLeft 20", "tiltUp 10", "zoom 2", "panRight 5", "tiltDown 10", "zoom 4",
                                      "panLeft 0", "tiltUp 0", "zoom 4"}));
}

TEST_F(KeyboardRyx_parser, ShortCommandsAtTheFrontOfTheStream)
{
    // Mode key and number in one read: function key 1, then monitor 123 (mode 1).
    feed({0xCD, 0x1B, 0x00, 0xFB, 0x01, 0x23, 0x1B, 0x00});
    EXPECT_EQ(recorder.events, (Lines{"function 1", "monitor 123"}));
    EXPECT_TRUE(input.empty());
    recorder.clear();
    // Mode 2: numbers select layouts; C3 selects a panel; FC is the key without number; 00 .. 11 bytes
    // are consumed without effect; an unknown mode byte too.
    feed({0xC4, 0x1B, 0x00, 0xFB, 0x00, 0x07, 0x1B, 0x00, 0xC3, 0x00, 0x12, 0x1B, 0x00, 0xFC, 0x00, 0x00,
          0x1B, 0x00, 0x00, 0x01, 0x02, 0x1B, 0x00, 1,    2,    3,    4,    5,    6,    0x77, 0x1B, 0x00});
    EXPECT_EQ(recorder.events, (Lines{"function 2", "layout 7", "panel 12", "keyFC"}));
    EXPECT_EQ(keyboard.numberMode(), 2);
    EXPECT_TRUE(input.empty());
    recorder.clear();
    // A command split over two reads waits for its tail.
    feed({0xFB, 0x04});
    feed({0x56});
    EXPECT_TRUE(recorder.events.empty());
    feed({0x1B, 0x00});
    EXPECT_EQ(recorder.events, Lines{"layout 456"});
}

TEST_F(KeyboardRyx_parser, PresetsUpTo360)
{
    feed(frame(0x4004, {0x02, 0x01, 0x69}));  // 361: ignored
    feed(frame(0x4004, {0x02, 0x01, 0x68}));  // 360
    feed(frame(0x4004, {0x01, 0x00, 0x05}));
    feed(frame(0x4004, {0x07, 0x00, 0x05}));  // unknown kind
    EXPECT_EQ(recorder.events, (Lines{"preset 360", "program 5"}));
}

TEST_F(KeyboardRyx_parser, TwoFramesInOneReadAndFramesAcrossReads)
{
    Bytes both = join({frame(0x4005, {0x02, 0x03}), frame(0x4008, {0x01})});
    feed(both);
    EXPECT_EQ(recorder.events, (Lines{"tour 3", "flip"}));
    recorder.clear();
    const Bytes split = frame(0x4005, {0x01, 0x04});
    feed(Bytes(split.begin(), split.begin() + 4));
    EXPECT_TRUE(recorder.events.empty());
    feed(Bytes(split.begin() + 4, split.end()));
    EXPECT_EQ(recorder.events, Lines{"stopTour 4"});
}

TEST_F(KeyboardRyx_parser, BadChecksumsAndHeadersAreDroppedAndTheNextFrameStillCounts)
{
    Bytes badSum = frame(0x4008, {0x01});
    badSum[5] ^= 0x01;  // the flip kind, so the sum no longer holds
    Bytes badHeader = frame(0x4008, {0x01});
    badHeader[0] = 0x01;  // top bits 00
    feed(join({badSum, badHeader, frame(0x4005, {0x02, 0x09})}));
    EXPECT_EQ(recorder.events, Lines{"tour 9"});
    EXPECT_TRUE(input.empty());
}

TEST_F(KeyboardRyx_parser, LongNoiseWithoutTerminatorThenAValidFrame)
{
    Bytes noise;
    for (int i = 0; i < 200; ++i) {
        noise.push_back(static_cast<uint8_t>(0x30 + i % 50));
    }
    feed(noise);
    EXPECT_LE(input.size(), TKeyboardRyx::kMaxFrame);  // the noise does not pile up
    feed(frame(0x4005, {0x02, 0x07}));
    EXPECT_EQ(recorder.events, Lines{"tour 7"});
    EXPECT_TRUE(input.empty());
    // Noise and the frame in one read: the frame is still found at the end of the over-long run.
    recorder.clear();
    feed(join({noise, frame(0x4005, {0x02, 0x08})}));
    EXPECT_EQ(recorder.events, Lines{"tour 8"});
    // An over-long run that holds no valid frame goes through its terminator.
    recorder.clear();
    feed(join({noise, Bytes{0x1B, 0x00}, frame(0x4008, {0x01})}));
    EXPECT_EQ(recorder.events, Lines{"flip"});
}

TEST_F(KeyboardRyx_parser, SequencesLensAuxiliaryAndHome)
{
    feed(frame(0x4006, {0x01, 0x05, 0, 0, 0x01, 0x02, 0x03, 0x00, 0x04}));
    feed(frame(0x4006, {0x02, 0x05, 0, 0, 0x00, 0x09, 0x08, 0x00, 0x07}));
    feed(frame(0x4006, {0x03, 0x06, 0, 0, 0, 0, 0, 0, 0}));
    feed(frame(0x4003, {0x01, 0xC0, 0x01, 0x40}));
    feed(frame(0x4003, {0x02, 0x00, 0x03, 0x00}));
    feed(frame(0x4007, {0x03, 0x01, 0x00}));
    feed(frame(0x4007, {0x06, 0x01, 0x00}));
    feed(frame(0x400B, {0x03, 0x00, 0x04, 0x00, 0x0A}));
    feed(frame(0x400B, {0x04, 0x00, 0x01, 0x00, 0x02}));
    feed(frame(0x400B, {0x01, 0, 0, 0, 0}));
    EXPECT_EQ(recorder.events, (Lines{"sequenceBegin 5", "sequenceItem 258 3 4", "sequenceItem 9 8 7", "sequenceEnd",
                                      "sequenceBegin 6", "sequenceCancel", "focus 2", "iris 0", "focus 4", "iris 5",
                                      "aux3 256", "setHome 4 10", "auxPair 1 2", "startHomeReturn"}));
}

TEST_F(KeyboardRyx_parser, ShortPayloadsReadNothingBeyondTheFrame)
{
    feed(frame(0x4006, {0x01, 0x05}));
    feed(frame(0x400B, {0x03, 0x00}));
    feed(frame(0x4002, {0x10}));
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(KeyboardRyx_parser, EveryTenthHeartbeatIsLoggedAtDebugLevel)
{
    for (int i = 0; i < 25; ++i) {
        feed(frame(0x4001, {}));
    }
    EXPECT_EQ(recorder.logs, (Lines{"debug Receiving keyboard data", "debug Receiving keyboard data"}));
}

TEST_F(KeyboardRyx_parser, AnEmptyHandlerThrowsWithTheMessageAlreadyRemoved)
{
    keyboard.onStartTour = nullptr;
    const Bytes tour = frame(0x4005, {0x02, 0x03});
    const Bytes flip = frame(0x4008, {0x01});
    input = join({tour, flip});
    EXPECT_THROW(keyboard.parseInput(input), std::bad_function_call);
    EXPECT_EQ(input, flip);
    keyboard.parseInput(input);
    EXPECT_EQ(recorder.events, Lines{"flip"});
}

}  // namespace
