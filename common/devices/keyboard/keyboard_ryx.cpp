#include "common/devices/keyboard/keyboard_ryx.h"

#include <algorithm>

namespace vms_common::Keyboard {

namespace {

constexpr uint8_t kEscape = 0x1B;

bool tailAt(const std::vector<uint8_t>& input, size_t at)
{
    return input.size() > at + 1 && input[at] == kEscape && input[at + 1] == 0x00;
}

int32_t bcd(uint8_t d1, uint8_t d2)
{
    return (d1 & 0x0F) * 100 + (d2 >> 4) * 10 + (d2 & 0x0F);
}

// The payload of a frame: reads outside it are refused by the callers' size checks.
struct Payload {
    const uint8_t* data;
    size_t size;

    uint8_t byte(size_t at) const { return data[at]; }
    int32_t signedByte(size_t at) const { return static_cast<int8_t>(data[at]); }
    int32_t word(size_t at) const { return (data[at] << 8) | data[at + 1]; }
};

}  // namespace

TKeyboardRyx::TKeyboardRyx() = default;

TKeyboardRyx::~TKeyboardRyx() = default;

bool TKeyboardRyx::unstuffAndCheck(const uint8_t* begin, const uint8_t* end, std::vector<uint8_t>& frame)
{
    frame.clear();
    for (const uint8_t* at = begin; at < end; ++at) {
        frame.push_back(*at);
        if (*at == kEscape && at + 1 < end && at[1] == 0x03) {
            ++at;
        }
    }
    uint32_t sum = static_cast<uint32_t>(frame.size());
    for (uint8_t byte : frame) {
        sum += byte;
    }
    if ((sum & 0xFFU) != 0 || frame.size() < 2) {
        return false;
    }
    const uint8_t low = frame[0] & 0x3F;
    const uint8_t top = frame[0] >> 6;
    const uint8_t nibble = frame[1] >> 4;
    return (low == 1 || low == 63) && (top == 1 || top == 3) && (nibble == 2 || nibble == 15);
}

void TKeyboardRyx::parseInput(std::vector<uint8_t>& input)
{
    std::vector<uint8_t> frame;
    auto consume = [&input](size_t count) {
        input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(count));
    };
    while (!input.empty()) {
        // Short commands, by their tails at the front (a frame's second byte is never 1B).
        if (tailAt(input, 1)) {
            const uint8_t mode = input[0];
            consume(3);
            const int32_t key = mode == 0xCD ? 1 : mode == 0xC4 ? 2 : mode == 0xED ? 3 : 0;
            if (key != 0) {
                numberMode_ = key;
                onFunctionKey(key);
            }
            continue;
        }
        if (tailAt(input, 3)) {
            if (input[0] == 0x00) {
                if (input.size() < 11) {
                    return;  // the rest of the eleven bytes is still to come
                }
                consume(11);
                continue;
            }
            const uint8_t command = input[0];
            const int32_t number = bcd(input[1], input[2]);
            consume(5);
            if (command == 0xFB) {
                if (numberMode_ == 1) {
                    onSelectMonitor(number);
                } else {
                    onSelectLayout(number);
                }
            } else if (command == 0xC3) {
                onSelectPanel(number);
            } else if (command == 0xFC) {
                onKeyFC();
            }
            continue;
        }
        if (input.size() < 8) {
            return;
        }
        size_t terminator = 0;
        while (terminator + 1 < input.size() && !(input[terminator] == kEscape && input[terminator + 1] == 0x00)) {
            ++terminator;
        }
        if (terminator + 1 >= input.size()) {
            // No terminator yet. Bytes further back than a whole frame can be from its end belong to no
            // frame: they go, so noise cannot hold the input.
            if (input.size() > kMaxFrame) {
                consume(input.size() - kMaxFrame);
            }
            return;
        }
        const size_t length = terminator + 2;
        const uint8_t* const begin = input.data();
        const uint8_t* const end = input.data() + terminator;
        bool valid = false;
        if (length <= kMaxFrame) {
            valid = unstuffAndCheck(begin, end, frame);
        } else {
            // Too long: noise ran into a frame. The first start within reach of the terminator that makes
            // a valid frame is taken; otherwise everything through the terminator goes.
            for (const uint8_t* start = end - (kMaxFrame - 2); start < end && !valid; ++start) {
                valid = unstuffAndCheck(start, end, frame);
            }
        }
        consume(length);
        // A frame that fails its checks is dropped; the bytes after it are looked at now rather than
        // waiting for the next read.
        if (valid) {
            handleFrame(frame);
        }
    }
}

void TKeyboardRyx::handleFrame(const std::vector<uint8_t>& frame)
{
    const size_t header = (frame[0] >> 6) == 3 ? 5 : 3;
    if (frame.size() < header + 2) {
        return;
    }
    const int32_t type = ((frame[header] & 0x7F) * 256) + static_cast<int8_t>(frame[header + 1]);
    const Payload p{frame.data() + header + 2, frame.size() - header - 2};
    switch (type) {
    case 0x4001:
        if (onDebugLog) {
            ++heartbeatCount_;
            if (heartbeatCount_ % 10 == 0) {
                onDebugLog("Receiving keyboard data");
            }
        }
        break;
    case 0x4002: {
        if (p.size < 3) {
            break;
        }
        const int32_t pan = p.signedByte(0);
        const int32_t tilt = p.signedByte(1);
        const uint8_t zoomByte = p.byte(2);
        const TZoom zoom = zoomByte == 0xC0 ? TZoom::ZoomOut : zoomByte == 0x40 ? TZoom::ZoomIn : TZoom::ZoomStop;
        if (onPanTiltZoom) {
            onPanTiltZoom(pan, -tilt, zoom);
        } else {
            if (pan < 0) {
                onPanLeft(-pan);
            } else if (pan > 0) {
                onPanRight(pan);
            } else {
                onPanLeft(0);
            }
            if (tilt > 0) {
                onTiltUp(tilt);
            } else if (tilt < 0) {
                onTiltDown(-tilt);
            } else {
                onTiltUp(0);
            }
            onZoom(zoom);
        }
        logf("Keyboard: Panspeed: %d, Tiltspeed: %d, Zoomspeed: %d", pan, tilt, p.signedByte(2));
        break;
    }
    case 0x4003: {
        if (p.size < 4) {
            break;
        }
        const uint8_t focusCommand = p.byte(0);
        const uint8_t focusDirection = p.byte(1);
        if (focusCommand == 2) {
            onFocus(TFocus::AutomaticOn);
        } else if (focusCommand == 3) {
            onFocus(TFocus::AutomaticOff);
        } else if (focusCommand == 1) {
            if (focusDirection == 0x00) {
                onFocus(TFocus::FocusStop);
            } else if (focusDirection == 0xC0) {
                onFocus(TFocus::Near);
            } else if (focusDirection == 0x40) {
                onFocus(TFocus::Far);
            }
        }
        const uint8_t irisCommand = p.byte(2);
        const uint8_t irisDirection = p.byte(3);
        if (irisCommand == 2) {
            onIris(TIris::AutomaticOn);
        } else if (irisCommand == 3) {
            onIris(TIris::AutomaticOff);
        } else if (irisCommand == 1) {
            if (irisDirection == 0x00) {
                onIris(TIris::IrisStop);
            } else if (irisDirection == 0xC0) {
                onIris(TIris::Close);
            } else if (irisDirection == 0x40) {
                onIris(TIris::Open);
            }
        }
        break;
    }
    case 0x4004: {
        if (p.size < 3) {
            break;
        }
        const int32_t preset = p.word(1);
        if (preset > 360) {
            break;
        }
        if (p.byte(0) == 1) {
            onProgramPreset(preset);
        } else if (p.byte(0) == 2) {
            onSelectPreset(preset);
        }
        break;
    }
    case 0x4005:
        if (p.size < 2) {
            break;
        }
        if (p.byte(0) == 1) {
            onStopTour(p.byte(1));
        } else if (p.byte(0) == 2) {
            onStartTour(p.byte(1));
        }
        break;
    case 0x4006: {
        if (p.size < 9) {
            break;
        }
        if (!sequenceOpen_) {
            onSequenceBegin(p.byte(1));
            sequenceOpen_ = true;
        }
        const int32_t a = p.word(4);
        const int32_t b = p.byte(6);
        const int32_t c = p.word(7);
        switch (p.byte(0)) {
        case 1:
            onSequenceItem(a, b, c);
            break;
        case 2:
            onSequenceItem(a, b, c);
            onSequenceEnd();
            sequenceOpen_ = false;
            break;
        case 3:
            onSequenceCancel();
            sequenceOpen_ = false;
            break;
        default:
            break;
        }
        break;
    }
    case 0x4007: {
        if (p.size < 3) {
            break;
        }
        const int32_t value = p.word(1);
        switch (p.byte(0)) {
        case 1:
            onAuxiliary1(value);
            break;
        case 2:
            onAuxiliary2(value);
            break;
        case 3:
            onAuxiliary3(value);
            break;
        case 4:
            onAuxiliary4(value);
            break;
        case 5:
            onAuxiliary5(value);
            break;
        default:
            break;
        }
        break;
    }
    case 0x4008:
        if (p.size >= 1 && p.byte(0) == 1 && onFlip) {
            onFlip();
        }
        break;
    case 0x400B: {
        if (p.size < 5) {
            break;
        }
        const int32_t first = p.word(1);
        const int32_t second = p.word(3);
        switch (p.byte(0)) {
        case 1:
            onStartHomeReturn();
            break;
        case 2:
            onStopHomeReturn();
            break;
        case 3:
            onSetHomePreset(first, second);
            break;
        case 4:
            onAuxiliaryPair(first, second);
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace vms_common::Keyboard
