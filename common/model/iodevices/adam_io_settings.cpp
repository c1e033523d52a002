/*
 * Keeps the settings of one polled I/O module as typed parameters, and a sortable list of such
 * modules with a current one. A module copies its parameters from a shared prototype and reaches
 * them through typed pointers, so the prototype's order binds the constructor, the copy
 * constructor and equals(). Text and file forms go through the record_ini_text.h templates, which
 * call back into saveToIni() and loadFromIni(), where the mutex is taken. A list remembers its own
 * sort column, but all lists share one direction; assign() uses both to restore the order.
 */
#include "common/model/iodevices/adam_io_settings.h"

#include <exception>

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/functions/model_functions.h"
#include "common/model/iodevices/record_ini_text.h"
#include "common/model/iodevices/settings_list_ops.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core {

namespace {

constexpr const char* kAdamSection = "IODevice";

struct IoCounts {
    const char* type;
    int32_t inputs;
    int32_t outputs;
};

constexpr IoCounts kIoCounts[] = {
    {"6050", 12, 6}, {"6051", 12, 2}, {"6052", 8, 8}, {"6060", 6, 6}, {"6250", 8, 7},
    {"6251", 16, 0}, {"6256", 0, 16}, {"6260", 0, 6}, {"6266", 4, 4}, {"Wago", 16, 16},
};

// Matches the whole name exactly: "6051" gives 12 inputs and 2 outputs, while "wago" gives null,
// which inputCount() and outputCount() turn into 0.
const IoCounts* countsOf(const std::string& type)
{
    for (const IoCounts& counts : kIoCounts) {
        if (type == counts.type) {
            return &counts;
        }
    }
    return nullptr;
}

}  // namespace

std::atomic<bool> AdamIOSettingsList::sortAscending{true};

namespace {

// The members every module is made of. A module copies them rather than building each anew: the list of a
// server's modules is copied whole each time the I/O tab takes it, and the copies share these names (a
// member built from a name holds a copy of it in memory of its own) and lie in one block per module.
const param::TKVSettings& adamModulePrototype()
{
    // Never destroyed: modules made while the process ends still copy it.
    static const param::TKVSettings* const prototype = [] {
        // The order of these calls fixes the indexes the AdamIOSettings constructor casts by.
        // Those casts check nothing at run time, so a changed order would still compile and leave
        // pointers of the wrong type.
        auto* built = new param::TKVSettings();
        built->add(new param::TKVParamText("ServerId", "0"));
        // The bounds keep Id at 0 or above, so assign() can use -1 for "no current module" without
        // meeting a real id.
        built->add(new param::TKVParamInteger("Id", 0, 0, 2147483647));
        built->add(new param::TKVParamText("LocationName", ""));
        built->add(new param::TKVParamText("DeviceName", ""));
        built->add(new param::TKVParamText("IpAddress", ""));
        built->add(new param::TKVParamText("DeviceType", ""));
        built->add(new param::TKVParamBoolean("PollingActive", true));
        // Runs inside the initialiser of a function-local static, which one thread completes while
        // others wait, so no module can copy a member before its names are shared.
        for (param::TKVParam* member : built->params()) {
            member->shareNames();
        }
        return built;
    }();
    return *prototype;
}

}  // namespace

AdamIOSettings::AdamIOSettings() : mutex(std::make_unique<kova::TMutex>())
{
    addCopiesOf(adamModulePrototype());
    // The pointers set below refer to the members themselves, so the members must not move or be
    // replaced afterwards.
    keepMembersInPlace();
    // The prototype's order.
    ServerId = static_cast<param::TKVParamText*>(item(0));
    Id = static_cast<param::TKVParamInteger*>(item(1));
    LocationName = static_cast<param::TKVParamText*>(item(2));
    DeviceName = static_cast<param::TKVParamText*>(item(3));
    IpAddress = static_cast<param::TKVParamText*>(item(4));
    DeviceType = static_cast<param::TKVParamText*>(item(5));
    PollingActive = static_cast<param::TKVParamBoolean*>(item(6));
}

AdamIOSettings::AdamIOSettings(const AdamIOSettings& other) : AdamIOSettings()
{
    kova::TMutexLocker locker(*mutex);
    fileName = other.fileName;
    hidden = other.hidden;
    isNew = other.isNew;
    // Pairing by index works because both modules come from the same prototype. Values travel as
    // text, whatever the parameter's type.
    for (int32_t i = 0; i < size(); ++i) {
        item(i)->setText(other.item(i)->getText());
    }
}

AdamIOSettings::~AdamIOSettings() = default;

void AdamIOSettings::lock()
{
    mutex->lock();
}

void AdamIOSettings::unlock()
{
    mutex->unlock();
}

uint64_t AdamIOSettings::getServerId() const
{
    const std::string text = ServerId->getText();
    // Blank text counts as unset and gives 0 without a log line; loadFromIni() leaves it so when
    // the key is missing. Text such as "12x" goes on to the parser and ends in the warning.
    if (kova::trim(text).empty()) {
        return 0;
    }
    const auto value = parseDecimalUInt64(text);
    if (!value) {
        logger::Logger::instance().warningf("AdamIOSettings: ServerId '%s' is not a decimal number", text.c_str());
        return 0;
    }
    return *value;
}

void AdamIOSettings::setServerId(uint64_t serverId)
{
    ServerId->setText(std::to_string(serverId));
}

int32_t AdamIOSettings::getId() const
{
    return Id->getValue();
}

void AdamIOSettings::setId(int32_t id)
{
    Id->setValue(id);
}

std::string AdamIOSettings::getLocationName() const
{
    return LocationName->getText();
}

void AdamIOSettings::setLocationName(const std::string& name)
{
    LocationName->setText(name);
}

std::string AdamIOSettings::getDeviceName() const
{
    return DeviceName->getText();
}

void AdamIOSettings::setDeviceName(const std::string& name)
{
    DeviceName->setText(name);
}

std::string AdamIOSettings::getIpAddress() const
{
    return IpAddress->getText();
}

void AdamIOSettings::setIpAddress(const std::string& address)
{
    IpAddress->setText(address);
}

std::string AdamIOSettings::getDeviceType() const
{
    return DeviceType->getText();
}

void AdamIOSettings::setDeviceType(const std::string& type)
{
    DeviceType->setText(type);
}

bool AdamIOSettings::getPollingActive() const
{
    return PollingActive->getValue();
}

void AdamIOSettings::setPollingActive(bool active)
{
    PollingActive->setValue(active);
}

int32_t AdamIOSettings::inputCount() const
{
    kova::TMutexLocker locker(*mutex);
    const IoCounts* counts = countsOf(DeviceType->getText());
    return counts != nullptr ? counts->inputs : 0;
}

int32_t AdamIOSettings::outputCount() const
{
    kova::TMutexLocker locker(*mutex);
    const IoCounts* counts = countsOf(DeviceType->getText());
    return counts != nullptr ? counts->outputs : 0;
}

void AdamIOSettings::loadFromIni(kova::TIniFile* ini)
{
    if (ini == nullptr) {
        return;
    }
    kova::TMutexLocker locker(*mutex);
    // An exception leaves a mix of values: if reading "DeviceName" throws, ServerId, Id and
    // IpAddress are already replaced and the rest keep their old values.
    try {
        ServerId->setText(ini->readString(kAdamSection, "ServerId", ""));
        Id->setValue(ini->readInteger(kAdamSection, "Id", 0));
        IpAddress->setText(ini->readString(kAdamSection, "IpAddress", ""));
        DeviceName->setText(ini->readString(kAdamSection, "DeviceName", ""));
        LocationName->setText(ini->readString(kAdamSection, "LocationName", ""));
        // A missing key makes the module a "6060" with 6 inputs and 6 outputs, whereas a newly
        // built module has an empty type and 0 of each.
        DeviceType->setText(ini->readString(kAdamSection, "DeviceType", "6060"));
        PollingActive->setValue(ini->readBool(kAdamSection, "PollingActive", true));
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("loadFromIni", vms_common::logger::ExceptionLogLevel::Critical);
    }
}

void AdamIOSettings::saveToIni(kova::TIniFile* ini)
{
    if (ini == nullptr) {
        return;
    }
    kova::TMutexLocker locker(*mutex);
    try {
        ini->writeString(kAdamSection, "Version", "1.0");
        ini->writeString(kAdamSection, "ServerId", ServerId->getText());
        ini->writeInteger(kAdamSection, "Id", Id->getValue());
        ini->writeString(kAdamSection, "DeviceName", DeviceName->getText());
        ini->writeString(kAdamSection, "LocationName", LocationName->getText());
        ini->writeString(kAdamSection, "DeviceType", DeviceType->getText());
        ini->writeString(kAdamSection, "IpAddress", IpAddress->getText());
        ini->writeBool(kAdamSection, "PollingActive", PollingActive->getValue());
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("saveToIni", vms_common::logger::ExceptionLogLevel::Critical);
    }
}

std::string AdamIOSettings::toIniText()
{
    // Calls back into saveToIni(), which takes the mutex, so no lock is taken here.
    return recordIniText(*this);
}

void AdamIOSettings::fromIniText(const std::string& text)
{
    // A text that deciphers also resets parameters it does not mention, since loadFromIni() puts a
    // default in place of a missing key. fileName, hidden and isNew stay as they are.
    readRecordIniText(*this, text);
}

void AdamIOSettings::save()
{
    saveRecordFile(*this, fileName);
}

void AdamIOSettings::deleteSettings()
{
    if (kova::FileExists(fileName)) {
        kova::DeleteFile(fileName);
    } else {
        logger::Logger::instance().debugf("%s Failed %s", "deleteSettings", fileName.c_str());
    }
}

bool AdamIOSettings::equals(const AdamIOSettings& other) const
{
    if (hidden != other.hidden) {
        return false;
    }
    for (int32_t i = 0; i < size(); ++i) {
        if (item(i)->getText() != other.item(i)->getText()) {
            return false;
        }
    }
    return true;
}

// Without threadSafe the lock stays null, so users must test it before locking, as sameItems()
// does for equals().
AdamIOSettingsList::AdamIOSettingsList(bool ownsItems, bool threadSafe)
    : locationNames(std::make_unique<kova::StringList>()),
      items(std::make_unique<kova::TypedList<AdamIOSettings*>>(ownsItems)),
      lock(threadSafe ? std::make_unique<kova::TReadWriteLock>() : nullptr)
{
}

AdamIOSettingsList::~AdamIOSettingsList() = default;

kova::StringList* AdamIOSettingsList::getLocationNames()
{
    // The same StringList is refilled on each call, so a pointer returned earlier shows the new
    // names. Locations "Hall", "", "Gate", "Hall" give "Hall" and "Gate".
    locationNames->lines.clear();
    for (const AdamIOSettings* module : *items) {
        const std::string location = module->getLocationName();
        if (!location.empty() && locationNames->indexOf(location) < 0) {
            locationNames->add(location);
        }
    }
    return locationNames.get();
}

AdamIOSettings* AdamIOSettingsList::findById(int32_t id) const
{
    for (AdamIOSettings* module : *items) {
        if (module->getId() == id) {
            return module;
        }
    }
    return nullptr;
}

AdamIOSettings* AdamIOSettingsList::findByServerAndId(uint64_t serverId, int32_t id) const
{
    for (AdamIOSettings* module : *items) {
        // A serverId of 0 also matches modules whose ServerId is blank or not a number, because
        // getServerId() gives 0 for them.
        if (module->getServerId() == serverId && module->getId() == id) {
            return module;
        }
    }
    return nullptr;
}

std::string AdamIOSettingsList::deviceNameById(int32_t id) const
{
    for (const AdamIOSettings* module : *items) {
        if (module->getId() == id) {
            std::string name = module->getDeviceName();
            // A nameless match does not end the search: if two modules have id 4, the first
            // unnamed and the second "Gate", the result is "Gate".
            if (!name.empty()) {
                return name;
            }
        }
    }
    return std::string();
}

int32_t AdamIOSettingsList::currentIndex() const
{
    return settings_list::indexOfCurrent(*items, current);
}

void AdamIOSettingsList::setCurrentIndex(int32_t index)
{
    current = settings_list::itemAt(*items, index);
}

bool AdamIOSettingsList::isIpAddressUsedByOther(const std::string& address) const
{
    return settings_list::addressUsedByOther(*items, current, address,
                                             [](const AdamIOSettings* m) { return m->getIpAddress(); });
}

bool AdamIOSettingsList::equals(const AdamIOSettingsList& other) const
{
    return settings_list::sameItems(*items, *other.items, other.lock.get());
}

void AdamIOSettingsList::clear()
{
    items->Clear();
    // current points into items, and an owning list has just deleted its modules.
    current = nullptr;
}

void AdamIOSettingsList::remove(AdamIOSettings* module)
{
    // The place of the erased module decides the new current one, even if another was current:
    // erasing index 1 of 3 selects the former index 2, erasing the last selects the one before it.
    settings_list::removeAndMoveCurrent(*items, current, module);
}

namespace {

void sortModules(AdamIOSettingsList& list, int32_t column, bool ascending)
{
    // The column belongs to this list, the direction to the class. If list A is sorted by address
    // ascending and list B then by name descending, A.assign() sorts A by address descending.
    list.sortColumn = column;
    AdamIOSettingsList::sortAscending = ascending;
    settings_list::sortByColumn(
        *list.items, column, ascending, [](const AdamIOSettings* m) { return m->getDeviceName(); },
        [](const AdamIOSettings* m) { return m->getIpAddress(); },
        [](const AdamIOSettings* m) { return m->getDeviceType(); });
}

}  // namespace

void AdamIOSettingsList::sortByName(bool ascending)
{
    sortModules(*this, 0, ascending);
}

void AdamIOSettingsList::sortByIpAddress(bool ascending)
{
    sortModules(*this, 1, ascending);
}

void AdamIOSettingsList::sortByType(bool ascending)
{
    sortModules(*this, 2, ascending);
}

void AdamIOSettingsList::assign(const AdamIOSettingsList& other)
{
    // Read before clear(), which resets current and may delete the module.
    const int32_t currentId = current != nullptr ? current->getId() : -1;
    clear();
    for (const AdamIOSettings* module : *other.items) {
        items->Add(new AdamIOSettings(*module));
    }
    // Sorting comes before the choice of current, so that front() is the first module in sorted
    // order, not in the source's order.
    sortModules(*this, sortColumn, sortAscending);
    // An id of 0 is treated like no current module and selects the first one. An id above 0 that
    // the new modules lack leaves current null instead.
    if (currentId > 0) {
        current = findById(currentId);
    } else {
        current = items->empty() ? nullptr : items->front();
    }
}

}  // namespace vms_common::kova_core
