// One device as the media engine shows it: one camera of one server, for one kind of view (display type)
// and one playback group. The media service (media_service_client.h) makes it, keeps it under a shared
// reference whose deleter unregisters it, and hands the same viewer to every panel that asks for the same
// key. The viewer owns what turns the device's pictures into output: its DeviceViewerEngine (task chain,
// display contexts, decoders, process factory), the panels' status outputs, its own multicast reception
// when the service decides the client joins the camera's group itself, and its status subscriptions.
//
//   auto viewer = std::make_shared<TDeviceViewer>(1, "", 0);      // the service does this
//   viewer->addOutput(std::move(panelOutput), 640, 360);           // a display context per window
//   StreamEntry entry = viewer->makeStreamEntry(true);            // {device, {(640, 360)}}
//
// Threads: the UI thread makes and destroys viewers and calls the output, status, stream, multicast and
// settings operations. Pictures reach the engine (createItem) on the receiving threads; the panels read
// lastImageTime, videoWidth and videoHeight, which the engine keeps atomically.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/link_records/outputs/media_outputs.h"
#include "common/link_records/requests/device_settings_target.h"
#include "common/link_records/requests/server_request_records.h"
#include "common/media_engine/engine_resource.h"
#include "common/media_engine/multicast_settings.h"
#include "common/model/discovery/device_base.h"

namespace vms_common::dome {
class TDomeNetwork;
}
namespace vms_common::kova_core {
class TDatabaseImage;
}
namespace vms_common::math {
struct RectFloat;
}

namespace vms_common::kova_core_client {

class ClientMulticastGetThread;
class DeviceViewerEngine;
class TDisplayContextItem;
class TDisplayContextList;
class ReportedPtzPosition;

// A viewer's own reception of its camera's multicast group (the multicast get thread). Destroying it
// stops the reception and joins its thread.
class IMulticastGetThread {
public:
    // Hands out the viewer's next free work item; null when its pool is exhausted.
    using ItemFactory = std::function<std::shared_ptr<ViewerItem>()>;
    // Hears the reception's state (0 receiving, 2 no picture, 3 paused, 4 started).
    using StateCallback = std::function<void(int32_t state)>;

    virtual ~IMulticastGetThread();
    // True while it runs with settings equal to these.
    virtual bool isSameSettings(const MulticastReceiverSettings& settings) const = 0;
    // Set before start; the previous function is destroyed.
    virtual void setItemFactory(ItemFactory factory) = 0;
    virtual void setStateCallback(StateCallback callback) = 0;
    virtual void start() = 0;
    // Ends the reception for good; a receive in progress gives up at once.
    virtual void stop() = 0;
};

class TDeviceViewer : public vms_common::kova_core::TDevice, public IDeviceSettingsTarget {
public:
    using LastImageCallback =
        std::function<void(kova_core::TDatabaseImage*, bool& halfHeight, bool& interlaced, math::RectFloat* rectangle)>;
    // Makes a ready multicast reception for the viewer, or null when none can be made (tests install one).
    using MulticastReceptionMaker =
        std::function<std::unique_ptr<IMulticastGetThread>(TDeviceViewer& viewer, const MulticastReceiverSettings&)>;

    // Takes the next viewer number (1, 2, 3, ...). UI thread.
    explicit TDeviceViewer(int32_t displayType = 0, const std::string& decoderName = {}, int32_t decoderFlags = 0);
    // Stops the multicast reception, drops the subscriptions, deletes the status outputs, then lets the
    // engine go.
    ~TDeviceViewer() override;

    // ---- Set up by the media service

    void setServerId(uint64_t id);
    // Writes the device settings' "id".
    void setDeviceId(int32_t deviceId);
    void setPlaybackGroup(int32_t group);
    // Stores the flag in the engine and chooses the stream again.
    void setLiveActive(bool active);
    void setForcedRtspClient(int32_t type, bool forced);
    void setPlaybackStreamType(int32_t type) { playbackStreamType_ = type; }
    // The service's entry of the device's reported position (not owned; lives as long as the service); the
    // process factory hands it to the viewer's pictures.
    void setPtzPosition(const ReportedPtzPosition* position);
    const ReportedPtzPosition* ptzPosition() const { return ptzPosition_; }
    void setDome(std::shared_ptr<dome::TDomeNetwork> dome) { dome_ = std::move(dome); }
    const std::shared_ptr<dome::TDomeNetwork>& dome() const { return dome_; }
    void setResolutionChangeCallback(std::function<void(TDeviceViewer*)> callback)
    {
        resolutionChangeCallback_ = std::move(callback);
    }

    // ---- Audio

    void setAudioEnabled(bool enabled);
    bool audioEnabled() const;
    void setAudioPanel(bool audioPanel);
    bool isAudioPanel() const;

    // ---- Outputs (UI thread)

    // Adds a display context for the output's window and chooses the stream again; an output whose
    // window already has a context is deleted. Then the resolution-change callback.
    void addOutput(std::unique_ptr<kova_core_types::IBitmapOutput> output, int32_t width, int32_t height);
    void removeOutput(const kova_core_types::IBitmapOutputHandle* handle);
    void resizeOutput(const kova_core_types::IBitmapOutputHandle* handle, int32_t width, int32_t height);
    // Null when the window has no context.
    TDisplayContextItem* findDisplayContext(const kova_core_types::IBitmapOutputHandle* handle);
    TDisplayContextList& displayContexts();
    // Appended unless an output of the same type shows the same target; a refused output is deleted.
    void addStatusOutput(std::unique_ptr<kova_core_types::IStatusOutput> output);
    // Removes and deletes the first listed output of the same type that shows the same target.
    void removeStatusOutput(const kova_core_types::IStatusOutput& output);
    size_t statusOutputCount() const { return statusOutputs_.size(); }
    // Hands the current status of the device (stream list 16 while multicast is active, else 3) to every
    // status output; the live stream watch's status instead while it holds one.
    void refreshStatus();

    // ---- Live stream watch (UI thread; the media service's checkLiveStreams decides)

    // What the client itself sees of the stream, over what the server reports: "NoVideo" while the stream
    // stays silent, "ConnectionLost" while the whole server does; empty when pictures flow. A change is
    // shown at once on every status output; clearing it shows the device's reported status again.
    void setStreamWatchStatus(const std::string& text);
    const std::string& streamWatchStatus() const { return streamWatchStatus_; }
    // The time (steady clock, milliseconds) from which the viewer waits for pictures again: its making, a
    // new stream request, a reconnected server.
    void restartStreamWatch(int64_t steadyMs) { expectingSinceMs_ = steadyMs; }
    int64_t expectingPicturesSince() const { return expectingSinceMs_; }
    // When the watch first saw that the viewer's decoding left a slow hardware decoder for software (steady
    // clock, milliseconds; 0 before): it shows the switch for a while from then.
    int64_t decoderSwitchSeenAt() const { return decoderSwitchSeenMs_; }
    void setDecoderSwitchSeenAt(int64_t steadyMs) { decoderSwitchSeenMs_ = steadyMs; }

    // ---- Streams

    // The largest width over the display contexts; 0 without contexts.
    int32_t widestPanel();
    // The device and, when liveActive, one (width, height) per display context in list order.
    StreamEntry makeStreamEntry(bool liveActive);
    // Receive the camera's multicast group directly; `ready` when the caller made the reception already.
    void startMulticast(const MulticastReceiverSettings& settings, std::unique_ptr<IMulticastGetThread> ready = {});
    void stopMulticast();
    bool multicastActive() const { return multicastActive_; }
    bool hasMulticastReception() const { return static_cast<bool>(multicastThread_); }
    // (Re)subscribes to the device's status lists 3 and 16 (by its "CameraUid").
    void subscribeToDeviceStatuses();

    // A multicast get thread, not started: the forced RTSP client type when forced, else the device's
    // "CameraRtspClientType"; the device's "CameraRtpDataTimeout"; items from this viewer's engine; its
    // reception states posted as the device's stream status (postMulticastState). The viewer outlives it.
    std::unique_ptr<ClientMulticastGetThread> createMulticastGetThread(const MulticastReceiverSettings& settings);
    // Replaces createMulticastGetThread for every viewer while set (tests); null restores it.
    static void setMulticastReceptionMaker(MulticastReceptionMaker maker);
    // Posts a stream status of the device (code 126, list 16) for a reception state: 0 "CameraNormal",
    // 2 "ConnectionLost", 4 "InitStream"; other states post nothing.
    static void postMulticastState(const std::string& cameraUid, int32_t state);

    // ---- Processing

    const std::shared_ptr<DeviceViewerEngine>& engine() const { return engine_; }
    // Copies the parameters into the viewer's device settings and into the engine's copy.
    void applyDeviceSettings(const kova_core::TDeviceSettings* deviceSettings) override;
    // Assigns them to the viewer's process settings and hands those to the process factory.
    int32_t applyProcessSettings(kova_core::TProcessSettings* processSettings) override;
    bool processingAvailable() override { return true; }
    // The process settings' active flag, under their read lock.
    bool processingActive();
    bool isNoVideo();
    void removeIdleProcessItems(int64_t nowNanoseconds);
    // The process factory makes 4 items ahead.
    void preparePool();
    // Before a live viewer's first frame: readies the decoding of the stream its panels get (the codec and
    // resolution its device names for it, DecodePlan) on the chain's decode step (DecodeTask::prepare).
    // False when the device names no usable codec or resolution, or the chain has no decode step.
    bool prepareDecoding();

    // ---- For the panels

    double lastImageTime() const;
    int32_t videoWidth() const;
    int32_t videoHeight() const;
    int32_t deviceId() const;
    int32_t playbackGroup() const;
    int32_t displayType() const { return displayType_; }
    int32_t playbackStreamType() const { return playbackStreamType_; }
    int32_t viewerNumber() const { return viewerNumber_; }
    int32_t forcedRtspClientType() const { return forcedRtspClientType_; }
    bool rtspClientForced() const { return rtspClientForced_; }
    std::string cameraUid() const;

    void setRefreshCallback(std::function<void()> callback) { refreshCallback_ = std::move(callback); }
    void setLastImageCallback(LastImageCallback callback) { lastImageCallback_ = std::move(callback); }
    void setServerNameCallback(std::function<std::string(uint64_t)> callback)
    {
        serverNameCallback_ = std::move(callback);
    }
    void refresh();
    // Flashback viewers: replays the moment (UTC) through the engine's flashback synchroniser, which calls
    // finished (on its strand) with the picture that ended the replay, or with none when the time ran out
    // without one. Nothing happens without a synchroniser.
    void startFlashback(const kova::TDateTime& moment,
                        std::function<void(const std::shared_ptr<ViewerItem>&)> finished);
    void captureLastImage(kova_core::TDatabaseImage* image, bool& halfHeight, bool& interlaced,
                          math::RectFloat* rectangle);
    // Empty without a server-name callback.
    std::string serverName() const;

    uint64_t serverId = 0;
    // Kept for the layout controller; the viewer does not use it.
    bool panelFlag = true;
    // Copied from the media service; the chain builder hands it to the output task.
    bool liftPrivacyMask = false;

private:
    void stopMulticastThread();
    void setBlurEnabled(bool enabled);
    void showStatus(const std::string& text);
    void notifyResolutionChange();

    std::shared_ptr<DeviceViewerEngine> engine_;
    const int32_t displayType_;
    int32_t playbackStreamType_ = 0;
    std::unique_ptr<IMulticastGetThread> multicastThread_;
    std::shared_ptr<dome::TDomeNetwork> dome_;
    const int32_t viewerNumber_;
    std::function<void()> refreshCallback_;
    LastImageCallback lastImageCallback_;
    std::function<std::string(uint64_t)> serverNameCallback_;
    std::function<void(TDeviceViewer*)> resolutionChangeCallback_;
    bool multicastActive_ = false;
    int32_t forcedRtspClientType_ = 0;
    bool rtspClientForced_ = false;
    std::vector<std::unique_ptr<kova_core_types::IStatusOutput>> statusOutputs_;
    std::shared_ptr<void> deviceStatusSubscription_;
    std::shared_ptr<void> multicastStatusSubscription_;
    const ReportedPtzPosition* ptzPosition_ = nullptr;
    // UI thread only.
    std::string streamWatchStatus_;
    int64_t expectingSinceMs_ = 0;
    int64_t decoderSwitchSeenMs_ = 0;
};

}  // namespace vms_common::kova_core_client
