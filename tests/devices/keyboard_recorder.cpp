/*
 * Fills a keyboard's handler slots with closures that turn a call into text: a name, then the
 * arguments as decimal numbers. The two factories in attach serve handlers with one number or
 * none; the others are written out. The closures push into the recorder's two lists, so order
 * holds within events and within logs, but not between them. They keep a pointer to the recorder,
 * which must stay at its address while the keyboard can still call them.
 */
#include "tests/devices/keyboard_recorder.h"

namespace vexor::test {

namespace {

std::string n(int32_t value)
{
    return std::to_string(value);
}

// Enumerators are written as their numbers, so an expected "zoom 4" depends on the values the enum
// gives them.
template <typename E>
std::string e(E value)
{
    return std::to_string(static_cast<int32_t>(value));
}

}  // namespace

void KeyboardRecorder::attach(vms_common::Keyboard::TKeyboardBase& k, bool withSpeed)
{
    // name is kept as a bare pointer, which holds because the callers below pass string literals.
    // The inner parentheses build a std::string first; name + " " would add two pointers and not
    // compile.
    auto one = [this](const char* name) { return [this, name](int32_t v) { events.push_back(name + (" " + n(v))); }; };
    auto none = [this](const char* name) { return [this, name] { events.push_back(name); }; };
    k.onPanLeft = one("panLeft");
    k.onPanRight = one("panRight");
    k.onTiltUp = one("tiltUp");
    k.onTiltDown = one("tiltDown");
    k.onZoom = [this](vms_common::dome::TZoom z) { events.push_back("zoom " + e(z)); };
    k.onFocus = [this](vms_common::dome::TFocus f) { events.push_back("focus " + e(f)); };
    k.onIris = [this](vms_common::dome::TIris i) { events.push_back("iris " + e(i)); };
    k.onSelectCamera = one("camera");
    k.onSelectPanel = one("panel");
    k.onSelectLayout = one("layout");
    k.onSelectMonitor = one("monitor");
    k.onSelectPreset = one("preset");
    k.onProgramPreset = one("program");
    k.onStartTour = one("tour");
    k.onStopTour = one("stopTour");
    k.onSequenceBegin = one("sequenceBegin");
    k.onSequenceItem = [this](int32_t a, int32_t b, int32_t c) {
        events.push_back("sequenceItem " + n(a) + " " + n(b) + " " + n(c));
    };
    k.onSequenceEnd = none("sequenceEnd");
    k.onSequenceCancel = none("sequenceCancel");
    k.onFlip = none("flip");
    k.onKeyFC = none("keyFC");
    k.onSelectTrace = one("trace");
    k.onStop = none("stop");
    k.onAuxiliary1 = one("aux1");
    k.onAuxiliary2 = one("aux2");
    k.onAuxiliary3 = one("aux3");
    k.onAuxiliary4 = one("aux4");
    k.onAuxiliary5 = one("aux5");
    k.onStartHomeReturn = none("startHomeReturn");
    k.onStopHomeReturn = none("stopHomeReturn");
    k.onSetHomePreset = [this](int32_t a, int32_t b) { events.push_back("setHome " + n(a) + " " + n(b)); };
    k.onAuxiliaryPair = [this](int32_t a, int32_t b) { events.push_back("auxPair " + n(a) + " " + n(b)); };
    k.onPanTiltZoom = [this](int32_t p, int32_t t, vms_common::dome::TZoom z) {
        events.push_back("ptz " + n(p) + " " + n(t) + " " + e(z));
    };
    // Without withSpeed the slot is left as it was, not cleared.
    if (withSpeed) {
        k.onPanTiltZoomSpeed = [this](int32_t p, int32_t t, int32_t z) {
            events.push_back("ptzSpeed " + n(p) + " " + n(t) + " " + n(z));
        };
    }
    k.onShuttle = one("shuttle");
    k.onJog = one("jog");
    k.onWiper = [this](bool on) { events.push_back(on ? "wiper 1" : "wiper 0"); };
    k.onGotoHome = none("home");
    k.onLog = [this](const std::string& text) { logs.push_back(text); };
    k.onDebugLog = [this](const std::string& text) { logs.push_back("debug " + text); };
    k.onConnectionChanged = [this](bool on) { events.push_back(on ? "connected" : "disconnected"); };
    k.onFunctionKey = one("function");
    k.onKeyDone = none("keyDone");
    k.onPlayForward = one("forward");
    k.onPlayBackward = one("backward");
    k.onPlay = none("play");
    k.onStopPlayback = none("stopPlayback");
    k.onSnapshot = none("snapshot");
}

}  // namespace vexor::test
