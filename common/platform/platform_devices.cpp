#include "common/platform/platform_devices.h"

#include <libudev.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

namespace vexor::platform {

namespace {

namespace devices_fs = std::filesystem;

std::string devicesTrim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The first line of a small sysfs file, trimmed; "" when it cannot be read.
std::string devicesReadLine(const devices_fs::path& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return devicesTrim(line);
}

// The entries of a folder sorted by name; none when it cannot be listed.
std::vector<devices_fs::path> devicesSortedEntries(const devices_fs::path& folder)
{
    std::vector<devices_fs::path> entries;
    std::error_code error;
    for (devices_fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

void devicesAddProcessors(const std::string& cpuinfo, std::vector<SystemDevice>& out)
{
    std::ifstream file(cpuinfo);
    std::string line;
    SystemDevice* current = nullptr;
    while (std::getline(file, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string key = devicesTrim(line.substr(0, colon));
        const std::string value = devicesTrim(line.substr(colon + 1));
        if (key == "processor") {
            out.push_back(SystemDevice{"Processor", "", "Processor", "", ""});
            current = &out.back();
        } else if (current && key == "model name") {
            current->description = value;
        } else if (current && key == "vendor_id") {
            current->manufacturer = value;
        }
    }
}

// The udev hardware database, for the names of PCI vendors and models.
class DevicesHardwareDatabase {
public:
    DevicesHardwareDatabase() : udev_(udev_new()), hwdb_(udev_ ? udev_hwdb_new(udev_) : nullptr) {}
    ~DevicesHardwareDatabase()
    {
        if (hwdb_) {
            udev_hwdb_unref(hwdb_);
        }
        if (udev_) {
            udev_unref(udev_);
        }
    }
    DevicesHardwareDatabase(const DevicesHardwareDatabase&) = delete;
    DevicesHardwareDatabase& operator=(const DevicesHardwareDatabase&) = delete;

    std::string property(const std::string& modalias, const char* name) const
    {
        if (!hwdb_ || modalias.empty()) {
            return std::string();
        }
        udev_list_entry* entry = udev_hwdb_get_properties_list_entry(hwdb_, modalias.c_str(), 0);
        for (; entry; entry = udev_list_entry_get_next(entry)) {
            const char* entryName = udev_list_entry_get_name(entry);
            const char* value = udev_list_entry_get_value(entry);
            if (entryName && value && std::string(entryName) == name) {
                return value;
            }
        }
        return std::string();
    }

private:
    udev* udev_;
    udev_hwdb* hwdb_;
};

void devicesAddPciAdapters(const devices_fs::path& sysfs, std::vector<SystemDevice>& out)
{
    const DevicesHardwareDatabase database;
    for (const devices_fs::path& device : devicesSortedEntries(sysfs / "bus" / "pci" / "devices")) {
        const std::string classText = devicesReadLine(device / "class");
        unsigned long classCode = 0;
        try {
            classCode = std::stoul(classText, nullptr, 16);
        } catch (const std::exception&) {
            continue;
        }
        const unsigned long baseClass = classCode >> 16;
        const char* className = baseClass == 0x03 ? "Display" : baseClass == 0x01 ? "SCSIAdapter" : nullptr;
        if (!className) {
            continue;
        }
        const std::string modalias = devicesReadLine(device / "modalias");
        std::string model = database.property(modalias, "ID_MODEL_FROM_DATABASE");
        std::string vendor = database.property(modalias, "ID_VENDOR_FROM_DATABASE");
        if (model.empty()) {
            model = "PCI device " + devicesReadLine(device / "vendor") + ":" + devicesReadLine(device / "device");
        }
        if (vendor.empty()) {
            vendor = devicesReadLine(device / "vendor");
        }
        out.push_back(SystemDevice{className, "", model, "", vendor});
    }
}

bool devicesIsVirtualDisk(const std::string& name)
{
    for (const char* prefix : {"loop", "ram", "zram"}) {
        if (name.compare(0, std::char_traits<char>::length(prefix), prefix) == 0) {
            return true;
        }
    }
    return false;
}

void devicesAddDisks(const devices_fs::path& sysfs, std::vector<SystemDevice>& out)
{
    for (const devices_fs::path& block : devicesSortedEntries(sysfs / "class" / "block")) {
        const std::string name = block.filename().string();
        if (devicesIsVirtualDisk(name)) {
            continue;
        }
        std::ifstream uevent(block / "uevent");
        std::string line;
        bool disk = false;
        while (std::getline(uevent, line)) {
            disk = disk || devicesTrim(line) == "DEVTYPE=disk";
        }
        // SCSI type 5 is an optical drive, which is no disk drive.
        if (!disk || devicesReadLine(block / "device" / "type") == "5") {
            continue;
        }
        std::string model = devicesReadLine(block / "device" / "model");
        out.push_back(SystemDevice{"DiskDrive", "", model.empty() ? name : model, "",
                                   devicesReadLine(block / "device" / "vendor")});
    }
}

void devicesAddPrinters(const devices_fs::path& sysfs, std::vector<SystemDevice>& out)
{
    const devices_fs::path usb = sysfs / "bus" / "usb" / "devices";
    for (const devices_fs::path& interface : devicesSortedEntries(usb)) {
        if (devicesReadLine(interface / "bInterfaceClass") != "07") {
            continue;
        }
        // "1-1:1.0" is an interface of the device "1-1".
        const std::string name = interface.filename().string();
        const devices_fs::path device = usb / name.substr(0, name.find(':'));
        std::string product = devicesReadLine(device / "product");
        out.push_back(SystemDevice{"Printer", "", product.empty() ? "USB printer" : product, "",
                                   devicesReadLine(device / "manufacturer")});
    }
}

}  // namespace

std::vector<SystemDevice> systemDevices(const SystemDeviceRoots& roots, std::size_t limit)
{
    std::vector<SystemDevice> devices;
    devicesAddProcessors(roots.cpuinfo, devices);
    const devices_fs::path sysfs(roots.sysfs);
    devicesAddPciAdapters(sysfs, devices);
    devicesAddDisks(sysfs, devices);
    devicesAddPrinters(sysfs, devices);
    if (devices.size() > limit) {
        devices.resize(limit);
    }
    return devices;
}

}  // namespace vexor::platform
