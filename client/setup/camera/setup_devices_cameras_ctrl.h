// The camera tab of the setup mode's "Devices" page: a private working copy of the selected recording
// server's cameras, the camera picked in the list shown in the detail form, the form validated while the
// operator types, and the edits turned into NVPacket commands for the server. No answer is awaited: the
// server's next device list replaces the copy, with the same camera still selected.
//
//   SetupDevicesCamerasCtrl cameras(views);               // the page's views and editors, not owned
//   cameras.commands().sendPacket = [&](TNVPacket* p) { server->SendPacket(p); };
//   cameras.onChanged = [&](bool modified) { bar.enableApply(modified); };
//   cameras.init();                                       // without sendPacket the page stays disabled
//   cameras.setServer(server);
//   cameras.setDeviceList(server->devices.get());         // each time the server's list arrives
//   ...the operator edits; the form calls settingsEdited()...
//   cameras.save();                                       // one enciphered settings text, 0x401100C9 or CA
//
// Its parts: the form's checks (CameraFormCheck), the commands to the server (CameraDeviceCommands), the
// analytics editors (CameraAnalyticsEditors), the still pictures (CameraStillPictures) and the dome
// (CameraPtzControl).
//
// The settings text is one line "name=<setting>;value=<value>\n" per setting with no escape, so a value
// holding CR, LF or NUL marks its field invalid and a text holding one is refused whole (logged, nothing
// sent); ";" and "=" pass unchanged, as the server reads only up to the line's end. The text goes out
// enciphered with the site key set; without one nothing is sent.
//
// Every change of the server's list writes an audit line at the user level, first field the operator's
// name: "AddCameraDevice" when an add device is sent (copies too), "DeleteCameraDevice" after the
// operator confirmed and the delete was sent.
//
// UI thread only. The server's list handed to setDeviceList is read under its shared lock.
#pragma once

#include "client/setup/camera/camera_analytics_editors.h"
#include "client/setup/camera/camera_detail_handler.h"
#include "client/setup/camera/camera_device_commands.h"
#include "client/setup/camera/camera_form_check.h"
#include "client/setup/camera/camera_ptz_control.h"
#include "client/setup/camera/camera_setup_views.h"
#include "client/setup/camera/camera_still_pictures.h"
#include "client/setup/camera/setup_cameras_part.h"

#include <QString>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace vms_common::network {
class HttpRequestPayload;
class TNVPacket;
}  // namespace vms_common::network
namespace vms_common::kova_core {
class TDatabaseImage;
class TDatabaseImageList;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
class TKovaServer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

class SetupDevicesCamerasCtrl : public ICameraDetailHandler, public ISetupCamerasPart {
public:
    static constexpr int kYes = 0x4000;
    static constexpr const char* kSaveQuestion = "Settings have changed, save these settings?";

    // The views must outlive the controller; a missing one is a programming error reported by init.
    explicit SetupDevicesCamerasCtrl(const CameraSetupViews& views);
    ~SetupDevicesCamerasCtrl() override;
    SetupDevicesCamerasCtrl(const SetupDevicesCamerasCtrl&) = delete;
    SetupDevicesCamerasCtrl& operator=(const SetupDevicesCamerasCtrl&) = delete;

    // ---- Outward callbacks, installed by the owner before init; an empty one is skipped.

    // Told the new modified value each time it is set or cleared (Apply and Cancel follow it).
    std::function<void(bool)> onChanged;
    // True when an export of the device runs and the operator chose not to abort it.
    std::function<bool(int deviceId)> exportInProgress;
    std::function<void(const std::string& address, const int& port, const int& brandId, const int& deviceId)>
        openWebInterface;
    std::function<bool(const int& deviceId)> pumpAssigned;
    std::function<void(const int& deviceId)> removePumpAssignments;
    // The location chosen for a saved camera (the last value is always true).
    std::function<void(const uint64_t& serverId, const int& deviceId, const std::string& location, const bool&)>
        locationChanged;

    // The client options "DummyGetThread" and "Webcam" as init reads them; the owner sets them from the
    // client options before init.
    bool withDummyDevice = false;
    bool withWebcamDevice = false;
    // How long deleteCamera waits for the device-group answer; silence counts as "in a group".
    std::chrono::milliseconds groupQueryDeadline{5000};

    // ---- Page

    // Binds the list's selection, fills the form's lists from the catalogue and enables the page; without
    // a packet sender of commands() (or a view) the page stays disabled and the fault is logged.
    void init();
    bool isUsable() const { return usable_; }
    void enableView(bool enabled);
    void setActive(bool on);
    bool isActive() const { return active_; }
    // Only that server's cameras are listed; null unbinds.
    void setServer(const vms_common::kova_core_client::TKovaServer* server);
    void setServerId(uint64_t serverId);
    uint64_t serverId() const { return serverId_; }
    // Copies the server's list (under its shared lock) and selects again the camera of the list view's
    // current uid; null empties the page.
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list) override;
    // The logged-in user's right LiftPrivacyMask: without it every preview panel draws the privacy masks
    // (viewer flag 32) and the VCA and object-counting editors keep them.
    void setLiftPrivacyMask(bool lift) override;
    // A device record of the selected server was replaced.
    void deviceSettingsChanged(const vms_common::kova_core::TDeviceSettings* settings) override;
    // Handed to every preview panel of the page, the analytics editors' included: `activated` is told the
    // device viewer a panel gets, `released` that a panel let its viewer go. Empty: not called.
    void setViewerActivatedCallback(CameraViewerActivated activated);
    void setViewerReleasedCallback(CameraViewerReleased released);

    // ---- Selection and modification

    void selectCamera(vms_common::kova_core::TDeviceSettings* camera);
    void deselectCamera() override;
    void setModified(bool on);
    bool isModified() const { return modified_; }
    // When modified: asks "Settings have changed, save these settings?"; Yes saves, any other answer
    // drops the changes. The button code, or -1 when nothing was modified (nothing is shown).
    int askSaveChanges();
    const vms_common::kova_core_client::TDeviceSettingsList& cameras() const { return *cameras_; }
    vms_common::kova_core::TDeviceSettings* currentCamera() const;

    // ---- Settings text and save

    // The form as a settings text for the camera with that uid; nothing (logged) when a value holds CR,
    // LF or NUL.
    std::optional<std::string> buildSettingsText(const std::string& uid) const;
    // Sends the current camera as add device (a camera only the client knows) or update device. False
    // when nothing was sent (no camera, a refused text, no site key, no sender); the changes then stay.
    bool save();

    // ---- Add, copy, delete, filter, sort

    void addCamera();
    void copyCamera();
    // Asks (after the device-group answer) and, on Yes, deletes the current camera on the server.
    void deleteCamera();
    void removeCameraLocally();
    void restoreNames();
    // The text arrives lower-cased; empty shows every camera.
    void filter(const std::string& text);
    // 0 name, 1 address, 2 type, 3 id; any other key does nothing.
    void sort(int key);
    // Whether the camera passed the last filter.
    bool isVisible(const vms_common::kova_core::TDeviceSettings* camera) const;

    // ---- The parts

    // The checks of the form, its refusal and the duplicate address question.
    CameraFormCheck& check() { return check_; }
    const CameraFormCheck& check() const { return check_; }
    // The packets to the selected server, with the sender the owner installs.
    CameraDeviceCommands& commands() { return commands_; }
    // The VCA, object-counting and privacy-mask editors.
    CameraAnalyticsEditors& analytics() override { return analytics_; }
    const CameraAnalyticsEditors& analytics() const { return analytics_; }
    // Thumbnails, reference image and dewarping snapshot of the current camera.
    CameraStillPictures& pictures() override { return pictures_; }

    // ---- PTZ (through the dome driver of the current tab's preview)

    CameraPtzControl& ptz() { return ptz_; }

    // ---- ICameraDetailHandler
    void settingsEdited() override;
    void requestThumbnail() override;
    void ptzCommand(int command) override;
    void ptzMove(int x, int y, int mode) override;
    void gotoPreset() override;
    void storePreset() override;
    void homePresetChanged() override;
    void presetTypeChanged() override;
    void timeoutActionChanged() override;
    void openDeviceSettings() override;
    void tabChanged(int tab) override;
    void showVcaDevice() override;
    void requestDewarpSnapshot(int deviceId) override;
    void clearDewarpSnapshot() override;
    void detectDewarpCircle() override;
    void nameOrLocationEdited() override;
    void addressEditing() override;
    void setDuplicateAddressCheck(bool on) override;

private:
    void clearModified();
    void confirmDelete(const std::string& uid, int deviceId, uint64_t serverId, bool inGroup, bool onPump);

    CameraSetupViews views_;
    std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList> cameras_;
    // Timers and posted calls of the controller; destroyed with it, which cancels them.
    std::unique_ptr<QObject> context_;
    uint64_t serverId_ = 0;
    CameraFormCheck check_;
    CameraDeviceCommands commands_;
    CameraAnalyticsEditors analytics_;
    CameraStillPictures pictures_;
    CameraPtzControl ptz_;
    std::vector<const vms_common::kova_core::TDeviceSettings*> hidden_;
    bool usable_ = false;
    bool active_ = false;
    bool modified_ = false;
    CameraViewerActivated viewerActivated_;
    CameraViewerReleased viewerReleased_;
    // Counts delete requests, so that a late group answer of an earlier one is dropped.
    uint64_t deleteGeneration_ = 0;
};
