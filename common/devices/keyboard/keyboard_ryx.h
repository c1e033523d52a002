// TKeyboardRyx: the system's own serial keyboard protocol. Short commands with fixed tails, recognised at
// the front of the stream: "m 1B 00" mode keys (CD, C4, ED: function keys 1-3 and number modes 1-3),
// "c d1 d2 1B 00" numbers in BCD (FB monitor or layout, C3 panel, FC key), "00 x x 1B 00 + 6" ignored.
// Everything else is a frame ending in 1B 00, with 1B inside sent as 1B 03 and a checksum (the 8-bit sum
// of the bytes plus their count is 0): header (3 or 5 bytes), 16-bit type, payload.
//
// Unconsumed bytes stay in the input for the next poll. A frame over 128 bytes (terminator included) is
// dropped through its terminator, except for a valid frame at its end, which a stream of noise without a
// terminator must not swallow.
#pragma once

#include "common/devices/keyboard/keyboard_base.h"

namespace vms_common::Keyboard {

class TKeyboardRyx : public TKeyboardBase {
public:
    static constexpr size_t kMaxFrame = 128;

    TKeyboardRyx();
    ~TKeyboardRyx() override;

    void parseInput(std::vector<uint8_t>& input) override;

    int32_t numberMode() const { return numberMode_; }

private:
    // The unstuffed bytes of a frame (terminator excluded) when they pass the checksum and header rules.
    static bool unstuffAndCheck(const uint8_t* begin, const uint8_t* end, std::vector<uint8_t>& frame);
    void handleFrame(const std::vector<uint8_t>& frame);

    bool sequenceOpen_ = false;
    int32_t heartbeatCount_ = 0;
    int32_t numberMode_ = 1;
};

}  // namespace vms_common::Keyboard
