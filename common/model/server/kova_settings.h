// The server-wide settings of one recording server: description, retention times, transcoding quality,
// minimum free storage, video-tag limits, the management server it reports to, the failover store and
// the edge-recording work folder. The server fills it from its settings reply; the setup sends the edited
// values back as the value text:
//
//   TKovaSettings settings;
//   settings.DaysToStoreMatches->setValue(30);
//   std::string text = settings.toValueText();   // "Host1;30;;50;127.0.0.1;51410;..." (25 fields)
//   if (text.empty()) report(settings.refusedValueTextField());
//
// The value text has no escape, so a text value holding ";", CR, LF or NUL would shift the fields the
// server reads: toValueText then refuses (empty text, logged) and refusedValueTextField names the
// parameter; fromValueText rejects a text with more fields than the form has.
//
// Locking: assign, Load and the server-settings reply take the write lock; the value texts, getIniText
// and Save take none and rely on their callers (readers hold lockRead while they read a parameter).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/base/ini/ini_file.h"
#include "common/model/param/param_settings.h"

namespace kova {
class TReadWriteLock;
}

namespace vms_common::kova_core {

class TKovaSettings : public param::TKVSettings {
public:
    TKovaSettings();
    TKovaSettings(const TKovaSettings& other);
    TKovaSettings& operator=(const TKovaSettings&) = delete;
    ~TKovaSettings() override;

    // The installation's default management-server password for new settings objects: a setting of the
    // installation, read from its configuration at start (empty until then; never built in, never logged).
    static void setDefaultManagementPassword(const std::string& password);
    static std::string defaultManagementPassword();

    void lockRead();
    void unlockRead();
    void lockWrite();
    void unlockWrite();

    // Under this object's write lock only: the other's ini document and the text of every parameter.
    TKovaSettings& assign(const TKovaSettings& other);
    // The parameter set's own form stays callable beside it.
    using TKVSettings::assign;
    // The extra ini document enciphered as it travels to the server (site key set; empty without one),
    // and back from a server's text (one that does not decipher changes nothing). No lock.
    std::string getIniText() const;
    void setIniText(const std::string& text);
    void setDescription(const std::string& description);

    // 25 fields joined by ";"; empty (and logged) when a text value cannot stand in the form.
    std::string toValueText() const;
    // Sets the parameters of the fields present (field 2 is unused); a text with more than 25 fields is
    // rejected whole, since a ";" inside a value shifted its fields.
    void fromValueText(const std::string& text);
    // 24 fields: the failover password left empty and the management user name left out.
    std::string toShortValueText() const;
    // The name of the first parameter whose text holds ";", CR, LF or NUL; empty when the value text can
    // be built.
    std::string refusedValueTextField() const;

    // Writes the stored parameters to fileName (section "Settings", encrypted), replacing the file
    // atomically. False (logged) when it could not be written.
    bool Save();
    // Reads them back under the write lock. False when fileName names no file or reading failed.
    bool Load();

private:
    std::unique_ptr<kova::TReadWriteLock> lock;

public:
    param::TKVParamText* KovaDescription;
    param::TKVParamText* KovaTitle;
    param::TKVParamText* KovaVersion;
    param::TKVParamInteger* DaysToStoreMatches;
    param::TKVParamInteger* TranscodingQuality;
    param::TKVParamText* PlavikAvailableCountries;
    param::TKVParamText* PlavikInstalledCountries;
    param::TKVParamText* ManagementServerAddress;
    param::TKVParamInteger* ManagementServerPort;
    param::TKVParamText* ManagementServerUsername;
    param::TKVParamText* ManagementServerPassword;
    param::TKVParamInteger* DaysToStorePOSMessages;
    param::TKVParamInteger* PersonExpirationDate;
    param::TKVParamText* UniqueId;
    param::TKVParamInteger* PlaybackLimit;
    param::TKVParamBoolean* MinimumStorageEnabled;
    param::TKVParamInteger* MinimumStorage;
    param::TKVParamInteger* MinimumStorageThreshold;
    param::TKVParamInteger* ClipsRetentionSize;
    param::TKVParamInteger* ClipsRetentionTime;
    param::TKVParamText* FailoverStorePath;
    param::TKVParamText* FailoverOsUsername;
    param::TKVParamText* FailoverOsPassword;
    param::TKVParamInteger* VideoTagStartOffset;
    param::TKVParamInteger* ExternalDBRetentionTime;
    param::TKVParamBoolean* DorskSupport;
    param::TKVParamText* EdgeTempPath;
    param::TKVParamInteger* VideoTagMaxStorage;
    param::TKVParamInteger* PostEventVideoTag;

    // The file of Save and Load; empty until its owner sets it.
    std::string fileName;

private:
    // The parameters of the value text in field order; null for the unused field 2.
    std::vector<param::TKVParam*> valueFields() const;
    // The parameters Save and Load keep in the file.
    std::vector<param::TKVParam*> storedParams() const;

    // An extra ini document the server sends with its settings; stored plain and copied, not interpreted.
    kova::TIniFile iniFile;
};

}  // namespace vms_common::kova_core
