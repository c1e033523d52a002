#include "client/app/client_settings.h"

#include "common/platform/platform_files.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

// The name beside the file for a kept copy: "<file>.<yyyymmdd-hhnnss>[-n].<kind>", the first free one.
std::string settingsAsideName(const std::string& fileName, const std::string& stamp, int attempt, const char* kind)
{
    return fileName + "." + stamp + (attempt > 0 ? "-" + std::to_string(attempt) : std::string()) + "." + kind;
}

// A file that is stored encrypted but does not decrypt with this installation's keys (a lost or replaced
// key file) is renamed aside rather than overwritten, so that it can still be recovered with the right
// keys. False when it is still in place.
bool settingsKeepAside(const std::string& fileName)
{
    auto& log = vms_common::logger::Logger::instance();
    const std::string stamp = kova::TDateTime::nowUtc().format("yyyymmdd-hhnnss");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = settingsAsideName(fileName, stamp, attempt, "undecryptable");
        const int error = vexor::platform::moveNoReplace(fileName, aside);
        if (error == 0) {
            log.errorf("%s: %s does not decrypt with this installation's keys; kept as %s", "ClientSettings::load",
                       fileName.c_str(), aside.c_str());
            return true;
        }
        if (error != EEXIST) {
            log.errorf("%s: %s does not decrypt and could not be kept aside (%s); it is not overwritten",
                       "ClientSettings::load", fileName.c_str(), std::strerror(error));
            return false;
        }
    }
    return false;
}

// A damaged file (no ini at all, or an identifier that is no number) is read for what it still gives and
// replaced at the next save; a copy of it is kept beside it first, so that what it held can be looked at.
// False when no copy could be made: saving would then destroy the only one.
bool settingsKeepDamagedCopy(const std::string& fileName, const char* damage)
{
    auto& log = vms_common::logger::Logger::instance();
    const std::string stamp = kova::TDateTime::nowUtc().format("yyyymmdd-hhnnss");
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string copy = settingsAsideName(fileName, stamp, attempt, "damaged");
        const int error = vexor::platform::copyFile(fileName, copy, false);
        if (error == 0) {
            log.warningf("%s: %s is damaged (%s); a copy is kept as %s before it is replaced", "ClientSettings::load",
                         fileName.c_str(), damage, copy.c_str());
            return true;
        }
        if (error != EEXIST) {
            log.errorf("%s: %s is damaged (%s) and could not be copied (%s); it is not overwritten",
                       "ClientSettings::load", fileName.c_str(), damage, std::strerror(error));
            return false;
        }
    }
    return false;
}

}  // namespace

std::optional<uint64_t> parseClientId(const std::string& text)
{
    if (text.empty()) {
        return 0;
    }
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

ClientSettings::ClientSettings(const std::string& fileName) : ini_(fileName, crypto::settingsIniCipher(), false)
{
    load();
}

ClientSettings::~ClientSettings()
{
    crypto::wipe(defaultPassword_);
}

void ClientSettings::load()
{
    std::string stored;
    std::optional<std::string> plain;
    fileCurrent_ = false;
    saveRefused_ = false;
    bool damaged = false;
    const int readError = vexor::platform::readFileLocked(ini_.fileName(), stored);
    if (readError != 0 && readError != ENOENT && readError != ENOTDIR) {
        // A pipe, a device or a huge file in its place: the defaults hold (and saves are refused as well).
        vms_common::logger::Logger::instance().errorf("%s: %s is refused, the defaults hold: %s",
                                                      "ClientSettings::load", ini_.fileName().c_str(),
                                                      vexor::platform::receivedFileRefusal(readError).c_str());
    }
    if (readError == 0 && !stored.empty()) {
        if (crypto::hasEncryptedPrefix(stored)) {
            plain = crypto::tryDecrypt(stored);
        }
        if (crypto::hasEncryptedPrefix(stored) && !plain) {
            ini_.clear();
            saveRefused_ = !settingsKeepAside(ini_.fileName());
        } else if (!ini_.setTextChecked(stored)) {
            damaged = true;
            saveRefused_ = !settingsKeepDamagedCopy(ini_.fileName(), "no ini text");
        }
    }
    const std::string uniqueId = ini_.readString(kSection, "UniqueId", "");
    if (const std::optional<uint64_t> id = parseClientId(uniqueId)) {
        clientId_ = *id;
    } else {
        // A damaged identifier must not turn into some other machine's number: a new one is made.
        clientId_ = 0;
        vms_common::logger::Logger::instance().warningf(
            "%s: UniqueId '%s' in %s is not a decimal number; a new client identifier will be made",
            "ClientSettings::load", uniqueId.c_str(), ini_.fileName().c_str());
        if (!damaged) {
            saveRefused_ = !settingsKeepDamagedCopy(ini_.fileName(), "UniqueId is no number");
        }
    }
    userServerAddress_ = ini_.readString(kSection, "UserServerAddress", "");
    name_ = ini_.readString(kSection, "Name", "");
    if (name_.empty()) {
        name_ = uniqueId;
    }
    defaultUsername_ = ini_.readString(kSection, "DefaultUsername", "");
    crypto::wipe(defaultPassword_);
    defaultPassword_ = ini_.readString(kSection, "DefaultPassword", "");
    defaultHost_ = ini_.readString(kSection, "DefaultHost", "");
    defaultPort_ = ini_.readInteger(kSection, "DefaultPort", 0);
    // Only an encrypted file can stay: a plain one of an older version is written encrypted.
    if (plain) {
        kova::TIniFile read(nullptr, false);
        read.setText(*plain);
        std::string readText = read.getText();
        std::string written = valuesText();
        fileCurrent_ = readText == written;
        crypto::wipe(readText);
        crypto::wipe(written);
        crypto::wipe(*plain);
    }
}

void ClientSettings::writeValues(kova::TIniFile& ini) const
{
    ini.writeString(kSection, "UniqueId", std::to_string(clientId_));
    ini.writeString(kSection, "UserServerAddress", userServerAddress_);
    ini.writeString(kSection, "Name", name_);
    ini.writeString(kSection, "DefaultUsername", defaultUsername_);
    ini.writeString(kSection, "DefaultPassword", defaultPassword_);
    ini.writeString(kSection, "DefaultHost", defaultHost_);
    ini.writeInteger(kSection, "DefaultPort", defaultPort_);
}

std::string ClientSettings::valuesText() const
{
    kova::TIniFile ini(nullptr, false);
    writeValues(ini);
    return ini.getText();
}

bool ClientSettings::save()
{
    if (saveRefused_) {
        vms_common::logger::Logger::instance().errorf(
            "%s: %s not written: the file there does not decrypt and was not kept aside", "ClientSettings::save",
            ini_.fileName().c_str());
        return false;
    }
    if (!modified_ && fileCurrent_) {
        return true;
    }
    ini_.clear();
    writeValues(ini_);
    if (!ini_.updateFile()) {
        return false;
    }
    modified_ = false;
    fileCurrent_ = true;
    return true;
}

void ClientSettings::setClientId(uint64_t id)
{
    if (clientId_ == id) {
        return;
    }
    clientId_ = id;
    modified_ = true;
}

void ClientSettings::setUserServerAddress(const std::string& address)
{
    if (userServerAddress_ == address) {
        return;
    }
    userServerAddress_ = address;
    modified_ = true;
}

void ClientSettings::setName(const std::string& name)
{
    if (name_ == name) {
        return;
    }
    name_ = name;
    modified_ = true;
}

void ClientSettings::setDefaultUsername(const std::string& name)
{
    if (defaultUsername_ == name) {
        return;
    }
    defaultUsername_ = name;
    modified_ = true;
}

void ClientSettings::setDefaultPassword(const std::string& password)
{
    if (defaultPassword_ == password) {
        return;
    }
    crypto::wipe(defaultPassword_);
    defaultPassword_ = password;
    modified_ = true;
}

void ClientSettings::setDefaultHost(const std::string& host)
{
    if (defaultHost_ == host) {
        return;
    }
    defaultHost_ = host;
    modified_ = true;
}
