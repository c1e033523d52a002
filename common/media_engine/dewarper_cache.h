// The fisheye dewarpers of one user (a display task, an export), one per camera, output size and, for the
// lens library's panomorph algorithm, view. Setting a dewarper up is costly, so they are kept; one not used
// for 10 s is dropped by the next getDewarper.
//
//   DewarperCache cache;                                     // the program's millisecond tick
//   FisheyeDewarp* dewarper = cache.getDewarper(server, device, "Ryx", 640, 360, "Fisheye");
//
// A dewarper from getDewarper stays valid until the next getDewarper on the same cache. No lock: one
// thread at a time (the display task's strand).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::fish_eye {
class FisheyeDewarp;
}

namespace vms_common::kova_core_client {

struct DewarperCacheEntry {
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    int32_t width = 0;
    int32_t height = 0;
    int64_t lastUse = 0;
    std::string algorithm;
    std::string dewarpType;
    std::unique_ptr<fish_eye::FisheyeDewarp> dewarper;
};

class DewarperCache {
public:
    // Entries idle longer than this are dropped (milliseconds).
    static constexpr int64_t idleLimitMs = 10000;
    using Clock = std::function<int64_t()>;
    using Factory = std::function<std::unique_ptr<fish_eye::FisheyeDewarp>(const std::string& algorithm)>;

    // clock: milliseconds, the program's performance tick by default; factory: the own projection for
    // "Ryx", the lens library for any other algorithm by default.
    explicit DewarperCache(Clock clock = {}, Factory factory = {});
    ~DewarperCache();
    DewarperCache(const DewarperCache&) = delete;
    DewarperCache& operator=(const DewarperCache&) = delete;

    // The camera's dewarper for this size (and view, for "Panomorph"), made when missing; then drops the
    // entries idle for more than 10 s. Null only when no dewarper can be made.
    fish_eye::FisheyeDewarp* getDewarper(uint64_t serverId, int32_t deviceId, const std::string& algorithm,
                                         int32_t width, int32_t height, const std::string& dewarpType);
    // The most recently used dewarper of the camera that has been configured (any size or view); null
    // when there is none. Makes and drops nothing.
    fish_eye::FisheyeDewarp* findDewarper(uint64_t serverId, int32_t deviceId, const std::string& algorithm) const;

    const std::vector<DewarperCacheEntry>& entries() const { return entries_; }

private:
    Clock clock_;
    Factory factory_;
    std::vector<DewarperCacheEntry> entries_;
};

}  // namespace vms_common::kova_core_client
