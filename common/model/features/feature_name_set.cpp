/*
 * Guards a set of names with a mutex and provides one shared instance; callers iterate over a
 * copy, so no lock is held during their loop.
 */
#include "common/model/features/feature_name_set.h"

namespace kova {

bool TSafeStringSet::contains(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return names_.count(name) != 0;
}

void TSafeStringSet::insert(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    names_.insert(name);
}

TSafeStringSet::Names TSafeStringSet::snapshot() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
}

}  // namespace kova

namespace vms_common::kova_core {

kova::TSafeStringSet& clientFeatureNames()
{
    // Initialisation of a local static is thread-safe, so concurrent first calls build one set.
    static kova::TSafeStringSet names;
    return names;
}

}  // namespace vms_common::kova_core
