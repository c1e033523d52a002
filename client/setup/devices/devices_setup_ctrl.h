// IDevicesSetupCtrl: what the setup mode and its settings bar ask of the devices page controller: its start,
// the chosen server and its search result, the save of the shown tab, whether the server is connected, and
// the kind of device shown with the count of its items. SetupDevicesCtrl is the one the program uses (it
// documents each function); a test stands its own in to record these calls.
//
//   IDevicesSetupCtrl& devices = page->ctrl();
//   devices.setServer(server);
//   devices.showDiscoveredDevices();   // the server's search result arrived
//
// UI thread only.
#pragma once

namespace vms_common::kova_core_client {
class TKovaServer;
}

class IDevicesSetupCtrl {
public:
    virtual ~IDevicesSetupCtrl() = default;

    virtual void init() = 0;
    virtual void setServer(vms_common::kova_core_client::TKovaServer* server) = 0;
    virtual void clearServer() = 0;
    virtual void showDiscoveredDevices() = 0;
    virtual bool saveActivePage() = 0;
    virtual void setConnected(bool connected) = 0;
    // 0 cameras, 1 I/O devices, 2 intercom servers, 3 ONVIF audio devices.
    virtual int currentTab() const = 0;
    virtual int itemCount() const = 0;
};
