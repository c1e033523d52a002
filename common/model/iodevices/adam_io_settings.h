// The configuration of one network I/O module (AdamIO family or Wago) that a recording server polls,
// and the list of a server's modules.
//
//   AdamIOSettings module;
//   module.fromIniText(textFromServer);          // enciphered ini text, section "IODevice"
//   for (int i = 0; i < module.inputCount(); ++i) ...
//   server.send(module.toIniText());
//
// The module's mutex guards the parameter values in the copy constructor, inputCount/outputCount and the
// ini reader and writer; the plain accessors take no lock (lock()/unlock() group several of them).
// The list never takes its own lock except for the other list in equals(): the recording-server link
// holds it exclusively while it rebuilds a server's list, readers hold it shared.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/base/lists/typed_list.h"
#include "common/base/models/generic_model.h"
#include "common/model/param/param_settings.h"

namespace kova {
class StringList;
class TIniFile;
class TMutex;
class TReadWriteLock;
}  // namespace kova

namespace vms_common::kova_core {

class AdamIOSettings : protected param::TKVSettings {
public:
    AdamIOSettings();
    // The defaults first, then (holding the new module's mutex) fileName, hidden, isNew and the text value
    // of every parameter of the source.
    AdamIOSettings(const AdamIOSettings& other);
    AdamIOSettings& operator=(const AdamIOSettings&) = delete;
    ~AdamIOSettings() override;

    void lock();
    void unlock();

    // The "ServerId" text as an unsigned decimal number; 0 (and a log line) when it is not one.
    uint64_t getServerId() const;
    void setServerId(uint64_t serverId);
    int32_t getId() const;
    // Bounded: values below 0 become 0.
    void setId(int32_t id);
    std::string getLocationName() const;
    void setLocationName(const std::string& name);
    std::string getDeviceName() const;
    void setDeviceName(const std::string& name);
    std::string getIpAddress() const;
    void setIpAddress(const std::string& address);
    std::string getDeviceType() const;
    void setDeviceType(const std::string& type);
    bool getPollingActive() const;
    void setPollingActive(bool active);

    // Digital inputs and outputs of the module's model ("DeviceType", compared case-sensitively); 0 for
    // an unknown model.
    int32_t inputCount() const;
    int32_t outputCount() const;

    // Section "IODevice". A null ini does nothing. Failures of the ini are logged, not thrown.
    void loadFromIni(kova::TIniFile* ini);
    void saveToIni(kova::TIniFile* ini);
    // The ini text of the module enciphered for the server (site key set; empty without one), and back
    // (a text that does not decipher changes nothing).
    std::string toIniText();
    void fromIniText(const std::string& text);
    // Writes the module into its file (encrypted) when that changes it.
    void save();
    // Deletes the module's file; a missing file is logged at debug level.
    void deleteSettings();
    // Same hidden flag and the same text of every parameter; fileName and isNew are not compared.
    bool equals(const AdamIOSettings& other) const;

    // The module's own ini file for save and deleteSettings; empty unless its owner sets it.
    std::string fileName;
    // Set by the device setup's filter; list views skip hidden modules.
    bool hidden = false;
    // Created or copied by the device setup and not yet known to the server.
    bool isNew = false;

private:
    param::TKVParamText* ServerId = nullptr;
    param::TKVParamInteger* Id = nullptr;
    param::TKVParamText* LocationName = nullptr;
    param::TKVParamText* DeviceName = nullptr;
    param::TKVParamText* IpAddress = nullptr;
    param::TKVParamText* DeviceType = nullptr;
    param::TKVParamBoolean* PollingActive = nullptr;
    std::unique_ptr<kova::TMutex> mutex;
};

class AdamIOSettingsList : public GenericModel {
public:
    AdamIOSettingsList(bool ownsItems, bool threadSafe);
    AdamIOSettingsList(const AdamIOSettingsList&) = delete;
    AdamIOSettingsList& operator=(const AdamIOSettingsList&) = delete;
    ~AdamIOSettingsList() override;

    // The distinct non-empty location names in list order (a cache owned by the list).
    kova::StringList* getLocationNames();
    AdamIOSettings* findById(int32_t id) const;
    AdamIOSettings* findByServerAndId(uint64_t serverId, int32_t id) const;
    // The first non-empty device name among the modules with that id; empty when none.
    std::string deviceNameById(int32_t id) const;
    int32_t currentIndex() const;
    // Null for an index outside the list.
    void setCurrentIndex(int32_t index);
    // True when a module other than the current one has exactly this address.
    bool isIpAddressUsedByOther(const std::string& address) const;
    // Holds the other list's lock shared (when it has one): same count and equal modules in order.
    bool equals(const AdamIOSettingsList& other) const;
    void clear();
    // Erases the module (deleted when owned); current moves to the next module, else to the last one.
    void remove(AdamIOSettings* module);
    void sortByName(bool ascending);
    void sortByIpAddress(bool ascending);
    void sortByType(bool ascending);
    // Copies of the other list's modules, sorted again as last sorted; keeps the current module by id.
    // The other list is not locked: its users hold the locks.
    void assign(const AdamIOSettingsList& other);

    // The direction of the last sort of any list of this class, used again by assign.
    static std::atomic<bool> sortAscending;

    std::unique_ptr<kova::StringList> locationNames;
    std::unique_ptr<kova::TypedList<AdamIOSettings*>> items;
    // Points into items or is null; never owns.
    AdamIOSettings* current = nullptr;
    // Only for thread-safe lists; taken by its users, not by the list.
    std::unique_ptr<kova::TReadWriteLock> lock;
    // 0 name, 1 IP address, 2 type.
    int32_t sortColumn = 0;
};

}  // namespace vms_common::kova_core
