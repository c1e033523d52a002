// The hardware of this machine for the system information dialog: one record per present device (at most
// 200), each with its class name ("Processor", "Display", "SCSIAdapter", "DiskDrive", "Printer") and its
// texts. The dialog picks the classes it shows and writes its own label into TypeName.
//
//   TSystemDeviceInfoList devices(true);     // reads once
//   devices.Refresh();                        // reads again, from an empty list
//   for (TSystemDeviceInfo* device : devices) show(device->ClassName, device->FriendlyName);
//
// UI thread only; no lock. There are no class icons on this platform: ImageIndex stays 0.
#pragma once

#include "common/base/lists/typed_list.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexor::platform {
struct SystemDevice;
struct SystemDeviceRoots;
}  // namespace vexor::platform

class TSystemDeviceInfo {
public:
    // A property text must fit this buffer with its terminating zero; a longer one reads as empty.
    static constexpr size_t kPropertyBufferSize = 260;

    TSystemDeviceInfo();
    virtual ~TSystemDeviceInfo();

    // Reads the device at MemberIndex of the set; Valid tells whether there was one.
    void Read(const std::vector<vexor::platform::SystemDevice>& deviceSet);

    std::string Description;
    std::string FriendlyName;  // the description when the device has no name of its own
    std::string Manufacturer;
    std::string ClassGuid;
    std::string ClassName;
    std::string TypeName;  // empty after reading; the user of the list writes its label here
    int32_t MemberIndex = 0;
    int32_t ImageIndex = 0;
    bool Valid = false;
};

class TSystemDeviceInfoList : public kova::TypedList<TSystemDeviceInfo*> {
public:
    static constexpr int kMaxDevices = 200;

    // Reads the devices once.
    explicit TSystemDeviceInfoList(bool ownsObjects);
    // The same, from other roots than /proc/cpuinfo and /sys (tests).
    TSystemDeviceInfoList(bool ownsObjects, const vexor::platform::SystemDeviceRoots& roots);
    ~TSystemDeviceInfoList() override;

    // Empties the list (deleting the records only when it owns them) and reads the devices again.
    void Refresh();

private:
    std::string cpuinfo_;
    std::string sysfs_;
};
