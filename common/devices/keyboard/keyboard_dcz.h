// TKeyboardDCZ: the keyboard of bracketed ASCII messages: "[Jppptttzzz]" joystick speeds, "[K+rc]" key
// down/up by row and column, "[Svvv]" shuttle, "[Dvv]" jog. Digits typed before a selection key select
// that camera, panel, layout, monitor or preset; next and previous step through the neighbours of the
// last selection. A silent keyboard is asked "[Status?]" about once a second and dropped after about
// four seconds, so the keyboard thread opens it again.
#pragma once

#include "common/devices/keyboard/keyboard_base.h"

namespace vms_common::Keyboard {

class TKeyboardDCZ : public TKeyboardBase {
public:
    // The longest message ("[J" + nine digits + "]"); a longer one is dropped.
    static constexpr size_t kMaxMessage = 12;

    TKeyboardDCZ();
    ~TKeyboardDCZ() override;

    void parseInput(std::vector<uint8_t>& input) override;
    void tick() override;

    // The key code at a row (1-8) and column (1-9); -1 where there is no key.
    static int32_t keyCode(int32_t row, int32_t column);

private:
    void handleMessage(const std::vector<uint8_t>& m);
    void handleKey(int32_t row, int32_t column, bool down);
    void keyDown(int32_t key);
    void keyUp(int32_t key);
    void select(int32_t mode, int32_t value);
    void resetSelection();

    std::vector<uint8_t> message_;
    bool inMessage_ = false;
    int32_t number_ = -1;
    int32_t lastFunctionKey_ = -1;
    bool programArmed_ = false;
    int32_t selectMode_ = -1;
    int32_t selectedNumber_ = -1;
    int32_t silentPolls_ = 0;
};

}  // namespace vms_common::Keyboard
