#include "common/model/system/system_device_info.h"

#include "common/platform/platform_devices.h"

#include <memory>

namespace {

// What a property read into the fixed buffer gives: the text, or "" when it does not fit with its zero.
std::string deviceInfoProperty(const std::string& text)
{
    return text.size() < TSystemDeviceInfo::kPropertyBufferSize ? text : std::string();
}

}  // namespace

TSystemDeviceInfo::TSystemDeviceInfo() = default;

TSystemDeviceInfo::~TSystemDeviceInfo() = default;

void TSystemDeviceInfo::Read(const std::vector<vexor::platform::SystemDevice>& deviceSet)
{
    Valid = false;
    if (MemberIndex < 0 || size_t(MemberIndex) >= deviceSet.size()) {
        return;
    }
    const vexor::platform::SystemDevice& device = deviceSet[size_t(MemberIndex)];
    ClassName = deviceInfoProperty(device.className);
    ClassGuid = deviceInfoProperty(device.classGuid);
    Description = deviceInfoProperty(device.description);
    FriendlyName = deviceInfoProperty(device.friendlyName);
    Manufacturer = deviceInfoProperty(device.manufacturer);
    if (FriendlyName.empty()) {
        FriendlyName = Description;
    }
    Valid = true;
}

TSystemDeviceInfoList::TSystemDeviceInfoList(bool ownsObjects)
    : TSystemDeviceInfoList(ownsObjects, vexor::platform::SystemDeviceRoots())
{
}

TSystemDeviceInfoList::TSystemDeviceInfoList(bool ownsObjects, const vexor::platform::SystemDeviceRoots& roots)
    : kova::TypedList<TSystemDeviceInfo*>(ownsObjects), cpuinfo_(roots.cpuinfo), sysfs_(roots.sysfs)
{
    Refresh();
}

TSystemDeviceInfoList::~TSystemDeviceInfoList() = default;

void TSystemDeviceInfoList::Refresh()
{
    // Clear deletes the records only when the list owns them.
    Clear();
    vexor::platform::SystemDeviceRoots roots;
    roots.cpuinfo = cpuinfo_;
    roots.sysfs = sysfs_;
    const std::vector<vexor::platform::SystemDevice> deviceSet = vexor::platform::systemDevices(roots, kMaxDevices);
    for (int index = 0; index < kMaxDevices; ++index) {
        auto device = std::make_unique<TSystemDeviceInfo>();
        device->MemberIndex = index;
        device->Read(deviceSet);
        if (!device->Valid) {
            break;
        }
        Add(device.get());
        device.release();
    }
}
