// The small JPEG pictures the timeline panel draws along each camera's bar, kept per recording server so
// that repainting does not ask the server again. A picture that is not cached is asked for through the
// loader the panel installs; it arrives later through put, from the thread that receives it.
//
//   cache.setLoader([&](uint64_t server, int32_t device, double time, double secondTime) { request(...); });
//   TRyxMemoryStream jpeg;
//   cache.get(server, device, slotTime, slotEnd, jpeg);   // empty: asked for, draw nothing yet
//   ...receiving thread: cache.put(server, device, time, std::move(picture));
//
// Each server keeps at most 500 pictures: beyond that the ones stored earliest go, whatever their time or
// device. A picture is found only for exactly its time.
//
// Threads: put from any thread, get and clear from the UI thread, serialised by the cache's lock; the
// loader is called outside the lock (it may call back into the cache). The loader, the refresh callback
// and TimelineRange belong to the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class TRyxMemoryStream;

struct TimelinePicture {
    // Day count (kova::TDateTime) of the picture.
    double time = 0;
    int32_t deviceId = 0;
    // The JPEG bytes; owned.
    std::unique_ptr<TRyxMemoryStream> picture;
    // UTC day count of the moment it was put.
    double storedAt = 0;
};

class TimelinePictureCache {
public:
    using Loader = std::function<void(uint64_t serverId, int32_t deviceId, double time, double secondTime)>;
    using RefreshCallback = std::function<void()>;

    // The most pictures one server keeps.
    static constexpr size_t kMaxPicturesPerServer = 500;

    TimelinePictureCache();
    ~TimelinePictureCache();
    TimelinePictureCache(const TimelinePictureCache&) = delete;
    TimelinePictureCache& operator=(const TimelinePictureCache&) = delete;

    void setLoader(Loader loader);
    void setRefreshCallback(RefreshCallback callback);

    // Empties out, then copies into it the picture of that device and exact time (the newest when several
    // were put). When there is none, the loader is asked for it (an unset loader is skipped and logged).
    void get(uint64_t serverId, int32_t deviceId, double time, double secondTime, TRyxMemoryStream& out);
    // Takes the picture (a null one is ignored) and drops each server's earliest stored pictures beyond 500.
    void put(uint64_t serverId, int32_t deviceId, double time, std::unique_ptr<TRyxMemoryStream> picture);
    // Drops every picture.
    void clear();
    // Calls the refresh callback; an unset one is skipped and logged.
    void refresh();

private:
    mutable std::mutex lock_;
    // Guarded by lock_: each server's pictures in the order they were put.
    std::map<uint64_t, std::vector<TimelinePicture>> pictures_;
    // UI thread only.
    Loader loader_;
    RefreshCallback refresh_;
    bool loaderMissingLogged_ = false;
};

// The timeline panel's visible time range (kova::TDateTime day counts).
struct TimelineRange {
    double cursor = 0;
    double start = 0;
    double end = 0;

    // The cursor becomes start for a time before start, else the earlier of end and the time; returns it.
    double setCursor(double time);
};
