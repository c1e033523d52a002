// The client's own small settings file, "kovaclientsettings.ini" in the client settings folder, stored
// encrypted with the local key set. It keeps what must survive a restart whatever the user server says:
// the client's 64-bit identifier, the last user server, a display name and the remembered default login.
//
//   ClientSettings settings(env.directories.settingsDirectory + "kovaclientsettings.ini");  // loads
//   settings.setDefaultHost(host);
//   if (!settings.save()) ...     // the file keeps its old content; the change stays in memory
//
// File form: the one section "Settings" with "UniqueId" (decimal), "UserServerAddress", "Name",
// "DefaultUsername", "DefaultPassword", "DefaultHost" and "DefaultPort" (decimal). save writes exactly
// these; any other section of the file is dropped.
//
// UI thread only.
#pragma once

#include "common/base/ini/ini_file.h"

#include <cstdint>
#include <optional>
#include <string>

class ClientSettings {
public:
    static constexpr char kSection[] = "Settings";

    // Binds to the file and loads it. A missing file reads as all keys absent.
    explicit ClientSettings(const std::string& fileName);
    // Wipes the remembered password.
    ~ClientSettings();
    ClientSettings(const ClientSettings&) = delete;
    ClientSettings& operator=(const ClientSettings&) = delete;

    // Reads the file again. A file stored encrypted that does not decrypt with this installation's keys is
    // renamed aside ("<file>.<yyyymmdd-hhnnss>.undecryptable") and reads as missing. A damaged file (no ini
    // text: binary, text after a NUL, no section line, broken UTF-16; or a "UniqueId" that is no number) is
    // copied beside itself ("<file>.<yyyymmdd-hhnnss>.damaged", logged) and read for what it gives; when no
    // copy can be made, save refuses to replace it. Absent keys give "", identifier 0 and port 0; "Name" falls back to the
    // "UniqueId" text. A "UniqueId" that is not a decimal number reads as 0 (a new identifier is made) and
    // is logged.
    void load();
    // Writes the seven keys, replacing everything else in the file, and clears modified. False when the
    // file could not be written (logged); modified then stays set. A file that holds, encrypted, exactly what
    // would be written (as read or last written here, nothing set to another value since) is not written
    // again: each write is a key derivation on the login's path.
    bool save();

    // Each marks the settings modified when the value is another one.
    void setClientId(uint64_t id);
    void setUserServerAddress(const std::string& address);
    void setName(const std::string& name);
    void setDefaultUsername(const std::string& name);
    void setDefaultPassword(const std::string& password);
    void setDefaultHost(const std::string& host);

    uint64_t clientId() const { return clientId_; }
    const std::string& userServerAddress() const { return userServerAddress_; }
    const std::string& name() const { return name_; }
    const std::string& defaultUsername() const { return defaultUsername_; }
    // Secret: never logged or shown.
    const std::string& defaultPassword() const { return defaultPassword_; }
    const std::string& defaultHost() const { return defaultHost_; }
    int32_t defaultPort() const { return defaultPort_; }
    bool isModified() const { return modified_; }
    const std::string& fileName() const { return ini_.fileName(); }

private:
    // What save writes for the values held now, as an unencrypted ini's text.
    std::string valuesText() const;
    void writeValues(kova::TIniFile& ini) const;

    kova::TIniFile ini_;
    bool modified_ = false;
    uint64_t clientId_ = 0;
    std::string userServerAddress_;
    std::string name_;
    std::string defaultUsername_;
    std::string defaultPassword_;
    std::string defaultHost_;
    int32_t defaultPort_ = 0;
    // The file did not decrypt and could not be renamed aside: saving would destroy it.
    bool saveRefused_ = false;
    // The file holds, encrypted, what save would write for the values as they were read or last written.
    bool fileCurrent_ = false;
};

// The "UniqueId" text as an identifier: decimal digits only, at most 2^64 - 1; nothing otherwise (an
// empty text gives 0).
std::optional<uint64_t> parseClientId(const std::string& text);
