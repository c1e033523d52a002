/*
 * Keeps the pressed keys and raw axis values of one device and converts them to a state on
 * request. The sorted key list fixes the button numbers, so setKeys has to run before key records
 * count, just as setAxis has to run before records of that axis do. Scaling waits until state(),
 * which leaves the raw values and ranges untouched.
 */
#include "common/platform/platform_game_controller_events.h"

#include <algorithm>

namespace vexor::platform {

void GameControllerEvents::setKeys(std::vector<unsigned> keyCodes)
{
    keyCodes.erase(std::remove_if(keyCodes.begin(), keyCodes.end(), [](unsigned code) { return code > KEY_MAX; }),
                   keyCodes.end());
    std::sort(keyCodes.begin(), keyCodes.end());
    keyCodes.erase(std::unique(keyCodes.begin(), keyCodes.end()), keyCodes.end());
    // Cutting after the sort drops the highest codes, and keeps every index within pressed_ and
    // the state's button array.
    if (keyCodes.size() > kButtons) {
        keyCodes.resize(kButtons);
    }
    keys_ = std::move(keyCodes);
    pressed_.fill(false);
}

void GameControllerEvents::setKey(unsigned code, bool pressed)
{
    const int button = buttonOf(code);
    if (button >= 0) {
        pressed_[static_cast<size_t>(button)] = pressed;
    }
}

void GameControllerEvents::setAxis(unsigned code, AxisRange range)
{
    if (Axis* axis = axisOf(code)) {
        axis->present = true;
        axis->range = range;
    }
}

void GameControllerEvents::clear()
{
    keys_.clear();
    pressed_.fill(false);
    axes_.fill(Axis{});
}

void GameControllerEvents::apply(const input_event& event)
{
    if (event.type == EV_KEY) {
        setKey(event.code, event.value != 0);
    } else if (event.type == EV_ABS) {
        Axis* axis = axisOf(event.code);
        if (axis != nullptr && axis->present) {
            // Only the value moves; minimum and maximum stay as setAxis gave them.
            axis->range.value = event.value;
        }
    }
}

GameControllerState GameControllerEvents::state() const
{
    GameControllerState state;
    const auto scaled = [](const Axis& axis) {
        return axis.present ? scaleGameControllerAxis(axis.range.value, axis.range.minimum, axis.range.maximum) : 0;
    };
    state.x = scaled(axes_[0]);
    state.y = scaled(axes_[1]);
    state.z = scaled(axes_[2]);
    for (size_t i = 0; i < keys_.size(); ++i) {
        state.buttons[i] = pressed_[i] ? 0x80 : 0;
    }
    return state;
}

int GameControllerEvents::buttonOf(unsigned code) const
{
    // The binary search relies on setKeys having sorted the list. With keys 0x120 and 0x123, code
    // 0x123 is button 1 and 0x121 stops at 0x123, does not match and gives -1.
    const auto found = std::lower_bound(keys_.begin(), keys_.end(), code);
    if (found == keys_.end() || *found != code) {
        return -1;
    }
    return static_cast<int>(found - keys_.begin());
}

GameControllerEvents::Axis* GameControllerEvents::axisOf(unsigned code)
{
    switch (code) {
    case ABS_X:
        return &axes_[0];
    case ABS_Y:
        return &axes_[1];
    case ABS_Z:
        return &axes_[2];
    default:
        return nullptr;
    }
}

}  // namespace vexor::platform
