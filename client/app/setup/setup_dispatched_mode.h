// What the main event dispatcher and the main controller's object events ask of the setup mode. The setup
// mode's event router (SetupServerEventRouter) takes it itself; tests put recording fakes in its place.
#pragma once

#include "common/base/lists/typed_list.h"

#include <cstdint>
#include <memory>

namespace vms_common::kova_core {
class TProcessSettings;
}
namespace vms_common::kova_core_types {
struct TDeviceNameLookup;
}
namespace vms_common::kova_core_client {
class TKovaServer;
}
namespace vms_common::network {
class HttpRequestPayload;
}

using DeviceNameList = kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>;

// The answers of int are the pages' (1: handled, 0: no current server or page); the dispatcher drops them.
class DispatchedSetupMode {
public:
    virtual ~DispatchedSetupMode() = default;
    // The server open in setup; null when none.
    virtual vms_common::kova_core_client::TKovaServer* openServer() const = 0;
    virtual void publishDeviceConfigs() = 0;
    virtual int deviceListChanged() = 0;
    // The camera-name list of the setup pages; the dispatcher refills it under its write lock. Null while
    // the pages, its only readers, are not made.
    virtual DeviceNameList* cameraNames() = 0;
    // The camera names were refilled: the device-group page takes the list.
    virtual void cameraNamesRefilled() = 0;
    virtual int profileListChanged() = 0;
    virtual int macroListChanged() = 0;
    virtual void macroChanged(int macroId) = 0;
    virtual void calendarChanged() = 0;
    virtual void activeProfileChanged(int profileId) = 0;
    virtual void statisticsReceived(vms_common::kova_core_client::TKovaServer* server) = 0;
    virtual void deviceProcessesChanged(int deviceId) = 0;
    virtual void devicesChanged() = 0;
    virtual int processSettingsRequested(int deviceId) = 0;
    virtual void serverDeviceStateChanged() = 0;
    virtual int pumpsChanged() = 0;
    virtual int pumpDevicesChanged() = 0;
    virtual void posStateChanged(int state) = 0;
    virtual void loadIoDevices() = 0;
    virtual void profilesTabChanged() = 0;
    virtual void serverStatusTextChanged() = 0;
    virtual int intercomsChanged(vms_common::kova_core_client::TKovaServer* server) = 0;
    // The server-macro page opens its current row in the "Macro Rules" dialog.
    virtual void editSelectedServerMacro() = 0;
    // The object events (98, 100, 101).
    virtual void devicePreviewEvent(void* record, int64_t first, int64_t second) = 0;
    virtual void serverNotification(vms_common::kova_core_client::TKovaServer* server,
                                    const std::shared_ptr<vms_common::network::HttpRequestPayload>& notification) = 0;
    virtual void
    profileProcessSettingsReceived(vms_common::kova_core_client::TKovaServer* server,
                                   const std::shared_ptr<vms_common::kova_core::TProcessSettings>& settings) = 0;
};
