/*
 * Keeps a list of open timeline requests beside the cache, so that a repeated request is held back
 * and a device's busy state spans its announced requests. request() records an entry before it
 * calls the service; onReply() stores the data, drops the matching entries and reports idle once
 * no announced one is left. load() and purgeBefore() go straight to the cache and leave the list
 * alone.
 */
#include "common/server_link/timeline/timeline_cache_client.h"

#include <algorithm>

#include "common/base/streams/memory_stream.h"
#include "common/link_records/requests/server_request_service.h"
#include "common/server_link/timeline/timeline_data_cache.h"

namespace vms_common::kova_core_client {

namespace {

// The record's time and the key's marks take no part, so one reply closes the entry whatever time
// it was asked with.
bool timelineClientSameKey(const TimelineRequest& record, const kova_core::TimelineKey& key)
{
    return record.serverId == key.serverId && record.deviceId == key.deviceId && record.kind == key.name &&
           record.from == key.start && record.to == key.end;
}

}  // namespace

TimelineCacheClient::TimelineCacheClient(const std::string& folder, IServerRequestService& requests)
    : cache_(std::make_unique<TimelineCacheStore>(folder)), requests_(requests)
{
}

TimelineCacheClient::~TimelineCacheClient() = default;

void TimelineCacheClient::setBusyCallback(BusyCallback callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    busyCallback_ = std::move(callback);
}

std::vector<TimelineRequest> TimelineCacheClient::pendingRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
}

bool TimelineCacheClient::request(const TimelineRequest& record, int32_t silent)
{
    TimelineRequest sent = record;
    BusyCallback callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = std::find_if(pending_.begin(), pending_.end(),
                                        [&](const TimelineRequest& pending) { return pending.sameKey(record); });
        // With time 100 pending, a record of 100 or 90 stops here and one of 101 goes on.
        if (found != pending_.end() && record.time <= found->time) {
            return false;
        }
        if (silent == 0 && busyCallback_) {
            sent.notified = true;
            callback = busyCallback_;
        }
        // A newer record takes the older one's place; the list then holds the key once.
        if (found != pending_.end()) {
            *found = sent;
        } else {
            pending_.push_back(sent);
        }
    }
    if (callback) {
        callback(sent.serverId, sent.deviceId, true);
    }
    // Sent after the entry is in the list and the mutex is free, so a reply that comes during this
    // call finds its entry.
    requests_.requestTimeline(sent, silent);
    return true;
}

bool TimelineCacheClient::onReply(const kova_core::TimelineKey& key, const TRyxMemoryStream& data)
{
    // Stored before the mutex is taken, so disk work does not hold up request(), and the data can
    // be loaded by the time idle is reported.
    const bool changed = cache_->put(key, data);
    BusyCallback callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.erase(
            std::remove_if(pending_.begin(), pending_.end(),
                           [&](const TimelineRequest& pending) { return timelineClientSameKey(pending, key); }),
            pending_.end());
        const bool stillBusy = std::any_of(pending_.begin(), pending_.end(), [&](const TimelineRequest& pending) {
            return pending.serverId == key.serverId && pending.deviceId == key.deviceId && pending.notified;
        });
        if (stillBusy) {
            return changed;
        }
        // Reached also when the reply closed only silent requests or none, so a false can come
        // without a true before it.
        callback = busyCallback_;
    }
    if (callback) {
        callback(key.serverId, key.deviceId, false);
    }
    return changed;
}

bool TimelineCacheClient::load(const kova_core::TimelineKey& key, TRyxMemoryStream& stream)
{
    return cache_->get(key, stream);
}

void TimelineCacheClient::purgeBefore(uint64_t serverId, int32_t deviceId, double time)
{
    cache_->removeOlderThan(serverId, deviceId, time);
}

}  // namespace vms_common::kova_core_client
