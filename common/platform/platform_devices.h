// The hardware of this machine as the system information shows it: processors, display and storage
// adapters, disks and printers, each with its class name and texts. Read from /proc/cpuinfo, sysfs and
// the udev hardware database; the roots of the first two can be given, so tests read a fixture tree.
// Nothing here logs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vexor::platform {

struct SystemDevice {
    std::string className;  // "Processor", "Display", "SCSIAdapter", "DiskDrive" or "Printer"
    std::string classGuid;  // no class GUIDs on Linux: empty
    std::string description;
    std::string friendlyName;  // empty: none of its own
    std::string manufacturer;
};

struct SystemDeviceRoots {
    std::string cpuinfo = "/proc/cpuinfo";
    std::string sysfs = "/sys";
};

// The present devices in a stable order, at most `limit`: one "Processor" per processor block of cpuinfo,
// then the PCI display (class 0x03) and storage (0x01) adapters by address, the block disks by name (not
// loop, ram, zram or optical drives), and the USB printers (interface class 07) by path.
std::vector<SystemDevice> systemDevices(const SystemDeviceRoots& roots, std::size_t limit);

}  // namespace vexor::platform
