// IProfilesSetupCtrl: what the setup mode asks of the recording profiles controller of its "Profiles" page:
// the chosen server, its profile list, its devices and the settings it sent, the server's active profile and
// the device chosen elsewhere, the controller's start, the save and whether the page takes input; and
// IProfilesSetupPreview, the page's preview part, which the setup mode reaches through it.
// SetupProfilesAdminCtrl is the one the program uses (it documents each function); a test stands its own in
// to record these calls.
//
//   IProfilesSetupCtrl& profiles = page->ctrl();
//   profiles.setServer(server);
//   profiles.setProfileList(server->profiles);
//
// UI thread only.
#pragma once

#include <memory>
#include <string>

class TfoViewerPanelVideo;

namespace vms_common::kova_core {
class TProcessSettings;
class TProfileList;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
class TKovaServer;
}  // namespace vms_common::kova_core_client

// What the setup mode asks of the page's preview: the panel it plays in, the still pictures the server
// sends and whether privacy masks are drawn over it.
class IProfilesSetupPreview {
public:
    virtual ~IProfilesSetupPreview() = default;

    // The panel of the live preview; null when there is none. Owned by the preview.
    virtual TfoViewerPanelVideo* videoPanel() = 0;
    // A picture (JPEG bytes) the server made of a device; ignored unless it is of the current device.
    virtual void showPreviewImage(int deviceId, const std::string& jpeg) = 0;
    // True when the operator may lift privacy masks: the preview then plays without them.
    virtual void setPrivacyMaskPreview(bool liftPrivacyMask) = 0;
};

class IProfilesSetupCtrl {
public:
    virtual ~IProfilesSetupCtrl() = default;

    virtual void init() = 0;
    virtual void setServer(vms_common::kova_core_client::TKovaServer* server) = 0;
    virtual void setProfileList(const std::shared_ptr<vms_common::kova_core::TProfileList>& list) = 0;
    virtual void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list) = 0;
    virtual void setDeviceSettings(std::shared_ptr<vms_common::kova_core::TProcessSettings> settings) = 0;
    virtual void settingsAnswered(const std::shared_ptr<vms_common::kova_core::TProcessSettings>& settings) = 0;
    virtual void selectProfileById(int profileId) = 0;
    virtual void selectDeviceById(int deviceId) = 0;
    virtual void updateMasks() = 0;
    virtual void commitPendingEdits() = 0;
    virtual void setActive(bool active) = 0;
    virtual IProfilesSetupPreview& preview() = 0;
};
