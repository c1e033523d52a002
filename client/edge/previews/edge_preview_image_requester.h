// The current picture of a camera, asked of the recording server that serves it, for the edge-recording
// screen: the chosen camera's picture, 200 x 150, is the greyed placeholder of the tiles that have no
// picture of their own. The same picture is not asked twice while its reply is awaited; a reply is matched
// against the requests (uid, server, device, size) and its JPEG bytes go to one callback, on the UI thread
// and outside any lock; requests unanswered for five seconds are forgotten.
//
//   auto requester = std::make_shared<PreviewImageRequester>(&servers);   // one, made by the main controller
//   requester->setImageCallback([&](uint64_t, int, const QByteArray& jpeg) { showCameraPicture(jpeg); });
//   requester->requestImage(uid, serverId, deviceId, QSize(200, 150));   // UI thread
//   requester->onImageReceived(serverId, image);                           // every device image (UI thread)
//
// It is the requester the edge recordings' layout controller asks (edge_recording::IPreviewImageRequester).
#pragma once

#include "client/viewer/controllers/edge_recording_views.h"
#include "common/server_link/thumbnails/device_image_requests.h"

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vms_common::kova_core {
class TDatabaseImage;
}
namespace vms_common::kova_core_client {
class TKovaServerList;
}

namespace edge_recording {

// One request under way: uid, server, device, size and when it was made (UTC); equal without the time.
using PendingPreviewRequest = vms_common::kova_core_client::DeviceImageRequest;

class PreviewImageRequester : public IPreviewImageRequester {
public:
    using Clock = vms_common::kova_core_client::DeviceImageRequests::Clock;

    // Not owned; null sends nothing. The expiry timer is built, not started.
    explicit PreviewImageRequester(vms_common::kova_core_client::TKovaServerList* serverList);
    PreviewImageRequester(const PreviewImageRequester&) = delete;
    PreviewImageRequester& operator=(const PreviewImageRequester&) = delete;

    // UI thread. uid: the camera's uid as UTF-8.
    void requestImage(const std::string& uid, uint64_t serverId, int deviceId, const QSize& size) override;
    // UI thread: every device image any recording server sends.
    void onImageReceived(uint64_t serverId, const vms_common::kova_core::TDatabaseImage& image) override;
    void setImageCallback(ImageCallback callback) override { imageCallback = std::move(callback); }

    // The expiry step of the timer ("RyxTimer" thread, once a second while requests are kept).
    void expireRequests();
    std::vector<PendingPreviewRequest> pendingRequests() const;
    bool timerRunning() const;
    // Now in UTC; for tests of the five-second expiry.
    void setClock(Clock clock);

    ImageCallback imageCallback;

private:
    vms_common::kova_core_client::DeviceImageRequests pendingRequests_;
};

}  // namespace edge_recording
