// Every handler of a keyboard installed, each writing one line ("panel 1", "ptz -64 0 4") to a list, so
// a test compares what a keyboard reported with a list typed in by hand.
#pragma once

#include <string>
#include <vector>

#include "common/devices/keyboard/keyboard_base.h"

namespace vexor::test {

struct KeyboardRecorder {
    std::vector<std::string> events;
    std::vector<std::string> logs;

    // withSpeed: install onPanTiltZoomSpeed too (DCZ joystick messages then report speeds).
    void attach(vms_common::Keyboard::TKeyboardBase& keyboard, bool withSpeed = false);
    void clear()
    {
        events.clear();
        logs.clear();
    }
};

}  // namespace vexor::test
