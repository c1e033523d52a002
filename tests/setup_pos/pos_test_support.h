// Helpers shared by the POS setup tests.
#pragma once

#include <cstdint>
#include <string>

#include "common/model/devices/device_settings.h"

namespace vexor::test {

// A camera of the server's device list: its id, name and server.
inline vms_common::kova_core::TDeviceSettings* posCamera(uint64_t serverId, int id, const std::string& name)
{
    auto* c = new vms_common::kova_core::TDeviceSettings();
    c->id->setInteger(id);
    c->CameraName->setText(name);
    c->serverId = serverId;
    return c;
}

}  // namespace vexor::test
