// The decoded still images the timeline draws along a camera's bar, keyed by server, camera and exact
// time, so that a repaint does not decode the JPEG again. At most 100 images: beyond that the least
// recently used go.
//
//   if (QImage* image = cache.find(server, device, time, nowUtc)) paint(*image);
//   else cache.insert(server, device, time, std::make_unique<QImage>(decoded), nowUtc);
//
// Keys are not unique (an insert does not look first); find returns the first entry in the order of
// insertion, or of last use once an eviction has sorted the entries. A hash of each key's first entry
// serves find, so a look-up costs the same with 1 or 100 entries.
// UI thread only; no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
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

    // A key as find compares it: times equal as doubles (0 and -0 alike) are one key.
    struct Key {
        uint64_t serverId = 0;
        int32_t deviceId = 0;
        double time = 0;
        bool operator==(const Key& other) const
        {
            return serverId == other.serverId && deviceId == other.deviceId && time == other.time;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };

    static Key keyOf(uint64_t serverId, int32_t deviceId, double time);
    // The first entry's position of every key, after the entries were reordered or removed.
    void reindex();

    std::vector<Entry> entries_;
    // Position in entries_ of the first entry of each key; NaN times are never in it.
    std::unordered_map<Key, size_t, KeyHash> firstOfKey_;
};
