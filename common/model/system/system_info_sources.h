// The two lists the system information dialog reads: the machine's devices and its network adapters.
// Each accessor reads its list again before handing it out; the lists stay this object's.
//
//   SystemInfoSources sources;                       // reads both once
//   for (TSystemDeviceInfo* device : *sources.devices()) ...
//   for (auto* adapter : *sources.adapters()) ...
#pragma once

#include <memory>

class TSystemDeviceInfoList;
namespace vms_common::network {
class TNetworkAdapterList;
}
namespace vexor::platform {
struct SystemDeviceRoots;
}

class SystemInfoSources {
public:
    SystemInfoSources();
    // Devices from other roots than /proc/cpuinfo and /sys (tests).
    explicit SystemInfoSources(const vexor::platform::SystemDeviceRoots& roots);
    ~SystemInfoSources();
    SystemInfoSources(const SystemInfoSources&) = delete;
    SystemInfoSources& operator=(const SystemInfoSources&) = delete;

    TSystemDeviceInfoList* devices();
    vms_common::network::TNetworkAdapterList* adapters();

private:
    std::unique_ptr<TSystemDeviceInfoList> devices_;
    std::unique_ptr<vms_common::network::TNetworkAdapterList> adapters_;
};
