// A game controller's state from its evdev event records alone: keys become buttons in key-code order (at
// most 128), axes are scaled only where the device gave a range, and records of anything the device does not
// have leave the state alone.
#include <gtest/gtest.h>

#include <linux/input.h>

#include <string>
#include <vector>

#include "common/platform/platform_game_controller_events.h"

namespace {

using vexor::platform::GameControllerEvents;
using vexor::platform::GameControllerState;

input_event record(uint16_t type, uint16_t code, int32_t value)
{
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

// A stick with X and Y from 0 to 255 (centred), no Z, and a trigger, thumb and one gamepad key.
GameControllerEvents stick()
{
    GameControllerEvents events;
    events.setKeys({BTN_SOUTH, BTN_TRIGGER, BTN_THUMB});
    events.setAxis(ABS_X, {128, 0, 255});
    events.setAxis(ABS_Y, {128, 0, 255});
    return events;
}

std::string pressedButtons(const GameControllerState& state)
{
    std::string text;
    for (size_t i = 0; i < state.buttons.size(); ++i) {
        if (state.buttons[i] == 0x80) {
            text += (text.empty() ? "" : ",") + std::to_string(i);
        } else if (state.buttons[i] != 0) {
            text += (text.empty() ? "" : ",") + std::string("bad ") + std::to_string(i);
        }
    }
    return text;
}

TEST(GameControllerEvents, ButtonsAreTheKeysInKeyCodeOrder)
{
    GameControllerEvents events = stick();
    // BTN_TRIGGER (0x120) and BTN_THUMB (0x121) come before BTN_SOUTH (0x130) whatever order they came in.
    EXPECT_EQ(events.keys(), (std::vector<unsigned>{BTN_TRIGGER, BTN_THUMB, BTN_SOUTH}));
    events.apply(record(EV_KEY, BTN_SOUTH, 1));
    EXPECT_EQ(pressedButtons(events.state()), "2");
    events.apply(record(EV_KEY, BTN_TRIGGER, 1));
    events.apply(record(EV_KEY, BTN_SOUTH, 0));
    EXPECT_EQ(pressedButtons(events.state()), "0");
}

TEST(GameControllerEvents, KeysBeyondTheFirst128AndOutOfRangeCodesAreNoButtons)
{
    GameControllerEvents events;
    std::vector<unsigned> codes;
    for (unsigned code = 0; code < 130; ++code) {
        codes.push_back(BTN_MISC + 129 - code);  // given backwards
    }
    codes.push_back(BTN_MISC);  // twice
    codes.push_back(KEY_MAX + 1);
    codes.push_back(0xFFFF);
    events.setKeys(codes);
    ASSERT_EQ(events.keys().size(), 128U);
    EXPECT_EQ(events.keys().front(), unsigned{BTN_MISC});
    EXPECT_EQ(events.keys().back(), unsigned{BTN_MISC + 127});
    events.apply(record(EV_KEY, BTN_MISC + 127, 1));
    events.apply(record(EV_KEY, BTN_MISC + 128, 1));  // the device's 129th key
    events.apply(record(EV_KEY, KEY_MAX + 1, 1));
    events.apply(record(EV_KEY, 0xFFFF, 1));
    EXPECT_EQ(pressedButtons(events.state()), "127");
}

struct EventsCase {
    const char* name;
    std::vector<input_event> records;
    int32_t x, y, z;
    std::string pressed;
};

class GameControllerEventsTable : public ::testing::TestWithParam<EventsCase> {};

TEST_P(GameControllerEventsTable, RecordsGiveTheState)
{
    GameControllerEvents events = stick();
    for (const input_event& event : GetParam().records) {
        events.apply(event);
    }
    const GameControllerState state = events.state();
    EXPECT_EQ(state.x, GetParam().x);
    EXPECT_EQ(state.y, GetParam().y);
    EXPECT_EQ(state.z, GetParam().z);
    EXPECT_EQ(pressedButtons(state), GetParam().pressed);
}

const EventsCase eventsCases[] = {
    {"centredAtStart", {}, 0, 0, 0, ""},
    {"fullDeflection", {record(EV_ABS, ABS_X, 255), record(EV_ABS, ABS_Y, 0)}, 10000, -10000, 0, ""},
    // 128 of 0..255 is just off centre: inside the dead zone.
    {"deadZone", {record(EV_ABS, ABS_X, 255), record(EV_ABS, ABS_X, 140)}, 0, 0, 0, ""},
    // 2 * 191 - 255 = 127 of 255: 4980 on the -10000..10000 scale, (4980 - 1000) * 10000 / 8500 after the zone.
    {"betweenZoneAndSaturation", {record(EV_ABS, ABS_X, 191)}, 4682, 0, 0, ""},
    // 250 of 0..255 scales to 9607: saturated.
    {"saturation", {record(EV_ABS, ABS_Y, 250)}, 0, 10000, 0, ""},
    {"valuesBeyondTheRangeClamp",
     {record(EV_ABS, ABS_X, INT32_MAX), record(EV_ABS, ABS_Y, INT32_MIN)},
     10000,
     -10000,
     0,
     ""},
    // The device has no Z range: its records change nothing.
    {"axisWithoutARange", {record(EV_ABS, ABS_Z, 255)}, 0, 0, 0, ""},
    {"otherAxesAndKinds",
     {record(EV_ABS, ABS_RX, 255), record(EV_REL, REL_X, 255), record(EV_MSC, ABS_X, 255), record(EV_SYN, ABS_X, 255),
      record(EV_SYN, SYN_DROPPED, 0), record(0xFFFF, ABS_X, 255)},
     0,
     0,
     0,
     ""},
    // Auto-repeat (value 2) keeps a key pressed; any non-zero value is a press.
    {"autoRepeatStaysPressed", {record(EV_KEY, BTN_THUMB, 1), record(EV_KEY, BTN_THUMB, 2)}, 0, 0, 0, "1"},
    {"negativeValueIsAPress", {record(EV_KEY, BTN_TRIGGER, -7)}, 0, 0, 0, "0"},
    {"released", {record(EV_KEY, BTN_THUMB, 1), record(EV_KEY, BTN_THUMB, 0)}, 0, 0, 0, ""},
    {"keyTheDeviceLacks", {record(EV_KEY, BTN_TOP, 1), record(EV_KEY, KEY_A, 1)}, 0, 0, 0, ""},
    // A key code given as an axis record is no key, and the other way round.
    {"kindsKeptApart", {record(EV_ABS, BTN_TRIGGER, 1), record(EV_KEY, ABS_X, 1)}, 0, 0, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Records, GameControllerEventsTable, ::testing::ValuesIn(eventsCases),
                         [](const ::testing::TestParamInfo<EventsCase>& info) { return info.param.name; });

TEST(GameControllerEvents, SeededStateAndClear)
{
    GameControllerEvents events = stick();
    events.setAxis(ABS_Z, {-32768, -32768, 32767});
    events.setKey(BTN_SOUTH, true);
    events.setKey(KEY_A, true);  // not a key of the device
    GameControllerState state = events.state();
    EXPECT_EQ(state.z, -10000);
    EXPECT_EQ(pressedButtons(state), "2");
    // A range that cannot scale reads 0 whatever the value.
    events.setAxis(ABS_X, {5, 9, 9});
    events.apply(record(EV_ABS, ABS_X, 1000));
    EXPECT_EQ(events.state().x, 0);
    // A new set of keys starts released.
    events.setKeys({BTN_SOUTH});
    EXPECT_EQ(pressedButtons(events.state()), "");
    events.clear();
    events.apply(record(EV_ABS, ABS_Z, 32767));
    events.apply(record(EV_KEY, BTN_SOUTH, 1));
    state = events.state();
    EXPECT_EQ(state.z, 0);
    EXPECT_TRUE(events.keys().empty());
    EXPECT_EQ(pressedButtons(state), "");
}

}  // namespace
