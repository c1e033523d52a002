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

namespace {

// The Jortek Key1003's buttons 0 to 14, as the model defines them (to be checked on a real device); the
// buttons after them do nothing.
struct JortekButton {
    bool preset;  // a preset, else a function key
    int32_t number;
};

constexpr JortekButton kJortekButtons[] = {
    {true, 1}, {true, 2},  {true, 3},  {true, 4},  {true, 5},  {true, 6},  {true, 7},  {true, 8},
    {true, 9}, {true, 10}, {false, 4}, {false, 5}, {false, 1}, {false, 2}, {false, 3},
};

}  // namespace

void KeyboardJortekKey1003::buttonDown(int32_t index)
{
    constexpr auto kCount = static_cast<int32_t>(sizeof kJortekButtons / sizeof kJortekButtons[0]);
    if (index >= 0 && index < kCount) {
        const JortekButton& button = kJortekButtons[index];
        if (button.preset) {
            onSelectPreset(button.number);
        } else {
            onFunctionKey(button.number);
        }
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

// The SPC-7000's buttons, as the model defines them (to be checked on a real device): the digits, the keys
// that take the typed number, and the playback and mode keys.
enum class SpcKey {
    Digit,
    Layout,
    Panel,
    Monitor,
    Camera,
    Favorite,
    Trace,
    Tour,
    Preset,
    Clear,
    ShuttleOn,
    ShuttleOff,
    JogBack,
    JogForward,
    FasterForward,
    FasterBackward,
    Normal,
    PlayToggle,
    Snapshot,
};

struct SpcButton {
    size_t button;
    SpcKey key;
    int32_t digit;  // for SpcKey::Digit
};

constexpr SpcButton kSpcButtons[] = {
    {4, SpcKey::Digit, 1},           {7, SpcKey::Digit, 2},       {14, SpcKey::Digit, 3},
    {11, SpcKey::Digit, 4},          {17, SpcKey::Digit, 5},      {5, SpcKey::Digit, 6},
    {8, SpcKey::Digit, 7},           {15, SpcKey::Digit, 8},      {12, SpcKey::Digit, 9},
    {18, SpcKey::Digit, 0},          {0, SpcKey::Layout, 0},      {9, SpcKey::Panel, 0},
    {13, SpcKey::Monitor, 0},        {16, SpcKey::Camera, 0},     {23, SpcKey::Favorite, 0},
    {33, SpcKey::Trace, 0},          {34, SpcKey::Tour, 0},       {35, SpcKey::Preset, 0},
    {22, SpcKey::Clear, 0},          {1, SpcKey::ShuttleOn, 0},   {36, SpcKey::ShuttleOff, 0},
    {28, SpcKey::JogBack, 0},        {30, SpcKey::JogForward, 0}, {37, SpcKey::FasterForward, 0},
    {39, SpcKey::FasterBackward, 0}, {38, SpcKey::Normal, 0},     {41, SpcKey::PlayToggle, 0},
    {42, SpcKey::Snapshot, 0},
};

const SpcButton* spcButton(size_t button)
{
    for (const SpcButton& entry : kSpcButtons) {
        if (entry.button == button) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

void KeyboardSPC7000::press(size_t button)
{
    const SpcButton* entry = spcButton(button);
    if (entry == nullptr) {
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
    switch (entry->key) {
    case SpcKey::Digit: {
        // Typed numbers stop growing at nine digits: no selection is that long, and more would overflow.
        const int32_t typed = number_ < 0 ? 0 : number_;
        number_ = typed < 100000000 ? typed * 10 + entry->digit : typed;
        break;
    }
    case SpcKey::Layout:
        withNumber(onSelectLayout, "Keyboard, SelectLayout: %d");
        break;
    case SpcKey::Panel:
        withNumber(onSelectPanel, "Keyboard, SelectPanel: %d");
        break;
    case SpcKey::Monitor:
        withNumber(onSelectMonitor, "Keyboard, SelectMonitor: %d");
        break;
    case SpcKey::Camera:
        withNumber(onSelectCamera, "Keyboard, SelectCamera: %d");
        break;
    case SpcKey::Favorite:
        withNumber(onFunctionKey, "Keyboard, Favorite: %d");
        break;
    case SpcKey::Trace:
        withNumber(onSelectTrace, "Keyboard, Trace: %d");
        break;
    case SpcKey::Tour:
        withNumber(onStartTour, "Keyboard, Tour: %d");
        break;
    case SpcKey::Preset:
        withNumber(onSelectPreset, "Keyboard, SelectPreset: %d");
        break;
    case SpcKey::Clear:
        number_ = -1;
        break;
    case SpcKey::ShuttleOn:
        shuttleMode_ = true;
        break;
    case SpcKey::ShuttleOff:
        shuttleMode_ = false;
        break;
    case SpcKey::JogBack:
    case SpcKey::JogForward: {
        const int32_t jog = entry->key == SpcKey::JogBack ? -1 : 1;
        if (onJog) {
            onJog(jog);
        }
        logf("Keyboard, Jog: %d", jog);
        break;
    }
    case SpcKey::FasterForward:
        forwardSpeed_ = forwardSpeed_ == 6 ? 2 : forwardSpeed_ + 1;
        if (onPlayForward) {
            onPlayForward(forwardSpeed_);
        }
        break;
    case SpcKey::FasterBackward:
        backwardSpeed_ = backwardSpeed_ == 6 ? 2 : backwardSpeed_ + 1;
        if (onPlayBackward) {
            onPlayBackward(backwardSpeed_);
        }
        break;
    case SpcKey::Normal:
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
    case SpcKey::PlayToggle:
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
    case SpcKey::Snapshot:
        if (onSnapshot) {
            onSnapshot();
        }
        break;
    }
}

}  // namespace vms_common::Keyboard
