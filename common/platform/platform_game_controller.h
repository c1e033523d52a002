// A game controller (USB joystick or CCTV keyboard with a stick) read through Linux evdev with libevdev:
// the first device of the input folder with X and Y axes and joystick or gamepad buttons, used without a
// grab, so other programs keep reading it too. States look as the joysticks expect them: axes from -10000
// to 10000 with a dead zone of 1000 around the centre and full deflection reached at 9500, buttons 0 to
// 127 (the device's keys in key-code order) with the high bit set while pressed.
//
//   auto controller = vexor::platform::createGameController("/dev/input");
//   if (controller->open() == vexor::platform::gameControllerOk) {
//       vexor::platform::GameControllerState state;
//       int result = controller->read(state);   // gameControllerLost: unplugged; close and open again later
//   }
//
// Nothing here logs: callers do.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vexor::platform {

constexpr int gameControllerOk = 0;
// No device of the folder is a game controller (or the folder is missing).
constexpr int gameControllerNone = 1;
// A game controller is there but may not be opened (yet): try again later.
constexpr int gameControllerAccessDenied = 2;
// The device went away (unplugged, its driver gone).
constexpr int gameControllerLost = 3;
// Not open.
constexpr int gameControllerClosed = 4;

struct GameControllerState {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    std::array<uint8_t, 128> buttons{};
};

class IGameController {
public:
    virtual ~IGameController() = default;
    // Opens the first game controller of the folder; gameControllerOk, None or AccessDenied.
    virtual int open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Takes in every event the device has queued and gives the resulting state: gameControllerOk, Lost,
    // AccessDenied or Closed. Never waits.
    virtual int read(GameControllerState& state) = 0;
    // The open device's name and path; empty when closed.
    virtual std::string name() const = 0;
    virtual std::string path() const = 0;
};

// The folder is searched at every open ("/dev/input" on a normal system).
std::unique_ptr<IGameController> createGameController(const std::string& inputFolder);

// An axis value of the range [minimum, maximum] on the -10000..10000 scale, then with the dead zone
// (|v| <= 1000 reads 0) and saturation (|v| >= 9500 reads +-10000) applied, linear in between.
int32_t scaleGameControllerAxis(int32_t value, int32_t minimum, int32_t maximum);

}  // namespace vexor::platform
