#include "common/model/pos/pos_settings.h"

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::pos {

namespace {

constexpr const char* kConnectionSection = "POSConnection";
constexpr const char* kPumpSectionPrefix = "PumpSetting";
constexpr int kKeysPerLink = 6;

// The key order of one link, as written and as read by index.
constexpr const char* kLinkKeys[kKeysPerLink] = {"DeviceId",      "Preset1",       "Preset2",
                                                 "GrabImageTime", "TimeToPreset2", "TimeToHomePreset"};
// What a missing or unreadable key reads as, in the order of kLinkKeys.
constexpr int kLinkReadDefaults[kKeysPerLink] = {0, 1, 2, 3, 2, 3};

std::string linkKey(const char* name, size_t index)
{
    return std::string(name) + "." + std::to_string(index);
}

}  // namespace

TPumpDeviceSettings::TPumpDeviceSettings() = default;

TPumpDeviceSettings::~TPumpDeviceSettings() = default;

void TPumpDeviceSettings::change(int& field, int value)
{
    if (field == value) {
        return;
    }
    field = value;
    if (onChanged) {
        onChanged(this);
    }
}

void TPumpDeviceSettings::setDeviceId(int value)
{
    change(deviceId, value);
}

void TPumpDeviceSettings::setPreset1(int value)
{
    change(preset1, value);
}

void TPumpDeviceSettings::setPreset2(int value)
{
    change(preset2, value);
}

void TPumpDeviceSettings::setGrabImageTime(int value)
{
    change(grabImageTime, value);
}

void TPumpDeviceSettings::setTimeToPreset2(int value)
{
    change(timeToPreset2, value);
}

void TPumpDeviceSettings::setTimeToHomePreset(int value)
{
    change(timeToHomePreset, value);
}

TPumpSettings::TPumpSettings() = default;

TPumpSettings::~TPumpSettings() = default;

TPumpDeviceSettings* TPumpSettings::findDevice(int deviceId) const
{
    for (TPumpDeviceSettings* link : devices) {
        if (link != nullptr && link->deviceId == deviceId) {
            return link;
        }
    }
    return nullptr;
}

void TPumpSettings::loadFromIni(kova::TIniFile& ini, const std::string& section)
{
    devices.Clear();
    const size_t linkCount = ini.getKeys(section).size() / kKeysPerLink;
    for (size_t i = 0; i < linkCount; ++i) {
        auto link = std::make_unique<TPumpDeviceSettings>();
        link->setDeviceId(ini.readInteger(section, linkKey(kLinkKeys[0], i), kLinkReadDefaults[0]));
        link->setPreset1(ini.readInteger(section, linkKey(kLinkKeys[1], i), kLinkReadDefaults[1]));
        link->setPreset2(ini.readInteger(section, linkKey(kLinkKeys[2], i), kLinkReadDefaults[2]));
        link->setGrabImageTime(ini.readInteger(section, linkKey(kLinkKeys[3], i), kLinkReadDefaults[3]));
        link->setTimeToPreset2(ini.readInteger(section, linkKey(kLinkKeys[4], i), kLinkReadDefaults[4]));
        link->setTimeToHomePreset(ini.readInteger(section, linkKey(kLinkKeys[5], i), kLinkReadDefaults[5]));
        // Bound only now, so that filling the link raises no change.
        link->onChanged = [this](void* changed) {
            if (onChanged) {
                onChanged(changed);
            }
        };
        devices.Add(link.release());
    }
}

void TPumpSettings::saveToIni(kova::TIniFile& ini, const std::string& section) const
{
    size_t index = 0;
    for (const TPumpDeviceSettings* link : devices) {
        if (link == nullptr) {
            continue;
        }
        const int values[kKeysPerLink] = {link->deviceId,      link->preset1,       link->preset2,
                                          link->grabImageTime, link->timeToPreset2, link->timeToHomePreset};
        for (int k = 0; k < kKeysPerLink; ++k) {
            ini.writeInteger(section, linkKey(kLinkKeys[k], index), values[k]);
        }
        ++index;
    }
}

TPOSSettings::TPOSSettings() : lock_(std::make_unique<kova::TReadWriteLock>())
{
}

TPOSSettings::~TPOSSettings()
{
    crypto::wipe(password);
}

void TPOSSettings::lockRead()
{
    lock_->lockRead();
}

void TPOSSettings::unlockRead()
{
    lock_->unlockRead();
}

void TPOSSettings::lockWrite()
{
    lock_->lockWrite();
}

void TPOSSettings::unlockWrite()
{
    lock_->unlockWrite();
}

void TPOSSettings::setActive(bool value)
{
    if (active != value) {
        active = value;
        modified = true;
    }
}

void TPOSSettings::setHost(const std::string& value)
{
    if (host != value) {
        host = value;
        modified = true;
    }
}

void TPOSSettings::setPort(uint16_t value)
{
    if (port != value) {
        port = value;
        modified = true;
    }
}

void TPOSSettings::setUsername(const std::string& value)
{
    if (username != value) {
        username = value;
        modified = true;
    }
}

void TPOSSettings::setPassword(const std::string& value)
{
    if (password != value) {
        crypto::wipe(password);
        password = value;
        modified = true;
    }
}

void TPOSSettings::setModified(void* /*changed*/)
{
    modified = true;
}

TPumpSettings* TPOSSettings::findPump(int number) const
{
    for (TPumpSettings* pump : pumps) {
        if (pump != nullptr && pump->number == number) {
            return pump;
        }
    }
    return nullptr;
}

TPumpDeviceSettings* TPOSSettings::findPumpDevice(int number, int deviceId) const
{
    const TPumpSettings* pump = findPump(number);
    return pump != nullptr ? pump->findDevice(deviceId) : nullptr;
}

int TPOSSettings::getPreset1(int number, int deviceId) const
{
    const TPumpDeviceSettings* link = findPumpDevice(number, deviceId);
    return link != nullptr ? link->preset1 : -1;
}

int TPOSSettings::getPreset2(int number, int deviceId) const
{
    const TPumpDeviceSettings* link = findPumpDevice(number, deviceId);
    return link != nullptr ? link->preset2 : -1;
}

int TPOSSettings::getGrabImageTime(int number, int deviceId) const
{
    const TPumpDeviceSettings* link = findPumpDevice(number, deviceId);
    return link != nullptr ? link->grabImageTime : -1;
}

int TPOSSettings::getTimeToPreset2(int number, int deviceId) const
{
    const TPumpDeviceSettings* link = findPumpDevice(number, deviceId);
    return link != nullptr ? link->timeToPreset2 : -1;
}

int TPOSSettings::getTimeToHomePreset(int number, int deviceId) const
{
    const TPumpDeviceSettings* link = findPumpDevice(number, deviceId);
    return link != nullptr ? link->timeToHomePreset : -1;
}

void TPOSSettings::loadFromIni(kova::TIniFile& ini)
{
    try {
        const std::vector<std::string> sections = ini.getSections();
        pumps.Clear();
        std::set<int> loadedNumbers;
        for (const std::string& section : sections) {
            if (section == kConnectionSection) {
                active = ini.readBool(section, "Active", true);
                host = ini.readString(section, "Host", "");
                const int readPort = ini.readInteger(section, "Port", kDefaultPort);
                if (readPort < 0 || readPort > 0xFFFF) {
                    logger::Logger::instance().warningf("POS settings: port %d is out of range, %u is used", readPort,
                                                        static_cast<unsigned>(kDefaultPort));
                    port = kDefaultPort;
                } else {
                    port = static_cast<uint16_t>(readPort);
                }
                username = ini.readString(section, "Username", "");
                crypto::wipe(password);
                password = ini.readString(section, "Password", "");
                continue;
            }
            const size_t at = section.find(kPumpSectionPrefix);
            if (at == std::string::npos) {
                continue;
            }
            const unsigned read = kova::strToUIntDef(
                section.substr(at + std::char_traits<char>::length(kPumpSectionPrefix)), static_cast<unsigned>(-1));
            if (read == static_cast<unsigned>(-1)) {
                continue;
            }
            const int number = static_cast<int>(read);
            if (!loadedNumbers.insert(number).second) {
                logger::Logger::instance().warningf("POS settings: section [%s] repeats pump %d and is skipped",
                                                    section.c_str(), number);
                continue;
            }
            auto pump = std::make_unique<TPumpSettings>();
            pump->number = number;
            pump->onChanged = [this](void* changed) { setModified(changed); };
            pump->loadFromIni(ini, section);
            pumps.Add(pump.release());
        }
    } catch (const std::exception&) {
        logger::logCaughtException("loadFromIni", logger::ExceptionLogLevel::Critical);
    }
}

void TPOSSettings::saveToIni(kova::TIniFile& ini) const
{
    try {
        ini.writeBool(kConnectionSection, "Active", active);
        ini.writeString(kConnectionSection, "Host", host);
        ini.writeInteger(kConnectionSection, "Port", port);
        ini.writeString(kConnectionSection, "Username", username);
        ini.writeString(kConnectionSection, "Password", password);
        for (const TPumpSettings* pump : pumps) {
            if (pump != nullptr) {
                pump->saveToIni(ini, kPumpSectionPrefix + std::to_string(pump->number));
            }
        }
    } catch (const std::exception&) {
        logger::logCaughtException("saveToIni", logger::ExceptionLogLevel::Critical);
    }
}

void TPOSSettings::load()
{
    kova::TIniFile ini(fileName, crypto::settingsIniCipher(), false);
    loadFromIni(ini);
}

bool TPOSSettings::save() const
{
    if (fileName.empty()) {
        return false;
    }
    // Built apart from the file and renamed over it, so the old file is replaced whole (no stale
    // sections) and never lost when the write fails.
    kova::TIniFile ini(crypto::settingsIniCipher(), false);
    saveToIni(ini);
    return ini.saveToFile(fileName);
}

bool readPosSettingsText(TPOSSettings& settings, const std::string& text)
{
    std::optional<std::string> plain = kova_core::decipherFromPeer(text, "TPOSSettings::loadFromIni");
    if (!plain) {
        return false;
    }
    kova::TIniFile ini(nullptr, false);
    ini.setText(*plain);
    crypto::wipe(*plain);
    settings.loadFromIni(ini);
    return true;
}

}  // namespace vms_common::pos
