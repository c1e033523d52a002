#include "client/views/timeline/timeline_thumbnail_cache.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

TimelineThumbnailCache::TimelineThumbnailCache() = default;

TimelineThumbnailCache::~TimelineThumbnailCache() = default;

namespace {

// The finaliser of splitmix64: every input bit reaches every output bit, so whole-second times (whose low
// mantissa bits are all zero) spread as well as times that differ only in their last digits.
uint64_t thumbnailMix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 31;
    return x;
}

}  // namespace

size_t TimelineThumbnailCache::KeyHash::operator()(const Key& key) const
{
    uint64_t timeBits = 0;
    std::memcpy(&timeBits, &key.time, sizeof(timeBits));
    const uint64_t camera = thumbnailMix(key.serverId ^ (uint64_t(uint32_t(key.deviceId)) << 32));
    return size_t(thumbnailMix(camera ^ timeBits));
}

TimelineThumbnailCache::Key TimelineThumbnailCache::keyOf(uint64_t serverId, int32_t deviceId, double time)
{
    // -0 equals 0 as find compares times, so both hash as 0.
    return Key{serverId, deviceId, time == 0.0 ? 0.0 : time};
}

QImage* TimelineThumbnailCache::find(uint64_t serverId, int32_t deviceId, double time, double nowUtc)
{
    if (std::isnan(time)) {
        return nullptr;
    }
    const auto found = firstOfKey_.find(keyOf(serverId, deviceId, time));
    if (found == firstOfKey_.end()) {
        return nullptr;
    }
    Entry& entry = entries_[found->second];
    entry.lastUse = nowUtc;
    return entry.image.get();
}

void TimelineThumbnailCache::insert(uint64_t serverId, int32_t deviceId, double time, std::unique_ptr<QImage> image,
                                    double nowUtc)
{
    if (!image) {
        return;
    }
    entries_.push_back(Entry{serverId, deviceId, time, std::move(image), nowUtc});
    if (entries_.size() <= kMaxEntries) {
        // A key already present keeps its earlier entry as the one find returns.
        if (!std::isnan(time)) {
            firstOfKey_.emplace(keyOf(serverId, deviceId, time), entries_.size() - 1);
        }
        return;
    }
    // Oldest use first; the sorted order is also the order find examines from now on.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    entries_.erase(entries_.begin(), entries_.begin() + std::ptrdiff_t(entries_.size() - kMaxEntries));
    reindex();
}

void TimelineThumbnailCache::reindex()
{
    firstOfKey_.clear();
    for (size_t at = 0; at < entries_.size(); ++at) {
        const Entry& entry = entries_[at];
        if (!std::isnan(entry.time)) {
            firstOfKey_.emplace(keyOf(entry.serverId, entry.deviceId, entry.time), at);
        }
    }
}

void TimelineThumbnailCache::clear()
{
    entries_.clear();
    firstOfKey_.clear();
}
