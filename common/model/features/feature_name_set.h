// Names of optional protocol features that the client and the recording servers announce to each
// other. A set may be shared between the UI thread and connection threads.
//
//   clientFeatureNames().insert("combined_absolute_ptz");
//   for (const std::string& name : clientFeatureNames().snapshot()) packet.add(name);
//   if (serverFeatures.contains("chunked_clip")) ...
#pragma once

#include <mutex>
#include <string>
#include <unordered_set>

namespace kova {

// A set of texts compared byte for byte, each held once, guarded by its own mutex. Every operation
// takes the mutex for its whole run; a failed lock throws std::system_error.
class TSafeStringSet {
public:
    using Names = std::unordered_set<std::string>;

    bool contains(const std::string& name) const;
    void insert(const std::string& name);
    // A copy: names inserted later are not in it.
    Names snapshot() const;

private:
    mutable std::mutex mutex_;
    Names names_;  // Guarded by mutex_.
};

}  // namespace kova

namespace vms_common::kova_core {

// The one process-wide set of features this client supports; created empty on the first call.
kova::TSafeStringSet& clientFeatureNames();

}  // namespace vms_common::kova_core
