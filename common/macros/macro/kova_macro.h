// A server macro as the recording-server link keeps it: the fields of its "macro" ini section that the
// link and the lists of the client read (id, name, active), with the section itself kept whole so that a
// screen can show or copy the rest of it.
//
//   kova::TIniFile ini(nullptr, false);
//   ini.setText(textFromServer);
//   TMacro macro;
//   macro.loadFromIni(ini);        // section "macro"; missing keys give id 0, name "NoName", inactive
#pragma once

#include <cstdint>
#include <string>

namespace kova {
class TIniFile;
}

namespace vms_common::kova_core {

class TMacro {
public:
    TMacro() = default;
    virtual ~TMacro() = default;

    // Reads the section (case-sensitive name) of the ini; a missing section leaves the defaults.
    void loadFromIni(const kova::TIniFile& ini, const std::string& section = "macro");

    int32_t id = 0;
    std::string name = "NoName";
    bool active = false;
    // The section's keys as "key=value" lines, in the ini's order.
    std::string sectionText;
};

}  // namespace vms_common::kova_core
