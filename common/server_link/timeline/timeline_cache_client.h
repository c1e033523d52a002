// The media engine's side of the timeline data: it asks recording servers for timeline data (a kind such
// as "Motion" for a device over a range), keeps the answers in a TimelineDataCache on disk and in memory,
// and tracks which requests are still open so the timeline can show a device as busy.
//
//   TimelineCacheClient client(storePath + "TimelineCacheClient/", requestService);
//   client.busyCallback = [](uint64_t server, int32_t device, bool busy) { ...show or hide... };
//   client.request(record, 0);          // sent, the device is busy
//   ...when the server's data arrives:
//   client.onReply(key, data);          // stored; the device is idle once nothing announced is open
//
// The pending list is guarded by its own mutex, so a reply on a network thread may meet a request on
// the UI thread; the busy callback runs on the calling thread without that mutex held.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/link_records/requests/server_request_records.h"

class TRyxMemoryStream;

namespace vms_common::kova_core {
class TimelineDataCache;
struct TimelineKey;
}  // namespace vms_common::kova_core

namespace vms_common::kova_core_client {

class IServerRequestService;

// The timeline client's store (in-memory entries and their files) is the shared timeline data cache.
using TimelineCacheStore = kova_core::TimelineDataCache;

class TimelineCacheClient {
public:
    using BusyCallback = std::function<void(uint64_t serverId, int32_t deviceId, bool busy)>;

    // Builds the cache on the folder (creating it and its parents). The service is not owned and must
    // outlive the client.
    TimelineCacheClient(const std::string& folder, IServerRequestService& requests);
    ~TimelineCacheClient();
    TimelineCacheClient(const TimelineCacheClient&) = delete;
    TimelineCacheClient& operator=(const TimelineCacheClient&) = delete;

    // Sends the record unless a pending one of the same key is as new or newer (false: nothing sent). A
    // newer record replaces the older pending one. With silent 0 the busy callback hears (server, device,
    // true) first.
    bool request(const TimelineRequest& record, int32_t silent);
    // Data arrived for the key: it is stored, the key's pending records are dropped, and the busy callback
    // hears (server, device, false) unless another announced request of that server and device is open.
    // True when the data differ from what the cache held for the key (only then is there anything to draw
    // anew).
    bool onReply(const kova_core::TimelineKey& key, const TRyxMemoryStream& data);
    // The cached data of the key (memory, else its file).
    bool load(const kova_core::TimelineKey& key, TRyxMemoryStream& stream);
    // Drops the device's cached data older than the day of time.
    void purgeBefore(uint64_t serverId, int32_t deviceId, double time);

    void setBusyCallback(BusyCallback callback);
    std::vector<TimelineRequest> pendingRequests() const;
    TimelineCacheStore& cache() { return *cache_; }

private:
    std::unique_ptr<TimelineCacheStore> cache_;
    IServerRequestService& requests_;  // Not owned.
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    BusyCallback busyCallback_;
    std::vector<TimelineRequest> pending_;
};

}  // namespace vms_common::kova_core_client
