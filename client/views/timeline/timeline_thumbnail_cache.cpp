#include "client/views/timeline/timeline_thumbnail_cache.h"

#include <QImage>

#include <algorithm>

TimelineThumbnailCache::TimelineThumbnailCache() = default;

TimelineThumbnailCache::~TimelineThumbnailCache() = default;

QImage* TimelineThumbnailCache::find(uint64_t serverId, int32_t deviceId, double time, double nowUtc)
{
    for (Entry& entry : entries_) {
        if (entry.serverId == serverId && entry.deviceId == deviceId && entry.time == time) {
            entry.lastUse = nowUtc;
            return entry.image.get();
        }
    }
    return nullptr;
}

void TimelineThumbnailCache::insert(uint64_t serverId, int32_t deviceId, double time, std::unique_ptr<QImage> image,
                                    double nowUtc)
{
    if (!image) {
        return;
    }
    entries_.push_back(Entry{serverId, deviceId, time, std::move(image), nowUtc});
    if (entries_.size() <= kMaxEntries) {
        return;
    }
    // Oldest use first; the sorted order is also the order find examines from now on.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    entries_.erase(entries_.begin(), entries_.begin() + std::ptrdiff_t(entries_.size() - kMaxEntries));
}

void TimelineThumbnailCache::clear()
{
    entries_.clear();
}
