// Filling the %name% placeholders of a macro action's texts with the values of the macro's variables.
//
//   std::map<std::string, std::string> values{{"camera", "Gate"}};
//   substituteMacroVariables({"camera", "time"}, "Motion at %camera% (%time%)", values);
//   // "Motion at Gate ()", and values now also holds "time" with an empty value
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vms_common::kova_core {

// For each name in list order, replaces every "%name%" of the text by the name's value, left to right,
// continuing after each inserted value: a value is never scanned again for the same name, so a value
// holding its own placeholder cannot loop. A name missing from values is added to it with an empty value
// (the macro then lists the variable it uses). Names not in the list are left in the text as they are.
std::string substituteMacroVariables(const std::vector<std::string>& names, const std::string& text,
                                     std::map<std::string, std::string>& values);

}  // namespace vms_common::kova_core
