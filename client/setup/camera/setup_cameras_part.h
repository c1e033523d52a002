// ISetupCamerasPart: what the setup mode tells the camera tab of the "Devices" page of its chosen server
// directly: the server's camera list, a camera's record replaced, the previews stopped, the operator's
// privacy-mask right; its analytics editors the servers and the analytics replies, its still pictures a
// changed picture. SetupDevicesCamerasCtrl, CameraAnalyticsEditors and CameraStillPictures are the ones the
// program uses (they document each function); a test stands its own in to record these calls.
//
//   ISetupCamerasPart& cameras = devicesPage->cameras();
//   cameras.setDeviceList(server->devices.get());   // each time the server's list arrives
//   cameras.analytics().setServerList(servers);
//
// UI thread only.
#pragma once

namespace vms_common::kova_core {
class TDeviceSettings;
}
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
class TKovaServerList;
}  // namespace vms_common::kova_core_client
namespace vms_common::network {
class HttpRequestPayload;
}

class ISetupCameraAnalytics {
public:
    virtual ~ISetupCameraAnalytics() = default;

    // Not owned; null empties the editors' server choices.
    virtual void setServerList(vms_common::kova_core_client::TKovaServerList* servers) = 0;
    // A camera's analytics reply, to the editor its path names.
    virtual void restMessageReceived(const vms_common::network::HttpRequestPayload& reply) = 0;
};

class ISetupCameraPictures {
public:
    virtual ~ISetupCameraPictures() = default;

    // The server's pictures of the device changed: the shown camera asks for its thumbnail again.
    virtual void deviceImageChanged(int deviceId) = 0;
};

class ISetupCamerasPart {
public:
    virtual ~ISetupCamerasPart() = default;

    virtual ISetupCameraAnalytics& analytics() = 0;
    virtual ISetupCameraPictures& pictures() = 0;

    // Not owned; null empties the tab. Read under the list's shared lock.
    virtual void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list) = 0;
    // A device record of the selected server was replaced (the session's copy of the device).
    virtual void deviceSettingsChanged(const vms_common::kova_core::TDeviceSettings* settings) = 0;
    // The shown camera is left: its previews stop.
    virtual void deselectCamera() = 0;
    virtual void setLiftPrivacyMask(bool lift) = 0;
};
