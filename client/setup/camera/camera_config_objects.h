// The camera tab's device configuration objects: the records of the registry's device controller (kind 3)
// that the camera list shows. A camera added or copied on the tab gets its record at once, so the list
// shows it before the server's next list; a removed camera's record goes, and a name or location typed in
// the form reaches the list while the operator types. The records come from the servers' lists, so no
// change here goes to a configuration backend. Without a device controller nothing happens.
//
//   CameraConfigObjects objects;
//   views.configObjects = &objects;
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_setup_views.h"

class CameraConfigObjects final : public ICameraConfigObjects {
public:
    // Uid, name, server, address and driver.
    void addCamera(const vms_common::kova_core::TDeviceSettings& camera) override;
    // As addCamera, with the device id and the location.
    void addCameraCopy(const vms_common::kova_core::TDeviceSettings& camera) override;
    void removeByUid(const std::string& uid) override;
    void setNameAndLocation(const std::string& uid, const std::string& name, const std::string& location) override;

private:
    void add(const vms_common::kova_core::TDeviceSettings& camera, bool copy);
};
