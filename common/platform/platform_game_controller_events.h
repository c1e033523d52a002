// A game controller's state kept from its evdev event records alone, with no device behind it: the evdev
// reader seeds it with the device's keys, axis ranges and current values when it opens the device and then
// hands it every event libevdev gives, so the turning of records into GameControllerState is one plain step
// that also runs on records from anywhere else.
//
//   GameControllerEvents events;
//   events.setKeys({BTN_TRIGGER, BTN_THUMB});          // button 0 and 1: the keys in key-code order
//   events.setAxis(ABS_X, {0, 0, 255});                // value, minimum, maximum
//   events.apply(record);                              // a struct input_event
//   GameControllerState state = events.state();        // x -10000..10000, buttons 0 or 0x80
//
// Records of keys the device does not have, of axes it has no range for, and of any other kind leave the
// state alone, as libevdev leaves its own.
#pragma once

#include "common/platform/platform_game_controller.h"

#include <linux/input.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vexor::platform {

class GameControllerEvents {
public:
    static constexpr size_t kButtons = 128;

    struct AxisRange {
        int32_t value = 0;
        int32_t minimum = 0;
        int32_t maximum = 0;
    };

    // The device's key codes, in any order: the lowest 128 valid ones (at most KEY_MAX) become buttons 0 to
    // 127 in key-code order, all released.
    void setKeys(std::vector<unsigned> keyCodes);
    // Pressed or released a key of the device, as read from the device itself.
    void setKey(unsigned code, bool pressed);
    // The range and value of ABS_X, ABS_Y or ABS_Z (other codes are ignored); an axis without one reads 0.
    void setAxis(unsigned code, AxisRange range);
    // Forgets the keys and axes.
    void clear();

    // One event record: EV_KEY of a known key (any non-zero value is pressed, so auto-repeat stays pressed)
    // and EV_ABS of a known axis change the state; everything else is ignored.
    void apply(const input_event& event);

    // Axes scaled to -10000..10000 with dead zone and saturation (scaleGameControllerAxis), buttons with the
    // high bit set while pressed.
    GameControllerState state() const;

    const std::vector<unsigned>& keys() const { return keys_; }

private:
    struct Axis {
        bool present = false;
        AxisRange range;
    };

    // The button index of a key code, -1 when the device has no such button.
    int buttonOf(unsigned code) const;
    Axis* axisOf(unsigned code);

    std::vector<unsigned> keys_;  // sorted, unique
    std::array<bool, kButtons> pressed_{};
    std::array<Axis, 3> axes_{};  // X, Y, Z
};

}  // namespace vexor::platform
