// The media engine as the media service, the viewer controller and the playback and export controllers
// see it: the builder of every new viewer's task chain and the keeper of the playback synchronisers.
#pragma once

#include <cstdint>
#include <memory>

namespace vms_common::kova_core_client {

class IServerRequestService;
class TDeviceViewer;
class TPlaybackSynchronizer;

class Engine {
public:
    virtual ~Engine() = default;

    // The synchroniser of the playback group, made on the first call for the group.
    virtual std::shared_ptr<TPlaybackSynchronizer> getPlaybackSynchronizer(int32_t playbackGroup) = 0;
    // The stored synchroniser of the group, or empty; never makes one.
    virtual std::shared_ptr<TPlaybackSynchronizer> findPlaybackSynchronizer(int32_t playbackGroup) = 0;
    // Builds the viewer's chain for its display type and installs it in the viewer's engine. UI thread,
    // once per viewer, when it is created.
    virtual void createTasks(TDeviceViewer* viewer, IServerRequestService* requestService) = 0;
};

}  // namespace vms_common::kova_core_client
