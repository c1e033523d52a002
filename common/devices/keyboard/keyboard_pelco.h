// TKeyboardPelco: a keyboard that sends Pelco-D frames (FF, address, command 1, command 2, data 1, data 2,
// checksum = low byte of the sum of the five between). A new address selects that panel; speeds and lens
// commands are reported only when they change, so a repeated frame gives nothing new.
#pragma once

#include "common/devices/keyboard/keyboard_base.h"

namespace vms_common::Keyboard {

class TKeyboardPelco : public TKeyboardBase {
public:
    static constexpr size_t kFrameSize = 7;

    TKeyboardPelco();
    ~TKeyboardPelco() override;

    void parseInput(std::vector<uint8_t>& input) override;

private:
    void handleFrame(const std::vector<uint8_t>& frame);

    std::vector<uint8_t> frame_;
    bool inFrame_ = false;
    int32_t address_ = 0;
    int32_t lastAddress_ = 0;
    int32_t lastTilt_ = 0;
    int32_t lastPan_ = 0;
    int32_t lastZoom_ = static_cast<int32_t>(TZoom::ZoomStop);
    int32_t lastFocus_ = static_cast<int32_t>(TFocus::FocusStop);
    int32_t lastIris_ = static_cast<int32_t>(TIris::IrisStop);
};

}  // namespace vms_common::Keyboard
