// The preview pictures of synchronised edge recordings by (server, device, event time): each is asked of the
// media engine once however often its tile repaints, kept when it arrives, and handed from the engine's
// threads to the UI thread through a queue.
//
//   cache.setRequestCallback([&](const kova::TDateTime& time, int, int) { askEngine(time); });
//   cache.setReadyCallback([&](const kova::TDateTime& time, const QPixmap& p) { grid.setRecordingPreview(time, p); });
//   cache.request(serverId, deviceId, time);                       // UI thread: a tile wants its picture
//   cache.queueImage({time, image, serverId, deviceId});           // an engine thread, then message 67
//   cache.takeQueuedImage(currentServer, currentDevice);           // UI thread, once per message 67
//
// A queued picture carries the camera it was made for and is filed under it; only a picture queued without
// one is filed under the camera current when it is taken. A request whose picture has not come after ten
// seconds is asked again. At most 1000 entries, the oldest dropped first. Both callbacks run on the UI
// thread with no lock of the cache held. Lock order: queueMutex, then entriesMutex. It is the preview
// cache the edge recordings' layout controller owns (edge_recording::IPreviewImageCache).
#pragma once

#include "client/viewer/controllers/edge_recording_views.h"
#include "common/system/datetime/date_time.h"

#include <QImage>
#include <QPixmap>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace edge_recording {

struct PreviewCacheEntry {
    enum State : int32_t { Requested = 1, Loaded = 2 };

    uint64_t serverId = 0;
    int32_t deviceId = -1;
    kova::TDateTime time;  // compared by day-count equality
    int32_t state = Requested;
    QPixmap pixmap;  // null until loaded
    kova::TDateTime requestedAt;  // UTC, when last asked of the engine
};

// A picture handed over by the media engine: made on its thread as a QImage, a pixmap only on the UI thread.
struct QueuedPreviewImage {
    QueuedPreviewImage() = default;
    QueuedPreviewImage(const kova::TDateTime& time, const QImage& image) : time(time), image(image) {}
    QueuedPreviewImage(const kova::TDateTime& time, const QImage& image, uint64_t serverId, int32_t deviceId)
        : time(time), image(image), hasCamera(true), serverId(serverId), deviceId(deviceId)
    {
    }

    kova::TDateTime time;
    QImage image;
    bool hasCamera = false;  // false: filed under the camera current when taken
    uint64_t serverId = 0;
    int32_t deviceId = -1;
};

class PreviewImageCache : public IPreviewImageCache {
public:
    using RequestCallback = Fetch;
    using ReadyCallback = Ready;
    using Clock = std::function<kova::TDateTime()>;

    static constexpr size_t kCapacity = 1000;
    // A picture asked for and not come after this long (in days) is asked again.
    static constexpr double kRequestLifetimeDays = 10.0 / 86400.0;

    PreviewImageCache();
    PreviewImageCache(const PreviewImageCache&) = delete;
    PreviewImageCache& operator=(const PreviewImageCache&) = delete;

    // UI thread.
    void request(uint64_t serverId, int deviceId, const kova::TDateTime& time) override;
    // Any thread.
    void queueImage(const QueuedPreviewImage& image);
    // Any thread: a picture without its camera, filed under the camera current when it is taken.
    void queueImage(const kova::TDateTime& time, const QImage& image) override;
    // Any thread: a picture of that camera, filed under it.
    void queueCameraImage(const kova::TDateTime& time, const QImage& image, uint64_t serverId, int deviceId) override;
    // UI thread: files the oldest queued picture (under its own camera, else under the one given).
    void takeQueuedImage(uint64_t serverId, int deviceId) override;
    // UI thread: drops every queued picture.
    void clearQueue() override;

    void setRequestCallback(RequestCallback callback) override { requestCallback = std::move(callback); }
    void setReadyCallback(ReadyCallback callback) override { readyCallback = std::move(callback); }
    // Now in UTC; for tests of the ten-second renewal.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    std::vector<PreviewCacheEntry> entries() const;
    size_t queuedCount() const;

    RequestCallback requestCallback;
    ReadyCallback readyCallback;

private:
    mutable std::mutex queueMutex;
    std::deque<QueuedPreviewImage> queuedImages;  // Guarded by queueMutex.
    mutable std::mutex entriesMutex;
    std::vector<PreviewCacheEntry> entries_;  // Guarded by entriesMutex; oldest first.
    Clock clock_;
};

}  // namespace edge_recording
