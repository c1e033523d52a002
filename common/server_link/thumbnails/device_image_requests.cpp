#include "common/server_link/thumbnails/device_image_requests.h"
#include "common/server_link/server/kova_server_connection.h"

#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/server_link/thumbnails/device_picture_request.h"
#include "common/system/asio/ryx_timer.h"

#include <algorithm>

namespace vms_common::kova_core_client {

namespace {

}  // namespace

bool DeviceImageRequest::answeredBy(uint64_t server, const kova_core::TDatabaseImage& image) const
{
    return uid == image.cameraUid && serverId == server && deviceId == image.deviceId && width == image.width &&
           height == image.height;
}

DeviceImageRequests::DeviceImageRequests(TKovaServerList* servers)
    : servers_(servers), clock_([] { return kova::TDateTime::nowUtc(); }),
      expiryTimer(std::make_unique<kova::TRyxTimer>())
{
    expiryTimer->setInterval(1000);
    expiryTimer->setHandler([this] { expire(); });
}

DeviceImageRequests::~DeviceImageRequests()
{
    // The timer's destruction waits for a step in progress, and its pointer is null while it waits: a step
    // that reached the timer then would stop a timer that is gone. Once the flag is set (after any step
    // that holds the lock), steps leave the timer alone.
    {
        std::lock_guard<std::mutex> guard(lock_);
        closing_ = true;
    }
    expiryTimer.reset();
}

void DeviceImageRequests::setClock(Clock clock)
{
    std::lock_guard<std::mutex> guard(lock_);
    clock_ = std::move(clock);
}

bool DeviceImageRequests::request(DeviceImageRequest request)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        request.requestTime = clock_();
        const auto same = [&request](const DeviceImageRequest& held) { return held.sameAs(request); };
        if (std::any_of(pending_.begin(), pending_.end(), same)) {
            return false;  // an equal request is under way
        }
        pending_.push_back(request);
    }
    if (!send(request)) {
        // Not kept: a request that never left would hold back every equal one until some other send
        // started the expiry.
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = std::find_if(pending_.begin(), pending_.end(), [&request](const DeviceImageRequest& held) {
            return held.sameAs(request) && held.requestTime.value() == request.requestTime.value();
        });
        if (found != pending_.end()) {
            pending_.erase(found);
        }
        return false;
    }
    // Under the lock, so that an expiry step that finds the list empty cannot stop the timer after this
    // send found it running.
    std::lock_guard<std::mutex> guard(lock_);
    if (!expiryTimer->isEnabled()) {
        expiryTimer->setEnabled(true);
    }
    return true;
}

bool DeviceImageRequests::send(const DeviceImageRequest& request)
{
    if (servers_ == nullptr) {
        return false;
    }
    kova::TReadLocker reader(*servers_->lock);
    TKovaServer* server = servers_->FindById(request.serverId);
    if (server == nullptr) {
        return false;
    }
    network::TNVPacket packet = devicePictureRequest(request.deviceId, 0, request.width, request.height);
    const uint8_t one = 1;
    packet.addField(0x40110164, &one, 1, network::NVKind::Field);
    ConnectionOf(*server).SendPacket(&packet);
    return true;
}

std::optional<DeviceImageRequest> DeviceImageRequests::take(uint64_t serverId, const kova_core::TDatabaseImage& image)
{
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = std::find_if(pending_.begin(), pending_.end(),
                                    [&](const DeviceImageRequest& held) { return held.answeredBy(serverId, image); });
    if (found == pending_.end()) {
        return std::nullopt;  // another requester's picture, another size, or a reply after expiry
    }
    DeviceImageRequest answered = *found;
    pending_.erase(found);
    return answered;
}

void DeviceImageRequests::expire()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (closing_) {
        return;
    }
    if (pending_.empty()) {
        expiryTimer->setEnabled(false);
        return;
    }
    const double limit = clock_().value() - kLifetimeDays;
    for (size_t index = pending_.size(); index-- > 0;) {
        if (pending_[index].requestTime.value() < limit) {
            pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
}

std::vector<DeviceImageRequest> DeviceImageRequests::pending() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return pending_;
}

bool DeviceImageRequests::timerRunning() const
{
    return expiryTimer->isEnabled();
}

}  // namespace vms_common::kova_core_client
