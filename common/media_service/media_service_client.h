// vms_common::kova_core_client::ClientMediaService: the client's media service (media_service.h). It
// creates one TDeviceViewer per viewer key (server id, device id, display type, playback group) and hands
// every panel that asks for that key the same viewer; it holds the viewers only weakly, and the last
// panel's reference takes the viewer down through the service. At the end of each pass it sends every
// marked server its whole live and playback lists; it routes every received picture to the engine of the
// viewer it belongs to.
//
//   ClientMediaService service(engine, 0, requestService);     // registers its server-message handler
//   StreamRequest request;  request.serverId = 5;  request.deviceId = 3;  request.displayType = 1;
//   request.bitmapOutput = panel.output();  request.width = 640;  request.height = 360;
//   std::shared_ptr<TDeviceViewer> viewer = service.start(request);   // lists go out as the pass ends
//
// Threads: the UI thread (the thread that constructs the service) for everything but processImage,
// processPtz and engineItem, which the receiving threads call. A viewer whose last reference goes on
// another thread is taken down on the UI thread (a posted function, code 112). The service must outlive
// every viewer it made.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/requests/server_request_records.h"
#include "common/media_engine/reported_ptz_position.h"
#include "common/media_service/media_service.h"

namespace vms_common::network {
class TNVPacket;
}
namespace vms_common::kova_core {
class TDeviceSettings;
class TProcessSettings;
}  // namespace vms_common::kova_core

namespace vms_common::kova_core_client {

class DeviceViewerEngine;
class Engine;
class EnginePlayerSource;
class IPlayerMediaSource;
class IServerRequestService;

// The display type of a recorded picture of the given kind (item 0x40030003): 2 -> 12, 3 -> 13, 4 -> 14,
// 5 -> 2, 6 -> 17, 7 -> 2, 8 -> 32; any other kind keeps display type 2.
int32_t recordedPictureDisplayType(int32_t kind);
// The smoothing item limit: int(bufferTimeMs / (1000 / frameRate)) + 64 in 32-bit floats, truncated; 64
// when that quotient is not a positive number (NaN, negative rates), and at most 2^31 - 64.
int32_t smoothingItemLimit(int32_t bufferTimeMs, float frameRate);

class ClientMediaService : public IMediaService {
public:
    // requestMode 0 batched (lists at the end of each pass), 1 immediate (one request per viewer). The
    // engine and the request service are not owned and outlive the service.
    ClientMediaService(Engine& engine, int32_t requestMode, IServerRequestService& requests);
    // The second form: settings and connection events are forwarded on the receiving thread under the
    // given mutex (not owned) instead of being posted to the UI thread.
    ClientMediaService(Engine& engine, int32_t requestMode, IServerRequestService& requests, std::mutex* handlerMutex);
    // Every viewer must be gone before. The player source is detached first, so a picture job of the
    // player store still holding it gets no item.
    ~ClientMediaService() override;

    std::shared_ptr<TDeviceViewer> start(kova_core::StreamRequest& request) override;
    void releaseDevice(uint64_t serverId, int32_t deviceId, int32_t displayType) override;
    void enableAudio(uint64_t serverId, int32_t deviceId, int32_t displayType, bool on) override;
    void selectAudioViewer(const std::shared_ptr<TDeviceViewer>& selected) override;
    void setPlaybackAudio(bool value) override;
    DateTimeRange getDateTimeRange() override;
    void maintenance() override;
    void setLogLevel(int32_t level) override { logLevel_.store(level); }
    int32_t logLevel() const { return logLevel_.load(); }
    void setMulticastAllowed(bool allowed) override { multicastAllowed_ = allowed; }
    bool multicastAllowed() const { return multicastAllowed_; }
    void setLiveActive(bool active) override;
    bool liveActive() const { return liveActive_; }
    bool loginFlag() override { return loginFlag_; }
    void setLoginFlag(bool flag) override { loginFlag_ = flag; }
    void setLiftPrivacyMask(bool lift) override { liftPrivacyMask_ = lift; }
    bool liftPrivacyMask() override { return liftPrivacyMask_; }
    // Accepts "" and "software" (software decoding) and FFmpeg's hardware device type names.
    void setVideoDecoder(const std::string& name) override;
    const std::string& videoDecoder() const { return videoDecoder_; }
    void addDecoderFlags(int32_t flags) override;
    int32_t decoderFlags() const { return decoderFlags_; }
    std::vector<std::shared_ptr<TDeviceViewer>> viewers() override;
    std::shared_ptr<ViewerItem> engineItem(uint64_t serverId, int32_t deviceId, int32_t viewerNumber,
                                           int32_t playbackGroup, int32_t displayType) override;
    std::shared_ptr<TPlaybackSynchronizer> playbackSynchronizer(int32_t playbackGroup) override;
    // What the player store is given in player mode (LocalStorageCtrl::setMediaService): the engine item of
    // the viewer that matches each picture it reads. Owned by the service, which the store holds weakly.
    std::shared_ptr<IPlayerMediaSource> playerMediaSource() const;
    void endUpdate(StreamRequestServerMap& servers) override;
    void beginUpdate() override;

    // Creates and registers a new viewer; used by start.
    std::shared_ptr<TDeviceViewer> createDevice(uint64_t serverId, int32_t deviceId, int32_t displayType,
                                                int32_t playbackStreamType, int32_t playbackGroup);
    // Types 0 and 1 only; others are ignored.
    void setForcedRtspClientType(int32_t type);
    int32_t forcedRtspClientType() const { return forcedRtspClientType_; }
    bool rtspClientForced() const { return rtspClientForced_; }

    // ---- Server messages (media_service_messages.h)

    // A received picture: display type 1 live, 2 recorded. Receiving threads.
    void processImage(uint64_t serverId, const network::TNVPacket& packet, int32_t displayType);
    // Receiving threads.
    void processPtz(uint64_t serverId, int32_t deviceId, const PtzPosition& position);
    void processDeviceSettings(uint64_t serverId, int32_t deviceId, kova_core::TDeviceSettings* settings);
    // Whether a viewer of the service shows that device: only its settings are worth handing to the UI
    // thread. Any thread.
    bool showsDevice(uint64_t serverId, int32_t deviceId) const;
    void processProcessSettings(uint64_t serverId, int32_t deviceId, kova_core::TProcessSettings* settings);
    void processServerReady(uint64_t serverId);
    void processServerConnectionChange(uint64_t serverId, bool connected);
    // The viewer's stream choice changed: its server's lists are sent again.
    void resolutionChange(TDeviceViewer* viewer);

    // ---- The live stream watch (UI thread)

    // What the client sees of each live stream it asked a server for, beside what the server reports: a
    // live viewer with outputs whose pictures stop for the device's "CameraRtpDataTimeout" (3 s unless set,
    // 0.5 to 30 s) shows "NoVideo" while other pictures of its server still come, and "ConnectionLost" when
    // none of that server's viewers got a picture for as long (a server that stopped answering keeps its
    // connection open: nothing else tells the operator). A picture flagged as having no video shows
    // "NoVideo" at once. Both clear with the next picture. Only where the server reports the camera normal
    // (or nothing): another reported status is shown as it is. The program calls it a few times a second.
    void checkLiveStreams();
    // The same at a given time of the steady clock (milliseconds), for tests.
    void checkLiveStreams(int64_t steadyNowMs);
    // The steady clock's milliseconds the watch counts in.
    static int64_t steadyMilliseconds();
    void sendPtzCommand(uint64_t serverId, int32_t deviceId, const void* data, int32_t length);
    // The record of the device's last reported position (zero when none came); never null, stays valid as
    // long as the service.
    const ReportedPtzPosition* ptzPosition(uint64_t serverId, int32_t deviceId);

private:
    // The distinct playback synchronisers in the chains of the server's viewers. UI thread.
    std::vector<std::shared_ptr<TPlaybackSynchronizer>> serverSynchronizers(uint64_t serverId);
    struct EngineEntry {
        std::shared_ptr<DeviceViewerEngine> engine;
        int32_t viewerNumber = 0;
        int32_t deviceId = 0;
        int32_t displayType = 0;
        int32_t playbackGroup = 0;
    };

    void subscribe(std::shared_ptr<IServerIdMessageHandler> handler);
    // The deleter of every viewer's shared reference: the viewer is taken down on the UI thread, by the
    // service while it lives; a viewer that outlives the service (held by the export after the service
    // went) is only deleted.
    static void releaseViewer(const std::weak_ptr<ClientMediaService*>& service, std::thread::id uiThread,
                              TDeviceViewer* viewer);
    void deleteDevice(TDeviceViewer* viewer);
    std::shared_ptr<TDeviceViewer> findDevice(uint64_t serverId, int32_t deviceId, int32_t displayType,
                                              int32_t playbackGroup);
    void doStreamRequests(const StreamRequestServerMap& servers);
    void requestLiveStreamsIfChanged(uint64_t serverId, const std::vector<StreamEntry>& live);
    ReportedPtzPosition* ptzEntry(uint64_t serverId, int32_t deviceId);
    // engineItem for a picture that answers the request of this number (-1: none): an answer the viewer's
    // chain no longer wants takes no item (a burst of superseded answers would else empty the pool, and
    // the answer that is awaited would find none).
    std::shared_ptr<ViewerItem> answerItem(uint64_t serverId, int32_t deviceId, int32_t viewerNumber,
                                           int32_t playbackGroup, int32_t displayType, int64_t requestNumber);
    bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }
    void log(int32_t level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    Engine& engine_;
    IServerRequestService& requests_;
    const int32_t requestMode_;
    const std::thread::id uiThread_;
    // Used on the UI thread only.
    bool multicastAllowed_ = true;
    bool liveActive_ = true;
    std::atomic<int32_t> logLevel_{0};
    bool loginFlag_ = false;
    bool liftPrivacyMask_ = false;
    std::string videoDecoder_;
    int32_t decoderFlags_ = 0;
    int32_t forcedRtspClientType_ = 0;
    bool rtspClientForced_ = false;
    // UI thread only; registration order within a server.
    std::unordered_map<uint64_t, std::vector<std::weak_ptr<TDeviceViewer>>> viewers_;
    // UI thread only: the live list last sent to each server while it was connected. A pass whose list is
    // the same sends none: the server already streams it, and passes that end in separate turns of the
    // event loop (a layout's panels getting their sizes one by one) would ask for it again and again.
    // Cleared when the server's connection changes or it is ready again, so that it is asked anew.
    std::unordered_map<uint64_t, std::vector<StreamEntry>> sentLiveLists_;
    // Guarded by enginesLock_ (shared while a picture is routed).
    std::unordered_map<uint64_t, std::vector<EngineEntry>> viewerEngines_;
    mutable std::shared_mutex enginesLock_;
    // The viewers of each device, from before a viewer reads its device's settings until it is taken down;
    // guarded by shownLock_ (the receiving threads ask showsDevice).
    std::map<std::pair<uint64_t, int32_t>, std::vector<const TDeviceViewer*>> shownDevices_;
    mutable std::mutex shownLock_;
    // The map is guarded by ptzMutex_; each record has its own lock (engine threads read it per picture).
    // Entries are never removed, so their addresses stay valid.
    std::unordered_map<uint64_t, std::unordered_map<int32_t, ReportedPtzPosition>> ptzPositions_;
    std::mutex ptzMutex_;
    std::unique_ptr<IServerMessageSubscription> subscription_;
    const std::shared_ptr<EnginePlayerSource> playerSource_;
    // Points at this service until its destructor runs; the viewers' deleters hold it weakly.
    std::shared_ptr<ClientMediaService*> life_;
};

}  // namespace vms_common::kova_core_client
