/*
 * Turns a byte stream of bracketed ASCII messages into handler calls. parseInput gathers the bytes
 * from '[' to ']' across polls, handleMessage decodes a message by its type letter and exact
 * length, and key messages pass through keyCode to keyDown or keyUp. Those two share the typed
 * number, the function key being held and the last selection, so the meaning of a key depends on
 * the order of presses and releases. Silent polls are counted by tick, which first asks for a
 * status and then closes the port; a complete message starts that count again.
 */
#include "common/devices/keyboard/keyboard_dcz.h"

#include "common/devices/serial/serial_port.h"

#include <optional>

namespace vms_common::Keyboard {

namespace {

constexpr int32_t kRows = 8;
constexpr int32_t kColumns = 9;
// Indexed from zero, while messages count from one: row 3, column 4 is kKeyTable[2][3], the digit
// 1. Codes 0 to 9 are the digits themselves, so a key code can be appended to a typed number
// directly; -1 marks a position without a key.
constexpr int32_t kKeyTable[kRows][kColumns] = {
    {-1, -1, 34, 35, 36, 37, 38, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {20, 24, -1, 1, 2, 3, -1, 15, 17},
    {25, 23, -1, 4, 5, 6, -1, 14, 18},    {26, 22, -1, 7, 8, 9, -1, 16, 19},    {28, 21, -1, 42, 0, 41, -1, 39, 40},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1}, {-1, -1, 29, 30, 31, 32, 33, -1, -1},
};

// These values must match kKeyTable. The quick presets (29 to 33) and function keys (34 to 40) are
// tested as ranges and numbered by subtraction, so each range has to stay contiguous.
enum Key : int32_t {
    FocusNear = 14,
    FocusFar = 15,
    FocusAuto = 16,
    IrisOpen = 17,
    IrisClose = 18,
    IrisAuto = 19,
    Preset = 20,
    Camera = 21,
    Panel = 22,
    Layout = 23,
    Monitor = 24,
    Tour = 25,
    Trace = 26,
    Wiper = 28,
    QuickPreset1 = 29,
    QuickPreset5 = 33,
    FunctionKey1 = 34,
    FunctionKey7 = 40,
    Next = 41,
    Previous = 42,
};

// A decimal field read as scanf's "%<width>d" reads it, kept inside [at, end): blanks first (not
// counted), then at most width characters of an optional sign and digits. Nothing without a digit.
std::optional<int32_t> field(const uint8_t*& at, const uint8_t* end, int width)
{
    while (at < end && (*at == ' ' || *at == '\t')) {
        ++at;
    }
    // Computed after the blanks are skipped, because they do not use up the width, and cut at end
    // so a short message is not read past its last byte.
    const uint8_t* const limit = end - at > width ? at + width : end;
    bool negative = false;
    if (at < limit && (*at == '-' || *at == '+')) {
        negative = *at == '-';
        ++at;
    }
    int32_t value = 0;
    bool digits = false;
    while (at < limit && *at >= '0' && *at <= '9') {
        value = value * 10 + (*at - '0');
        digits = true;
        ++at;
    }
    // A sign without digits ends here too, so it is not mistaken for zero.
    if (!digits) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Below this bound one more digit is accepted, so the largest typed number is 999999999, which
// still fits in 32 bits.
constexpr int32_t kMaxTypedNumber = 100000000;

bool isDigitKey(int32_t key)
{
    return key >= 0 && key <= 9;
}

}  // namespace

TKeyboardDCZ::TKeyboardDCZ() = default;

TKeyboardDCZ::~TKeyboardDCZ() = default;

// Positions outside the table give the same -1 as its blank cells, so a message such as "[K+00]"
// needs no check of its own in the caller.
int32_t TKeyboardDCZ::keyCode(int32_t row, int32_t column)
{
    if (row < 1 || row > kRows || column < 1 || column > kColumns) {
        return -1;
    }
    return kKeyTable[row - 1][column - 1];
}

// An unfinished message stays in message_ between calls: "[K+3" in one poll and "4]" in the next
// make one key message. That is why the input can be emptied completely at the end.
void TKeyboardDCZ::parseInput(std::vector<uint8_t>& input)
{
    for (size_t i = 0; i < input.size(); ++i) {
        const uint8_t byte = input[i];
        if (byte == '[') {
            inMessage_ = true;
        }
        // Bytes outside brackets are dropped, which lets the parser find its place again after
        // starting in the middle of a message.
        if (!inMessage_) {
            continue;
        }
        message_.push_back(byte);
        if (byte == ']') {
            // Taken out first: a handler that throws leaves the parser ready for the next message, and
            // the bytes after this one wait for the next poll instead of being parsed twice.
            std::vector<uint8_t> complete;
            complete.swap(message_);
            inMessage_ = false;
            try {
                handleMessage(complete);
            } catch (...) {
                input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(i + 1));
                throw;
            }
        } else if (message_.size() >= kMaxMessage) {
            // No message is this long: a lost ']' must not let the next one grow without end.
            message_.clear();
            inMessage_ = false;
        }
    }
    input.clear();
}

void TKeyboardDCZ::handleMessage(const std::vector<uint8_t>& m)
{
    if (m.size() < 2) {
        return;
    }
    // Fields start after the type letter. For "[]" this pointer already lies beyond end, but the
    // length tests below keep such a message from being read.
    const uint8_t* at = m.data() + 2;
    const uint8_t* const end = m.data() + m.size() - 1;  // before the ']'
    const uint8_t type = m[1];
    if (type == 'J' && m.size() == 12) {
        silentPolls_ = 0;
        const auto p = field(at, end, 3);
        // Each field is read only if the one before it succeeded, so the single test of z covers
        // all three.
        const auto t = p ? field(at, end, 3) : std::nullopt;
        const auto z = t ? field(at, end, 3) : std::nullopt;
        if (!z) {
            return;
        }
        // Scales a deflection of 7 to speed 127, rounding toward zero: 3 becomes 54. Tilt has its
        // sign reversed, so 3 becomes -54.
        const int32_t pan = 127 * *p / 7;
        const int32_t tilt = -127 * *t / 7;
        int32_t zoom = *z;
        // At most one of the two handlers is called, and the one taking a zoom speed goes first.
        // The other gets only the direction of the zoom, from the sign of the raw value.
        if (onPanTiltZoomSpeed) {
            zoom = 127 * *z / 7;
            onPanTiltZoomSpeed(pan, tilt, zoom);
        } else if (onPanTiltZoom) {
            onPanTiltZoom(pan, tilt, *z == 0 ? TZoom::ZoomStop : *z < 0 ? TZoom::ZoomOut : TZoom::ZoomIn);
        }
        logf("Keyboard: Panspeed: %d, Tiltspeed: %d, Zoom: %d", pan, tilt, zoom);
    } else if (type == 'K' && m.size() == 6) {
        silentPolls_ = 0;
        // '+' means pressed; any other character here counts as a release.
        const bool down = m[2] == '+';
        // Steps over the press mark, which field would otherwise take as the sign of the row.
        // "[K+34]" is then row 3, column 4: the digit 1 pressed.
        ++at;
        const auto row = field(at, end, 1);
        const auto column = row ? field(at, end, 1) : std::nullopt;
        if (!column) {
            return;
        }
        logf("Keyboard, key: Row: %d, Column: %d, Down: %d", *row, *column, down ? 1 : 0);
        handleKey(*row, *column, down);
    } else if (type == 'S' && m.size() == 6) {
        silentPolls_ = 0;
        const auto value = field(at, end, 3);
        if (!value) {
            return;
        }
        // A value of 70 becomes 127 and 35 becomes 63, rounded toward zero.
        const int32_t shuttle = 127 * *value / 70;
        if (onShuttle) {
            onShuttle(shuttle);
        }
        logf("Keyboard, Shuttle: %d", shuttle);
    } else if (type == 'D' && m.size() == 5) {
        silentPolls_ = 0;
        const auto value = field(at, end, 2);
        if (!value) {
            return;
        }
        // One jog step counts as 128, so -1 is reported as -128.
        const int32_t jog = *value * 128;
        if (onJog) {
            onJog(jog);
        }
        logf("Keyboard, Jog: %d", jog);
    } else {
        // Any other message still shows the keyboard is there.
        silentPolls_ = 0;
    }
}

void TKeyboardDCZ::tick()
{
    ++silentPolls_;
    // Asks at 25, 50, 75 and 100 silent polls; the 101st closes the port below. Any complete
    // message in between resets the count.
    if (silentPolls_ % 25 == 0 && port_ != nullptr) {
        static const uint8_t status[] = {'[', 'S', 't', 'a', 't', 'u', 's', '?', ']'};
        port_->write(status, sizeof status);
    }
    if (silentPolls_ > 100) {
        // Besides closing the port this reports the lost connection. Restarting the count gives a
        // port opened again the full number of silent polls before it is dropped.
        setActive(false);
        silentPolls_ = 0;
    }
}

void TKeyboardDCZ::handleKey(int32_t row, int32_t column, bool down)
{
    const int32_t key = keyCode(row, column);
    logf("Keyboard, Button: %d", key);
    if (down) {
        keyDown(key);
    } else {
        keyUp(key);
    }
}

// Forgets what Next and Previous step from; a number being typed is left alone.
void TKeyboardDCZ::resetSelection()
{
    selectMode_ = -1;
    selectedNumber_ = -1;
}

// Digits build up number_, and focus, iris and wiper keys start an action that keyUp stops on
// release. Selection keys do nothing here except become the held key, because they act on release.
void TKeyboardDCZ::keyDown(int32_t key)
{
    if (isDigitKey(key)) {
        // Typed numbers stop growing at nine digits: no selection is that long, and more would overflow.
        if (number_ == -1) {
            number_ = key;
        } else if (number_ < kMaxTypedNumber) {
            number_ = number_ * 10 + key;
        }
        logf("Keyboard, Number: %d", number_);
        // A digit typed while Preset is held turns the release into programming: hold Preset, type
        // 5 and release programs preset 5, while typing 5 and then pressing and releasing Preset
        // selects it.
        if (lastFunctionKey_ == Preset) {
            programArmed_ = true;
        }
        onKeyDone();
        return;
    }
    // Set only for keys that are not digits, so Preset stays the held key while several digits are
    // typed.
    lastFunctionKey_ = key;
    logf("Keyboard, Buttondown: %d", key);
    switch (key) {
    case FocusNear:
        onFocus(TFocus::Near);
        logf("Keyboard, Focus Near");
        resetSelection();
        break;
    case FocusFar:
        onFocus(TFocus::Far);
        logf("Keyboard, Focus Far");
        resetSelection();
        break;
    case FocusAuto:
        onFocus(TFocus::AutomaticOn);
        logf("Keyboard, Focus Auto");
        break;
    case IrisOpen:
        onIris(TIris::Open);
        logf("Keyboard, Iris Open");
        resetSelection();
        break;
    case IrisClose:
        onIris(TIris::Close);
        logf("Keyboard, Iris Close");
        resetSelection();
        break;
    case IrisAuto:
        onIris(TIris::AutomaticOn);
        logf("Keyboard, Iris Auto");
        resetSelection();
        break;
    case Wiper:
        onWiper(true);
        logf("Keyboard, Wiper start");
        resetSelection();
        break;
    default:
        // Codes 29 to 33 select presets 1 to 5 at once, without using the typed number.
        if (key >= QuickPreset1 && key <= QuickPreset5) {
            onSelectPreset(key - 28);
            logf("Keyboard, SelectQuickPreset: %d", key - 28);
            resetSelection();
        }
        break;
    }
    onKeyDone();
}

// Shared by a fresh selection and by stepping, so both reach the same handler for a mode; a mode
// is the code of the key that made the selection.
void TKeyboardDCZ::select(int32_t mode, int32_t value)
{
    switch (mode) {
    case Camera:
        onSelectCamera(value);
        logf("Keyboard, SelectCamera: %d", value);
        break;
    case Panel:
        onSelectPanel(value);
        logf("Keyboard, SelectPanel: %d", value);
        break;
    case Layout:
        onSelectLayout(value);
        logf("Keyboard, SelectLayout: %d", value);
        break;
    case Monitor:
        onSelectMonitor(value);
        logf("Keyboard, SelectMonitor: %d", value);
        break;
    default:
        break;
    }
}

void TKeyboardDCZ::keyUp(int32_t key)
{
    // Returns before the held key and programArmed_ are cleared, so letting go of a digit while
    // Preset is held does not cancel the programming.
    if (isDigitKey(key)) {
        onKeyDone();
        return;
    }
    // From here on no function key counts as held, so digits typed next start an ordinary
    // selection.
    lastFunctionKey_ = -1;
    switch (key) {
    case FocusNear:
    case FocusFar:
        onFocus(TFocus::FocusStop);
        logf("Keyboard, Focus stop");
        resetSelection();
        break;
    case IrisOpen:
    case IrisClose:
        onIris(TIris::IrisStop);
        logf("Keyboard, Iris stop");
        break;
    case Preset:
        // -1 means nothing was typed, so Preset alone does nothing, while a typed 0 is passed on.
        if (number_ >= 0) {
            if (programArmed_) {
                onProgramPreset(number_);
                logf("Keyboard, ProgramPreset: %d", number_);
            } else {
                onSelectPreset(number_);
                logf("Keyboard, SelectPreset: %d", number_);
            }
            number_ = -1;
            resetSelection();
        }
        break;
    case Camera:
    case Panel:
    case Layout:
    case Monitor:
        if (number_ >= 0) {
            // The handler runs before the selection is stored, so if it throws, the earlier
            // selection and the typed number remain.
            select(key, number_);
            // Kept for Next and Previous: typing 12 and then Camera selects camera 12, after which
            // Next selects 13, then 14. Clearing number_ makes the next digit begin a new number.
            selectMode_ = key;
            selectedNumber_ = number_;
            number_ = -1;
        }
        break;
    case Tour:
        onStartTour(number_);
        logf("Keyboard, SelectTour: %d", number_);
        resetSelection();
        break;
    case Trace:
        onSelectTrace(number_);
        logf("Keyboard, SelectTrace: %d", number_);
        resetSelection();
        break;
    case Wiper:
        onWiper(false);
        logf("Keyboard, Wiper stop");
        resetSelection();
        break;
    case Next:
    case Previous:
        // Steps only after a camera, panel, layout or monitor selection that no other key has
        // since reset.
        if (selectMode_ != -1 && selectedNumber_ != -1) {
            selectedNumber_ += key == Next ? 1 : -1;
            select(selectMode_, selectedNumber_);
        }
        break;
    default:
        // Codes 34 to 40 are reported as function keys 1 to 7, on release only.
        if (key >= FunctionKey1 && key <= FunctionKey7) {
            onFunctionKey(key - 33);
            logf("Keyboard, Function Key %d", key - 33);
            resetSelection();
        }
        break;
    }
    // Programming lasts for one hold: the release of any key that is not a digit disarms it.
    programArmed_ = false;
    onKeyDone();
}

}  // namespace vms_common::Keyboard
