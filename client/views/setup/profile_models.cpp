/*
 * Looks profiles up by walking the vector from the front, and keeps the current one as a position
 * in it. Lookups and current share -1 for none, so a lookup's result can be stored unchecked. Code
 * that reorders or shortens the vector has to set current again.
 */
#include "client/views/setup/profile_models.h"

#include <algorithm>

ProfilesAdminModel::ProfilesAdminModel() = default;

ProfilesAdminModel::~ProfilesAdminModel() = default;

int32_t ProfilesAdminModel::indexOfName(const std::string& name) const
{
    for (size_t i = 0; i < profiles.size(); ++i) {
        if (profiles[i].name == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t ProfilesAdminModel::indexOfId(int32_t id) const
{
    for (size_t i = 0; i < profiles.size(); ++i) {
        if (profiles[i].id == id) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t ProfilesAdminModel::nextId() const
{
    // Ids 3 and 7 give 8; a list holding only -5 gives 0, because the search starts at -1.
    int64_t largest = -1;
    for (const ProfileEntry& profile : profiles) {
        largest = std::max<int64_t>(largest, profile.id);
    }
    // Widened so that an id of INT32_MAX wraps instead of overflowing.
    return static_cast<int32_t>(largest + 1);
}

void ProfilesAdminModel::selectByName(const std::string& name)
{
    current = indexOfName(name);
    notifyViews();
}

void ProfilesAdminModel::remove(const ProfileEntry& entry)
{
    const auto found = std::find(profiles.begin(), profiles.end(), entry);
    if (found == profiles.end()) {
        return;
    }
    // Taken before the erase, which invalidates found. Removing row 2 makes row 1 current.
    const int32_t index = indexOfName(found->name);
    current = index == 0 ? -1 : index - 1;
    profiles.erase(found);
}

ProfileDeviceSettingsModel::ProfileDeviceSettingsModel() = default;

ProfileDeviceSettingsModel::~ProfileDeviceSettingsModel() = default;
