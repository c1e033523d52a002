// The device half of the "Profiles" page: the live preview of the current device, its still picture for
// the two region views, and the motion mask, the scene (Pavro) mask and the exposure window drawn over the
// preview. The page controller owns it and decides when the editors are rebuilt (updateMasks) and what
// their changes do to the profile's settings.
//
//   ProfilePreview preview(media, form, devices, [&](TNVPacket& p) { send(p); });
//   preview.requestPreviewImage();                       // the current device's still picture
//   preview.updateMasks(loadedSettings);                 // the visible editor over the preview
//
// UI thread only. The form and the device list must outlive it.
#pragma once

#include "client/setup/profiles/profiles_setup_ctrl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TCtrlBitmapMask;
class TCtrlExposureWindow;
class TfoProfilesAdmin;
class TfoViewerPanelLive;

namespace vms_common::network {
class TNVPacket;
}  // namespace vms_common::network
namespace vms_common::kova_core {
class TProcessSettings;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class IMediaService;
class TDeviceSettingsList;
class TDeviceViewer;
}  // namespace vms_common::kova_core_client

class ProfilePreview final : public IProfilesSetupPreview {
public:
    // The kind codes of the preview pictures (the width and height the server makes them).
    static constexpr int32_t kPreviewWidth = 381;
    static constexpr int32_t kPreviewHeight = 215;
    static constexpr int32_t kMaskColumns = 40;
    static constexpr int32_t kMaskRows = 30;

    // The panel plays through the media service; send hands a finished packet to the selected server.
    ProfilePreview(std::weak_ptr<vms_common::kova_core_client::IMediaService> media, TfoProfilesAdmin& form,
                   const vms_common::kova_core_client::TDeviceSettingsList& devices,
                   std::function<void(vms_common::network::TNVPacket&)> send);
    // Nothing the engine draws points at the editors once they go.
    ~ProfilePreview() override;
    ProfilePreview(const ProfilePreview&) = delete;
    ProfilePreview& operator=(const ProfilePreview&) = delete;

    // Asks the server for a still picture of the current device (381 x 215); nothing without one. Until it
    // comes the region views show no picture unless theirs is already of that device.
    void requestPreviewImage();
    // A picture of a device arrived (JPEG bytes): shown in the two region views when it is of the current
    // device, else dropped.
    void showPreviewImage(int deviceId, const std::string& jpeg) override;
    // The region views show no picture, as when the server or the session changes: a picture of one
    // server's session is never shown for another's device of the same id.
    void clearPreviewImage();
    // How many picture requests were handed on to be sent.
    uint64_t pictureRequests() const { return pictureRequests_; }
    // Rebuilds the editors over the preview: the visible one attached to the panel and drawn over the
    // picture, the masks loaded from the settings; all detached without matching settings and viewer.
    void updateMasks(const std::shared_ptr<vms_common::kova_core::TProcessSettings>& loaded);
    // Whether the exposure editor holds the window of the settings the editors were last rebuilt from.
    bool exposureBound() const { return exposureBound_; }
    // btClear: the visible mask cleared (and sent), or the exposure window reset.
    void clearVisibleMask();
    // The inverse of the client setting becomes the preview's viewer flag 32 (privacy masks drawn).
    void setPrivacyMaskPreview(bool liftPrivacyMask) override;
    void setReadOnly(bool readOnly);
    TfoViewerPanelLive& previewPanel() { return *preview_; }
    TfoViewerPanelVideo* videoPanel() override;
    TCtrlBitmapMask& motionMask() { return *motionMask_; }
    TCtrlBitmapMask& pavroMask() { return *pavroMask_; }
    TCtrlExposureWindow& exposureWindow() { return *exposureWindow_; }

private:
    // Empties the overlay list the editors were last drawn in (under its lock); the editors keep their
    // rectangles, so nothing the engine may be drawing is freed.
    void clearOverlay();
    // Runs the change with the overlay list the editors are drawn in locked (as it is when none).
    void withOverlayLocked(const std::function<void()>& change);

    TfoProfilesAdmin& form_;
    const vms_common::kova_core_client::TDeviceSettingsList& devices_;
    std::function<void(vms_common::network::TNVPacket&)> send_;
    std::unique_ptr<TfoViewerPanelLive> preview_;
    std::unique_ptr<TCtrlExposureWindow> exposureWindow_;
    std::unique_ptr<TCtrlBitmapMask> motionMask_;
    std::unique_ptr<TCtrlBitmapMask> pavroMask_;
    // The display context whose overlay list shows the editors: its viewer and the panel's window.
    std::weak_ptr<vms_common::kova_core_client::TDeviceViewer> overlayViewer_;
    uint64_t overlayWindow_ = 0;
    // The exposure editor holds the window of the loaded settings.
    bool exposureBound_ = false;
    // The server and device of the picture the region views show; device -1: none.
    uint64_t pictureServer_ = 0;
    int pictureDevice_ = -1;
    uint64_t pictureRequests_ = 0;
};
