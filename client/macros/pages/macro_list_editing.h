// What the settings bar does with the rows of a macros page: its add, delete, copy and edit buttons, the
// count that decides which of them show, and a device renamed or moved on the devices page. The server and
// viewer macro page controllers implement it; the setup pages hand them out as it. UI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace client_macros {

class MacroListEditing {
public:
    virtual ~MacroListEditing() = default;
    // A new macro through the "Macro Rules" dialog.
    virtual void createMacro() = 0;
    virtual void deleteSelectedMacro() = 0;
    virtual void copySelectedMacro() = 0;
    virtual void editSelectedMacro() = 0;
    virtual int macroCount() const = 0;
    // The macros naming the device take its new location text (camera: a camera, else an I/O device).
    virtual void updateDeviceLocation(uint64_t server, int deviceId, const std::string& location, bool camera) = 0;
};

}  // namespace client_macros
