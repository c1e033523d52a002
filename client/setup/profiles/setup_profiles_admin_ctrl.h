// The setup mode's "Profiles" page: the recording profiles of the selected server listed by their
// translated names (filtered by the search text), the server's devices, and the commands that add, rename,
// copy and delete profiles on the server. The server owns the profiles: no answer is awaited, its next
// profile list replaces the entries.
//
//   SetupProfilesAdminCtrl profiles(std::make_unique<ProfilesAdminPage>(...));
//   profiles.sendPacket = [&](TNVPacket* p) { server->SendPacket(p); };
//   profiles.list().countLinkedMacros = [&](const std::string& name, int& s, int& v) { ... };
//   profiles.init();
//   profiles.setServer(server);
//   profiles.setProfileList(server->profiles);   // each time the server reports its profiles
//   profiles.list().addProfile();                 // asks for a name, sends 0x401100D0
//
// The add, rename, copy and delete of profiles are ProfileListCommands'. UI thread only; the server's lists
// are read under their locks, which are released before any hook or dialog runs.
#pragma once

#include "client/setup/profiles/profile_list_commands.h"
#include "client/setup/profiles/profile_preview.h"
#include "client/setup/profiles/profile_settings_wait.h"
#include "client/setup/profiles/profiles_admin_form.h"
#include "client/setup/profiles/profiles_setup_ctrl.h"
#include "client/views/setup/profile_models.h"
#include "common/translator/translator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCtrlBitmapMask;
class QPolygonF;
class QString;

namespace vms_common::network {
class TNVPacket;
}
namespace vms_common::kova_core {
class TDeviceSettings;
class TProcessSettings;
class TProfileList;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_client {
class IMediaService;
class TDeviceSettingsList;
class TKovaServer;
}  // namespace vms_common::kova_core_client

class SetupProfilesAdminCtrl : public IProfilesSetupCtrl {
public:
    static constexpr uint32_t kDeviceSettings = 0x401100D4;
    static constexpr uint32_t kSettingsProfileField = 0x40110001;
    static constexpr uint32_t kDeviceIdField = 0x110003;

    // The preview panel plays through the media service; the form becomes a view of both models.
    SetupProfilesAdminCtrl(std::weak_ptr<vms_common::kova_core_client::IMediaService> media,
                           std::unique_ptr<TfoProfilesAdmin> form);
    ~SetupProfilesAdminCtrl() override;
    SetupProfilesAdminCtrl(const SetupProfilesAdminCtrl&) = delete;
    SetupProfilesAdminCtrl& operator=(const SetupProfilesAdminCtrl&) = delete;

    // ---- Hooks, set by the owner; an empty one is skipped.
    std::function<void(int serverListIndex)> profileActivated;
    std::function<void(int profileId, int deviceId)> selectionChanged;
    std::function<void(bool modified)> modifiedChanged;
    std::function<std::string(const std::string& countries)> chooseCountries;
    // Kept for the owner; the page never calls it.
    std::function<void(int deviceId)> deviceActivated;
    std::function<std::string(unsigned long long id)> captionForId;
    std::function<void(bool)> profilesReloaded;
    // Told whether a profile row is selected after each change of the selection (Copy, Rename and Delete
    // follow it).
    std::function<void(bool rowSelected)> rowSelectionChanged;
    // Sends a finished packet to the selected server; the packet is the caller's. Called only while a
    // server is set; without it nothing is sent (logged).
    std::function<void(vms_common::network::TNVPacket*)> sendPacket;

    // Installs the form's callbacks.
    void init() override;

    // ---- Server data
    // Not owned; null: none. With a server the device list shows its devices and the first becomes current.
    void setServer(vms_common::kova_core_client::TKovaServer* server) override;
    vms_common::kova_core_client::TKovaServer* server() const { return server_; }
    // Reloads the entries from the list (null or empty: none).
    void setProfileList(const std::shared_ptr<vms_common::kova_core::TProfileList>& list) override;
    // Copies the server's devices (null: none), keeping the current device by its id.
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list) override;
    // The server's active profile: selected when listed.
    void selectProfileById(int profileId) override;
    void selectDeviceById(int deviceId) override;
    // "id" of the current device; -1 for none.
    int selectedDeviceId() const;
    // Makes the device of the page's copy with that uid current (none: no device).
    void deviceChosen(const std::string& cameraUid);
    // The form's list selection changed: the user chose a row (the form's own updates tell of none), and a
    // profile chosen that is not the server's active one is activated.
    void profileSelectionChanged();
    // The form's search text changed.
    void searchChanged();

    // ---- The four list operations, with their hooks
    ProfileListCommands& list() { return list_; }

    // ---- One device's settings in the selected profile. A change of a control is taken into the shown
    // settings and nothing goes to the server until the owner's save; the page is modified while what it
    // shows (or a record it showed before) differs from what the server sent. The settings of another
    // selection keep their unsaved changes until the save, which sends each changed record once.
    // The settings of the current device as the server sent them (empty: none); the form's tabs follow.
    void setDeviceSettings(std::shared_ptr<vms_common::kova_core::TProcessSettings> settings) override;
    // Settings the server sent: taken when they are the current device's in the selected profile (a reply
    // naming no profile counts as the selected one's), dropped otherwise. From the page's request until they
    // come settingsWait() shows that they are awaited, or what failed; the settings of the last selection
    // are unloaded meanwhile, so that no change of the operator goes out with another profile's or device's
    // values.
    void settingsAnswered(const std::shared_ptr<vms_common::kova_core::TProcessSettings>& settings) override;
    // The wait for the settings the page asked for (its time-out, and the server's unreadable answer).
    ProfileSettingsWait& settingsWait() { return wait_; }
    // The model into the shown settings; the modified state follows their difference from the server's.
    void takeEdits();
    // The owner's save: every changed record goes to the server once (0x401100D4, enciphered with the site
    // set). A record that could not be sent (no site set) keeps its changes and the page stays modified.
    void commitPendingEdits() override;
    // The owner's revert: every unsaved change is dropped and the form shows what the server sent; nothing
    // is sent.
    void revertEdits();
    void setModified(bool modified);
    // The same without telling modifiedChanged.
    void clearModified(bool modified);
    bool isModified() const { return modified_; }
    bool isPerspectiveEdited() const { return perspectiveEdited_; }
    bool isRegionEdited() const { return regionEdited_; }
    // The form's events.
    void controlChanged(ProfileControl control);
    void countriesClicked();
    void perspectiveChanged();
    void regionChanged();
    // Code 0: the perspective correction switch; other codes store nothing.
    void setPerspectiveFlag(int code, bool value);
    // Codes 10 and 11: the frame width and height.
    void setPerspectiveNumber(int code, int value);
    // Codes 2 to 9: the corners' x and y, top-left, top-right, bottom-left, bottom-right.
    void setPerspectiveCoordinate(int code, float value);
    const ProfileDeviceSettingsModel& settingsModel() const { return settings_; }
    const std::shared_ptr<vms_common::kova_core::TProcessSettings>& deviceSettings() const { return loaded_; }

    // ---- Preview and masks
    // The live preview, its still picture and the editors over it.
    ProfilePreview& preview() override { return *preview_; }
    // Rebuilds the editors over the preview from the loaded settings; nothing while the model is being
    // filled.
    void updateMasks() override;
    // The edited record on the form (its fields and masks), as a load does.
    void showLoaded();

    // ---- Page state
    void setShown(bool shown);
    void setReadOnly(bool readOnly);
    void setActive(bool active) override;
    bool hasSelectedRow() const;
    // The id of the selected profile entry; -1 when no row is selected.
    int selectedProfile() const { return selectedProfileId(); }

    const ProfilesAdminModel& profiles() const { return profiles_; }
    const vms_common::kova_core_client::TDeviceSettingsList& devices() const { return *devices_; }
    const std::string& filter() const { return filter_; }
    TfoProfilesAdmin& form() { return *form_; }

private:
    // The form's current row taken as the selection; activates its profile only when the user chose it.
    void applyProfileSelection(bool chosenByUser);
    // The selected row's entry id; -1 when no row in range is selected.
    int selectedProfileId() const;
    void notifySelection();
    void notifyRowSelection();
    void send(vms_common::network::TNVPacket& packet);
    void selectDevice(vms_common::kova_core::TDeviceSettings* device);
    // Whether the shown settings differ from the server's.
    bool loadedChanged() const;
    // The modified state from the shown settings and the kept records; modifiedChanged told on a change.
    void refreshModified();
    // The shown settings' changes kept under their record, before other settings replace them.
    void keepUnsavedEdits();
    // One record's settings text to the server; false when nothing could be sent.
    bool sendSettingsText(int profileId, int deviceId, const std::string& text);
    void storeControl(ProfileControl control, const ProfileFormValues& values);
    // The "Thermal" tab for a device of type exactly "Pelmar".
    void updateThermalTab(const vms_common::kova_core::TDeviceSettings* device);
    static void storeQuadrilateral(const QPolygonF& corners, ProfileQuadrilateral& quad);
    // An editor's change into the loaded settings.
    void maskChanged(TCtrlBitmapMask& mask, const char* parameter);
    void exposureWindowChanged();

    ProfilesAdminModel profiles_;
    std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList> devices_;
    ProfileDeviceSettingsModel settings_;
    std::unique_ptr<TfoProfilesAdmin> form_;
    // Destroyed before the form, whose preview frame holds its panel.
    std::unique_ptr<ProfilePreview> preview_;
    ryx::Translator translator_;
    vms_common::kova_core_client::TKovaServer* server_ = nullptr;  // Not owned.
    std::shared_ptr<vms_common::kova_core::TProfileList> profileList_;
    // The page's copy of the settings it shows, with the operator's changes.
    std::shared_ptr<vms_common::kova_core::TProcessSettings> loaded_;
    // The same settings as the server sent them (read back through the model, as the form holds them).
    std::unique_ptr<vms_common::kova_core::TProcessSettings> held_;
    // The changed settings of records no longer shown, not yet saved.
    struct UnsavedSettings {
        int profileId;
        int deviceId;
        std::string text;
    };
    std::vector<UnsavedSettings> unsaved_;
    bool modified_ = false;
    bool perspectiveEdited_ = false;
    bool regionEdited_ = false;
    // While the model is being filled, so that the masks are not rebuilt half way.
    bool loading_ = false;
    // Lower case.
    std::string filter_;
    // The profile and device the loaded settings are of; -1 when none are loaded.
    int loadedProfile_ = -1;
    int loadedDevice_ = -1;
    ProfileSettingsWait wait_;
    ProfileListCommands list_;
};
