#include "common/model/analytics/profiles/profile.h"

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/profiles/analytics_device_list.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/crypto/crypto_ini_cipher.h"

namespace vms_common::kova_core {

namespace {

constexpr const char* profileSection = "profile";
constexpr const char* profileIniName = "profile.ini";

uint32_t brandOf(const TDevice& device)
{
    return static_cast<uint32_t>(getCameraBrandId(device.settings->CameraType->getText()));
}

int32_t idOf(const TDevice& device)
{
    return device.settings->id->getValue();
}

}  // namespace

TProfile::TProfile(const std::string& folder) : folder_(folder)
{
    if (!folder_.empty()) {
        kova::ForceDirectories(folder_);
    }
}

TProfile::~TProfile() = default;

int32_t TProfile::plavikChannelCount() const
{
    int32_t count = 0;
    for (const auto& settings : settings_) {
        count += settings->plavikActive()->getValue() ? 1 : 0;
    }
    return count;
}

void TProfile::fromText(const std::string& text)
{
    // Profile texts come from the recording server, enciphered with the site key set it shares.
    const std::optional<std::string> plain = decipherFromPeer(text, "TProfile::fromText");
    if (!plain) {
        return;
    }
    kova::TIniFile ini(nullptr, false);
    ini.setText(*plain);
    id_ = ini.readInteger(profileSection, "id", 0);
    name_ = ini.readString(profileSection, "name", std::string());
    const std::string active = ini.readString(profileSection, "active", std::string());
    active_ = !active.empty() && active != "0";
    color_ = ini.readInteger(profileSection, "color", 0);
}

std::string TProfile::toText(bool encrypt) const
{
    kova::TIniFile ini(nullptr, false);
    ini.writeInteger(profileSection, "id", id_);
    ini.writeString(profileSection, "name", name_);
    ini.writeString(profileSection, "active", active_ ? "1" : "0");
    ini.writeInteger(profileSection, "color", color_);
    ini.writeInteger(profileSection, "plavikChannels", plavikChannelCount());
    return encrypt ? encipherForPeer(ini.getText(), "TProfile::toText") : ini.getText();
}

void TProfile::setActive(bool active)
{
    active_ = active;
    if (!active || !deviceList_) {
        return;
    }
    kova::TReadLocker reader(*deviceList_->lock);
    for (TDevice* device : *deviceList_) {
        if (!device || !device->settings) {
            continue;
        }
        // A device without settings in this profile keeps its own.
        if (TProcessSettings* settings = findSettings(static_cast<uint32_t>(idOf(*device)))) {
            device->applyProcessSettings(settings);
        }
    }
}

bool TProfile::isDefault() const
{
    return kova::sameText(name_, "Default Profile");
}

void TProfile::setDeviceList(TDeviceList* list)
{
    deviceList_ = list;
    if (!settings_.empty()) {
        syncProcessTypes();
    }
}

void TProfile::syncProcessTypes()
{
    if (!deviceList_) {
        return;
    }
    kova::TReadLocker reader(*deviceList_->lock);
    for (TDevice* device : *deviceList_) {
        if (!device || !device->settings) {
            continue;
        }
        TProcessSettings* settings = findSettings(static_cast<uint32_t>(idOf(*device)));
        if (!settings) {
            continue;
        }
        const uint32_t brand = brandOf(*device);
        if (brand != settings->cameraType()) {
            kova::TWriteLocker writer(settings->lock());
            settings->setCameraType(brand);
        }
    }
}

TProcessSettings* TProfile::findSettings(uint32_t processId) const
{
    for (const auto& settings : settings_) {
        if (settings->processId() == processId) {
            return settings.get();
        }
    }
    return nullptr;
}

TProcessSettings* TProfile::settingsAt(int32_t index) const
{
    return index >= 0 && index < settingsCount() ? settings_[static_cast<size_t>(index)].get() : nullptr;
}

TProcessSettings* TProfile::addSettings(const TProcessSettings& settings)
{
    auto copy = std::make_unique<TProcessSettings>();
    copy->assign(settings);
    settings_.push_back(std::move(copy));
    return settings_.back().get();
}

TProcessSettings* TProfile::addSettingsForDevice(TDevice& device, const TProcessSettings* templateSettings)
{
    auto settings = std::make_unique<TProcessSettings>();
    if (templateSettings) {
        settings->assign(*templateSettings);
    }
    const int32_t deviceId = idOf(device);
    settings->setFileName(settingsFileName(deviceId));
    settings->setProcessId(static_cast<uint32_t>(deviceId));
    settings->setCameraType(brandOf(device));
    settings_.push_back(std::move(settings));
    return settings_.back().get();
}

void TProfile::copySettingsFrom(const TProfile& other)
{
    if (&other == this) {
        active_ = false;
        return;
    }
    settings_.clear();
    deviceList_ = other.deviceList_;
    for (const auto& source : other.settings_) {
        auto settings = std::make_unique<TProcessSettings>();
        settings->setFileName(settingsFileName(static_cast<int32_t>(source->processId())));
        settings->assign(*source);
        settings_.push_back(std::move(settings));
    }
    active_ = false;
}

void TProfile::removeSettings(uint32_t processId)
{
    for (auto it = settings_.begin(); it != settings_.end(); ++it) {
        if ((*it)->processId() == processId) {
            (*it)->deleteFile();
            settings_.erase(it);
            return;
        }
    }
}

std::string TProfile::settingsFileName(int32_t deviceId) const
{
    return kova::format("%s%.3d.ProfileSettings.ini", folder_.c_str(), deviceId);
}

std::string TProfile::profileIniPath() const
{
    return folder_ + profileIniName;
}

void TProfile::Load()
{
    if (kova::FileExists(profileIniPath())) {
        kova::TIniFile ini(profileIniPath(), crypto::settingsIniCipher(), false);
        name_ = ini.readString(profileSection, "name", std::string());
        color_ = ini.readInteger(profileSection, "color", 0);
    }
    if (!deviceList_) {
        return;
    }
    // The device list is attached before Load and walked without its lock.
    for (TDevice* device : *deviceList_) {
        if (!device || !device->settings) {
            continue;
        }
        const int32_t deviceId = idOf(*device);
        auto settings = std::make_unique<TProcessSettings>();
        settings->setFileName(settingsFileName(deviceId));
        settings->setProcessId(static_cast<uint32_t>(deviceId));
        settings->setCameraType(brandOf(*device));
        settings->Load();
        param::TKVParamBoolean* plavikActive = device->settings->PlavikActive;
        if (!plavikActive->getValue() && !kova::sameText(settings->plavikProcessType()->getText(), "None")) {
            plavikActive->setValue(true);
        }
        settings_.push_back(std::move(settings));
    }
}

void TProfile::loadSettings()
{
    for (const auto& settings : settings_) {
        settings->Load();
    }
}

bool TProfile::Save()
{
    // A fresh ini replaces the file as a whole; it is written through a temporary file and renamed, so
    // the old file stays until the new one is complete.
    kova::TIniFile ini(crypto::settingsIniCipher(), false);
    ini.writeString(profileSection, "name", name_);
    ini.writeInteger(profileSection, "color", color_);
    bool saved = true;
    for (const auto& settings : settings_) {
        saved = settings->Save() && saved;
    }
    return ini.saveToFile(profileIniPath()) && saved;
}

void TProfile::deleteFiles()
{
    kova::DeleteFile(profileIniPath());
    for (const auto& settings : settings_) {
        settings->deleteFile();
    }
}

}  // namespace vms_common::kova_core
