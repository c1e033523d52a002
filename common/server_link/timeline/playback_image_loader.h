// The timeline's preview pictures: PlaybackImageLoader fetches small JPEGs of recordings one at a time on
// its own thread ("PlaybackImageLoader") and hands each to the timeline through imageLoaded.
//
//   PlaybackImageLoader loader;
//   loader.imageLoaded = [](uint64_t server, int32_t device, double time,
//                           std::unique_ptr<TRyxMemoryStream>& jpeg) { ...may take jpeg over... };
//   loader.setServerList(&servers);                // after login
//   loader.queueImage(serverId, deviceId, time, endTime);   // UI thread; the thread starts on the first
//   loader.clearQueue();                           // when the rights change
//
// A request whose server is missing or not connected, that times out, or that gives no picture, is
// dropped without a report. Set imageLoaded before the first queueImage; the callback runs on the loader
// thread and must hand the picture to the UI thread itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/system/threads/named_thread.h"

class TRyxMemoryStream;

namespace vms_common::kova_core_client {

class TKovaServerList;

struct PlaybackImageRequest {
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    double dateTime = 0;  // day count
    // A second day count that the timeline chooses and the server request carries as its end time.
    double endDateTime = 0;

    bool sameAs(const PlaybackImageRequest& other) const
    {
        return serverId == other.serverId && deviceId == other.deviceId && dateTime == other.dateTime;
    }
};

class PlaybackImageLoader : public kova::TThread {
public:
    static constexpr int32_t kImageWidth = 160;
    static constexpr int32_t kTimeoutMs = 5000;

    using ImageLoaded = std::function<void(uint64_t serverId, int32_t deviceId, double dateTime,
                                           std::unique_ptr<TRyxMemoryStream>& image)>;

    PlaybackImageLoader();
    // Ends and joins the thread first (a load in progress finishes, at most its time limit), then frees
    // the queued requests.
    ~PlaybackImageLoader() override;
    PlaybackImageLoader(const PlaybackImageLoader&) = delete;
    PlaybackImageLoader& operator=(const PlaybackImageLoader&) = delete;

    // Not owned; must outlive the loader or be replaced first. Null drops every request.
    void setServerList(TKovaServerList* servers);
    // Queues the picture unless the same request (server, device, date-time) is queued; starts the thread.
    void queueImage(uint64_t serverId, int32_t deviceId, double dateTime, double endDateTime);
    // Drops every queued request; a load in progress still reports.
    void clearQueue();
    // The requests waiting (the one being loaded first), for the timeline and tests.
    int queuedCount() const;

    ImageLoaded imageLoaded;
    // Pictures come without the device's privacy mask when set (the user's right).
    std::atomic<bool> withoutPrivacyMask{false};

protected:
    void Execute() override;

private:
    void load(const PlaybackImageRequest& request);

    // Owns its requests; guarded by its own reader/writer lock.
    const std::unique_ptr<kova::TSharedSafeTypedList<PlaybackImageRequest*>> queue_;
    mutable kova::TMutex serverListLock_;
    TKovaServerList* servers_ = nullptr;  // Guarded by serverListLock_. Not owned.
};

}  // namespace vms_common::kova_core_client
