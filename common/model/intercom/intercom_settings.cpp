/*
 * Keeps intercom records with their stations and moves them between memory, ini texts and files.
 * saveToIni and loadFromIni hold the mapping between fields and keys, so a new stored field has to
 * be added to both. Each record's stations sit in a list with its own read-write lock, which
 * saving, loading, comparing and replacing take; the small station accessors do not take it here.
 * A list of records also keeps a pointer to the current one, which must be reset or moved whenever
 * records are deleted.
 */
#include "common/model/intercom/intercom_settings.h"

#include <exception>

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/functions/model_functions.h"
#include "common/model/iodevices/record_ini_text.h"
#include "common/model/iodevices/settings_list_ops.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

namespace {

constexpr const char* kIntercomSection = "intercom";

// The station keys in the order they are written.
constexpr const char* kStationKeys[] = {"macAddress",     "callNumber",    "name",   "cameraServerId",
                                        "cameraDeviceId", "cameraAddress", "rtpPort"};

// Index 2 with "name" gives "station.2.name"; reading and writing both build their keys here, so
// the two stay in step.
std::string stationKey(int32_t index, const char* name)
{
    return kova::format("station.%d.%s", index, name);
}

bool stationPresent(const kova::TIniFile& ini, int32_t index)
{
    // One key is enough: a station that lacks "rtpPort" but has "name" still counts as present.
    for (const char* name : kStationKeys) {
        if (ini.valueExists(kIntercomSection, stationKey(index, name))) {
            return true;
        }
    }
    return false;
}

// The header fields compared by equals, in order.
bool sameHeader(const IntercomSettings& a, const IntercomSettings& b)
{
    return a.id == b.id && a.deviceType == b.deviceType && a.deviceFirmware == b.deviceFirmware &&
           a.deviceName == b.deviceName && a.ipAddress == b.ipAddress && a.adminPassword == b.adminPassword &&
           a.port == b.port && a.blockNumber == b.blockNumber;
}

bool sameStation(const IntercomStation& a, const IntercomStation& b)
{
    return a.macAddress == b.macAddress && a.callNumber == b.callNumber && a.name == b.name &&
           a.cameraDeviceId == b.cameraDeviceId && a.cameraServerId == b.cameraServerId && a.rtpPort == b.rtpPort;
}

int32_t idNumber(const IntercomSettings* record)
{
    // An id that is not a number becomes 0, which IntercomSettingsList::assign treats like having
    // no current record.
    return kova::strToIntDef(record->id, 0);
}

}  // namespace

// Shared by the lists of this class, while sortColumn belongs to one list: sorting one list
// descending makes a later assign on another list sort descending too, by that list's own column.
std::atomic<bool> IntercomSettingsList::sortAscending{true};

// The station list is created here and not replaced afterwards, which is why the other methods use
// the pointer without a null check.
IntercomSettings::IntercomSettings() : stations(std::make_unique<IntercomStationList>(true))
{
}

// The default constructor runs first because assign locks and clears the station list, which must
// exist by then. The copy starts with an empty fileName and with hidden and isNew false, as assign
// leaves these alone.
IntercomSettings::IntercomSettings(const IntercomSettings& other) : IntercomSettings()
{
    assign(other);
}

IntercomSettings::~IntercomSettings() = default;

void IntercomSettings::assign(const IntercomSettings& other)
{
    id = other.id;
    deviceType = other.deviceType;
    deviceFirmware = other.deviceFirmware;
    deviceName = other.deviceName;
    ipAddress = other.ipAddress;
    adminPassword = other.adminPassword;
    port = other.port;
    blockNumber = other.blockNumber;
    setStations(*other.stations);
}

void IntercomSettings::setStations(const IntercomStationList& list)
{
    if (&list == stations.get()) {
        return;  // copying the own stations onto themselves would delete them first
    }
    // Held from the clearing to the last copy, so a reader that takes the lock sees either the old
    // stations or the new ones, not a partly filled list.
    kova::TWriteLocker writer(*stations->lock);
    stations->Clear();
    for (const IntercomStation* station : list) {
        // Null entries are dropped, so the copy can be shorter than its source; the loops
        // elsewhere dereference each station without a check.
        if (station != nullptr) {
            stations->Add(new IntercomStation(*station));
        }
    }
}

void IntercomSettings::clearStations()
{
    // Pointers obtained earlier from stationAt or findStationByMac are invalid after this.
    stations->Clear();
}

int32_t IntercomSettings::stationCount() const
{
    return stations->Count();
}

IntercomStation* IntercomSettings::stationAt(int32_t index) const
{
    return settings_list::itemAt(*stations, index);
}

IntercomStation* IntercomSettings::findStationByMac(const std::string& macAddress) const
{
    // The comparison is exact, so "AA:01" does not find "aa:01"; with duplicates the first station
    // wins. The result is owned by the list and is valid only until the stations are cleared or
    // replaced.
    for (IntercomStation* station : *stations) {
        if (station->macAddress == macAddress) {
            return station;
        }
    }
    return nullptr;
}

void IntercomSettings::addStation(IntercomStation* station)
{
    stations->Add(station);
}

void IntercomSettings::saveToIni(kova::TIniFile* ini)
{
    if (ini == nullptr) {
        return;
    }
    ini->writeString(kIntercomSection, "Id", id);
    ini->writeString(kIntercomSection, "DeviceType", deviceType);
    ini->writeString(kIntercomSection, "DeviceFirmware", deviceFirmware);
    ini->writeString(kIntercomSection, "DeviceName", deviceName);
    ini->writeString(kIntercomSection, "IpAddress", ipAddress);
    ini->writeString(kIntercomSection, "AdminPassword", adminPassword);
    ini->writeInteger(kIntercomSection, "Port", port);
    ini->writeString(kIntercomSection, "BlockNumber", blockNumber);
    // Spans the count and the station keys, so the stationCount written agrees with the stations
    // that follow. The header fields above are read outside this lock.
    kova::TReadLocker reader(*stations->lock);
    ini->writeInteger(kIntercomSection, "stationCount", stations->Count());
    for (int32_t i = 0; i < stations->Count(); ++i) {
        const IntercomStation& station = *(*stations)[static_cast<size_t>(i)];
        ini->writeString(kIntercomSection, stationKey(i, "macAddress"), station.macAddress);
        ini->writeString(kIntercomSection, stationKey(i, "callNumber"), station.callNumber);
        ini->writeString(kIntercomSection, stationKey(i, "name"), station.name);
        // Stored as decimal text, which keeps the full unsigned 64-bit range and is what
        // parseDecimalUInt64 accepts when loading.
        ini->writeString(kIntercomSection, stationKey(i, "cameraServerId"), std::to_string(station.cameraServerId));
        ini->writeInteger(kIntercomSection, stationKey(i, "cameraDeviceId"), station.cameraDeviceId);
        ini->writeString(kIntercomSection, stationKey(i, "cameraAddress"), station.cameraAddress);
        ini->writeString(kIntercomSection, stationKey(i, "rtpPort"), station.rtpPort);
    }
}

void IntercomSettings::loadFromIni(kova::TIniFile* ini)
{
    if (ini == nullptr) {
        return;
    }
    // A missing key sets its field to the default instead of keeping the old value, so loading
    // into a used record leaves none of its former stored fields behind.
    id = ini->readString(kIntercomSection, "Id", "");
    deviceType = ini->readString(kIntercomSection, "DeviceType", "");
    deviceFirmware = ini->readString(kIntercomSection, "DeviceFirmware", "");
    deviceName = ini->readString(kIntercomSection, "DeviceName", "");
    ipAddress = ini->readString(kIntercomSection, "IpAddress", "");
    adminPassword = ini->readString(kIntercomSection, "AdminPassword", "");
    port = ini->readInteger(kIntercomSection, "Port", 0);
    blockNumber = ini->readString(kIntercomSection, "BlockNumber", "00");

    kova::TWriteLocker writer(*stations->lock);
    stations->Clear();
    const int32_t count = ini->readInteger(kIntercomSection, "stationCount", 0);
    int32_t index = 0;
    // The count comes from a peer: only stations whose keys are there are made, and at most kMaxStations.
    for (; index < count && index < kMaxStations && stationPresent(*ini, index); ++index) {
        // The smart pointer owns the station until it is handed to the list, so an exception while
        // its fields are read does not leak it.
        auto station = std::make_unique<IntercomStation>();
        station->macAddress = ini->readString(kIntercomSection, stationKey(index, "macAddress"), "");
        station->callNumber = ini->readString(kIntercomSection, stationKey(index, "callNumber"), "");
        station->name = ini->readString(kIntercomSection, stationKey(index, "name"), "");
        station->cameraDeviceId = ini->readInteger(kIntercomSection, stationKey(index, "cameraDeviceId"), 0);
        const std::string serverId = ini->readString(kIntercomSection, stationKey(index, "cameraServerId"), "");
        // A blank id silently stays 0, meaning no linked camera. " 42 " is accepted as 42 because
        // the parser trims, while "4x" is logged and also leaves 0.
        if (!kova::trim(serverId).empty()) {
            if (auto value = parseDecimalUInt64(serverId)) {
                station->cameraServerId = *value;
            } else {
                logger::Logger::instance().warningf(
                    "IntercomSettings: station %d cameraServerId '%s' is not a decimal number", index,
                    serverId.c_str());
            }
        }
        station->cameraAddress = ini->readString(kIntercomSection, stationKey(index, "cameraAddress"), "");
        station->rtpPort = ini->readString(kIntercomSection, stationKey(index, "rtpPort"), "");
        stations->Add(station.release());
    }
    // A count of 5 with keys for stations 0, 1, 2 and 4 stops at the gap and logs 5 against 3
    // read; station 4 is not loaded. A count of 2000 stops at 1024 at the latest. A count below
    // the number of stations present ignores the rest without a warning.
    if (index < count) {
        logger::Logger::instance().warningf("IntercomSettings: stationCount %d, %d stations read", count, index);
    }
}

std::string IntercomSettings::toIniText()
{
    return recordIniText(*this);
}

void IntercomSettings::fromIniText(const std::string& text)
{
    readRecordIniText(*this, text);
}

void IntercomSettings::loadFromFile(const std::string& path)
{
    // Set before reading, so a later save or deleteFile works on this path even when there was
    // nothing to read.
    fileName = path;
    kova::TIniFile ini(fileName, crypto::settingsIniCipher(), false);
    loadFromIni(&ini);
}

void IntercomSettings::save()
{
    saveRecordFile(*this, fileName);
}

bool IntercomSettings::deleteFile()
{
    if (!kova::FileExists(fileName)) {
        return false;
    }
    return kova::DeleteFile(fileName);
}

bool IntercomSettings::equals(const IntercomSettings& other) const
{
    if (!sameHeader(*this, other)) {
        return false;
    }
    // Only this record's stations are locked; the caller has to keep the other record's stations
    // unchanged meanwhile. The equal counts checked next make each index valid in both lists.
    // Order matters: the same stations in another order compare as different.
    kova::TReadLocker reader(*stations->lock);
    if (stations->Count() != other.stations->Count()) {
        return false;
    }
    for (size_t i = 0; i < stations->size(); ++i) {
        if (!sameStation(*(*stations)[i], *(*other.stations)[i])) {
            return false;
        }
    }
    return true;
}

// Without threadSafe the lock stays null, so code that uses it has to check. The methods here do
// not take this list's own lock; callers sharing the list between threads must hold it around
// them.
IntercomSettingsList::IntercomSettingsList(bool ownsItems, bool threadSafe)
    : items(std::make_unique<kova::TypedList<IntercomSettings*>>(ownsItems)),
      lock(threadSafe ? std::make_unique<kova::TReadWriteLock>() : nullptr)
{
}

IntercomSettingsList::~IntercomSettingsList() = default;

void IntercomSettingsList::clear()
{
    items->Clear();
    // The pointer refers to a record in the list and would dangle after the records are deleted.
    current = nullptr;
}

void IntercomSettingsList::remove(IntercomSettings* record)
{
    settings_list::removeAndMoveCurrent(*items, current, record);
}

int32_t IntercomSettingsList::currentIndex() const
{
    return settings_list::indexOfCurrent(*items, current);
}

void IntercomSettingsList::setCurrentIndex(int32_t index)
{
    // An index outside the list makes the current record null.
    current = settings_list::itemAt(*items, index);
}

IntercomSettings* IntercomSettingsList::findById(int32_t id) const
{
    const std::string text = kova::intToStr(id);
    for (IntercomSettings* record : *items) {
        if (record->id == text) {
            return record;
        }
    }
    return nullptr;
}

bool IntercomSettingsList::isIpAddressUsedByOther(const std::string& address) const
{
    return settings_list::addressUsedByOther(*items, current, address,
                                             [](const IntercomSettings* r) { return r->ipAddress; });
}

bool IntercomSettingsList::equals(const IntercomSettingsList& other) const
{
    // Only the other list's lock is passed on, and it is null when that list was made without
    // threadSafe.
    return settings_list::sameItems(*items, *other.items, other.lock.get());
}

namespace {

void sortRecords(IntercomSettingsList& list, int32_t column, bool ascending)
{
    // Column and direction are remembered so that assign can repeat the sort on fresh copies. The
    // column numbers 0, 1 and 2 used by the callers below follow the order of the getters: name,
    // address, type.
    list.sortColumn = column;
    IntercomSettingsList::sortAscending = ascending;
    settings_list::sortByColumn(
        *list.items, column, ascending, [](const IntercomSettings* r) { return r->deviceName; },
        [](const IntercomSettings* r) { return r->ipAddress; },
        [](const IntercomSettings* r) { return r->deviceType; });
}

}  // namespace

void IntercomSettingsList::sortByName(bool ascending)
{
    sortRecords(*this, 0, ascending);
}

void IntercomSettingsList::sortByIpAddress(bool ascending)
{
    sortRecords(*this, 1, ascending);
}

void IntercomSettingsList::sortByType(bool ascending)
{
    sortRecords(*this, 2, ascending);
}

void IntercomSettingsList::assign(const IntercomSettingsList& other)
{
    // Taken before clear, which resets the current pointer and may delete its record.
    const int32_t currentId = current != nullptr ? idNumber(current) : -1;
    clear();
    for (const IntercomSettings* record : *other.items) {
        // The copy constructor leaves out fileName, so saving a copy needs a path to be set first.
        items->Add(new IntercomSettings(*record));
    }
    // Sorting comes before the choice of the current record, because the fallback takes the first
    // record in sorted order.
    sortRecords(*this, sortColumn, sortAscending);
    // Applies when nothing was current, or when its id was 0, negative or not a number.
    if (currentId <= 0) {
        current = items->empty() ? nullptr : items->front();
        return;
    }
    current = nullptr;
    for (IntercomSettings* record : *items) {
        // Ids are compared as numbers, unlike in findById: a former "7" matches a new "07". When
        // the id is gone, the current record stays null and does not fall back to the first one.
        if (idNumber(record) == currentId) {
            current = record;
            break;
        }
    }
}

}  // namespace vms_common::kova_core
