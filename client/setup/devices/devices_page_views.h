// Every view of the setup mode's "Devices" page, made and placed once: the page frame with its tab
// buttons, the discovery dialog, the camera tab's list, detail form, live image strip, map, four live
// previews and its three analytics editors with their adapters, the device configuration objects and the
// device-group question, and the intercom, I/O module and ONVIF audio lists and forms. Each list view sits
// in the page's list panel and each detail view in its detail panel; the devices page controller shows the
// pair of the current tab.
//
//   DevicesPageViews views(media, thumbnails);
//   SetupDevicesCtrl devices(views.views());
//   views.bind(devices.cameras());        // the handler, map, PTZ and location bindings of the camera tab
//   devices.init();
//   ...
//   views.unbind();                       // before the controller goes
//
// The views outlive the controller; destroying this object unbinds first. UI thread only.
#pragma once

#include "client/setup/devices/setup_devices_ctrl.h"

#include <memory>

class CameraPageWiring;
class CameraPreviewPanels;
class SetupDevicesCamerasCtrl;
class TSetupDevicesView_;
class TSetupDevicesCamerasDetailView_;
class TSetupDevicesCamerasListView_;
class SetupDevicesCamerasDetailLiveImageView;
class SetupDevicesCamerasGeoLocationView;
class PelmarVcaCtrl;
class DorskCtrl;
class PrivacyMaskCtrl;
class DeviceGroupQueryService;

namespace vms_common::kova_core_client {
class IMediaService;
class ImageRequester;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

class DevicesPageViews {
public:
    // `groups` answers the camera tab's device-group question (null: a service over the logged-in user's
    // connection); `servers` is the analytics editors' server list (null until set).
    DevicesPageViews(std::weak_ptr<vms_common::kova_core_client::IMediaService> media,
                     std::weak_ptr<vms_common::kova_core_client::ImageRequester> thumbnails,
                     std::shared_ptr<DeviceGroupQueryService> groups = {},
                     vms_common::kova_core_client::TKovaServerList* servers = nullptr);
    ~DevicesPageViews();
    DevicesPageViews(const DevicesPageViews&) = delete;
    DevicesPageViews& operator=(const DevicesPageViews&) = delete;

    // Every view the devices page controller needs, all present.
    const SetupDevicesViews& views() const;
    // Binds the camera tab's views to its controller (once; again after unbind); while bound, the
    // analytics editors' change notices and save questions reach it.
    void bind(SetupDevicesCamerasCtrl& cameras);
    void unbind();
    // The servers the VCA, object-counting and privacy-mask editors send their requests through (not
    // owned; null: they send nothing).
    void setServerList(vms_common::kova_core_client::TKovaServerList* servers);

    TSetupDevicesView_& page() const;
    TSetupDevicesCamerasDetailView_& cameraDetail() const;
    TSetupDevicesCamerasListView_& cameraList() const;
    SetupDevicesCamerasDetailLiveImageView& liveImageStrip() const;
    CameraPreviewPanels& previews() const;
    PelmarVcaCtrl& vcaCtrl() const;
    DorskCtrl& dorskCtrl() const;
    PrivacyMaskCtrl& privacyCtrl() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    SetupDevicesViews views_;
};
