#include "client/edge/previews/edge_preview_image_cache.h"

#include <algorithm>

namespace edge_recording {

namespace {

bool previewSameEntry(const PreviewCacheEntry& entry, uint64_t serverId, int deviceId, const kova::TDateTime& time)
{
    return entry.serverId == serverId && entry.deviceId == deviceId && entry.time == time;
}

}  // namespace

PreviewImageCache::PreviewImageCache() : clock_([] { return kova::TDateTime::nowUtc(); })
{
}

void PreviewImageCache::request(uint64_t serverId, int deviceId, const kova::TDateTime& time)
{
    enum class Then { Nothing, Ask, Ready } then = Then::Nothing;
    QPixmap ready;
    {
        std::lock_guard<std::mutex> lock(entriesMutex);
        if (entries_.size() >= kCapacity) {
            entries_.erase(entries_.begin());
        }
        const kova::TDateTime now = clock_();
        const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const PreviewCacheEntry& entry) {
            return previewSameEntry(entry, serverId, deviceId, time);
        });
        if (found == entries_.end()) {
            PreviewCacheEntry entry;
            entry.serverId = serverId;
            entry.deviceId = deviceId;
            entry.time = time;
            entry.state = PreviewCacheEntry::Requested;
            entry.requestedAt = now;
            entries_.push_back(entry);
            then = Then::Ask;
        } else if (found->state == PreviewCacheEntry::Loaded) {
            ready = found->pixmap;
            then = Then::Ready;
        } else if (now.value() - found->requestedAt.value() > kRequestLifetimeDays) {
            // The picture never came (a camera switch dropped it, the engine had none): ask once more.
            found->requestedAt = now;
            then = Then::Ask;
        }
    }
    if (then == Then::Ask && requestCallback) {
        requestCallback(time, 0, 0);
    } else if (then == Then::Ready && readyCallback) {
        readyCallback(time, ready);
    }
}

void PreviewImageCache::queueImage(const QueuedPreviewImage& image)
{
    std::lock_guard<std::mutex> lock(queueMutex);
    queuedImages.push_back(image);
}

void PreviewImageCache::queueImage(const kova::TDateTime& time, const QImage& image)
{
    queueImage(QueuedPreviewImage(time, image));
}

void PreviewImageCache::queueCameraImage(const kova::TDateTime& time, const QImage& image, uint64_t serverId,
                                         int deviceId)
{
    queueImage(QueuedPreviewImage(time, image, serverId, deviceId));
}

void PreviewImageCache::takeQueuedImage(uint64_t serverId, int deviceId)
{
    bool stored = false;
    kova::TDateTime time;
    QPixmap pixmap;
    {
        std::lock_guard<std::mutex> queueLock(queueMutex);
        if (queuedImages.empty()) {
            return;
        }
        const QueuedPreviewImage taken = queuedImages.front();
        queuedImages.pop_front();
        const uint64_t server = taken.hasCamera ? taken.serverId : serverId;
        const int device = taken.hasCamera ? taken.deviceId : deviceId;
        std::lock_guard<std::mutex> entriesLock(entriesMutex);
        const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const PreviewCacheEntry& entry) {
            return previewSameEntry(entry, server, device, taken.time);
        });
        if (found != entries_.end()) {
            found->pixmap = QPixmap::fromImage(taken.image);
            found->state = PreviewCacheEntry::Loaded;
            time = found->time;
            pixmap = found->pixmap;
            stored = true;
        }
    }
    // A picture without its entry (evicted, never asked for) is dropped.
    if (stored && readyCallback) {
        readyCallback(time, pixmap);
    }
}

void PreviewImageCache::clearQueue()
{
    std::lock_guard<std::mutex> lock(queueMutex);
    queuedImages.clear();
}

std::vector<PreviewCacheEntry> PreviewImageCache::entries() const
{
    std::lock_guard<std::mutex> lock(entriesMutex);
    return entries_;
}

size_t PreviewImageCache::queuedCount() const
{
    std::lock_guard<std::mutex> lock(queueMutex);
    return queuedImages.size();
}

}  // namespace edge_recording
