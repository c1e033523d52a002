// The three analytics editors of the camera page (the VCA rule sets, the object counting and the privacy
// masks): the camera each shows, the REST replies each takes, which of them hold unsaved changes, and their
// store with the camera's save. A change in any of them makes the page modified.
//
//   CameraAnalyticsEditors analytics(views, cameras, serverId, [&] { page.setModified(true); });
//   analytics.showVca();                          // the current camera, when its tab is shown
//   analytics.restMessageReceived(reply);
//   analytics.store(camera);                      // after the camera's settings were sent
//
// UI thread only. The views, the camera list and the server id must outlive it.
#pragma once

#include "client/setup/camera/camera_setup_views.h"
#include "client/setup/camera/setup_cameras_part.h"

#include <cstdint>
#include <functional>

namespace vms_common::network {
class HttpRequestPayload;
}
namespace vms_common::kova_core {
class TDeviceSettings;
}
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

class CameraAnalyticsEditors : public ISetupCameraAnalytics {
public:
    // serverId is the page's selected server (its controller's member); edited is told each change.
    CameraAnalyticsEditors(const CameraSetupViews& views,
                           const vms_common::kova_core_client::TDeviceSettingsList& cameras, const uint64_t& serverId,
                           std::function<void()> edited);

    // The recording servers through which the editors reach the cameras (not owned).
    void setServerList(vms_common::kova_core_client::TKovaServerList* servers) override;
    // Each editor shows the current camera.
    void showVca();
    void showDorsk();
    void showPrivacyMask();
    // A camera's REST reply goes to the first editor its path names: "vca", else "dorsk", else
    // "privacymask" (whole segments); any other reply is ignored.
    void restMessageReceived(const vms_common::network::HttpRequestPayload& reply) override;

    // The editors' change notices; the object-counting editor has no flag of its own.
    void vcaChanged();
    void dorskChanged();
    void privacyMaskChanged();
    bool isVcaModified() const { return vcaModified_; }
    bool isPrivacyModified() const { return privacyModified_; }
    // Saved or dropped: nothing is pending.
    void clearModified();
    // The privacy masks drop their pending changes.
    void revertPrivacyMask();
    // With the camera's save: each editor stores what it holds of the camera.
    void store(const vms_common::kova_core::TDeviceSettings& camera);

private:
    const CameraSetupViews& views_;
    const vms_common::kova_core_client::TDeviceSettingsList& cameras_;
    const uint64_t& serverId_;
    std::function<void()> edited_;
    bool vcaModified_ = false;
    bool privacyModified_ = false;
};
