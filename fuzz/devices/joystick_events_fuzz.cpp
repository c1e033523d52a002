// Any evdev event records a game controller might hand out, through the state step the evdev reader uses and
// on into the standard, Jortek and SPC-7000 joysticks with every handler installed.
//
// Input: a 41-byte description of the device (zeros where the input ends early), then whole
// `struct input_event` records. Description: the key count (byte 0, taken modulo 160), the first key code
// (bytes 1-2, little-endian, modulo KEY_MAX + 1) and the step between key codes (byte 3: 1 to 4); flags
// (byte 4: 1 Z axis present, 2 X absent, 4 Y absent, 8 custom buttons); then minimum, maximum and value of
// X, Y and Z (int32, little-endian). The joysticks read the records in polls that each end after a
// SYN_REPORT.
//
// What must hold: axes within -10000..10000 and equal to the scaled last value of their own axis, each button
// pressed exactly when the last record of its key was non-zero, no button beyond the device's keys, and the
// joysticks' speeds, numbers and button indexes within their ranges.
#include <linux/input.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/devices/keyboard/keyboard_joystick.h"
#include "common/platform/platform_game_controller.h"
#include "common/platform/platform_game_controller_events.h"
#include "fuzz/fuzz_check.h"

namespace {

using vexor::platform::GameControllerEvents;
using vexor::platform::GameControllerState;

constexpr size_t kJoystickDescriptionSize = 41;

struct JoystickDevice {
    std::vector<unsigned> keys;  // the buttons' key codes, in button order
    std::array<bool, 3> present{};
    std::array<GameControllerEvents::AxisRange, 3> axes{};
    bool customButtons = false;
};

int32_t joystickInt32At(const uint8_t* bytes)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    int32_t result = 0;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

JoystickDevice describeJoystick(const uint8_t* data, size_t size)
{
    std::array<uint8_t, kJoystickDescriptionSize> bytes{};
    std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    JoystickDevice device;
    const unsigned count = bytes[0] % 160U;
    const unsigned first = (bytes[1] | (unsigned{bytes[2]} << 8)) % (KEY_MAX + 1U);
    const unsigned step = 1U + bytes[3] % 4U;
    for (unsigned i = 0; i < count && device.keys.size() < GameControllerEvents::kButtons; ++i) {
        const unsigned code = first + i * step;
        if (code > KEY_MAX) {
            break;
        }
        device.keys.push_back(code);
    }
    device.present = {(bytes[4] & 2) == 0, (bytes[4] & 4) == 0, (bytes[4] & 1) != 0};
    device.customButtons = (bytes[4] & 8) != 0;
    for (size_t axis = 0; axis < 3; ++axis) {
        const uint8_t* at = bytes.data() + 5 + axis * 12;
        device.axes[axis] = {joystickInt32At(at + 8), joystickInt32At(at), joystickInt32At(at + 4)};
    }
    return device;
}

// The device as the evdev reader sees it, without one: the same state step, fed from the records, with an
// independent account of what each button and axis last read.
class RecordedController : public vexor::platform::IGameController {
public:
    RecordedController(const JoystickDevice& device, const uint8_t* records, size_t count)
        : device_(device), records_(records), count_(count)
    {
        static constexpr unsigned codes[3] = {ABS_X, ABS_Y, ABS_Z};
        events_.setKeys(device.keys);
        for (size_t axis = 0; axis < 3; ++axis) {
            if (device.present[axis]) {
                events_.setAxis(codes[axis], device.axes[axis]);
            }
            lastValue_[axis] = device.axes[axis].value;
        }
    }

    int open() override
    {
        open_ = true;
        return vexor::platform::gameControllerOk;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    std::string name() const override { return open_ ? "recorded" : ""; }
    std::string path() const override { return ""; }

    bool done() const { return next_ >= count_; }

    int read(GameControllerState& state) override
    {
        if (!open_) {
            return vexor::platform::gameControllerClosed;
        }
        while (next_ < count_) {
            input_event event{};
            std::memcpy(&event, records_ + next_ * sizeof(input_event), sizeof(input_event));
            ++next_;
            events_.apply(event);
            account(event);
            if (event.type == EV_SYN && event.code == SYN_REPORT) {
                break;
            }
        }
        state = events_.state();
        check(state);
        return vexor::platform::gameControllerOk;
    }

private:
    void account(const input_event& event)
    {
        if (event.type == EV_KEY) {
            const auto found = std::find(device_.keys.begin(), device_.keys.end(), event.code);
            if (found != device_.keys.end()) {
                pressed_[static_cast<size_t>(found - device_.keys.begin())] = event.value != 0;
            }
        } else if (event.type == EV_ABS && event.code <= ABS_Z) {
            lastValue_[event.code] = event.value;
        }
    }

    void check(const GameControllerState& state) const
    {
        const int32_t axes[3] = {state.x, state.y, state.z};
        for (size_t axis = 0; axis < 3; ++axis) {
            fuzzCheck(axes[axis] >= -10000 && axes[axis] <= 10000);
            const GameControllerEvents::AxisRange& range = device_.axes[axis];
            const int32_t expected =
                device_.present[axis]
                    ? vexor::platform::scaleGameControllerAxis(lastValue_[axis], range.minimum, range.maximum)
                    : 0;
            fuzzCheck(axes[axis] == expected);
        }
        for (size_t button = 0; button < state.buttons.size(); ++button) {
            const bool shouldBePressed = button < device_.keys.size() && pressed_[button];
            fuzzCheck(state.buttons[button] == (shouldBePressed ? 0x80 : 0));
        }
    }

    const JoystickDevice& device_;
    const uint8_t* records_;
    size_t count_;
    size_t next_ = 0;
    bool open_ = false;
    GameControllerEvents events_;
    std::array<bool, GameControllerEvents::kButtons> pressed_{};
    std::array<int32_t, 3> lastValue_{};
};

size_t joystickEvents = 0;

void joystickInRange(int32_t value, int32_t low, int32_t high)
{
    fuzzCheck(value >= low && value <= high);
    ++joystickEvents;
}

void attachJoystick(vms_common::Keyboard::TKeyboardBase& k)
{
    using vms_common::dome::TZoom;
    auto speed = [](int32_t v) { joystickInRange(v, -127, 127); };
    auto number = [](int32_t v) { joystickInRange(v, 0, 999999999); };
    auto playSpeed = [](int32_t v) { joystickInRange(v, 1, 6); };
    auto none = [] { ++joystickEvents; };
    k.onPanTiltZoom = [](int32_t pan, int32_t tilt, TZoom zoom) {
        joystickInRange(pan, -127, 127);
        joystickInRange(tilt, -127, 127);
        fuzzCheck(zoom == TZoom::ZoomIn || zoom == TZoom::ZoomOut || zoom == TZoom::ZoomStop);
    };
    k.onShuttle = speed;
    k.onJog = [](int32_t v) { fuzzCheck(v == -1 || v == 1); };
    // A button's number (1 to 128) on the standard and Jortek joysticks, a typed number on the SPC-7000.
    k.onSelectPreset = number;
    k.onFunctionKey = number;
    k.onSelectCamera = number;
    k.onSelectPanel = number;
    k.onSelectLayout = number;
    k.onSelectMonitor = number;
    k.onSelectTrace = number;
    k.onStartTour = number;
    k.onPlayForward = playSpeed;
    k.onPlayBackward = playSpeed;
    k.onPlay = none;
    k.onStopPlayback = none;
    k.onSnapshot = none;
    k.onLog = [](const std::string& text) { fuzzCheck(!text.empty()); };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const JoystickDevice device = describeJoystick(data, size);
    const uint8_t* records = size > kJoystickDescriptionSize ? data + kJoystickDescriptionSize : data + size;
    const size_t count = size > kJoystickDescriptionSize ? (size - kJoystickDescriptionSize) / sizeof(input_event) : 0;

    auto standardController = std::make_unique<RecordedController>(device, records, count);
    auto jortekController = std::make_unique<RecordedController>(device, records, count);
    auto spcController = std::make_unique<RecordedController>(device, records, count);
    const RecordedController* watched[3] = {standardController.get(), jortekController.get(), spcController.get()};

    vms_common::Keyboard::TKeyboardStandardJoyStick standard(std::move(standardController));
    vms_common::Keyboard::KeyboardJortekKey1003 jortek(std::move(jortekController));
    vms_common::Keyboard::KeyboardSPC7000 spc(std::move(spcController));
    vms_common::Keyboard::TKeyboardStandardJoyStick* keyboards[3] = {&standard, &jortek, &spc};
    for (auto* keyboard : keyboards) {
        attachJoystick(*keyboard);
        keyboard->setCustomButtons(device.customButtons);
        keyboard->setPauses(0, 0);
        keyboard->setActive(true);
        fuzzCheck(keyboard->isActive());
    }
    // Every joystick reads every record, one poll at a time, and one more poll after the last.
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < 3; ++i) {
            more = more || !watched[i]->done();
            keyboards[i]->poll();
        }
    }
    return joystickEvents == static_cast<size_t>(-1) ? 1 : 0;
}
