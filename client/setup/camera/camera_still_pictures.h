// The still pictures of the camera page: the preset thumbnails of the current camera, its reference image,
// the dewarping snapshot and the fisheye circle detection on it. Requests go to the selected recording
// server through the page controller's sender; the pictures arrive through imagesReceived and
// dewarpSnapshotReceived.
//
//   CameraStillPictures pictures(views, cameras, [&](TNVPacket& p) { return send(p); });
//   pictures.showThumbnail(cameras.current());          // the stored picture, else one is asked for
//   pictures.imagesReceived(deviceId, device->images.get());
//
// UI thread only. The views and the camera list must outlive it.
#pragma once

#include "client/setup/camera/camera_setup_views.h"
#include "client/setup/camera/setup_cameras_part.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vms_common::network {
class TNVPacket;
}  // namespace vms_common::network
namespace vms_common::kova_core {
class TDatabaseImage;
class TDatabaseImageList;
class TDeviceSettings;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}  // namespace vms_common::kova_core_client

class CameraStillPictures : public ISetupCameraPictures {
public:
    static constexpr uint32_t kSnapshotRequest = 0x40110159;
    static constexpr uint32_t kSetReferenceImage = 0x401100EE;
    static constexpr const char* kNoCircleNotice = "No fisheye circle was found in the snapshot.";

    // send: false when the packet was not sent.
    CameraStillPictures(const CameraSetupViews& views, vms_common::kova_core_client::TDeviceSettingsList& cameras,
                        std::function<bool(vms_common::network::TNVPacket&)> send);
    ~CameraStillPictures() override;
    CameraStillPictures(const CameraStillPictures&) = delete;
    CameraStillPictures& operator=(const CameraStillPictures&) = delete;

    // Asks the server for the current camera's picture of the current key (thumbnail frame width, height,
    // preset).
    void requestThumbnail();
    // The camera's stored picture of the current key; the caller holds the picture list's read lock.
    const vms_common::kova_core::TDatabaseImage*
    findThumbnail(const vms_common::kova_core::TDeviceSettings* camera) const;
    // Shows the stored picture, or clears the viewer and asks the server for one.
    void showThumbnail(const vms_common::kova_core::TDeviceSettings* camera);
    // The pictures of a device of the selected server arrived; the caller holds their list's read lock.
    // Copies go into the camera's record (record lock, then picture-list lock) and the thumbnail follows.
    void imagesReceived(int deviceId, const vms_common::kova_core::TDatabaseImageList* pictures);
    void deviceImageChanged(int deviceId) override;
    void setReferenceImage();
    void requestDewarpSnapshot(int deviceId);
    void clearDewarpSnapshot();
    void refreshDewarpSnapshot(const vms_common::kova_core::TDeviceSettings* camera);
    // A full snapshot arrived; shown only when it is of the current camera.
    void dewarpSnapshotReceived(const vms_common::kova_core::TDatabaseImage* picture);
    // Places the dewarping circle where the detector finds it on the snapshot; a notice when it finds none.
    void detectDewarpCircle();
    // The pictures of a device changed on its server: the cached thumbnail of the device configuration
    // object with that uid is emptied, so that the views showing it lose the old picture. An unknown uid
    // changes nothing. UI thread.
    static void clearStoredThumbnail(const std::string& uid);
    // The circle of a detection (radius and centre in pixels of a W x H snapshot) as placeCirclePercent's
    // radius, vertical offset and horizontal offset.
    static std::array<double, 3> circlePercent(int radius, int centerX, int centerY, int width, int height);

private:
    const CameraSetupViews& views_;
    vms_common::kova_core_client::TDeviceSettingsList& cameras_;
    std::function<bool(vms_common::network::TNVPacket&)> send_;
    // The snapshot shown on the dewarping tab, kept for the circle detection.
    std::unique_ptr<vms_common::kova_core::TDatabaseImage> snapshot_;
};
