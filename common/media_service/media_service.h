// vms_common::kova_core_client::IMediaService: the one entry through which viewer panels, the main
// controller, the playback, flashback and export screens and the server-message handlers reach the media
// engine. ClientMediaService (media_service_client.h) is the client's implementation.
//
//   auto pass = service.sourceUpdate();        // a layout switch: viewers stay, lists are sent once
//   panel.viewer = service.start(request);     // find or create the viewer of the request's key
//   pass.reset();                              // the last holder ends the pass (endUpdate)
//
// The first six operations are abstract; the fifteen after them have do-nothing defaults, so an
// implementation that keeps them can still be used with both pass guards (they then collect nothing and
// keep no viewers).
//
// Threads: the UI thread, except engineItem (receiving threads). The pass guards are made and ended on the
// UI thread; their weak references here are guarded by a mutex of their own so that a guard dropped on
// another thread cannot tear them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core {
class StreamRequest;
}

namespace vms_common::kova_core_client {

class TDeviceViewer;
class TPlaybackSynchronizer;
class StreamRequestGuard;
class SourceUpdateGuard;
template <typename Resource>
class EngineItem;
struct ProcessItemViewerResource;

// Server id to the device ids whose process data a pass asks anew; a server present is sent its lists.
using StreamRequestServerMap = std::unordered_map<uint64_t, std::set<int32_t>>;
using DateTimeRange = std::optional<std::pair<kova::TDateTime, kova::TDateTime>>;
using ViewerItem = EngineItem<ProcessItemViewerResource>;

class IMediaService {
public:
    IMediaService();
    virtual ~IMediaService();
    IMediaService(const IMediaService&) = delete;
    IMediaService& operator=(const IMediaService&) = delete;

    // Finds or creates the viewer of the request's key and gives it the request's outputs; empty on
    // failure.
    virtual std::shared_ptr<TDeviceViewer> start(kova_core::StreamRequest& request) = 0;
    // Panels call it when they change to another viewer; the viewer itself goes with its last reference.
    virtual void releaseDevice(uint64_t serverId, int32_t deviceId, int32_t displayType) = 0;
    virtual void enableAudio(uint64_t serverId, int32_t deviceId, int32_t displayType, bool on) = 0;
    virtual void selectAudioViewer(const std::shared_ptr<TDeviceViewer>& viewer) = 0;
    virtual void setPlaybackAudio(bool value) = 0;
    // The union of the recording ranges of every server that has a playback viewer.
    virtual DateTimeRange getDateTimeRange() = 0;

    virtual void maintenance() {}
    virtual void setLogLevel(int32_t /*level*/) {}
    virtual void setMulticastAllowed(bool /*allowed*/) {}
    virtual void setLiveActive(bool /*active*/) {}
    virtual bool loginFlag() { return true; }
    virtual void setLoginFlag(bool /*flag*/) {}
    virtual void setLiftPrivacyMask(bool /*lift*/) {}
    virtual bool liftPrivacyMask() { return false; }
    virtual void setVideoDecoder(const std::string& /*name*/) {}
    virtual void addDecoderFlags(int32_t /*flags*/) {}
    // Every registered viewer still alive.
    virtual std::vector<std::shared_ptr<TDeviceViewer>> viewers() { return {}; }
    virtual std::shared_ptr<ViewerItem> engineItem(uint64_t /*serverId*/, int32_t /*deviceId*/,
                                                   int32_t /*viewerNumber*/, int32_t /*playbackGroup*/,
                                                   int32_t /*displayType*/)
    {
        return {};
    }
    virtual std::shared_ptr<TPlaybackSynchronizer> playbackSynchronizer(int32_t /*playbackGroup*/) { return {}; }
    // The end of a pass, given the servers it marked.
    virtual void endUpdate(StreamRequestServerMap& /*servers*/) {}
    // The start of a pass.
    virtual void beginUpdate() {}

    // The pass in progress, or a new one (beginUpdate). The last reference ends it (endUpdate) on the
    // thread that drops it.
    std::shared_ptr<StreamRequestGuard> streamRequestGuard();
    // The source update in progress, or a new one holding the pass and every viewer now alive.
    std::shared_ptr<SourceUpdateGuard> sourceUpdate();
    // Within a source update, lets go at once of the viewers it holds for devices not among deviceIds:
    // a layout about to be built for other cameras has the old ones stop decoding now, not once it is
    // built. A viewer that someone else still holds stays alive through them. Outside an update: nothing.
    void keepHeldViewersOf(const std::set<int32_t>& deviceIds);

private:
    // Recursive: sourceUpdate takes the pass while it holds it.
    std::recursive_mutex guardsMutex_;
    // Guarded by guardsMutex_.
    std::weak_ptr<StreamRequestGuard> currentPass_;
    std::weak_ptr<SourceUpdateGuard> currentSourceUpdate_;
};

}  // namespace vms_common::kova_core_client
