/*
 * Joins two sources: the schedule, which knows the profile id of each slot and the selected
 * profile, and the shared list, which knows names and colours. Methods that need the list first
 * take their own reference to it, which keeps it alive until the lock is released, and look the id
 * up under that lock. Colour changes all pass through setProfileColor, which writes to the profile
 * the schedule has selected, so the selection must be set before the colour.
 */
#include "client/views/calendar/calendar_model.h"

#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/system/datetime/date_time.h"

using vms_common::kova_core::TCalendarDay;
using vms_common::kova_core::TProfile;
using vms_common::kova_core::TProfileList;

namespace {

constexpr int32_t kCalendarEmptyProfile = 1;
constexpr int32_t kCalendarDays = 7;

}  // namespace

CalendarModel::CalendarModel() = default;

CalendarModel::~CalendarModel() = default;

void CalendarModel::setProfiles(std::shared_ptr<TProfileList> list)
{
    profiles = list;
    calendar.setProfiles(std::move(list));
    // Tests the member, since the parameter has just been moved from.
    if (!profiles) {
        notifyViews();
    }
}

void CalendarModel::reload()
{
    enabled = calendar.isActive();
    currentProfile = calendar.getSelectedProfile();
    currentColor = static_cast<int32_t>(calendar.selectedProfileColor());
    notifyViews();
}

void CalendarModel::setCalendarIniText(const std::string& text)
{
    calendar.setCalendarIniText(text);
    // Must follow the load, because the flag comes from the text just read. Passing it through
    // setEnabled also sets the schedule's active flag, the one reload reads.
    setEnabled(calendar.isEnabled());
}

void CalendarModel::setEnabled(bool value)
{
    enabled = value;
    calendar.setEnabled(value);
    calendar.setActive(value);
    notifyViews();
}

void CalendarModel::setCurrentProfile(int32_t profileId)
{
    currentProfile = profileId;
    // The schedule has to switch first: setProfileColor asks it which profile to write. When going
    // from profile 1 to 4, the reverse order would put the colour on profile 1.
    calendar.setSelectedProfile(profileId);
    setProfileColor(static_cast<int32_t>(calendar.selectedProfileColor()));
}

void CalendarModel::setProfileColor(int32_t color)
{
    const std::shared_ptr<TProfileList> list = profiles;
    if (list) {
        // Read before the lock is taken, so that the schedule is not called while the list is
        // locked.
        const int32_t selected = calendar.getSelectedProfile();
        // The colour is written into the shared list: that takes its write lock.
        kova::TWriteLocker writer(*list->lock);
        if (TProfile* profile = list->findProfile(selected)) {
            currentColor = color;
            profile->setColor(color);
        }
    }
    // The write lock ended with the block above, so a view that reacts by calling colorAt or
    // profileAt can take the read lock.
    notifyViews();
}

void CalendarModel::refreshProfileColor()
{
    // profileColor has released its read lock by the time setProfileColor asks for the write lock.
    // The colour is looked up by the model's current profile but stored by the schedule's, so both
    // must name the same one, as they do after reload.
    setProfileColor(profileColor(currentProfile));
    notifyViews();
}

void CalendarModel::setValue(int32_t day, int32_t slot, int32_t profileId)
{
    calendar.setValue(day, slot, profileId);
}

int32_t CalendarModel::getValue(int32_t day, int32_t slot) const
{
    return calendar.getValue(day, slot);
}

void CalendarModel::clearCurrentProfile()
{
    calendar.resetSelectedProfile();
}

void CalendarModel::clearCalendar()
{
    calendar.resetAll();
}

bool CalendarModel::isCalendarClear() const
{
    for (int32_t day = 0; day < kCalendarDays; ++day) {
        // One copy per day serves all 96 slot reads, instead of 672 separate calls into the
        // schedule.
        const TCalendarDay copy = calendar.day(day);
        for (int32_t slot = 0; slot < TCalendarDay::kSlotCount; ++slot) {
            if (copy.slot(slot) != kCalendarEmptyProfile) {
                return false;
            }
        }
    }
    return true;
}

bool CalendarModel::isCurrentProfileUnused() const
{
    const int32_t selected = calendar.getSelectedProfile();
    // Profile 1 fills every cleared slot, so the scan below would nearly always report it as used.
    if (selected == kCalendarEmptyProfile) {
        return true;
    }
    for (int32_t day = 0; day < kCalendarDays; ++day) {
        const TCalendarDay copy = calendar.day(day);
        for (int32_t slot = 0; slot < TCalendarDay::kSlotCount; ++slot) {
            if (copy.slot(slot) == selected) {
                return false;
            }
        }
    }
    return true;
}

std::optional<CalendarProfile> CalendarModel::profileAt(int32_t day, int32_t slot) const
{
    const std::shared_ptr<TProfileList> list = profiles;
    if (!list) {
        return std::nullopt;
    }
    const int32_t id = calendar.getValue(day, slot);
    kova::TReadLocker reader(*list->lock);
    const TProfile* profile = list->findProfile(id);
    if (profile == nullptr) {
        return std::nullopt;
    }
    // Copied while the read lock is held, because another thread may change the profile once it is
    // released.
    return CalendarProfile{profile->id(), profile->name(), profile->color()};
}

int32_t CalendarModel::colorAt(int32_t day, int32_t slot) const
{
    return profileColor(calendar.getValue(day, slot));
}

int32_t CalendarModel::indexOfProfile(int32_t profileId) const
{
    const std::shared_ptr<TProfileList> list = profiles;
    if (!list) {
        return -1;
    }
    kova::TReadLocker reader(*list->lock);
    return list->indexOf(profileId);
}

int32_t CalendarModel::profileIdAt(int32_t index) const
{
    const std::shared_ptr<TProfileList> list = profiles;
    if (!list) {
        return -1;
    }
    kova::TReadLocker reader(*list->lock);
    return list->profileIdAt(index);
}

int32_t CalendarModel::profileColor(int32_t profileId) const
{
    const std::shared_ptr<TProfileList> list = profiles;
    if (!list) {
        return 0;
    }
    kova::TReadLocker reader(*list->lock);
    const TProfile* profile = list->findProfile(profileId);
    return profile == nullptr ? 0 : profile->color();
}

int32_t CalendarModel::currentProfileColor() const
{
    // Reads the list afresh rather than returning currentColor, so it also sees a colour changed
    // by another thread.
    return profileColor(calendar.getSelectedProfile());
}

std::pair<std::string, int32_t> CalendarModel::entryAt(int32_t day, const kova::TDateTime& time) const
{
    // Name and profile are taken from the same copy of the day.
    const TCalendarDay copy = calendar.day(day);
    return {copy.name, copy.profileAt(time)};
}
