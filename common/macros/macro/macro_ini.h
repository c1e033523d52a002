// Macros as ini sections, the form in which recording servers send their macros and the client keeps
// its own. Reading also accepts the older layout of signals ("SignalCount") and actions ("ActionCount"),
// each on its own, so one section may mix them.
//
//   kova::TIniFile ini(nullptr, false);
//   ini.setText(textFromServer);
//   TMacro macro;
//   loadMacro(ini, macro);             // section "macro"; missing keys take their defaults
//
// None of these reads or writes a file.
#pragma once

#include <string>

namespace kova {
class TIniFile;
}

namespace vms_common::kova_core {

class TMacro;

// Writes the macro's settings, signals and actions into the section; keys not written stay as they were.
void writeMacroIni(const std::string& section, const TMacro& macro, kova::TIniFile& ini);
void saveMacro(const TMacro& macro, kova::TIniFile& ini);
// Fills the macro's settings, signals and actions from the section; current-layout "Wait" actions get the
// macro's startWait as their executor. Replacing the actions ends a wait the macro was in.
void readMacroIni(const std::string& section, const kova::TIniFile& ini, TMacro& macro);
void loadMacro(const kova::TIniFile& ini, TMacro& macro);

}  // namespace vms_common::kova_core
