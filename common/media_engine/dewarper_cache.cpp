#include "common/media_engine/dewarper_cache.h"

#include "common/media/dewarp/fisheye_dewarp.h"
#include "common/media/dewarp/fisheye_dewarp_immervision.h"
#include "common/media/dewarp/fisheye_dewarp_ryx.h"
#include "common/system/os/os_utilities.h"

#include <algorithm>

namespace vms_common::kova_core_client {

DewarperCache::DewarperCache(Clock clock, Factory factory) : clock_(std::move(clock)), factory_(std::move(factory))
{
    if (!clock_) {
        clock_ = [] { return kova::performanceTickMs(); };
    }
    if (!factory_) {
        factory_ = [](const std::string& algorithm) -> std::unique_ptr<fish_eye::FisheyeDewarp> {
            if (algorithm == "Ryx") {
                return std::make_unique<fish_eye::FisheyeDewarpRyx>();
            }
            return std::make_unique<fish_eye::FisheyeDewarpImmervision>();
        };
    }
}

DewarperCache::~DewarperCache() = default;

fish_eye::FisheyeDewarp* DewarperCache::getDewarper(uint64_t serverId, int32_t deviceId, const std::string& algorithm,
                                                    int32_t width, int32_t height, const std::string& dewarpType)
{
    const int64_t now = clock_();
    fish_eye::FisheyeDewarp* found = nullptr;
    for (DewarperCacheEntry& entry : entries_) {
        const bool same = entry.serverId == serverId && entry.deviceId == deviceId && entry.width == width &&
                          entry.height == height && entry.algorithm == algorithm &&
                          (algorithm != "Panomorph" || entry.dewarpType == dewarpType);
        if (same && entry.dewarper) {
            entry.lastUse = now;
            found = entry.dewarper.get();
            break;
        }
    }
    if (found == nullptr) {
        DewarperCacheEntry entry;
        entry.serverId = serverId;
        entry.deviceId = deviceId;
        entry.width = width;
        entry.height = height;
        entry.lastUse = now;
        entry.algorithm = algorithm;
        entry.dewarpType = dewarpType;
        entry.dewarper = factory_(algorithm);
        found = entry.dewarper.get();
        entries_.push_back(std::move(entry));
    }
    // The entry just used has lastUse == now and so always stays.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [now](const DewarperCacheEntry& entry) { return now - entry.lastUse > idleLimitMs; }),
                   entries_.end());
    return found;
}

fish_eye::FisheyeDewarp* DewarperCache::findDewarper(uint64_t serverId, int32_t deviceId,
                                                     const std::string& algorithm) const
{
    const DewarperCacheEntry* best = nullptr;
    for (const DewarperCacheEntry& entry : entries_) {
        if (entry.serverId == serverId && entry.deviceId == deviceId && entry.algorithm == algorithm &&
            entry.dewarper && entry.dewarper->outlineCollected && (best == nullptr || entry.lastUse > best->lastUse)) {
            best = &entry;
        }
    }
    return best != nullptr ? best->dewarper.get() : nullptr;
}

}  // namespace vms_common::kova_core_client
