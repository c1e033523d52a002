#include "common/macros/macro/kova_macro.h"

#include "common/base/ini/ini_file.h"

namespace vms_common::kova_core {

void TMacro::loadFromIni(const kova::TIniFile& ini, const std::string& section)
{
    id = ini.readInteger(section, "id", 0);
    name = ini.readString(section, "name", "NoName");
    active = ini.readBool(section, "active", false);
    sectionText.clear();
    for (const std::string& key : ini.getKeys(section)) {
        sectionText += key + "=" + ini.readString(section, key, "") + "\n";
    }
}

}  // namespace vms_common::kova_core
