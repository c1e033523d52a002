// Any byte stream from a serial keyboard, in reads of sizes the stream itself picks, through the DCZ,
// Pelco-D and Ryx parsers with every handler installed: nothing may read outside a message or frame, and every
// read's bytes are consumed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/devices/keyboard/keyboard_dcz.h"
#include "common/devices/keyboard/keyboard_pelco.h"
#include "common/devices/keyboard/keyboard_ryx.h"
#include "fuzz/fuzz_check.h"

namespace {

size_t events = 0;

void attach(vms_common::Keyboard::TKeyboardBase& k)
{
    using vms_common::dome::TFocus;
    using vms_common::dome::TIris;
    using vms_common::dome::TZoom;
    auto one = [](int32_t) { ++events; };
    auto none = [] { ++events; };
    k.onFocus = [](TFocus) { ++events; };
    k.onIris = [](TIris) { ++events; };
    k.onSelectCamera = one;
    k.onSelectPanel = one;
    k.onSelectLayout = one;
    k.onSelectMonitor = one;
    k.onSelectPreset = one;
    k.onProgramPreset = one;
    k.onStartTour = one;
    k.onFlip = none;
    k.onSelectTrace = one;
    k.onPanTiltZoom = [](int32_t, int32_t, TZoom) { ++events; };
    k.onShuttle = one;
    k.onJog = one;
    k.onWiper = [](bool) { ++events; };
    k.onPanLeft = one;
    k.onPanRight = one;
    k.onTiltUp = one;
    k.onTiltDown = one;
    k.onZoom = [](TZoom) { ++events; };
    k.onStopTour = one;
    k.onSequenceBegin = one;
    k.onSequenceItem = [](int32_t, int32_t, int32_t) { ++events; };
    k.onSequenceEnd = none;
    k.onSequenceCancel = none;
    k.onKeyFC = none;
    k.onAuxiliary1 = one;
    k.onAuxiliary2 = one;
    k.onAuxiliary3 = one;
    k.onAuxiliary4 = one;
    k.onAuxiliary5 = one;
    k.onStartHomeReturn = none;
    k.onStopHomeReturn = none;
    k.onSetHomePreset = [](int32_t, int32_t) { ++events; };
    k.onAuxiliaryPair = [](int32_t, int32_t) { ++events; };
    k.onDebugLog = [](const std::string& text) { events += text.size() > 0 ? 1 : 0; };
    k.onLog = [](const std::string& text) { events += text.size() > 0 ? 1 : 0; };
    k.onFunctionKey = one;
    k.onKeyDone = none;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vms_common::Keyboard::TKeyboardDCZ dcz;
    vms_common::Keyboard::TKeyboardPelco pelco;
    attach(dcz);
    attach(pelco);
    vms_common::Keyboard::TKeyboardRyx ryx;
    attach(ryx);
    if (size % 3 == 0) {
        ryx.onPanTiltZoom = nullptr;  // the single-axis handlers then
    }
    pelco.setCustomButtons(size % 2 == 1);
    std::vector<uint8_t> ryxInput;
    size_t at = 0;
    while (at < size) {
        // The first byte of each read gives its length (1 to 64).
        const size_t length = std::min<size_t>(size - at, (data[at] % 64) + 1);
        std::vector<uint8_t> read(data + at, data + at + length);
        std::vector<uint8_t> copy = read;
        dcz.parseInput(read);
        fuzzCheck(read.empty());
        pelco.parseInput(copy);
        fuzzCheck(copy.empty());
        // The Ryx keyboard keeps what it cannot use yet, bounded as a poll bounds it.
        ryxInput.insert(ryxInput.end(), data + at, data + at + length);
        if (ryxInput.size() > vms_common::Keyboard::TKeyboardBase::kMaxInput) {
            ryxInput.erase(ryxInput.begin(), ryxInput.end() - vms_common::Keyboard::TKeyboardBase::kMaxInput);
        }
        ryx.parseInput(ryxInput);
        fuzzCheck(ryxInput.size() <= vms_common::Keyboard::TKeyboardBase::kMaxInput);
        at += length;
    }
    return events == static_cast<size_t>(-1) ? 1 : 0;
}
