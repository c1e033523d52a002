#include "common/model/analytics/profiles/profile_list.h"

#include <algorithm>

#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/settings/process_settings.h"

namespace vms_common::kova_core {

TProfile* TProfileList::findProfile(int32_t id) const
{
    for (TProfile* profile : *this) {
        if (profile && (profile->id() == id || (id == -1 && profile->isDefault()))) {
            return profile;
        }
    }
    return nullptr;
}

TProfile* TProfileList::findProfileByName(const std::string& name) const
{
    for (TProfile* profile : *this) {
        if (profile && kova::sameText(profile->name(), name)) {
            return profile;
        }
    }
    return nullptr;
}

TProfile* TProfileList::defaultProfile() const
{
    for (TProfile* profile : *this) {
        if (profile && profile->isDefault()) {
            return profile;
        }
    }
    return nullptr;
}

int32_t TProfileList::profileIdAt(int32_t index) const
{
    if (index < 0 || index >= Count()) {
        return 0;
    }
    const TProfile* profile = (*this)[static_cast<size_t>(index)];
    return profile ? profile->id() : 0;
}

int32_t TProfileList::indexOf(int32_t id) const
{
    for (int32_t i = 0; i < Count(); ++i) {
        const TProfile* profile = (*this)[static_cast<size_t>(i)];
        if (profile && profile->id() == id) {
            return i;
        }
    }
    return -1;
}

std::string TProfileList::profileName(int32_t id) const
{
    for (TProfile* profile : *this) {
        if (profile && profile->id() == id && !profile->name().empty()) {
            return profile->name();
        }
    }
    return std::string();
}

int32_t TProfileList::profileIdByName(const std::string& name) const
{
    const TProfile* profile = findProfileByName(name);
    return profile ? profile->id() : -1;
}

int32_t TProfileList::getNames(kova::StringList& names) const
{
    names.lines.clear();
    for (TProfile* profile : *this) {
        names.add(profile ? profile->name() : std::string());
    }
    return Count();
}

bool TProfileList::containsName(const std::string& name) const
{
    kova::TReadLocker reader(*lock);
    return findProfileByName(name) != nullptr;
}

namespace {

bool anyProfileHas(const TProfileList& list, uint32_t processId, const char* flag)
{
    for (TProfile* profile : list) {
        TProcessSettings* settings = profile ? profile->findSettings(processId) : nullptr;
        if (settings && settings->findByName(flag)->getBool()) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool TProfileList::isPlavikActive(uint32_t processId) const
{
    return anyProfileHas(*this, processId, "PlavikActive");
}

bool TProfileList::isMivelActive(uint32_t processId) const
{
    return anyProfileHas(*this, processId, "MivelActive");
}

void TProfileList::moveDefaultProfileFirst()
{
    kova::TWriteLocker writer(*lock);
    const auto it = std::find_if(begin(), end(), [](const TProfile* p) { return p && p->isDefault(); });
    if (it == end() || it == begin()) {
        return;
    }
    std::rotate(begin(), it, it + 1);
}

void TProfileList::lockRead() const
{
    lock->lockRead();
}
void TProfileList::unlockRead() const
{
    lock->unlockRead();
}
void TProfileList::lockWrite() const
{
    lock->lockWrite();
}
void TProfileList::unlockWrite() const
{
    lock->unlockWrite();
}

}  // namespace vms_common::kova_core
