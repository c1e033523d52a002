// The analytics profiles of one recording server, owned by that server's connection object.
//
// Lookups take no lock: callers hold the read lock across a lookup and every use of its result
// (containsName and moveDefaultProfileFirst lock themselves).
//
//   { kova::TReadLocker reader(*profiles.lock);
//     if (TProfile* profile = profiles.findProfile(id)) { ...use profile... } }
#pragma once

#include <cstdint>
#include <string>

#include "common/base/lists/typed_list.h"
#include "common/model/analytics/profiles/profile.h"

namespace kova {
class StringList;
}

namespace vms_common::kova_core {

class TProfileList : public kova::TSharedSafeTypedList<TProfile*> {
public:
    explicit TProfileList(bool ownsItems) : kova::TSharedSafeTypedList<TProfile*>(ownsItems) {}

    // The first profile of that id; for -1 the first profile that has id -1 or is the default profile.
    TProfile* findProfile(int32_t id) const;
    TProfile* findProfileByName(const std::string& name) const;
    TProfile* defaultProfile() const;
    // 0 for an index outside the list.
    int32_t profileIdAt(int32_t index) const;
    // -1 when no profile has the id.
    int32_t indexOf(int32_t id) const;
    // The name of the first profile of that id whose name is not empty; empty when none.
    std::string profileName(int32_t id) const;
    // -1 when no profile has the name.
    int32_t profileIdByName(const std::string& name) const;
    // Clears the list and appends every profile's name; returns the number of profiles.
    int32_t getNames(kova::StringList& names) const;
    // Takes the read lock itself.
    bool containsName(const std::string& name) const;
    bool isPlavikActive(uint32_t processId) const;
    bool isMivelActive(uint32_t processId) const;
    int32_t activeProfileId() const { return activeProfileId_; }
    void setActiveProfileId(int32_t id) { activeProfileId_ = id; }
    // Takes the write lock itself; the others keep their order.
    void moveDefaultProfileFirst();

    void lockRead() const;
    void unlockRead() const;
    void lockWrite() const;
    void unlockWrite() const;

private:
    int32_t activeProfileId_ = 0;
};

}  // namespace vms_common::kova_core
