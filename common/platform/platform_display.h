// Whether the machine has a display adapter on its PCI bus. Without one, Qt Quick pages have no graphics
// hardware to render with and are drawn in software. And the screen's logical dots per inch, which
// font point sizes are turned into pixels with.
#pragma once

#include <string>

namespace vexor::platform {

// True when a device below the folder (each a sub-folder with a "class" file, as in
// /sys/bus/pci/devices) has a PCI class code of 0x03 (display controller: VGA, XGA, 3D or other). A folder
// that cannot be listed gives false.
bool hasPciDisplayAdapter(const std::string& pciDevicesFolder = "/sys/bus/pci/devices");

// The primary screen's logical dots per inch on the vertical axis: 96 until the program, once its
// windowing system is up, reports the screen's own value. Values below 1 are ignored. Any thread may
// read it.
int screenLogicalDpiY();
void setScreenLogicalDpiY(int dotsPerInch);

}  // namespace vexor::platform
