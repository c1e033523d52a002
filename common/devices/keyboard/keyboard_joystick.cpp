#include "common/devices/keyboard/keyboard_joystick.h"

#include "common/platform/platform_game_controller.h"

#include <chrono>
#include <thread>

namespace vms_common::Keyboard {

using vexor::platform::GameControllerState;

TKeyboardStandardJoyStick::TKeyboardStandardJoyStick(std::string inputFolder)
    : inputFolder_(std::move(inputFolder)), state_(std::make_unique<GameControllerState>())
{
}

TKeyboardStandardJoyStick::TKeyboardStandardJoyStick(std::unique_ptr<vexor::platform::IGameController> controller)
    : controller_(std::move(controller)), state_(std::make_unique<GameControllerState>())
{
}

TKeyboardStandardJoyStick::~TKeyboardStandardJoyStick()
{
    if (controller_) {
        controller_->close();
    }
}

void TKeyboardStandardJoyStick::setPauses(int readPauseMs, int retryPauseMs)
{
    readPauseMs_ = readPauseMs;
    retryPauseMs_ = retryPauseMs;
}

void TKeyboardStandardJoyStick::pause(int ms) const
{
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

void TKeyboardStandardJoyStick::open()
{
    if (!controller_) {
        controller_ = vexor::platform::createGameController(inputFolder_);
    }
    if (controller_->open() != vexor::platform::gameControllerOk) {
        return;
    }
    setActiveFlag(true);
    reportConnection();
}

void TKeyboardStandardJoyStick::close()
{
    if (controller_) {
        controller_->close();
    }
    setActiveFlag(false);
    reportConnection();
}

void TKeyboardStandardJoyStick::setActive(bool on)
{
    if (on) {
        open();
    }
    if (!on || !isActive()) {
        close();
    }
}

int32_t TKeyboardStandardJoyStick::poll()
{
    if (!controller_ || !controller_->isOpen()) {
        pause(readPauseMs_);
        return 0;
    }
    switch (controller_->read(*state_)) {
    case vexor::platform::gameControllerOk:
        readAxes();
        scanButtons();
        previousButtons_ = state_->buttons;
        pause(readPauseMs_);
        break;
    case vexor::platform::gameControllerAccessDenied:
        pause(retryPauseMs_);
        break;
    default:
        close();
        pause(retryPauseMs_);
        break;
    }
    return 0;
}

int32_t TKeyboardStandardJoyStick::axisX() const
{
    return state_->x;
}

bool TKeyboardStandardJoyStick::buttonChanged(size_t index) const
{
    return state_->buttons[index] != previousButtons_[index];
}

bool TKeyboardStandardJoyStick::buttonPressed(size_t index) const
{
    return (state_->buttons[index] & 0x80) != 0;
}

void TKeyboardStandardJoyStick::readStandardAxes()
{
    pan_ = state_->x * 127 / 10000;
    tilt_ = state_->y * 127 / 10000;
    zoom_ = state_->z * 127 / 10000;
    if (pan_ == lastPan_ && tilt_ == lastTilt_ && zoom_ == lastZoom_) {
        return;
    }
    lastPan_ = pan_;
    lastTilt_ = tilt_;
    lastZoom_ = zoom_;
    if (onPanTiltZoom) {
        const TZoom zoom = zoom_ == 0 ? TZoom::ZoomStop : state_->z < 0 ? TZoom::ZoomOut : TZoom::ZoomIn;
        onPanTiltZoom(pan_, tilt_, zoom);
    }
    logf("Keyboard: Panspeed: %d, Tiltspeed: %d, Zoom: %d", pan_, tilt_, zoom_);
}

void TKeyboardStandardJoyStick::readAxes()
{
    readStandardAxes();
}

void TKeyboardStandardJoyStick::scanButtons()
{
    for (size_t index = 0; index < previousButtons_.size(); ++index) {
        if (!buttonChanged(index)) {
            continue;
        }
        if (buttonPressed(index)) {
            buttonDown(static_cast<int32_t>(index));
        } else {
            buttonUp(static_cast<int32_t>(index));
        }
    }
}

void TKeyboardStandardJoyStick::buttonDown(int32_t index)
{
    if (customButtons()) {
        onFunctionKey(index + 1);
    } else if (index == 10) {
        onFunctionKey(1);
    } else if (index == 11) {
        onFunctionKey(2);
    } else {
        onSelectPreset(index + 1);
    }
    logf("Button %i down", index);
}

void TKeyboardStandardJoyStick::buttonUp(int32_t index)
{
    logf("Button %i up", index);
}

void KeyboardJortekKey1003::buttonDown(int32_t index)
{
    static constexpr int32_t functionKeys[5] = {4, 5, 1, 2, 3};  // buttons 10 to 14
    if (index >= 0 && index <= 9) {
        onSelectPreset(index + 1);
    } else if (index >= 10 && index <= 14) {
        onFunctionKey(functionKeys[index - 10]);
    }
    logf("Button %i down", index);
}

void KeyboardSPC7000::readAxes()
{
    if (!shuttleMode_) {
        readStandardAxes();
        return;
    }
    const int32_t shuttle = axisX() * 127 / 10000;
    if (shuttle == lastPan_) {
        return;
    }
    pan_ = shuttle;
    lastPan_ = shuttle;
    if (onShuttle) {
        onShuttle(shuttle);
    }
    logf("Keyboard, Shuttle: %d", shuttle);
}

void KeyboardSPC7000::scanButtons()
{
    for (size_t index = 0; index < 128; ++index) {
        if (!buttonChanged(index)) {
            continue;
        }
        if (!buttonPressed(index)) {
            logf("Button %zu up", index);
            continue;
        }
        press(index);
        logf("Button %zu down", index);
    }
}

namespace {

// Digit of an SPC-7000 button, -1 for the other buttons.
int32_t spcDigit(size_t button)
{
    static constexpr size_t digitButtons[10] = {18, 4, 7, 14, 11, 17, 5, 8, 15, 12};  // digits 0 to 9
    for (int32_t digit = 0; digit < 10; ++digit) {
        if (digitButtons[digit] == button) {
            return digit;
        }
    }
    return -1;
}

}  // namespace

void KeyboardSPC7000::press(size_t button)
{
    const int32_t digit = spcDigit(button);
    if (digit >= 0) {
        // Typed numbers stop growing at nine digits: no selection is that long, and more would overflow.
        const int32_t typed = number_ < 0 ? 0 : number_;
        number_ = typed < 100000000 ? typed * 10 + digit : typed;
        return;
    }
    auto withNumber = [this](const IntHandler& handler, const char* format) {
        if (number_ >= 0) {
            const int32_t value = number_;
            number_ = -1;
            handler(value);
            logf(format, value);
        }
    };
    switch (button) {
    case 0:
        withNumber(onSelectLayout, "Keyboard, SelectLayout: %d");
        break;
    case 9:
        withNumber(onSelectPanel, "Keyboard, SelectPanel: %d");
        break;
    case 13:
        withNumber(onSelectMonitor, "Keyboard, SelectMonitor: %d");
        break;
    case 16:
        withNumber(onSelectCamera, "Keyboard, SelectCamera: %d");
        break;
    case 23:
        withNumber(onFunctionKey, "Keyboard, Favorite: %d");
        break;
    case 33:
        withNumber(onSelectTrace, "Keyboard, Trace: %d");
        break;
    case 34:
        withNumber(onStartTour, "Keyboard, Tour: %d");
        break;
    case 35:
        withNumber(onSelectPreset, "Keyboard, SelectPreset: %d");
        break;
    case 22:
        number_ = -1;
        break;
    case 1:
        shuttleMode_ = true;
        break;
    case 36:
        shuttleMode_ = false;
        break;
    case 28:
    case 30: {
        const int32_t jog = button == 28 ? -1 : 1;
        if (onJog) {
            onJog(jog);
        }
        logf("Keyboard, Jog: %d", jog);
        break;
    }
    case 37:
        forwardSpeed_ = forwardSpeed_ == 6 ? 2 : forwardSpeed_ + 1;
        if (onPlayForward) {
            onPlayForward(forwardSpeed_);
        }
        break;
    case 39:
        backwardSpeed_ = backwardSpeed_ == 6 ? 2 : backwardSpeed_ + 1;
        if (onPlayBackward) {
            onPlayBackward(backwardSpeed_);
        }
        break;
    case 38:
        forwardSpeed_ = 2;
        backwardSpeed_ = 2;
        playToggled_ = false;
        if (onPlayForward) {
            onPlayForward(2);
        }
        if (onStopPlayback) {
            onStopPlayback();
        }
        break;
    case 41:
        if (playToggled_) {
            if (onStopPlayback) {
                onStopPlayback();
            }
            playToggled_ = false;
        } else {
            if (onPlay) {
                onPlay();
            }
            playToggled_ = true;
        }
        break;
    case 42:
        if (onSnapshot) {
            onSnapshot();
        }
        break;
    default:
        break;
    }
}

}  // namespace vms_common::Keyboard
