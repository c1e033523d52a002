/*
 * Maps a point in the week to a profile id and carries that table to and from ini text and ini
 * files. Loading goes through readIni, which has each day fill its slots and check the ids against
 * the profile list. Lookups turn a date and time into a day index and a quarter-hour slot. Days
 * start without slots, so lookups give -1 or 0 until something has been loaded. The calendar's
 * lock guards its own fields, while the shared profile list has a lock of its own, taken second
 * and held just as long as its profiles are being used.
 */
#include "common/model/calendar/profile_calendar.h"

#include <exception>
#include <mutex>
#include <shared_mutex>

#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core {

namespace {

constexpr int32_t kDefaultProfile = 1;
constexpr const char* kSettingsSection = "Settings";
constexpr const char* kDayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Holds the profile list's write lock (when there is a list) for a scope.
class ProfilesWriter {
public:
    // The pointer is borrowed, so the list must outlive this object. A null list makes both
    // constructor and destructor do nothing, which lets callers create the guard without testing
    // first.
    explicit ProfilesWriter(const TProfileList* list) : list_(list)
    {
        if (list_ != nullptr) {
            list_->lockWrite();
        }
    }
    ~ProfilesWriter()
    {
        if (list_ != nullptr) {
            list_->unlockWrite();
        }
    }
    // A copy would unlock the same list a second time in its destructor.
    ProfilesWriter(const ProfilesWriter&) = delete;
    ProfilesWriter& operator=(const ProfilesWriter&) = delete;

private:
    const TProfileList* list_;
};

// Holds the profile list's read lock (when there is a list) for a scope.
class ProfilesReader {
public:
    explicit ProfilesReader(const TProfileList* list) : list_(list)
    {
        if (list_ != nullptr) {
            list_->lockRead();
        }
    }
    ~ProfilesReader()
    {
        if (list_ != nullptr) {
            list_->unlockRead();
        }
    }
    ProfilesReader(const ProfilesReader&) = delete;
    ProfilesReader& operator=(const ProfilesReader&) = delete;

private:
    const TProfileList* list_;
};

// The slot of the quarter hour holding the time.
int32_t slotOf(const kova::TDateTime& time)
{
    // Integer division drops the minutes past the quarter: 13:50 gives 13 * 4 + 50 / 15 = 52 + 3 =
    // 55, and 23:59 gives 95, the last slot.
    return time.hour() * 4 + time.minute() / 15;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// TCalendarDay

TCalendarDay::TCalendarDay(int32_t index, std::string name) : name(std::move(name)), index(index)
{
}

// A defaulted move would leave the source's index as it was and its name unspecified, so all three
// are reset by hand. Being noexcept lets a vector of days move its elements when it grows.
TCalendarDay::TCalendarDay(TCalendarDay&& other) noexcept
    : name(std::move(other.name)), index(other.index), slotIds(std::move(other.slotIds))
{
    other.name.clear();
    other.index = -1;
    other.slotIds.clear();
}

TCalendarDay& TCalendarDay::operator=(TCalendarDay&& other) noexcept
{
    // Without this test a self-move would run into the resets below and empty the day.
    if (this != &other) {
        name = std::move(other.name);
        index = other.index;
        slotIds = std::move(other.slotIds);
        other.name.clear();
        other.index = -1;
        other.slotIds.clear();
    }
    return *this;
}

std::string TCalendarDay::slotKey(int32_t slot)
{
    // The inverse of slotOf to the start of the quarter: slot 55 gives 55 / 4 = 13 and (55 % 4) *
    // 15 = 45, hence "1345". The zero padding keeps keys four characters wide, as in "0015" for
    // slot 1.
    return kova::format("%02d%02d", slot / 4, (slot % 4) * 15);
}

// Overwrites the slots that exist and adds none, so a day that has not been loaded stays empty.
void TCalendarDay::fill(int32_t profileId)
{
    for (int32_t& id : slotIds) {
        id = profileId;
    }
}

// One pass that compares each slot's old value once: with slots 3, 2, 3, replace(3, 1) leaves 1,
// 2, 1.
void TCalendarDay::replace(int32_t oldId, int32_t newId)
{
    for (int32_t& id : slotIds) {
        if (id == oldId) {
            id = newId;
        }
    }
}

void TCalendarDay::setSlot(int32_t slot, int32_t profileId)
{
    if (slot >= 0 && slot < static_cast<int32_t>(slotIds.size())) {
        slotIds[static_cast<size_t>(slot)] = profileId;
    }
}

int32_t TCalendarDay::slot(int32_t slot) const
{
    // The bound is the vector's real size and not kSlotCount, because the day may hold no slots
    // yet.
    if (slot < 0 || slot >= static_cast<int32_t>(slotIds.size())) {
        return -1;
    }
    return slotIds[static_cast<size_t>(slot)];
}

// The fallback is 0 here but -1 in slot(), so callers must not treat the two results alike.
int32_t TCalendarDay::profileAt(const kova::TDateTime& time) const
{
    const int32_t index = slotOf(time);
    if (index < 0 || index >= static_cast<int32_t>(slotIds.size())) {
        return 0;
    }
    return slotIds[static_cast<size_t>(index)];
}

// Builds the text by hand, with the same section and keys that loadFromIni reads back. A day
// without slots yields just its heading, and reading that gives the default profile throughout.
std::string TCalendarDay::iniText() const
{
    std::string text = "[" + name + "]\r\n";
    for (size_t i = 0; i < slotIds.size(); ++i) {
        text += slotKey(static_cast<int32_t>(i)) + "=" + kova::intToStr(slotIds[i]) + "\r\n";
    }
    return text;
}

void TCalendarDay::saveToIni(kova::TIniFile& ini) const
{
    try {
        for (size_t i = 0; i < slotIds.size(); ++i) {
            ini.writeInteger(name, slotKey(static_cast<int32_t>(i)), slotIds[i]);
        }
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("saveToIni", vms_common::logger::ExceptionLogLevel::Critical);
    }
}

void TCalendarDay::loadFromIni(const kova::TIniFile& ini, const TProfileList* profiles)
{
    // Taken before the ids are read and held until they have been checked, so the list cannot
    // change between two checks. The caller must not already hold the list's write lock.
    ProfilesReader reader(profiles);
    // Clearing first makes a reload replace the slots instead of appending another 96.
    slotIds.clear();
    try {
        for (int32_t i = 0; i < kSlotCount; ++i) {
            slotIds.push_back(ini.readInteger(name, slotKey(i), kDefaultProfile));
        }
        if (profiles != nullptr) {
            for (int32_t& id : slotIds) {
                // An id whose profile is not in the list falls back to 1. With a null list this
                // check is skipped and ids stay as read.
                if (profiles->findProfile(id) == nullptr) {
                    id = kDefaultProfile;
                }
            }
        }
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("loadFromIni", vms_common::logger::ExceptionLogLevel::Critical);
    }
}

// ---------------------------------------------------------------------------------------------------------
// TCalendar

template <typename T>
T TCalendar::readField(const T& field) const
{
    // The return value is copied before the guard is destroyed, so the caller gets a consistent
    // value even while another thread writes. This matters for strings and shared pointers, which
    // cannot be read during a write.
    std::shared_lock<boost::shared_mutex> reader(lock);
    return field;
}

template <typename T>
void TCalendar::writeField(T& field, const T& value)
{
    std::unique_lock<boost::shared_mutex> writer(lock);
    field = value;
}

TCalendar::TCalendar()
{
    days.reserve(7);
    for (int32_t i = 0; i < 7; ++i) {
        // The position in the vector is the weekday number, Monday 0 to Sunday 6, and profileAt
        // relies on that order. The name doubles as the ini section, so changing it would lose
        // touch with stored calendars.
        days.emplace_back(i, kDayNames[i]);
    }
}

// The mutex is not copied; the new calendar has its own. The profile list is shared and not
// cloned, so a colour changed through one calendar shows in the other.
TCalendar::TCalendar(const TCalendar& other)
{
    std::shared_lock<boost::shared_mutex> reader(other.lock);
    days = other.days;
    fileName = other.fileName;
    profiles = other.profiles;
    extraNumber = other.extraNumber;
    selectedProfile = other.selectedProfile;
    active = other.active;
    extraText = other.extraText;
    enabled = other.enabled;
}

TCalendar& TCalendar::operator=(const TCalendar& other)
{
    if (this == &other) {
        return *this;
    }
    TCalendar copy(other);  // read the other under its lock before this one is locked
    // At this point the other calendar's lock is already released. Holding both at once could
    // deadlock when one thread runs a = b while another runs b = a.
    std::unique_lock<boost::shared_mutex> writer(lock);
    days = std::move(copy.days);
    fileName = std::move(copy.fileName);
    profiles = std::move(copy.profiles);
    extraNumber = copy.extraNumber;
    selectedProfile = copy.selectedProfile;
    active = copy.active;
    extraText = std::move(copy.extraText);
    enabled = copy.enabled;
    return *this;
}

TCalendar::~TCalendar() = default;

int TCalendar::profileCount() const
{
    std::shared_lock<boost::shared_mutex> reader(lock);
    if (!profiles) {
        return 0;
    }
    // Second in the lock order. Count() is evaluated before either guard is released.
    ProfilesReader profilesReader(profiles.get());
    return profiles->Count();
}

// Since the caller gets a copy, changing its slots has no effect on the calendar; setValue does
// that.
TCalendarDay TCalendar::day(int32_t dayIndex) const
{
    std::shared_lock<boost::shared_mutex> reader(lock);
    if (dayIndex < 0 || dayIndex >= static_cast<int32_t>(days.size())) {
        return TCalendarDay();
    }
    return days[static_cast<size_t>(dayIndex)];
}

int32_t TCalendar::getValue(int32_t dayIndex, int32_t slot) const
{
    std::shared_lock<boost::shared_mutex> reader(lock);
    if (dayIndex < 0 || dayIndex >= static_cast<int32_t>(days.size())) {
        return -1;
    }
    return days[static_cast<size_t>(dayIndex)].slot(slot);
}

void TCalendar::setValue(int32_t dayIndex, int32_t slot, int32_t profileId)
{
    std::unique_lock<boost::shared_mutex> writer(lock);
    if (dayIndex >= 0 && dayIndex < static_cast<int32_t>(days.size())) {
        days[static_cast<size_t>(dayIndex)].setSlot(slot, profileId);
    }
}

void TCalendar::replaceProfile(int32_t profileId)
{
    std::unique_lock<boost::shared_mutex> writer(lock);
    for (TCalendarDay& d : days) {
        d.replace(profileId, kDefaultProfile);
    }
}

// Reads selectedProfile under the same exclusive lock that covers the change. It cannot simply
// call replaceProfile, which would lock the non-recursive mutex again. The selection itself is
// kept.
void TCalendar::resetSelectedProfile()
{
    std::unique_lock<boost::shared_mutex> writer(lock);
    for (TCalendarDay& d : days) {
        d.replace(selectedProfile, kDefaultProfile);
    }
}

void TCalendar::resetAll()
{
    std::unique_lock<boost::shared_mutex> writer(lock);
    for (TCalendarDay& d : days) {
        d.fill(kDefaultProfile);
    }
}

// Wednesday 13:50 has dayOfWeek 4, so day 4 - 2 = 2, and the day then picks slot 55. Sunday is 1
// and would become -1, hence its own case.
int32_t TCalendar::profileAt(const kova::TDateTime& time) const
{
    // dayOfWeek: 1 Sunday ... 7 Saturday; the days run Monday 0 ... Sunday 6.
    const int32_t dayIndex = time.dayOfWeek() == 1 ? 6 : time.dayOfWeek() - 2;
    std::shared_lock<boost::shared_mutex> reader(lock);
    if (dayIndex < 0 || dayIndex >= static_cast<int32_t>(days.size())) {
        return 0;
    }
    return days[static_cast<size_t>(dayIndex)].profileAt(time);
}

uint32_t TCalendar::selectedProfileColor() const
{
    std::shared_lock<boost::shared_mutex> reader(lock);
    if (!profiles) {
        return kDefaultProfileColor;
    }
    ProfilesReader profilesReader(profiles.get());
    // The raw pointer is used while both guards are held. The list's read lock also keeps the
    // colour from being written by setCalendarIniText during the read.
    const TProfile* profile = profiles->findProfile(selectedProfile);
    return profile != nullptr ? static_cast<uint32_t>(profile->color()) : kDefaultProfileColor;
}

void TCalendar::setProfiles(std::shared_ptr<TProfileList> list)
{
    std::unique_lock<boost::shared_mutex> writer(lock);
    profiles = std::move(list);
    // Dropping the list resets the selection but leaves the slots alone, so the schedule survives.
    if (!profiles) {
        selectedProfile = kDefaultProfile;
        return;
    }
    ProfilesReader profilesReader(profiles.get());
    // A list with profiles does not trigger a check of the existing slots; unknown ids are
    // replaced when a calendar is next read.
    if (profiles->Count() == 0) {
        for (TCalendarDay& d : days) {
            d.fill(kDefaultProfile);
        }
    }
}

// The returned pointer shares ownership, so the list stays alive even if setProfiles swaps it
// meanwhile. Its contents still need the list's own lock.
std::shared_ptr<TProfileList> TCalendar::getProfiles() const
{
    return readField(profiles);
}

void TCalendar::setActive(bool value)
{
    std::unique_lock<boost::shared_mutex> writer(lock);
    // Both inputs are combined under the exclusive lock, so enabled cannot change between the test
    // and the store.
    active = value && enabled;
}

bool TCalendar::isActive() const
{
    return readField(active);
}

bool TCalendar::isEnabled() const
{
    return readField(enabled);
}

void TCalendar::setEnabled(bool value)
{
    writeField(enabled, value);
}

int32_t TCalendar::getSelectedProfile() const
{
    return readField(selectedProfile);
}

void TCalendar::setSelectedProfile(int32_t profileId)
{
    writeField(selectedProfile, profileId);
}

std::string TCalendar::getFileName() const
{
    return readField(fileName);
}

float TCalendar::getExtraNumber() const
{
    return readField(extraNumber);
}

void TCalendar::setExtraNumber(float value)
{
    writeField(extraNumber, value);
}

std::string TCalendar::getExtraText() const
{
    return readField(extraText);
}

void TCalendar::setExtraText(const std::string& value)
{
    writeField(extraText, value);
}

std::string TCalendar::plainIniText() const
{
    std::string text = "[Settings]\r\n";
    text += enabled ? "Enabled=-1\r\n" : "Enabled=0\r\n";
    for (const TCalendarDay& d : days) {
        text += d.iniText();
    }
    if (profiles) {
        ProfilesReader profilesReader(profiles.get());
        // An ini object held in memory, used here to format the profile sections. They are
        // appended after the days, as in "[profile3]" for id 3.
        kova::TIniFile ini(nullptr, false);
        for (const TProfile* profile : *profiles) {
            if (profile == nullptr) {
                continue;
            }
            const std::string section = kova::format("profile%i", profile->id());
            ini.writeInteger(section, "id", profile->id());
            ini.writeString(section, "name", profile->name());
            ini.writeInteger(section, "color", profile->color());
        }
        text += ini.getText();
    }
    return text;
}

std::string TCalendar::getCalendarIniText() const
{
    std::shared_lock<boost::shared_mutex> reader(lock);
    // The shared lock spans both steps; plainIniText relies on it and takes no calendar lock
    // itself.
    return encipherForPeer(plainIniText(), "getCalendarIniText");
}

// The caller must hold the exclusive lock. A missing "Enabled" key counts as false. Each day takes
// and releases the list's read lock by itself, so the caller must not hold the list's write lock
// here.
void TCalendar::readIni(const kova::TIniFile& ini)
{
    enabled = ini.readBool(kSettingsSection, "Enabled", false);
    for (TCalendarDay& d : days) {
        d.loadFromIni(ini, profiles.get());
    }
}

void TCalendar::setCalendarIniText(const std::string& text)
{
    // Deciphering touches no calendar state, so it runs before locking, and a failure returns with
    // the calendar unchanged.
    const std::optional<std::string> plain = decipherFromPeer(text, "setCalendarIniText");
    if (!plain) {
        return;
    }
    std::unique_lock<boost::shared_mutex> writer(lock);
    try {
        kova::TIniFile ini(nullptr, false);
        ini.setText(*plain);
        readIni(ini);
        if (!profiles) {
            return;
        }
        // The colours are written into profiles that other threads read under the list's read lock.
        ProfilesWriter profilesWriter(profiles.get());
        // The loop follows the list and not the text: sections for profiles the list lacks are
        // ignored, and no profile is created or renamed.
        for (TProfile* profile : *profiles) {
            if (profile == nullptr) {
                continue;
            }
            const std::string section = kova::format("profile%i", profile->id());
            // Checks that the section really carries an id. The default -1 rejects a missing
            // section, so a profile absent from the text keeps its colour. A section with an id
            // but no color sets 0.
            if (ini.readInteger(section, "id", -1) >= 0 && !ini.readString(section, "id", "").empty()) {
                profile->setColor(ini.readInteger(section, "color", 0));
            }
        }
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("setCalendarIniText", vms_common::logger::ExceptionLogLevel::Critical);
    }
}

void TCalendar::loadFromFile(const std::string& path)
{
    std::unique_lock<boost::shared_mutex> writer(lock);
    // Stored before reading, so getFileName reports this path even if the load then throws.
    fileName = path;
    try {
        kova::TIniFile ini(path, crypto::settingsIniCipher(), false);
        readIni(ini);
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("loadFromFile", vms_common::logger::ExceptionLogLevel::Critical);
    }
}

bool TCalendar::saveToFile(const std::string& path)
{
    // Exclusive although the fields are just read, which also keeps two saves of the same calendar
    // from overlapping. The path is not stored in fileName.
    std::unique_lock<boost::shared_mutex> writer(lock);
    try {
        kova::TIniFile ini(crypto::settingsIniCipher(), false);
        ini.writeBool(kSettingsSection, "Enabled", enabled);
        for (const TCalendarDay& d : days) {
            d.saveToIni(ini);
        }
        // Written to a temporary file and renamed over the old one: a failure leaves the old file whole.
        return ini.saveToFile(path);
    } catch (const std::exception&) {
        vms_common::logger::logCaughtException("saveToFile", vms_common::logger::ExceptionLogLevel::Critical);
    }
    return false;
}

}  // namespace vms_common::kova_core
