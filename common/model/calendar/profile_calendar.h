// The weekly schedule by which a recording server switches between analytics profiles: for every
// weekday and every quarter of an hour, the id of the profile active then (1 is the default profile).
//
//   TCalendar calendar;
//   calendar.setProfiles(serverProfiles);
//   calendar.setCalendarIniText(textFromServer);     // enciphered or plain ini text
//   int profile = calendar.profileAt(now);           // Monday 00:14 -> day 0, slot 0
//   server.send(calendar.getCalendarIniText());      // enciphered with the site key set
//
// Ini text: "[Settings]\r\nEnabled=0\r\n" then "[Monday]" ... "[Sunday]" with keys "0000" ... "2345",
// then one "profile<id>" section per profile (id, name, color).
//
// Every operation takes the calendar's lock (shared to read, exclusive to change); the profile list's
// read lock is taken after it, never before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/thread/shared_mutex.hpp>

namespace kova {
class TDateTime;
class TIniFile;
}  // namespace kova

namespace vms_common::kova_core {

class TProfileList;

// One weekday: its name (also its ini section) and its 96 quarter-hour slots from 00:00.
class TCalendarDay {
public:
    static constexpr int32_t kSlotCount = 96;

    TCalendarDay() = default;
    TCalendarDay(int32_t index, std::string name);
    TCalendarDay(const TCalendarDay& other) = default;
    TCalendarDay& operator=(const TCalendarDay& other) = default;
    // The source is left with an empty name, index -1 and no slots.
    TCalendarDay(TCalendarDay&& other) noexcept;
    TCalendarDay& operator=(TCalendarDay&& other) noexcept;

    // The key of a slot: hour and minute as two digits each ("0000", "0015", ..., "2345").
    static std::string slotKey(int32_t slot);

    void fill(int32_t profileId);
    void replace(int32_t oldId, int32_t newId);
    // Ignored for a slot outside the day's slots.
    void setSlot(int32_t slot, int32_t profileId);
    // -1 for a slot outside the day's slots.
    int32_t slot(int32_t slot) const;
    // The id of the quarter hour holding the time; 0 when the day has no such slot.
    int32_t profileAt(const kova::TDateTime& time) const;
    // "[Name]\r\n" and "key=id\r\n" per slot.
    std::string iniText() const;
    void saveToIni(kova::TIniFile& ini) const;
    // 96 slots from the day's section (missing keys: 1); with a profile list, ids it does not know
    // become 1.
    void loadFromIni(const kova::TIniFile& ini, const TProfileList* profiles);

    std::string name;
    // 0 Monday ... 6 Sunday.
    int32_t index = -1;
    // The profile id of every quarter hour from 00:00 ("slots" is taken by Qt's keyword macro); empty
    // until the day was read, then 96 entries.
    std::vector<int32_t> slotIds;
};

class TCalendar {
public:
    // Colour of the selected profile when it cannot be found.
    static constexpr uint32_t kDefaultProfileColor = 2346434;  // 0x23CDC2

    TCalendar();
    TCalendar(const TCalendar& other);
    TCalendar& operator=(const TCalendar& other);
    ~TCalendar();

    int profileCount() const;
    // A copy of the day (an empty day for an index outside 0..6).
    TCalendarDay day(int32_t dayIndex) const;
    // -1 for a slot the day does not have (every slot before the calendar was read).
    int32_t getValue(int32_t dayIndex, int32_t slot) const;
    void setValue(int32_t dayIndex, int32_t slot, int32_t profileId);
    // Every slot holding the id gets the default profile 1.
    void replaceProfile(int32_t profileId);
    void resetSelectedProfile();
    void resetAll();
    // The profile of the slot holding the local time; 0 when the day has no such slot.
    int32_t profileAt(const kova::TDateTime& time) const;
    uint32_t selectedProfileColor() const;
    // With an empty list every slot becomes 1; with null the selected profile becomes 1.
    void setProfiles(std::shared_ptr<TProfileList> list);
    std::shared_ptr<TProfileList> getProfiles() const;
    // active := value && enabled.
    void setActive(bool value);
    bool isActive() const;
    bool isEnabled() const;
    void setEnabled(bool value);
    int32_t getSelectedProfile() const;
    void setSelectedProfile(int32_t profileId);
    std::string getFileName() const;
    // Kept in copies; not used by the calendar itself.
    float getExtraNumber() const;
    void setExtraNumber(float value);
    std::string getExtraText() const;
    void setExtraText(const std::string& value);

    // The calendar as ini text, enciphered for the server (site key set, peer_text_cipher.h); empty
    // (logged) when it cannot be enciphered.
    std::string getCalendarIniText() const;
    // Reads an enciphered (or plain) calendar ini text; profile colours are taken from it. A text that
    // does not decipher changes nothing.
    void setCalendarIniText(const std::string& text);
    // The same document as an encrypted ini file; profiles are neither read nor written.
    void loadFromFile(const std::string& path);
    // Replaces the file atomically; false (logged by the ini) when it could not be written.
    bool saveToFile(const std::string& path);

private:
    // The plain ini text, under the shared lock held by the caller.
    std::string plainIniText() const;
    void readIni(const kova::TIniFile& ini);
    // A field read under the shared lock, or written under the exclusive one.
    template <typename T>
    T readField(const T& field) const;
    template <typename T>
    void writeField(T& field, const T& value);

    mutable boost::shared_mutex lock;
    // Guarded by lock.
    std::vector<TCalendarDay> days;
    std::string fileName;
    std::shared_ptr<TProfileList> profiles;
    float extraNumber = 0;
    int32_t selectedProfile = 0;
    bool active = false;
    std::string extraText;
    bool enabled = false;
};

}  // namespace vms_common::kova_core
