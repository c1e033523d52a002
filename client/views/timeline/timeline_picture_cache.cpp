/*
 * Keeps timeline pictures in memory per server and asks a loader for those it does not have. A
 * lookup that finds nothing returns an empty stream at once; the picture can be found after
 * someone has passed it to put, and refresh runs the callback set for that purpose. The lock
 * covers the stored pictures only and is released before the loader is called.
 */
#include "client/views/timeline/timeline_picture_cache.h"

#include "client/widgets/base/widgets_guard.h"
#include "common/base/streams/memory_stream.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"

#include <algorithm>

TimelinePictureCache::TimelinePictureCache() = default;

TimelinePictureCache::~TimelinePictureCache() = default;

void TimelinePictureCache::setLoader(Loader loader)
{
    loader_ = std::move(loader);
}

void TimelinePictureCache::setRefreshCallback(RefreshCallback callback)
{
    refresh_ = std::move(callback);
}

void TimelinePictureCache::get(uint64_t serverId, int32_t deviceId, double time, double secondTime,
                               TRyxMemoryStream& out)
{
    out.clear();
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<TimelinePicture>& server = pictures_[serverId];
        for (const TimelinePicture& entry : server) {
            // Times are compared exactly, so a caller must ask with the very value given to put; a
            // nearby time is a miss.
            if (entry.deviceId == deviceId && entry.time == time && entry.picture) {
                // Emptied for each match, so the last of several pictures for the same device and
                // time wins instead of being appended to the earlier ones.
                out.clear();
                const TRyxMemoryStream& bytes = *entry.picture;
                if (bytes.size() > 0) {
                    out.write(bytes.memory(), static_cast<int>(bytes.size()));
                }
            }
        }
    }
    // A stored picture without bytes counts as missing and is requested again.
    if (out.size() > 0) {
        return;
    }
    if (!loader_) {
        // Once per cache: the timeline repaints often.
        if (!loaderMissingLogged_) {
            loaderMissingLogged_ = true;
            vms_common::logger::Logger::instance().warningf(
                "TimelinePictureCache::get: no loader set; missing pictures are not requested");
        }
        return;
    }
    // Called outside the lock, which is not recursive, so a loader may call put directly without a
    // deadlock.
    widgets::details::guardedCall("TimelinePictureCache loader",
                                  [&] { loader_(serverId, deviceId, time, secondTime); });
}

void TimelinePictureCache::put(uint64_t serverId, int32_t deviceId, double time,
                               std::unique_ptr<TRyxMemoryStream> picture)
{
    if (!picture) {
        return;
    }
    TimelinePicture entry;
    entry.time = time;
    entry.deviceId = deviceId;
    entry.picture = std::move(picture);
    // Read before the lock is taken, so two threads may append in another order than their times;
    // the sort check below allows for that.
    entry.storedAt = kova::TDateTime::nowUtc().value();

    std::lock_guard<std::mutex> guard(lock_);
    pictures_[serverId].push_back(std::move(entry));
    for (auto& [id, server] : pictures_) {
        if (server.size() <= kMaxPicturesPerServer) {
            continue;
        }
        // Earliest stored first; pictures put in the same instant keep the order they were put in.
        auto byStoredAt = [](const TimelinePicture& a, const TimelinePicture& b) { return a.storedAt < b.storedAt; };
        if (!std::is_sorted(server.begin(), server.end(), byStoredAt)) {
            std::stable_sort(server.begin(), server.end(), byStoredAt);
        }
        // Drops just the surplus from the front: one picture over the limit removes the single
        // oldest.
        server.erase(server.begin(),
                     server.begin() + static_cast<std::ptrdiff_t>(server.size() - kMaxPicturesPerServer));
    }
}

void TimelinePictureCache::clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    pictures_.clear();
}

void TimelinePictureCache::refresh()
{
    if (!refresh_) {
        vms_common::logger::Logger::instance().warningf("TimelinePictureCache::refresh: no refresh callback set");
        return;
    }
    widgets::details::guardedCall("TimelinePictureCache refresh", [&] { refresh_(); });
}

double TimelineRange::setCursor(double time)
{
    // For a range from 10 to 20, 5 gives 10, 15 stays and 25 gives 20.
    cursor = time < start ? start : std::min(end, time);
    return cursor;
}
