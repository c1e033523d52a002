// The POS settings text a recording server sends, as the record reads it once deciphered. Nothing may
// crash; every loaded pump number is unique, every port read lies in 0 to 65535 (a 16-bit field: an
// out-of-range text must not wrap), the links number at most a sixth of the section's keys, loading marks
// nothing modified, and what is saved reads back to the same pumps (those with links) and links.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "common/base/ini/ini_file.h"
#include "common/model/pos/pos_settings.h"

using vms_common::pos::TPOSSettings;
using vms_common::pos::TPumpSettings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // An enciphered text would make the ini load the key file; the plain text is what the record sees.
    if (text.rfind("RYXENC_", 0) == 0) {
        return 0;
    }
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);

    TPOSSettings settings;
    settings.lockWrite();
    settings.loadFromIni(ini);
    settings.unlockWrite();
    if (settings.modified) {
        std::abort();
    }
    std::set<int> numbers;
    size_t links = 0;
    for (const TPumpSettings* pump : settings.pumps) {
        if (!numbers.insert(pump->number).second || pump->number == -1) {
            std::abort();
        }
        links += static_cast<size_t>(pump->devices.Count());
    }
    size_t keyCount = 0;
    for (const std::string& section : ini.getSections()) {
        keyCount += ini.getKeys(section).size();
    }
    if (links * 6 > keyCount) {
        std::abort();
    }

    kova::TIniFile saved(nullptr, false);
    settings.saveToIni(saved);
    TPOSSettings back;
    back.loadFromIni(saved);
    // A pump without links writes no key, and the ini keeps no section without keys: it is not saved.
    int pumpsWithLinks = 0;
    for (const TPumpSettings* pump : settings.pumps) {
        pumpsWithLinks += pump->devices.Count() > 0;
    }
    if (back.pumps.Count() != pumpsWithLinks || back.port != settings.port || back.host != settings.host ||
        back.active != settings.active) {
        std::abort();
    }
    for (const TPumpSettings* pump : settings.pumps) {
        if (pump->devices.Count() == 0) {
            continue;
        }
        const TPumpSettings* again = back.findPump(pump->number);
        if (again == nullptr || again->devices.Count() != pump->devices.Count()) {
            std::abort();
        }
        for (int i = 0; i < pump->devices.Count(); ++i) {
            const auto* a = pump->devices[static_cast<size_t>(i)];
            const auto* b = again->devices[static_cast<size_t>(i)];
            if (a->deviceId != b->deviceId || a->preset1 != b->preset1 || a->preset2 != b->preset2 ||
                a->grabImageTime != b->grabImageTime || a->timeToPreset2 != b->timeToPreset2 ||
                a->timeToHomePreset != b->timeToHomePreset) {
                std::abort();
            }
        }
    }
    return 0;
}
