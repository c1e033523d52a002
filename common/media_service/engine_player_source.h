// The media engine's side of the player store's seam: the store asks for the work item of the viewer
// that matches a picture, and gets the viewer's own engine item, so a picture read from an export runs
// through the same chain (synchroniser, decode, display, output) as a recorded picture of a server.
//
//   auto source = std::make_shared<EnginePlayerSource>(mediaService);   // ClientMediaService owns one
//   store.setMediaService(source);                                      // the store holds it weakly
//   ...
//   source->detach();   // before the media service goes: later jobs get no item
//
// Threads: engineItem on the store's worker; detach on the thread that ends the media service. A call in
// progress finishes before detach returns, so the service is never used after it.
#pragma once

#include "common/recorded_video/player/local_storage_ctrl.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace vms_common::kova_core_client {

class IMediaService;

class EnginePlayerSource : public IPlayerMediaSource {
public:
    // service: not owned; detach before it goes.
    explicit EnginePlayerSource(IMediaService& service) : service_(&service) {}

    // The matching viewer's next engine item, wrapped; null after detach, when no viewer matches or its
    // factory has no free item.
    std::shared_ptr<IPlayerWorkItem> engineItem(uint64_t serverId, int32_t deviceId, int32_t viewerNumber,
                                                int32_t playbackGroup, int32_t displayType) override;
    // Waits for a call in progress; afterwards every call gives null.
    void detach();

private:
    std::mutex mutex_;
    IMediaService* service_;  // Guarded by mutex_; null once detached.
};

}  // namespace vms_common::kova_core_client
