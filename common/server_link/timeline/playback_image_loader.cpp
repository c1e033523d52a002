#include "common/server_link/timeline/playback_image_loader.h"
#include "common/server_link/server/kova_server_connection.h"

#include "common/base/streams/memory_stream.h"
#include "common/server_link/server/kova_server_image_request.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client {

PlaybackImageLoader::PlaybackImageLoader()
    : queue_(std::make_unique<kova::TSharedSafeTypedList<PlaybackImageRequest*>>(true))
{
    setName("PlaybackImageLoader");
}

PlaybackImageLoader::~PlaybackImageLoader()
{
    Terminate();
    clearQueue();
}

void PlaybackImageLoader::setServerList(TKovaServerList* servers)
{
    kova::TMutexLocker locker(serverListLock_);
    servers_ = servers;
}

void PlaybackImageLoader::queueImage(uint64_t serverId, int32_t deviceId, double dateTime, double endDateTime)
{
    const PlaybackImageRequest request{serverId, deviceId, dateTime, endDateTime};
    // The look-up and the append under one write lock; the thread is activated under it too, so a run
    // step that found the queue empty has paused before (and is woken by this), never after.
    kova::TWriteLocker writer(*queue_->lock);
    for (const PlaybackImageRequest* queued : *queue_) {
        if (queued->sameAs(request)) {
            return;
        }
    }
    queue_->Add(new PlaybackImageRequest(request));
    SetActive(true);
}

void PlaybackImageLoader::clearQueue()
{
    kova::TWriteLocker writer(*queue_->lock);
    queue_->Clear();
}

int PlaybackImageLoader::queuedCount() const
{
    kova::TReadLocker reader(*queue_->lock);
    return queue_->Count();
}

void PlaybackImageLoader::Execute()
{
    PlaybackImageRequest first;
    {
        kova::TReadLocker reader(*queue_->lock);
        if (queue_->empty()) {
            SetActive(false);
            return;
        }
        first = *queue_->front();
    }
    load(first);
    kova::TWriteLocker writer(*queue_->lock);
    // A queue cleared (or refilled) during the load keeps what it now holds.
    if (!queue_->empty() && queue_->front()->sameAs(first)) {
        queue_->Delete(0);
    }
}

void PlaybackImageLoader::load(const PlaybackImageRequest& request)
{
    auto image = std::make_unique<TRyxMemoryStream>();
    int result = -1;
    {
        // Held through the request: the list cannot be swapped away under it.
        kova::TMutexLocker locker(serverListLock_);
        if (servers_ == nullptr) {
            return;
        }
        kova::TReadLocker reader(*servers_->lock);
        TKovaServer* server = servers_->FindById(request.serverId);
        if (server == nullptr || !ConnectionOf(*server).IsConnected()) {
            return;
        }
        KovaServerImageRequest::Request asked;
        asked.width = kImageWidth;
        asked.height = 0;
        asked.time = kova::TDateTime(request.dateTime);
        asked.deviceId = request.deviceId;
        asked.timeoutMs = kTimeoutMs;
        result = ImageRequestsOf(*server).Fetch(asked, *image, withoutPrivacyMask.load(),
                                                kova::TDateTime(request.endDateTime));
    }
    if (result != 0 || image->size() == 0 || !imageLoaded) {
        return;
    }
    imageLoaded(request.serverId, request.deviceId, request.dateTime, image);
}

}  // namespace vms_common::kova_core_client
