// Macro ini texts as recording servers send them: nothing may crash, the lists stay within 1024 entries,
// and a macro that was read writes a section that reads back with as many signals and actions.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/base/ini/ini_file.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/macro/macro_ini.h"

using namespace vms_common::kova_core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // An enciphered text would make the ini load the key file; the plain text is what the reader sees.
    if (text.rfind("RYXENC_", 0) == 0) {
        return 0;
    }
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    for (const std::string& section : ini.getSections()) {
        TMacro macro;
        readMacroIni(section, ini, macro);
        if (macro.expectedSignals.Count() > 1024 || macro.actions.Count() > 1024) {
            std::abort();
        }
        kova::TIniFile written(nullptr, false);
        saveMacro(macro, written);
        TMacro again;
        loadMacro(written, again);
        if (again.expectedSignals.Count() != macro.expectedSignals.Count() ||
            again.actions.Count() != macro.actions.Count()) {
            std::abort();
        }
    }
    return 0;
}
