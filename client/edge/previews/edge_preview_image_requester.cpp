#include "client/edge/previews/edge_preview_image_requester.h"

#include "common/model/analytics/images/database_image.h"

namespace edge_recording {

PreviewImageRequester::PreviewImageRequester(vms_common::kova_core_client::TKovaServerList* serverList)
    : pendingRequests_(serverList)
{
}

void PreviewImageRequester::requestImage(const std::string& uid, uint64_t serverId, int deviceId, const QSize& size)
{
    PendingPreviewRequest request;
    request.uid = uid;
    request.serverId = serverId;
    request.deviceId = deviceId;
    request.width = size.width();
    request.height = size.height();
    pendingRequests_.request(request);
}

void PreviewImageRequester::onImageReceived(uint64_t serverId, const vms_common::kova_core::TDatabaseImage& image)
{
    // The request goes whether or not a callback takes the picture; the callback runs with no lock held.
    const std::optional<PendingPreviewRequest> answered = pendingRequests_.take(serverId, image);
    if (!answered || !imageCallback) {
        return;
    }
    const TRyxMemoryStream& data = image.jpegData();
    imageCallback(answered->serverId, answered->deviceId, QByteArray(data.memory(), static_cast<int>(data.size())));
}

void PreviewImageRequester::expireRequests()
{
    pendingRequests_.expire();
}

std::vector<PendingPreviewRequest> PreviewImageRequester::pendingRequests() const
{
    return pendingRequests_.pending();
}

bool PreviewImageRequester::timerRunning() const
{
    return pendingRequests_.timerRunning();
}

void PreviewImageRequester::setClock(Clock clock)
{
    pendingRequests_.setClock(std::move(clock));
}

}  // namespace edge_recording
