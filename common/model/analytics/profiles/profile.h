// An analytics profile: a named set of analytics process settings, one per device of a recording server,
// that the server switches as a whole (the weekly profile calendar names profiles by id).
//
// On disk a profile is a folder holding the encrypted "profile.ini" (section "profile": "name",
// "color") and one encrypted "%.3d.ProfileSettings.ini" per device. Between client and server it travels
// as an ini text with the keys "id", "name", "active", "color" and "plavikChannels" in section "profile".
//
// A profile has no lock of its own: it takes the device list's read lock while it walks the devices in
// setActive and syncProcessTypes, and a settings object's write lock while it changes its camera type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::kova_core {

class TDevice;
class TDeviceList;
class TProcessSettings;

class TProfile {
public:
    // The folder ends with a path separator; when not empty it is created with its missing parents.
    explicit TProfile(const std::string& folder);
    virtual ~TProfile();
    TProfile(const TProfile&) = delete;
    TProfile& operator=(const TProfile&) = delete;

    // Number of settings whose "PlavikActive" is true.
    virtual int32_t plavikChannelCount() const;
    // Reads "id", "name", "active" and "color" from the text form (plain, or enciphered with the site key
    // set); only the fields change. An "active" text other than empty or "0" counts as active. A text
    // that carries the enciphered prefix but does not decipher changes nothing (logged).
    virtual void fromText(const std::string& text);
    // The text form with all five keys; when asked, enciphered as a whole with the site key set for the
    // server (empty and logged without a site set).
    std::string toText(bool encrypt) const;

    int32_t id() const { return id_; }
    void setId(int32_t id) { id_ = id; }
    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    int32_t color() const { return color_; }
    void setColor(int32_t color) { color_ = color; }
    // The analytics channel count the recording server gives with the profile (the profile list's second
    // integer, or the text form's "plavikChannels" for a client's profile); 0 until given.
    int32_t reportedChannelCount() const { return reportedChannels_; }
    void setReportedChannelCount(int32_t count) { reportedChannels_ = count; }
    bool isActive() const { return active_; }
    // Stores the flag; activation hands each device of the attached list the settings of its id (devices
    // without settings in this profile are skipped). Deactivation touches no device.
    void setActive(bool active);
    // Named "Default Profile", without regard to case.
    bool isDefault() const;
    const std::string& folder() const { return folder_; }

    // Attaches the (not owned) device list; with settings present, then syncProcessTypes.
    void setDeviceList(TDeviceList* list);
    TDeviceList* deviceList() const { return deviceList_; }
    // Gives each device's settings the camera type of the device's "CameraType" text.
    void syncProcessTypes();

    // The first settings of that process id, or null.
    TProcessSettings* findSettings(uint32_t processId) const;
    // Appends a new settings object that assigns the given one; its file name stays empty.
    TProcessSettings* addSettings(const TProcessSettings& settings);
    // A new settings object (assigning the template when given) for the device's id and camera type, with
    // the device's file in this profile's folder; appended and returned.
    TProcessSettings* addSettingsForDevice(TDevice& device, const TProcessSettings* templateSettings);
    // Replaces this profile's settings by copies of the other's (files in this folder) and takes over its
    // device list; clears the active flag.
    void copySettingsFrom(const TProfile& other);
    // Deletes the file of the first settings of that process id and removes them.
    void removeSettings(uint32_t processId);
    int32_t settingsCount() const { return static_cast<int32_t>(settings_.size()); }
    TProcessSettings* settingsAt(int32_t index) const;

    // Reads name and colour from "profile.ini" (when it exists) and appends a loaded settings object per
    // device of the attached list.
    void Load();
    // Load of every settings object.
    void loadSettings();
    // Replaces "profile.ini" by a file holding only name and colour, and saves every settings object;
    // false when a file could not be written.
    bool Save();
    // Deletes "profile.ini" and every settings file; the folder stays.
    void deleteFiles();

    // "%s%.3d.ProfileSettings.ini" of the folder and the device id.
    std::string settingsFileName(int32_t deviceId) const;
    std::string profileIniPath() const;

private:
    std::string folder_;
    TDeviceList* deviceList_ = nullptr;  // Not owned.
    std::vector<std::unique_ptr<TProcessSettings>> settings_;
    int32_t id_ = 0;
    std::string name_;
    bool active_ = false;
    int32_t color_ = 0;
    int32_t reportedChannels_ = 0;
};

}  // namespace vms_common::kova_core
