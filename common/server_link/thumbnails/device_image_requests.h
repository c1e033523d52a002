// The device pictures asked of recording servers (command 0x400300E6) and not yet answered: each request
// is sent once to the device's server and kept until its picture comes back (the reply's uid, server,
// device and size match) or five seconds have passed. An equal request under way is not sent again; one
// that could not be sent (its server not in the list) is not kept, so asking again sends it. While
// requests are kept, the expiry step runs every second on the timer's own thread ("RyxTimer").
//
//   DeviceImageRequests requests(&servers);
//   requests.request({uid, serverId, deviceId, 200, 150});     // UI thread
//   if (auto answered = requests.take(serverId, image)) { ...deliver the picture, outside any lock... }
//
// The device thumbnails of the views (ImageRequester) and the edge-recording camera pictures
// (PreviewImageRequester) each keep one.
#pragma once

#include "common/system/datetime/date_time.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kova {
class TRyxTimer;
}
namespace vms_common::kova_core {
class TDatabaseImage;
}

namespace vms_common::kova_core_client {

class TKovaServerList;

struct DeviceImageRequest {
    std::string uid;
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    int32_t width = 0;
    int32_t height = 0;
    kova::TDateTime requestTime;

    // The same request: every field but the time.
    bool sameAs(const DeviceImageRequest& other) const
    {
        return uid == other.uid && serverId == other.serverId && deviceId == other.deviceId && width == other.width &&
               height == other.height;
    }
    // What a picture of that server answers: its uid (name text), device id and size.
    bool answeredBy(uint64_t server, const kova_core::TDatabaseImage& image) const;
};

class DeviceImageRequests {
public:
    using Clock = std::function<kova::TDateTime()>;

    // A request lives this long (in days, the unit of TDateTime).
    static constexpr double kLifetimeDays = 5.0 / 86400.0;

    // Not owned; null sends nothing. The timer is built, not started.
    explicit DeviceImageRequests(TKovaServerList* servers);
    // Stops the timer (waiting for an expiry step in progress) before the list goes.
    ~DeviceImageRequests();
    DeviceImageRequests(const DeviceImageRequests&) = delete;
    DeviceImageRequests& operator=(const DeviceImageRequests&) = delete;

    // Stamps the request with the clock, keeps it and sends it; false (nothing kept) when an equal one is
    // pending or its server is unknown.
    bool request(DeviceImageRequest request);
    // The first pending request the picture answers, removed from the list; none when nothing matches.
    std::optional<DeviceImageRequest> take(uint64_t serverId, const kova_core::TDatabaseImage& image);
    // The timer's step: stops the timer when nothing is pending, else drops what is older than five seconds.
    void expire();

    std::vector<DeviceImageRequest> pending() const;
    bool timerRunning() const;
    // Now in UTC; for tests of the expiry.
    void setClock(Clock clock);

private:
    bool send(const DeviceImageRequest& request);

    mutable std::mutex lock_;
    std::vector<DeviceImageRequest> pending_;  // Guarded by lock_.
    TKovaServerList* const servers_;  // Not owned.
    Clock clock_;  // Guarded by lock_.
    // Set by the destructor: an expiry step from then on leaves the timer alone. Guarded by lock_.
    bool closing_ = false;
    std::unique_ptr<kova::TRyxTimer> expiryTimer;
};

}  // namespace vms_common::kova_core_client
