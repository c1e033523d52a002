// The week schedule of recording profiles on the device setup's calendar page: for each weekday (0 Monday
// ... 6 Sunday) and each quarter of an hour (slot 0 00:00 ... 95 23:45) the profile a server applies then.
// The model wraps the schedule and the server's shared profile list, mirrors the schedule's current profile
// (the one the view paints with), its colour and the enabled flag, and notifies its views after each
// change they show. Profile id 1 is the empty value: clearing writes 1.
//
//   model.setProfiles(server.profiles());
//   model.reload();
//   model.setCalendarIniText(textFromServer);
//   model.setCurrentProfile(4);                 // the view now paints with profile 4's colour
//   model.setValue(0, 55, 4);                   // Monday 13:45
//
// UI thread only. The profile list is shared with other threads that change it under its write lock: the
// model reads it under the read lock and writes a profile's colour under the write lock, and never holds
// the list's lock while it calls into the schedule.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/base/models/generic_model.h"
#include "common/model/calendar/profile_calendar.h"

namespace kova {
class TDateTime;
}

namespace vms_common::kova_core {
class TProfileList;
}

// What the calendar shows of a profile, copied out of the shared list under its lock.
struct CalendarProfile {
    int32_t id = 0;
    std::string name;
    int32_t color = 0;
};

class CalendarModel : public GenericModel {
public:
    CalendarModel();
    ~CalendarModel() override;

    // Stores the list (null allowed) and gives the schedule a copy of the reference; notifies only for null
    // (the caller follows a list with reload).
    void setProfiles(std::shared_ptr<vms_common::kova_core::TProfileList> list);
    // Enabled, current profile and current colour from the schedule; notifies.
    void reload();
    // Loads the schedule text (slots and enabled flag) and applies its enabled flag with setEnabled.
    void setCalendarIniText(const std::string& text);
    // The model's flag, the schedule's enabled and active flags all become the value; notifies.
    void setEnabled(bool value);
    // The current profile of model and schedule, then setProfileColor with the schedule's colour for it.
    void setCurrentProfile(int32_t profileId);
    // When the list holds the schedule's current profile: the model's current colour and that profile's
    // stored colour become the value (under the list's write lock). Notifies in every case.
    void setProfileColor(int32_t color);
    // setProfileColor with the colour the list holds for the current profile, then notifies once more.
    void refreshProfileColor();

    // ---- Slots (no notification: the caller repaints or marks the page changed)
    // Out-of-range days and slots are ignored.
    void setValue(int32_t day, int32_t slot, int32_t profileId);
    // -1 for a day or slot out of range.
    int32_t getValue(int32_t day, int32_t slot) const;
    // Every slot holding the schedule's current profile becomes 1.
    void clearCurrentProfile();
    // Every slot becomes 1.
    void clearCalendar();
    // All 7 x 96 slots hold 1.
    bool isCalendarClear() const;
    // The current profile is 1, or no slot holds it.
    bool isCurrentProfileUnused() const;

    // ---- The profile list (each read under its read lock)
    // The profile the slot holds; none without a list or when the list lacks it.
    std::optional<CalendarProfile> profileAt(int32_t day, int32_t slot) const;
    // 0 without a list or when the slot's profile is not in it.
    int32_t colorAt(int32_t day, int32_t slot) const;
    // -1 without a list or when the profile is absent.
    int32_t indexOfProfile(int32_t profileId) const;
    // -1 without a list; 0 for an index out of range.
    int32_t profileIdAt(int32_t index) const;
    // 0 without a list or when the profile is absent.
    int32_t profileColor(int32_t profileId) const;
    // profileColor of the schedule's current profile.
    int32_t currentProfileColor() const;
    // The day's name ("Monday" ... "Sunday") and the profile of the time's quarter hour (0 when the day has
    // no such slot).
    std::pair<std::string, int32_t> entryAt(int32_t day, const kova::TDateTime& time) const;

    // Shared with the rest of the client, which may change it on other threads under its own lock.
    std::shared_ptr<vms_common::kova_core::TProfileList> profiles;
    bool enabled = false;
    int32_t currentProfile = 1;
    int32_t currentColor = 0;
    vms_common::kova_core::TCalendar calendar;
};
