/*
 * Moves one set of FTP settings between its fields and an ini section, for the exchange with the
 * server and for a local file. loadFromIni and saveToIni do the field work under the record's
 * lock; the text and file methods prepare an ini object around them and see to the ciphers. The
 * setters work without the lock and note a change in modified, which loading and saving leave as
 * it is.
 */
#include "common/macros/ftp/ftp_settings.h"

#include <exception>
#include <optional>

#include "common/base/ini/ini_file.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core {

namespace {

constexpr const char* kFtpSection = "FTP";
constexpr int kFtpDefaultPort = 21;

}  // namespace

TFtpSettings::TFtpSettings() : lock_(std::make_unique<kova::TReadWriteLock>())
{
}

TFtpSettings& TFtpSettings::operator=(const TFtpSettings& other)
{
    if (this == &other) {
        return *this;
    }
    // Only this record's lock is taken, so the caller must keep other from changing during the
    // copy.
    kova::TWriteLocker writer(*lock_);
    fileName = other.fileName;
    active = other.active;
    host = other.host;
    port = other.port;
    userName = other.userName;
    password = other.password;
    return *this;
}

TFtpSettings::~TFtpSettings() = default;

void TFtpSettings::loadFromIni(kova::TIniFile& ini)
{
    kova::TWriteLocker writer(*lock_);
    // The fields are assigned one by one: an exception while reading FTPPort leaves active and
    // host new, and port and the fields after it as they were.
    try {
        active = ini.readBool(kFtpSection, "FTPActive", false);
        host = ini.readString(kFtpSection, "FTPHost", "");
        // Read as an int so that the range can be checked before narrowing: 70000 would otherwise
        // become 4464. Port 0 is accepted.
        const int readPort = ini.readInteger(kFtpSection, "FTPPort", kFtpDefaultPort);
        if (readPort < 0 || readPort > 0xFFFF) {
            // Never its low 16 bits: a port nobody configured.
            vms_common::logger::Logger::instance().warningf("FTP settings: port %d is out of range, %d is used",
                                                            readPort, kFtpDefaultPort);
            port = kFtpDefaultPort;
        } else {
            port = static_cast<uint16_t>(readPort);
        }
        userName = ini.readString(kFtpSection, "FTPUserName", "");
        password = ini.readString(kFtpSection, "FTPPassword", "");
        path = ini.readString(kFtpSection, "FTPPath", "");
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("loadFromIni", vms_common::logger::ExceptionLogLevel::Critical);
    }
}

void TFtpSettings::saveToIni(kova::TIniFile& ini)
{
    kova::TReadLocker reader(*lock_);
    try {
        ini.writeBool(kFtpSection, "FTPActive", active);
        ini.writeString(kFtpSection, "FTPHost", host);
        ini.writeInteger(kFtpSection, "FTPPort", port);
        ini.writeString(kFtpSection, "FTPUserName", userName);
        ini.writeString(kFtpSection, "FTPPassword", password);
        ini.writeString(kFtpSection, "FTPPath", path);
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("saveToIni", vms_common::logger::ExceptionLogLevel::Critical);
    }
}

bool TFtpSettings::loadFromText(const std::string& text)
{
    // Deciphered before any field is touched, so a false return leaves the record as it was. True
    // does not mean that every key was there.
    const std::optional<std::string> plain = decipherFromPeer(text, "TFtpSettings::loadFromText");
    if (!plain) {
        return false;
    }
    kova::TIniFile ini(nullptr, false);
    ini.setText(*plain);
    loadFromIni(ini);
    return true;
}

std::string TFtpSettings::toText()
{
    // This ini text holds the password in the clear until it is enciphered below, so it must not
    // be logged.
    kova::TIniFile ini(nullptr, false);
    saveToIni(ini);
    return encipherForPeer(ini.getText(), "TFtpSettings::toText");
}

void TFtpSettings::loadFromFile()
{
    // fileName has to be set before this call; it is read before loadFromIni takes the lock.
    kova::TIniFile ini(fileName, crypto::settingsIniCipher(), false);
    loadFromIni(ini);
}

bool TFtpSettings::saveToFile()
{
    kova::TIniFile ini(fileName, crypto::settingsIniCipher(), false);
    saveToIni(ini);
    // saveToIni only fills the ini object; this call decides the result the caller sees.
    return ini.updateFile();
}

void TFtpSettings::setActive(bool value)
{
    // Setting the value already held does not mark the record modified.
    if (active != value) {
        active = value;
        modified = true;
    }
}

void TFtpSettings::setHost(const std::string& value)
{
    if (host != value) {
        host = value;
        modified = true;
    }
}

void TFtpSettings::setUserName(const std::string& value)
{
    if (userName != value) {
        userName = value;
        modified = true;
    }
}

void TFtpSettings::setPassword(const std::string& value)
{
    if (password != value) {
        password = value;
        modified = true;
    }
}

// No guard object is returned, so the caller must reach unlockRead on every path, early returns
// and exceptions included.
void TFtpSettings::lockRead()
{
    lock_->lockRead();
}

void TFtpSettings::unlockRead()
{
    lock_->unlockRead();
}

void TFtpSettings::lockWrite()
{
    lock_->lockWrite();
}

void TFtpSettings::unlockWrite()
{
    lock_->unlockWrite();
}

}  // namespace vms_common::kova_core
