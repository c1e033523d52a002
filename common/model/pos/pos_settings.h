// The fuel-station POS link of one recording server: how the server reaches the point-of-sale system, and
// the fuel pumps with the dome cameras each one moves (licence-plate preset, person preset, three delays).
// The server acts on these settings; the client only shows and edits them. They travel as one ini text,
// enciphered whole with the site key set:
//
//   [POSConnection]            Active, Host, Port, Username, Password
//   [PumpSetting<number>]      DeviceId.<i>, Preset1.<i>, Preset2.<i>, GrabImageTime.<i>,
//                              TimeToPreset2.<i>, TimeToHomePreset.<i>   (i = 0, 1, ... per linked dome)
//
//   settings.lockWrite();                         // the server link's thread, per reply
//   readPosSettingsText(settings, textFromServer);
//   settings.unlockWrite();
//   { settings.lockRead(); copy = settings.findPump(3); ...; settings.unlockRead(); }   // the UI thread
//
// The operations take no lock: every reader and writer holds the record's lock on the matching side for the
// whole access, pumps and links included. Lock order: this record, then the server's device list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/base/lists/typed_list.h"

namespace kova {
class TIniFile;
class TReadWriteLock;
}  // namespace kova

namespace vms_common::pos {

// One pump-to-dome link. A changing setter calls onChanged with the link.
class TPumpDeviceSettings {
public:
    TPumpDeviceSettings();
    ~TPumpDeviceSettings();

    void setDeviceId(int value);
    void setPreset1(int value);
    void setPreset2(int value);
    void setGrabImageTime(int value);
    void setTimeToPreset2(int value);
    void setTimeToHomePreset(int value);

    int deviceId = -1;
    int preset1 = 1;  // licence-plate preset
    int preset2 = 2;  // person preset
    int grabImageTime = 2;  // seconds until the plate image is grabbed
    int timeToPreset2 = 2;  // seconds until the dome goes to preset2
    int timeToHomePreset = 2;  // seconds until the dome returns home
    std::function<void(void*)> onChanged;

private:
    void change(int& field, int value);
};

// One pump and its links, in key index order.
class TPumpSettings {
public:
    TPumpSettings();
    ~TPumpSettings();
    TPumpSettings(const TPumpSettings&) = delete;
    TPumpSettings& operator=(const TPumpSettings&) = delete;

    // The first link to that device, or null.
    TPumpDeviceSettings* findDevice(int deviceId) const;
    // Rebuilds the links from the section: key count / 6 links, read by index whatever the key names;
    // missing or unreadable values take 0, 1, 2, 3, 2, 3. Loading raises no change notification.
    void loadFromIni(kova::TIniFile& ini, const std::string& section);
    void saveToIni(kova::TIniFile& ini, const std::string& section) const;

    int number = -1;
    kova::TSharedSafeTypedList<TPumpDeviceSettings*> devices{true};
    std::function<void(void*)> onChanged;
};

// The POS connection and the pumps of one recording server.
class TPOSSettings {
public:
    static constexpr uint16_t kDefaultPort = 7500;

    TPOSSettings();
    // Zeroes the password.
    ~TPOSSettings();
    TPOSSettings(const TPOSSettings&) = delete;
    TPOSSettings& operator=(const TPOSSettings&) = delete;

    void lockRead();
    void unlockRead();
    void lockWrite();
    void unlockWrite();

    // Each sets modified only when the value changes.
    void setActive(bool value);
    void setHost(const std::string& value);
    void setPort(uint16_t value);
    void setUsername(const std::string& value);
    void setPassword(const std::string& value);
    // Sets modified (the argument, a changed link, is not read); bound into every loaded pump.
    void setModified(void* changed);

    // The first pump with that number, or null.
    TPumpSettings* findPump(int number) const;
    // The first pump with that number, then its first link to the device; null when either is missing.
    TPumpDeviceSettings* findPumpDevice(int number, int deviceId) const;
    // The link's value, or -1 when findPumpDevice finds none.
    int getPreset1(int number, int deviceId) const;
    int getPreset2(int number, int deviceId) const;
    int getGrabImageTime(int number, int deviceId) const;
    int getTimeToPreset2(int number, int deviceId) const;
    int getTimeToHomePreset(int number, int deviceId) const;

    // Replaces the pumps, and the connection fields when the ini has "POSConnection" (without touching
    // modified). A pump number already loaded from an earlier section is skipped and logged, so that the
    // next save does not merge two pumps into one section; a port outside 0 to 65535 reads as 7500 (logged).
    void loadFromIni(kova::TIniFile& ini);
    // Writes "POSConnection" and one section per pump; other keys of the ini stay.
    void saveToIni(kova::TIniFile& ini) const;
    // fileName as an ini enciphered with the local key set; a missing file gives no pumps.
    void load();
    // Replaces fileName by this record's ini, enciphered with the local key set (nothing without a name);
    // false when it could not be written.
    bool save() const;

    bool active = false;
    std::string fileName;
    std::string host;
    uint16_t port = kDefaultPort;
    std::string username;
    std::string password;  // plain in memory only; travels inside the enciphered text
    bool modified = false;
    kova::TSafeTypedList<TPumpSettings*> pumps{true};

private:
    std::unique_ptr<kova::TReadWriteLock> lock_;
};

// Loads a text of the recording server (enciphered with the site key set) into the record; the caller
// holds the record's write lock. A text that carries the enciphered form but does not decipher changes
// nothing and gives false (logged).
bool readPosSettingsText(TPOSSettings& settings, const std::string& text);

}  // namespace vms_common::pos
