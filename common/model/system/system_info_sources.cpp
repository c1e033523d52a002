#include "common/model/system/system_info_sources.h"

#include "common/model/system/system_device_info.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/platform/platform_devices.h"

SystemInfoSources::SystemInfoSources() : SystemInfoSources(vexor::platform::SystemDeviceRoots())
{
}

SystemInfoSources::SystemInfoSources(const vexor::platform::SystemDeviceRoots& roots)
    : devices_(std::make_unique<TSystemDeviceInfoList>(true, roots)),
      adapters_(std::make_unique<vms_common::network::TNetworkAdapterList>(true))
{
}

SystemInfoSources::~SystemInfoSources()
{
    // The adapters go first, then the devices.
    adapters_.reset();
    devices_.reset();
}

TSystemDeviceInfoList* SystemInfoSources::devices()
{
    devices_->Refresh();
    return devices_.get();
}

vms_common::network::TNetworkAdapterList* SystemInfoSources::adapters()
{
    adapters_->refresh();
    return adapters_.get();
}
