// Whether the machine has a display adapter on its PCI bus. Without one, Qt Quick pages have no graphics
// hardware to render with and are drawn in software.
#pragma once

#include <string>

namespace vexor::platform {

// True when a device below the folder (each a sub-folder with a "class" file, as in
// /sys/bus/pci/devices) has a PCI class code of 0x03 (display controller: VGA, XGA, 3D or other). A folder
// that cannot be listed gives false.
bool hasPciDisplayAdapter(const std::string& pciDevicesFolder = "/sys/bus/pci/devices");

}  // namespace vexor::platform
