// Joysticks: a game controller read through the platform's evdev layer, its stick turned into PTZ speeds
// (-127 to 127, reported only when they change) and its buttons into selections and function keys.
// KeyboardJortekKey1003 has its own button map; KeyboardSPC7000 (Hanwha SPC-7000) makes its buttons a
// number pad with selection, tour, trace and playback keys, and can switch its stick to a shuttle.
//
//   KeyboardSPC7000 keyboard;                 // reads the first game controller of /dev/input
//   keyboard.onSelectCamera = ...;
//   keyboard.setActive(true);                 // opens it; onConnectionChanged(true)
//   keyboard.poll();                          // one state read, then a 10 ms pause
//
// Button tables of the Jortek and SPC-7000 models are kept as the models define them; they are to be
// checked on real devices.
#pragma once

#include "common/devices/keyboard/keyboard_base.h"

#include <array>
#include <memory>
#include <string>

namespace vexor::platform {
class IGameController;
struct GameControllerState;
}  // namespace vexor::platform

namespace vms_common::Keyboard {

class TKeyboardStandardJoyStick : public TKeyboardBase {
public:
    static constexpr const char* kDefaultInputFolder = "/dev/input";
    static constexpr int kReadPauseMs = 10;
    static constexpr int kRetryPauseMs = 1000;

    explicit TKeyboardStandardJoyStick(std::string inputFolder = kDefaultInputFolder);
    // Reads the given controller instead of the first of an input folder (a device of another kind, or
    // recorded events).
    explicit TKeyboardStandardJoyStick(std::unique_ptr<vexor::platform::IGameController> controller);
    ~TKeyboardStandardJoyStick() override;

    // Always 0: a lost device shows through isActive.
    int32_t poll() override;
    void setActive(bool on) override;

    // Pauses of the poll, for tests that must not wait on a device's pace (0 disables).
    void setPauses(int readPauseMs, int retryPauseMs);

protected:
    virtual void scanButtons();
    virtual void readAxes();
    virtual void buttonDown(int32_t index);
    virtual void buttonUp(int32_t index);

    void open();
    void close();
    void readStandardAxes();
    int32_t axisX() const;
    bool buttonChanged(size_t index) const;
    bool buttonPressed(size_t index) const;

    int32_t pan_ = 0;
    int32_t tilt_ = 0;
    int32_t zoom_ = 0;
    int32_t lastPan_ = 0;
    int32_t lastTilt_ = 0;
    int32_t lastZoom_ = 0;

private:
    void pause(int ms) const;

    std::string inputFolder_;
    std::unique_ptr<vexor::platform::IGameController> controller_;
    std::unique_ptr<vexor::platform::GameControllerState> state_;
    std::array<uint8_t, 128> previousButtons_{};
    int readPauseMs_ = kReadPauseMs;
    int retryPauseMs_ = kRetryPauseMs;
};

class KeyboardJortekKey1003 : public TKeyboardStandardJoyStick {
public:
    using TKeyboardStandardJoyStick::TKeyboardStandardJoyStick;

protected:
    void buttonDown(int32_t index) override;
};

class KeyboardSPC7000 : public TKeyboardStandardJoyStick {
public:
    using TKeyboardStandardJoyStick::TKeyboardStandardJoyStick;

protected:
    void scanButtons() override;
    void readAxes() override;

private:
    void press(size_t button);

    int32_t number_ = -1;
    bool shuttleMode_ = false;
    int32_t forwardSpeed_ = 0;
    int32_t backwardSpeed_ = 0;
    bool playToggled_ = false;
};

}  // namespace vms_common::Keyboard
