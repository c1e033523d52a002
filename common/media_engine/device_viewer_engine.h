// The processing side of one device viewer: its task chain (the guarded list that the engine builder
// fills), the display contexts of the panels that show it, its video decoders and the process factory
// whose pooled items carry its pictures. Each picture becomes a work item:
//
//   std::shared_ptr<ViewerItem> item = engine->createItem();   // empty: no free item, drop the picture
//   if (item) { loadProcessItem(message, *item->resource); item->run(); }
//
// Threads: the UI thread sets up the engine and changes the display contexts under the list's write lock;
// createItem runs on the thread that delivers pictures; the chain's steps run on the "Engine" pool. The
// task list is read and replaced under its mutex (lock()/unlock() of the base).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/base/guarded/guarded_object.h"
#include "common/media_engine/engine_resource.h"

namespace vms_common::graphics {
class VideoDecoderSet;
}

namespace kova {
class TDateTime;
}

namespace vms_common::kova_core {
class TDeviceSettings;
}

namespace vms_common::kova_core_client {

class FlashbackTask;
class TDisplayContextList;
class TProcessFactoryViewer;

// Which viewer is heard: written by the media service, read by the viewer's output step on its strand.
struct ViewerAudioSwitches {
    std::atomic<bool> audioSelected{false};
    std::atomic<bool> playbackAudio{false};
};

class DeviceViewerEngine : public ProtectedObject<ViewerTaskList> {
public:
    // Message posted to the UI thread when the decoded picture size changes: (engine address, 0).
    static constexpr int videoSizeMessage = 47;

    DeviceViewerEngine(const std::string& decoderName, int32_t decoderFlags, int32_t displayType);
    // Stops the process factory for good (calling the stop callback, then waiting until every item is
    // back), then frees what it owns. Never on an "Engine" thread that runs one of the viewer's frames.
    ~DeviceViewerEngine() override;
    DeviceViewerEngine(const DeviceViewerEngine&) = delete;
    DeviceViewerEngine& operator=(const DeviceViewerEngine&) = delete;

    // A work item for one picture: a pooled process item stamped with the viewer's name, server, audio
    // flags and playback group, and a copy of the chain (empty entries left out). Empty when the factory
    // has no item to give.
    std::shared_ptr<ViewerItem> createItem();

    // False when a step of the chain no longer wants a picture answering the request of this number (see
    // EngineTask::wantsAnswer): the picture is dropped before it takes an item.
    bool wantsAnswer(int64_t requestNumber);

    // Decoded picture size, from the decode strand: a change is stored and posted to the UI thread.
    void onVideoSize(int32_t width, int32_t height);
    // Time of a picture: stored as the last image time when its day count is above 0.
    void onFrameTime(const kova::TDateTime& time);
    // Chooses the stream for the widest panel (or -1 while live is not active) and gives it to every display
    // context. The caller holds the display-context list's lock (or is the UI thread, which alone changes it).
    void updateStreamSelection();
    // Replaces the chain under the task list's mutex.
    void setTasks(ViewerTaskList tasks);
    // A copy of the chain, taken under its mutex.
    ViewerTaskList tasks();

    TDisplayContextList& displayContexts() { return *displayContexts_; }
    graphics::VideoDecoderSet& decoders() { return *decoders_; }
    // The device settings the chain works with: a snapshot that is never changed. Every picture carries the
    // snapshot that was current when its item was made, for its whole way through the chain.
    std::shared_ptr<const kova_core::TDeviceSettings> deviceSettings() const;
    // Copies the current snapshot, lets the change edit the copy and makes the copy current in one step; the
    // pictures on their way keep theirs. For the UI thread (updates are serialised).
    void updateDeviceSettings(const std::function<void(kova_core::TDeviceSettings&)>& change);
    TProcessFactoryViewer& processFactory() { return *processFactory_; }

    double lastImageTime() const { return lastImageTime_.load(); }
    // When the last picture for this viewer came from its server (steady clock, milliseconds; 0 before the
    // first), whether the chain took it or not: the live stream watch reads it. Receiving threads write it.
    void notePictureArrival(int64_t steadyMs) { lastArrivalMs_.store(steadyMs); }
    int64_t lastPictureArrival() const { return lastArrivalMs_.load(); }
    int32_t videoWidth() const { return videoWidth_.load(); }
    int32_t videoHeight() const { return videoHeight_.load(); }
    bool audioEnabled() const { return audioEnabled_.load(); }
    void setAudioEnabled(bool enabled) { audioEnabled_.store(enabled); }
    bool audioPanel() const { return audioPanel_.load(); }
    void setAudioPanel(bool audioPanel) { audioPanel_.store(audioPanel); }
    int32_t playbackGroup() const { return playbackGroup_.load(); }
    void setPlaybackGroup(int32_t group) { playbackGroup_.store(group); }
    uint64_t serverId() const { return serverId_.load(); }
    void setServerId(uint64_t serverId) { serverId_.store(serverId); }
    int32_t displayType() const { return displayType_; }
    bool liveActive() const { return liveActive_.load() != 0; }
    // Stores the flag only; the viewer then runs updateStreamSelection.
    void setLiveActive(bool active) { liveActive_.store(active ? 1 : 0); }

    // Installed by the output task; UI thread, before pictures flow.
    void setStopCallback(std::function<void()> callback) { stopCallback_ = std::move(callback); }
    void setStartCallback(std::function<void()> callback) { startCallback_ = std::move(callback); }
    void callStop();
    void callStart();
    const std::shared_ptr<FlashbackTask>& flashbackSynchronizer() const { return flashbackSynchronizer_; }

    // Has the chain's first blur step switch itself on or off on its strand; nothing without one.
    void setBlurEnabled(bool enabled);
    // The audio switches the media service sets on the viewer's output step (atomic; read per frame).
    void setAudioSelected(bool selected) { audioSwitches_->audioSelected.exchange(selected); }
    void setPlaybackAudio(bool allowed) { audioSwitches_->playbackAudio.exchange(allowed); }
    const std::shared_ptr<ViewerAudioSwitches>& audioSwitches() const { return audioSwitches_; }
    void setFlashbackSynchronizer(std::shared_ptr<FlashbackTask> synchronizer);

private:
    std::unique_ptr<TDisplayContextList> displayContexts_;
    std::unique_ptr<graphics::VideoDecoderSet> decoders_;
    std::atomic<double> lastImageTime_{0};
    std::atomic<int64_t> lastArrivalMs_{0};
    std::atomic<bool> audioEnabled_{false};
    std::atomic<bool> audioPanel_{false};
    std::atomic<int32_t> videoWidth_{0};
    std::atomic<int32_t> videoHeight_{0};
    std::atomic<int32_t> playbackGroup_{0};
    std::atomic<uint64_t> serverId_{0};
    const int32_t displayType_;
    // Serialises updateDeviceSettings; the snapshot itself is the process factory's.
    std::mutex deviceSettingsUpdate_;
    std::unique_ptr<TProcessFactoryViewer> processFactory_;
    std::function<void()> stopCallback_;
    std::function<void()> startCallback_;
    std::shared_ptr<FlashbackTask> flashbackSynchronizer_;
    std::atomic<int32_t> liveActive_{1};
    const std::shared_ptr<ViewerAudioSwitches> audioSwitches_ = std::make_shared<ViewerAudioSwitches>();
};

}  // namespace vms_common::kova_core_client
