// One intercom server of a recording server with its stations (call points), and the list of a server's
// intercom servers. The whole record travels between client and server as one enciphered ini text
// (section "intercom", station keys "station.<index>.<name>").
//
//   IntercomSettings intercom;
//   intercom.fromIniText(textFromServer);
//   for (int i = 0; i < intercom.stationCount(); ++i) show(intercom.stationAt(i));
//
// Stations read from a text stop at the first index that has none of the station keys, and at
// kMaxStations: a count from a peer never sizes an allocation by itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/base/lists/typed_list.h"
#include "common/base/models/generic_model.h"

namespace kova {
class TIniFile;
class TReadWriteLock;
}  // namespace kova

namespace vms_common::kova_core {

struct IntercomStation {
    std::string macAddress;
    std::string callNumber;
    std::string name;
    std::string rtpPort;
    // 0 when no camera is linked.
    int32_t cameraDeviceId = 0;
    uint64_t cameraServerId = 0;
    // The linked camera's "CameraUid"; filled by the device setup, not stored in the ini text.
    std::string cameraUid;
    std::string cameraAddress;
    // Copied with the station; not stored.
    bool flag = false;
};

using IntercomStationList = kova::TSharedSafeTypedList<IntercomStation*>;

class IntercomSettings {
public:
    // The most stations a text can give a record.
    static constexpr int32_t kMaxStations = 1024;

    IntercomSettings();
    IntercomSettings(const IntercomSettings& other);
    IntercomSettings& operator=(const IntercomSettings&) = delete;
    ~IntercomSettings();

    // Copies the header fields and the stations; fileName, hidden and isNew stay.
    void assign(const IntercomSettings& other);
    // Replaces the stations by copies of the given ones, under the own list's exclusive lock. The given
    // list is read without its lock.
    void setStations(const IntercomStationList& list);
    // Deletes the stations without taking the lock.
    void clearStations();
    int32_t stationCount() const;
    // Null for an index outside the list.
    IntercomStation* stationAt(int32_t index) const;
    IntercomStation* findStationByMac(const std::string& macAddress) const;
    // The record takes ownership.
    void addStation(IntercomStation* station);
    // Never null; owns its stations.
    IntercomStationList* getStations() const { return stations.get(); }

    // Section "intercom". A null ini does nothing.
    void saveToIni(kova::TIniFile* ini);
    void loadFromIni(kova::TIniFile* ini);
    // The ini text enciphered for the server (site key set; empty without one), and back (a text that
    // does not decipher changes nothing).
    std::string toIniText();
    void fromIniText(const std::string& text);
    // fileName := path, then the encrypted file (when it exists) is read.
    void loadFromFile(const std::string& path);
    // Writes the record into fileName (encrypted) when that changes it.
    void save();
    // False without a log when there is no such file.
    bool deleteFile();
    // Header fields and stations (without cameraUid, cameraAddress and flag) equal.
    bool equals(const IntercomSettings& other) const;

private:
    std::unique_ptr<IntercomStationList> stations;

public:
    std::string fileName;
    // The intercom server's id on the recording server (decimal text).
    std::string id;
    std::string deviceType;
    std::string deviceFirmware;
    std::string deviceName;
    std::string ipAddress;
    // Leaves the client only inside the enciphered ini text.
    std::string adminPassword;
    std::string blockNumber = "00";
    int32_t port = 0;
    bool hidden = false;
    bool isNew = false;
};

class IntercomSettingsList : public GenericModel {
public:
    IntercomSettingsList(bool ownsItems, bool threadSafe);
    IntercomSettingsList(const IntercomSettingsList&) = delete;
    IntercomSettingsList& operator=(const IntercomSettingsList&) = delete;
    ~IntercomSettingsList() override;

    void clear();
    void remove(IntercomSettings* record);
    int32_t currentIndex() const;
    void setCurrentIndex(int32_t index);
    // The first record whose id text is exactly the number's decimal text ("07" is not 7).
    IntercomSettings* findById(int32_t id) const;
    bool isIpAddressUsedByOther(const std::string& address) const;
    bool equals(const IntercomSettingsList& other) const;
    void sortByName(bool ascending);
    void sortByIpAddress(bool ascending);
    void sortByType(bool ascending);
    // Copies of the other list's records, sorted again as last sorted; keeps the current record by id.
    void assign(const IntercomSettingsList& other);

    // The direction of the last sort of any list of this class (separate from the I/O module list's).
    static std::atomic<bool> sortAscending;

    std::unique_ptr<kova::TypedList<IntercomSettings*>> items;
    IntercomSettings* current = nullptr;
    std::unique_ptr<kova::TReadWriteLock> lock;
    int32_t sortColumn = 0;
};

}  // namespace vms_common::kova_core
