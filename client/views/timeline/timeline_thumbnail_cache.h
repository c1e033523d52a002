// The decoded still images the timeline draws along a camera's bar, keyed by server, camera and exact
// time, so that a repaint does not decode the JPEG again. At most 100 images: beyond that the least
// recently used go.
//
//   if (QImage* image = cache.find(server, device, time, nowUtc)) paint(*image);
//   else cache.insert(server, device, time, std::make_unique<QImage>(decoded), nowUtc);
//
// Keys are not unique (an insert does not look first); find returns the first entry in the order of
// insertion, or of last use once an eviction has sorted the entries.
// UI thread only; no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QImage;

class TimelineThumbnailCache {
public:
    static constexpr size_t kMaxEntries = 100;

    TimelineThumbnailCache();
    ~TimelineThumbnailCache();
    TimelineThumbnailCache(const TimelineThumbnailCache&) = delete;
    TimelineThumbnailCache& operator=(const TimelineThumbnailCache&) = delete;

    // The image of the first entry of exactly that key (a NaN time matches nothing), marked used at now;
    // null when there is none. The image stays the cache's.
    QImage* find(uint64_t serverId, int32_t deviceId, double time, double nowUtc);
    // Takes the image (a null one is ignored) and evicts the least recently used beyond 100.
    void insert(uint64_t serverId, int32_t deviceId, double time, std::unique_ptr<QImage> image, double nowUtc);
    void clear();
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        uint64_t serverId = 0;
        int32_t deviceId = 0;
        double time = 0;
        std::unique_ptr<QImage> image;
        double lastUse = 0;
    };

    std::vector<Entry> entries_;
};
