#include "common/devices/keyboard/keyboard_pelco.h"

namespace vms_common::Keyboard {

TKeyboardPelco::TKeyboardPelco() = default;

TKeyboardPelco::~TKeyboardPelco() = default;

void TKeyboardPelco::parseInput(std::vector<uint8_t>& input)
{
    for (size_t i = 0; i < input.size(); ++i) {
        const uint8_t byte = input[i];
        if (byte == 0xFF) {
            inFrame_ = true;
        }
        if (!inFrame_) {
            continue;
        }
        frame_.push_back(byte);
        if (frame_.size() < kFrameSize) {
            continue;
        }
        std::vector<uint8_t> complete;
        complete.swap(frame_);
        inFrame_ = false;
        const auto sum = static_cast<uint8_t>(complete[1] + complete[2] + complete[3] + complete[4] + complete[5]);
        if (sum != complete[6]) {
            logf("Keyboard: invalid checksum");
            continue;
        }
        try {
            handleFrame(complete);
        } catch (...) {
            // The bytes after this frame wait for the next poll instead of being parsed twice.
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(i + 1));
            throw;
        }
    }
    input.clear();
}

void TKeyboardPelco::handleFrame(const std::vector<uint8_t>& frame)
{
    const int32_t command1 = frame[2];
    const int32_t command2 = frame[3];
    const int32_t data1 = frame[4];
    const int32_t data2 = frame[5];

    address_ = frame[1];
    if (address_ != lastAddress_) {
        lastAddress_ = address_;
        onSelectPanel(address_);
    }

    TFocus focus = TFocus::FocusStop;
    TIris iris = TIris::IrisStop;
    if (command1 != 0) {
        focus = (command1 & 0x01) != 0 ? TFocus::Near : (command2 & 0x80) != 0 ? TFocus::Far : TFocus::FocusStop;
        iris = (command1 & 0x02) != 0 ? TIris::Open : (command1 & 0x04) != 0 ? TIris::Close : TIris::IrisStop;
    } else if (command2 > 2 && (command2 & 1) != 0) {
        // An extended command: handled alone.
        switch (command2) {
        case 0x03:
            onProgramPreset(data2);
            break;
        case 0x07:
            if (data2 == 33) {
                onFlip();
            } else if (data2 != 34) {
                if (customButtons()) {
                    onFunctionKey(data2);
                } else {
                    onSelectPreset(data2);
                }
            }
            break;
        case 0x23:
            onStartTour(data2);
            break;
        case 0x2B:
            if (data2 == 0) {
                onFocus(TFocus::AutomaticOn);
            } else if (data2 == 1) {
                onFocus(TFocus::AutomaticOff);
            }
            break;
        default:
            break;
        }
        return;
    } else if (command2 > 2) {
        focus = (command2 & 0x80) != 0 ? TFocus::Far : TFocus::FocusStop;
    }

    const int32_t pan = (command2 & 0x02) != 0 ? 127 * data1 / 63 : (command2 & 0x04) != 0 ? -127 * data1 / 63 : 0;
    const int32_t tilt = (command2 & 0x08) != 0 ? -127 * data2 / 63 : (command2 & 0x10) != 0 ? 127 * data2 / 63 : 0;
    const TZoom zoom = (command2 & 0x20) != 0   ? TZoom::ZoomIn
                       : (command2 & 0x40) != 0 ? TZoom::ZoomOut
                                                : TZoom::ZoomStop;

    if (pan != lastPan_ || tilt != lastTilt_ || static_cast<int32_t>(zoom) != lastZoom_) {
        lastPan_ = pan;
        lastTilt_ = tilt;
        lastZoom_ = static_cast<int32_t>(zoom);
        if (onPanTiltZoom) {
            onPanTiltZoom(pan, tilt, zoom);
        }
        const int32_t zoomSpeed = zoom == TZoom::ZoomIn ? 127 : zoom == TZoom::ZoomOut ? -127 : 0;
        logf("Keyboard: Panspeed: %d, Tiltspeed: %d, Zoomspeed: %d", pan, tilt, zoomSpeed);
    }
    if (static_cast<int32_t>(focus) != lastFocus_) {
        lastFocus_ = static_cast<int32_t>(focus);
        onFocus(focus);
    }
    if (static_cast<int32_t>(iris) != lastIris_) {
        lastIris_ = static_cast<int32_t>(iris);
        onIris(iris);
    }
}

}  // namespace vms_common::Keyboard
