#include "common/base/strings/macro_variables.h"

namespace vms_common::kova_core {

std::string substituteMacroVariables(const std::vector<std::string>& names, const std::string& text,
                                     std::map<std::string, std::string>& values)
{
    std::string result = text;
    for (const std::string& name : names) {
        const std::string& value = values[name];
        const std::string placeholder = "%" + name + "%";
        std::string::size_type at = result.find(placeholder);
        while (at != std::string::npos) {
            result.replace(at, placeholder.size(), value);
            at = result.find(placeholder, at + value.size());
        }
    }
    return result;
}

}  // namespace vms_common::kova_core
