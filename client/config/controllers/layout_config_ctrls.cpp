#include "client/config/controllers/layout_config_ctrls.h"

#include "client/config/layout_config_set.h"
#include "client/views/config/abstract_base_model.h"
#include "common/model/devices/device_settings.h"

using vms_common::config::DeviceConfig;
using vms_common::config::LayoutConfig;
using vms_common::config::MultiLayoutConfig;

namespace {

std::shared_ptr<DeviceConfig> layoutCtrlsBriefDevice(const vms_common::kova_core::TDeviceSettings& settings)
{
    auto record = std::make_shared<DeviceConfig>();
    record->uid.value = settings.CameraUid->getText();
    record->serverId.value = settings.serverId;
    record->name.value = settings.getDisplayName();
    record->ipAddress.value = settings.CameraAddress->getText();
    return record;
}

}  // namespace

void QLayoutConfigCtrl::addFixedLayout(const std::string& name)
{
    const auto record = std::static_pointer_cast<LayoutConfig>(createConfig());
    record->subType.value = 2;
    record->uid.value = vms_common::config::nameUid(name);
    record->name.value = name;
    configModel()->append(record);
    addStatus(record->uid.value);
}

void QLayoutConfigCtrl::addFixedLayouts()
{
    for (const char* name : {"Database", "Vexor Search", "Vexor Match", "Edge Request", "Edge Recordings"}) {
        addFixedLayout(name);
    }
}

void QLayoutConfigCtrl::setLayouts(const vms_common::config::ILayoutConfigSet& set)
{
    setConfigs(set.objectsOfType(1));
    addFixedLayouts();
}

void QPanelConfigCtrl::setPanels(const vms_common::config::ILayoutConfigSet& set)
{
    setConfigs(set.objectsOfType(2));
}

void QDeviceConfigCtrl::addDevice(const vms_common::kova_core::TDeviceSettings& settings)
{
    const auto record = layoutCtrlsBriefDevice(settings);
    record->deviceId.value = settings.id->getValue();
    record->locationName.value = settings.LocationName->getText();
    record->driver.value = settings.CameraType->getText();
    add(std::shared_ptr<vms_common::config::BaseConfig>(record));
}

void QDeviceConfigCtrl::addDeviceBrief(const vms_common::kova_core::TDeviceSettings& settings)
{
    add(std::shared_ptr<vms_common::config::BaseConfig>(layoutCtrlsBriefDevice(settings)));
}

QBaseConfigCtrl::Record QMultiLayoutConfigCtrl::createConfig()
{
    auto record = std::make_shared<MultiLayoutConfig>();
    record->name.value = "multiLayout4";
    return record;
}
