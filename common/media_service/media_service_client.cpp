/*
 * Keeps the viewers that show camera streams, routes arriving pictures to their engines and tells
 * the servers which streams to send. start() finds or makes a viewer and gives out a shared
 * reference; viewers_ holds weak ones, and when the last reference goes its deleter leads to
 * deleteDevice on the UI thread. With requestMode_ 0, endUpdate turns the servers it is given into
 * complete stream lists; with mode 1, start() and deleteDevice() ask for and stop single streams.
 * processImage finds the engine through viewerEngines_, which has its own lock, and so stays away
 * from viewers_, which has none. checkLiveStreams compares arrival times with each stream's limit
 * and sets the status text of the viewers.
 */
#include "common/media_service/media_service_client.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "common/base/threads/thread_locks.h"
#include "common/devices/dome/dome_network.h"
#include "common/link_records/requests/server_request_service.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/link_records/status/status_list.h"
#include "common/media/decoders/decoder_frame_pool.h"
#include "common/media/decoders/video_decoder.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/engine_resource.h"
#include "common/media_engine/media_service_texts.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/media_service/engine_interface.h"
#include "common/media_service/engine_player_source.h"
#include "common/media_service/media_service_messages.h"
#include "common/media_service/stream_request_pass.h"
#include "common/model/analytics/process/process_item.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/functions/model_functions.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/recorded_video/playback/playback_synchronizer.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"

namespace vms_common::kova_core_client {

namespace {

// The first playback synchroniser of the viewer's chain, or none.
std::shared_ptr<TPlaybackSynchronizer> mediaChainSynchronizer(TDeviceViewer& viewer)
{
    if (!viewer.engine()) {
        return {};
    }
    // Tasks are held by their base type; the cast gives null for every other kind of task, so the
    // first match in chain order wins.
    for (const std::shared_ptr<ViewerTask>& task : viewer.engine()->tasks()) {
        if (auto synchronizer = std::dynamic_pointer_cast<TPlaybackSynchronizer>(task)) {
            return synchronizer;
        }
    }
    return {};
}

}  // namespace

namespace {

// Keys of the packet fields that processImage reads.
constexpr uint32_t kMediaItemDeviceId = 0x110003;
constexpr uint32_t kMediaItemViewerNumber = 0x40110163;
constexpr uint32_t kMediaItemPlaybackGroup = 0x4011016A;
constexpr uint32_t kMediaItemRecordedKind = 0x40030003;
constexpr uint32_t kMediaItemRequestNumber = 0x40010003;
constexpr const char* kMediaTimeFormat = "yyyy-mm-dd hh:nn:ss.zzz";

std::string mediaRequestText(const kova_core::StreamRequest& request)
{
    std::ostringstream text;
    text << request;
    return text.str();
}

// Viewers of these types go on the playback list in doStreamRequests; a viewer that is neither
// live nor one of these goes on no list at all.
bool isPlaybackListDisplayType(int32_t displayType)
{
    return displayType == 2 || displayType == 6 || displayType == 12 || displayType == 17;
}

}  // namespace

// Turns the kind a recorded picture carries into the display type under which its viewer is
// registered, so kind 6 looks for a viewer of type 17. Kind 0 and kinds not listed stay with type
// 2.
int32_t recordedPictureDisplayType(int32_t kind)
{
    switch (kind) {
    case 2:
        return 12;
    case 3:
        return 13;
    case 4:
        return 14;
    case 6:
        return 17;
    case 8:
        return 32;
    default:
        return 2;
    }
}

// Gives the number of pictures that fill the buffer time, plus 64. For 500 ms at 25 pictures a
// second, one picture lasts 40 ms, 500 / 40 is 12.5, the cast cuts it to 12 and the limit is 76.
int32_t smoothingItemLimit(int32_t bufferTimeMs, float frameRate)
{
    // A rate of 0 makes the picture time infinite and frames 0, which the test below turns into
    // the plain 64. That test is written as "not greater" because a comparison with NaN is false.
    const float frames = static_cast<float>(bufferTimeMs) / (1000.0F / frameRate);
    // The frame rate comes with the picture: NaN, a negative or a huge rate must neither convert with
    // undefined behaviour nor give a limit below the 64 that lets any picture through.
    if (!(frames > 0.0F)) {
        return 64;
    }
    // 2^31 - 128: a float that converts exactly and still leaves room for the 64.
    constexpr float kMediaMostSmoothedFrames = 2147483520.0F;
    return static_cast<int32_t>(std::min(frames, kMediaMostSmoothedFrames)) + 64;
}

// The constructing thread is recorded as the UI thread, so the service has to be made on the
// thread that later runs the functions releaseViewer posts. life_ holds a pointer to this service;
// viewers keep weak copies of it, which no longer lock once the destructor has reset it.
ClientMediaService::ClientMediaService(Engine& engine, int32_t requestMode, IServerRequestService& requests)
    : engine_(engine), requests_(requests), requestMode_(requestMode), uiThread_(std::this_thread::get_id()),
      playerSource_(std::make_shared<EnginePlayerSource>(*this)), life_(std::make_shared<ClientMediaService*>(this))
{
    ptzPositions_.max_load_factor(1.0F);
    // Subscribing comes last because the handler is given this service and may be called from then
    // on.
    subscribe(std::make_shared<MediaServiceServerMessageHandler>(this));
}

// The same set-up with a handler that also takes the caller's mutex. The service only passes the
// pointer on and does not own the mutex.
ClientMediaService::ClientMediaService(Engine& engine, int32_t requestMode, IServerRequestService& requests,
                                       std::mutex* handlerMutex)
    : engine_(engine), requests_(requests), requestMode_(requestMode), uiThread_(std::this_thread::get_id()),
      playerSource_(std::make_shared<EnginePlayerSource>(*this)), life_(std::make_shared<ClientMediaService*>(this))
{
    ptzPositions_.max_load_factor(1.0F);
    subscribe(std::make_shared<MTMediaServiceServerMessageHandler>(handlerMutex, this));
}

ClientMediaService::~ClientMediaService()
{
    // Viewers still held elsewhere (the export's) no longer reach this service when they go.
    life_.reset();
    // playerMediaSource() hands out shared references, so the source can live longer than the
    // service it was built on; detaching it here cuts that link while the members still exist.
    playerSource_->detach();
    subscription_.reset();
}

std::shared_ptr<IPlayerMediaSource> ClientMediaService::playerMediaSource() const
{
    return playerSource_;
}

void ClientMediaService::subscribe(std::shared_ptr<IServerIdMessageHandler> handler)
{
    subscription_ = requests_.subscribeMessages(std::move(handler));
}

// A message is written when its level is not above logLevel_: at logLevel_ 2, levels 1 and 2 are
// written and 3 is dropped. Dropped messages are never formatted, but the caller has still worked
// out the arguments. These are C varargs, so strings go in as c_str() and 64-bit ids are cast to
// the type the format expects.
void ClientMediaService::log(int32_t level, const char* format, ...) const
{
    if (logLevel_.load() < level) {
        return;
    }
    logger::Logger& logger = logger::Logger::instance();
    va_list args;
    va_start(args, format);
    const std::string text = logger.format(format, args);
    va_end(args);
    logger.debug(text);
}

// Returns the living viewer with the same server, device, display type and playback group, or
// makes one. The result is empty for device id 0 and for a device the request service does not
// have. The outputs are moved out of the request, so the caller must not count on them afterwards.
// The caller has to keep the returned reference, because the service holds only a weak one.
std::shared_ptr<TDeviceViewer> ClientMediaService::start(kova_core::StreamRequest& request)
{
    if (request.deviceId == 0) {
        log(1, media_texts::kStartInvalidDevice, mediaRequestText(request).c_str());
        return {};
    }
    if (!requests_.hasDevice(request.serverId, request.deviceId)) {
        log(1, media_texts::kStartDeviceNotFound, mediaRequestText(request).c_str());
        return {};
    }
    log(2, media_texts::kStart, mediaRequestText(request).c_str());
    // Taken before the viewer is looked up and held until the return, so the viewer already has
    // its outputs when this reference to the guard goes.
    std::shared_ptr<StreamRequestGuard> pass = streamRequestGuard();
    std::shared_ptr<TDeviceViewer> viewer =
        findDevice(request.serverId, request.deviceId, request.displayType, request.id);
    const bool created = !viewer;
    if (created) {
        viewer = createDevice(request.serverId, request.deviceId, request.displayType, request.playbackStreamType,
                              request.id);
        // A new viewer notes its device as well as its server; a reused one adds nothing to the
        // pass here.
        pass->addServer(request.serverId).insert(request.deviceId);
    } else {
        log(2, media_texts::kReusingDevice, mediaRequestText(request).c_str());
    }
    // An output without a width or a height is not added, and it then stays in the request.
    if (request.bitmapOutput && request.width != 0 && request.height != 0) {
        viewer->addOutput(std::move(request.bitmapOutput), request.width, request.height);
    }
    if (created && kova_core_types::isLiveDisplayType(static_cast<unsigned int>(request.displayType))) {
        // While the stream request travels, the viewer's decoding gets ready for the stream its panel was
        // given (on the engine's threads): a wall of cameras does not open codecs and touch fresh picture
        // memory while its first frames queue.
        viewer->prepareDecoding();
    }
    if (request.statusOutput) {
        viewer->addStatusOutput(std::move(request.statusOutput));
    }
    // In this mode each call asks for its stream, also when the viewer was reused. In mode 0 the
    // stream goes out with the lists of doStreamRequests.
    if (requestMode_ == 1) {
        requests_.startStream(request);
    }
    return viewer;
}

void ClientMediaService::releaseDevice(uint64_t /*serverId*/, int32_t /*deviceId*/, int32_t /*displayType*/)
{
}

// All four values must match, so a live view and a playback view of one camera are different
// viewers. A viewer whose last reference has gone no longer locks and is passed over, even while
// its entry is still in the list.
std::shared_ptr<TDeviceViewer> ClientMediaService::findDevice(uint64_t serverId, int32_t deviceId, int32_t displayType,
                                                              int32_t playbackGroup)
{
    auto server = viewers_.find(serverId);
    if (server == viewers_.end()) {
        return {};
    }
    for (const std::weak_ptr<TDeviceViewer>& weak : server->second) {
        std::shared_ptr<TDeviceViewer> viewer = weak.lock();
        if (viewer && viewer->deviceId() == deviceId && viewer->displayType() == displayType &&
            viewer->playbackGroup() == playbackGroup) {
            return viewer;
        }
    }
    return {};
}

// Sets the viewer up, then enters it in three registers: shownDevices_ under shownLock_,
// viewerEngines_ under enginesLock_, and viewers_ without a lock, for the UI thread. deleteDevice
// has to undo each of them, so a new register needs a matching step there.
std::shared_ptr<TDeviceViewer> ClientMediaService::createDevice(uint64_t serverId, int32_t deviceId,
                                                                int32_t displayType, int32_t playbackStreamType,
                                                                int32_t playbackGroup)
{
    // Should making the shared reference fail, it calls the deleter, which takes the viewer down again.
    std::shared_ptr<TDeviceViewer> viewer(new TDeviceViewer(displayType, videoDecoder_, decoderFlags_),
                                          [service = std::weak_ptr<ClientMediaService*>(life_), ui = uiThread_](
                                              TDeviceViewer* released) { releaseViewer(service, ui, released); });
    log(2, media_texts::kCreatingDevice, static_cast<unsigned long long>(serverId), deviceId, viewer->viewerNumber(),
        displayType);
    viewer->setServerId(serverId);
    viewer->setDeviceId(deviceId);
    viewer->setPlaybackGroup(playbackGroup);
    viewer->setLiveActive(liveActive_);
    viewer->setForcedRtspClient(forcedRtspClientType_, rtspClientForced_);
    // A viewer outlives the service when a panel still holds it as the service goes (the program's end).
    viewer->setResolutionChangeCallback([service = std::weak_ptr<ClientMediaService*>(life_)](TDeviceViewer* changed) {
        if (const std::shared_ptr<ClientMediaService*> alive = service.lock()) {
            (*alive)->resolutionChange(changed);
        }
    });
    viewer->setPlaybackStreamType(playbackStreamType);
    viewer->liftPrivacyMask = liftPrivacyMask();
    // ptzEntry makes the entry when no position has come in yet, so the pointer is never null, and
    // every viewer of the device gets the same one.
    viewer->setPtzPosition(ptzEntry(serverId, deviceId));
    // Starts the silence limit of checkLiveStreams from now; without this a new viewer, which has
    // no picture yet, would count as stalled at once.
    viewer->restartStreamWatch(steadyMilliseconds());
    // The panels' status text names the viewer's server as its signals do (the server's description); a
    // viewer that outlives the service names none.
    viewer->setServerNameCallback([service = std::weak_ptr<ClientMediaService*>(life_)](uint64_t id) {
        const std::shared_ptr<ClientMediaService*> alive = service.lock();
        return alive ? (*alive)->requests_.getServerDescription(id) : std::string();
    });
    if (kova_core_types::isLiveDisplayType(static_cast<unsigned int>(displayType))) {
        auto dome = std::make_shared<dome::TDomeNetwork>();
        dome->setAddress(1);
        dome->commandSender = [this, serverId, deviceId](const uint8_t* bytes, int32_t count) {
            sendPtzCommand(serverId, deviceId, bytes, count);
        };
        viewer->setDome(std::move(dome));
    }
    {
        // Before the settings are read: settings the server sends from now on reach the viewer.
        const std::lock_guard<std::mutex> shown(shownLock_);
        // The register holds plain pointers, so deleteDevice must take this one out before it
        // deletes the viewer. Two viewers of one camera give two pointers under the same key.
        shownDevices_[{serverId, deviceId}].push_back(viewer.get());
    }
    requests_.applyDeviceSettings(serverId, deviceId, *viewer);
    engine_.createTasks(viewer.get(), &requests_);
    viewer->subscribeToDeviceStatuses();
    {
        // Pictures can reach the engine as soon as this entry is in, which is why the tasks are
        // created first. The entry copies the viewer's number, device, type and group, so
        // answerItem can match a picture without touching the viewer.
        std::unique_lock<std::shared_mutex> writer(enginesLock_);
        viewerEngines_[serverId].push_back(
            EngineEntry{viewer->engine(), viewer->viewerNumber(), deviceId, displayType, playbackGroup});
    }
    viewers_[serverId].push_back(viewer);
    return viewer;
}

// Runs as the deleter of the viewer's shared reference, on whatever thread drops the last one. On
// the UI thread the viewer goes at once, on another it is posted there. Until a posted call runs,
// start() may already have made a new viewer for the same device, so deleteDevice matches by
// pointer and not by device id.
void ClientMediaService::releaseViewer(const std::weak_ptr<ClientMediaService*>& service, std::thread::id uiThread,
                                       TDeviceViewer* viewer)
{
    // The service is looked up when this runs, not when it is posted: if the service has gone in
    // the meantime, its registers have gone too and deleting the viewer is all that remains.
    const auto takeDown = [](const std::weak_ptr<ClientMediaService*>& weak, TDeviceViewer* released) {
        if (std::shared_ptr<ClientMediaService*> alive = weak.lock()) {
            (*alive)->deleteDevice(released);
        } else {
            delete released;
        }
    };
    if (std::this_thread::get_id() == uiThread) {
        takeDown(service, viewer);
        return;
    }
    // The viewer map and the passes belong to the UI thread: the viewer is taken down there.
    auto function = std::make_shared<std::function<void()>>([service, viewer, takeDown] { takeDown(service, viewer); });
    if (!postObject(kMediaServicePostFunction, function)) {
        // Nobody runs posted functions (start-up or shut-down): take it down here rather than leak it.
        takeDown(service, viewer);
    }
}

// Takes the viewer out of the registers other threads can read, then out of its synchroniser, and
// only then deletes it. The weak entries in viewers_ go last. Expects to run on the UI thread,
// because it changes viewers_ without a lock.
void ClientMediaService::deleteDevice(TDeviceViewer* viewer)
{
    // Copied now because the server, device and group are still needed for the stream request
    // after the viewer has been deleted.
    const uint64_t serverId = viewer->serverId;
    const int32_t deviceId = viewer->deviceId();
    const int32_t displayType = viewer->displayType();
    const int32_t playbackGroup = viewer->playbackGroup();
    log(2, media_texts::kDeletingDevice, static_cast<unsigned long long>(serverId), deviceId, displayType);
    std::shared_ptr<StreamRequestGuard> pass = streamRequestGuard();
    viewer->stopMulticast();
    {
        const std::lock_guard<std::mutex> shown(shownLock_);
        auto device = shownDevices_.find({serverId, deviceId});
        if (device != shownDevices_.end()) {
            std::vector<const TDeviceViewer*>& shownBy = device->second;
            shownBy.erase(std::remove(shownBy.begin(), shownBy.end(), viewer), shownBy.end());
            // An empty list is never left behind, since showsDevice only asks whether the key
            // exists.
            if (shownBy.empty()) {
                shownDevices_.erase(device);
            }
        }
    }
    {
        // The exclusive lock waits for any answerItem call that is still making an item with this
        // engine, and later calls no longer find it.
        std::unique_lock<std::shared_mutex> writer(enginesLock_);
        auto server = viewerEngines_.find(serverId);
        if (server != viewerEngines_.end()) {
            std::vector<EngineEntry>& entries = server->second;
            const DeviceViewerEngine* engine = viewer->engine().get();
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [engine](const EngineEntry& entry) { return entry.engine.get() == engine; }),
                          entries.end());
            if (entries.empty()) {
                viewerEngines_.erase(server);
            }
        }
    }
    // Every kind, not only the recorded ones: the entry points at the viewer's item factory, and a picture
    // it holds back would keep the viewer's engine waiting for its items for ever.
    if (std::shared_ptr<TPlaybackSynchronizer> synchronizer = mediaChainSynchronizer(*viewer)) {
        synchronizer->removeDeviceSync(viewer->viewerNumber());
    }
    delete viewer;
    // Mode 1 stops the stream with a request of its own. Otherwise the server is noted, and the
    // lists built for it from viewers_ no longer hold this viewer.
    if (requestMode_ == 1) {
        kova_core::StreamRequest request;
        request.serverId = serverId;
        request.deviceId = deviceId;
        request.id = playbackGroup;
        request.transcoding.quality = -1;
        request.stream = -1;
        requests_.stopStream(request);
    } else {
        pass->addServer(serverId);
    }
    // This viewer's weak entry has already expired, because a deleter runs after the last
    // reference has gone. The sweep covers every server, so entries of viewers that still wait for
    // their posted take-down go as well. erase returns the next position, so the loop advances by
    // itself only when it keeps a server.
    for (auto server = viewers_.begin(); server != viewers_.end();) {
        std::vector<std::weak_ptr<TDeviceViewer>>& list = server->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const std::weak_ptr<TDeviceViewer>& weak) { return weak.expired(); }),
                   list.end());
        server = list.empty() ? viewers_.erase(server) : std::next(server);
    }
    // Let go only now, when viewers_ no longer lists the deleted viewer.
    pass.reset();
}

// Gives out strong references in a list of its own. Callers can then work on the viewers without
// walking viewers_, which deleteDevice changes when a last reference happens to go during their
// loop.
std::vector<std::shared_ptr<TDeviceViewer>> ClientMediaService::viewers()
{
    std::vector<std::shared_ptr<TDeviceViewer>> alive;
    for (const auto& [serverId, list] : viewers_) {
        for (const std::weak_ptr<TDeviceViewer>& weak : list) {
            if (std::shared_ptr<TDeviceViewer> viewer = weak.lock()) {
                alive.push_back(std::move(viewer));
            }
        }
    }
    return alive;
}

void ClientMediaService::enableAudio(uint64_t serverId, int32_t deviceId, int32_t displayType, bool on)
{
    log(2, media_texts::kEnableAudio, static_cast<unsigned long long>(serverId), deviceId, displayType,
        on ? "true" : "false");
    // Every viewer is switched off first, so at most one has sound afterwards. If the lookup finds
    // no viewer, all stay silent. It looks for playback group 0 only, so a viewer in another group
    // is never switched on here.
    for (const std::shared_ptr<TDeviceViewer>& viewer : viewers()) {
        viewer->setAudioEnabled(false);
    }
    if (std::shared_ptr<TDeviceViewer> viewer = findDevice(serverId, deviceId, displayType, 0)) {
        viewer->setAudioEnabled(on);
    }
}

// Exactly the selected viewer gets true, unless it is an audio panel. An empty reference matches
// no viewer and so clears the selection everywhere.
void ClientMediaService::selectAudioViewer(const std::shared_ptr<TDeviceViewer>& selected)
{
    for (const std::shared_ptr<TDeviceViewer>& viewer : viewers()) {
        const bool flag = viewer == selected && !viewer->isAudioPanel();
        viewer->engine()->setAudioSelected(flag);
    }
}

void ClientMediaService::setPlaybackAudio(bool value)
{
    for (const std::shared_ptr<TDeviceViewer>& viewer : viewers()) {
        viewer->engine()->setPlaybackAudio(value);
    }
}

// Spans the recordings of all servers that have a living viewer of type 2. With 08:00 to 12:00 on
// one server and 10:00 to 15:00 on another the result is 08:00 to 15:00; a gap between two
// servers' recordings does not show. Servers without a range are left out, and the result is empty
// when none has one.
DateTimeRange ClientMediaService::getDateTimeRange()
{
    std::set<uint64_t> servers;
    for (const auto& [serverId, list] : viewers_) {
        for (const std::weak_ptr<TDeviceViewer>& weak : list) {
            std::shared_ptr<TDeviceViewer> viewer = weak.lock();
            if (viewer && viewer->displayType() == 2) {
                servers.insert(serverId);
                break;
            }
        }
    }
    DateTimeRange result;
    for (uint64_t serverId : servers) {
        RecordingRange range = requests_.getRecordingRange(serverId);
        if (!range) {
            continue;
        }
        // The first range found is taken whole, so the comparisons below always have a start and
        // an end to widen.
        if (!result) {
            result = range;
            continue;
        }
        if (range->first.value() < result->first.value()) {
            result->first = range->first;
        }
        if (range->second.value() > result->second.value()) {
            result->second = range->second;
        }
    }
    if (result) {
        log(2, media_texts::kDateTimeRange, result->first.format(kMediaTimeFormat).c_str(),
            result->second.format(kMediaTimeFormat).c_str());
    } else {
        log(2, media_texts::kNoDateTimeRange);
    }
    return result;
}

void ClientMediaService::maintenance()
{
    log(2, media_texts::kMaintenance);
    // Nanoseconds, unlike the steadyMilliseconds() that the stream watch uses; the two must not be
    // mixed.
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    for (const std::shared_ptr<TDeviceViewer>& viewer : viewers()) {
        viewer->removeIdleProcessItems(now);
    }
    // Picture memory no decoder has used for a while goes back too, also when no decoder runs any more.
    graphics::DecoderFramePool::instance().purge();
    // So do the rendered pictures no frame took since the last maintenance: a layout of fewer or smaller
    // panels than before does not keep the bigger one's (each bitmap keeps the largest size it had).
    kova_core::processBitmapPool().trimUnused();
#if defined(__GLIBC__)
    // The heap keeps the pages of large blocks it got back in its arenas; this returns them.
    malloc_trim(0);
#endif
}

void ClientMediaService::setLiveActive(bool active)
{
    // Kept for viewers made later too: createDevice passes it on, and doStreamRequests puts it
    // into each stream entry.
    liveActive_ = active;
    const int64_t now = steadyMilliseconds();
    for (const std::shared_ptr<TDeviceViewer>& viewer : viewers()) {
        viewer->setLiveActive(active);
        // Streams asked for again (or not at all while live is off) have their time to start.
        viewer->restartStreamWatch(now);
    }
}

// Stores an empty name for the software decoder. An empty argument and "software" lead there
// directly, and a name that hardwareDecoderNames() does not list is logged and ends there as well,
// so an earlier hardware choice does not survive a bad name. createDevice gives the stored name to
// the viewers it makes afterwards.
void ClientMediaService::setVideoDecoder(const std::string& name)
{
    std::string stored;
    if (!name.empty() && name != "software") {
        const std::vector<std::string> accepted = graphics::hardwareDecoderNames();
        if (std::find(accepted.begin(), accepted.end(), name) != accepted.end()) {
            stored = name;
        } else {
            log(1, media_texts::kDecoderNotSupported, name.c_str());
        }
    }
    videoDecoder_ = stored;
    log(2, media_texts::kDecoderSet, stored.empty() ? "software" : stored.c_str());
}

void ClientMediaService::addDecoderFlags(int32_t flags)
{
    // Flags add up over the calls: 1 and then 4 gives 5. Nothing here takes a flag away again.
    decoderFlags_ |= flags;
    log(2, media_texts::kDecoderFlagsSet, decoderFlags_);
}

void ClientMediaService::setForcedRtspClientType(int32_t type)
{
    // Any other value is ignored and leaves an earlier choice in place. Since 0 is a valid type,
    // rtspClientForced_ is what tells a forced 0 from no choice at all.
    if (type != 0 && type != 1) {
        return;
    }
    forcedRtspClientType_ = type;
    rtspClientForced_ = true;
    log(2, media_texts::kForcedRtspClient, type);
}

std::shared_ptr<ViewerItem> ClientMediaService::engineItem(uint64_t serverId, int32_t deviceId, int32_t viewerNumber,
                                                           int32_t playbackGroup, int32_t displayType)
{
    // -1 stands for "no request number", so the item is made without asking whether the answer is
    // still wanted.
    return answerItem(serverId, deviceId, viewerNumber, playbackGroup, displayType, -1);
}

// Finds the engine a picture belongs to and has it make an empty item. The result is empty in
// three cases: no engine matches, the answer has been superseded, or the engine makes nothing. The
// first and the last are logged; callers have to accept an empty item in each of them.
std::shared_ptr<ViewerItem> ClientMediaService::answerItem(uint64_t serverId, int32_t deviceId, int32_t viewerNumber,
                                                           int32_t playbackGroup, int32_t displayType,
                                                           int64_t requestNumber)
{
    bool found = false;
    std::shared_ptr<ViewerItem> item;
    {
        // Held while the item is made: deleteDevice takes the engine out under the exclusive lock before
        // the viewer (whose settings the factory reads) goes, so the engine never outlives it here.
        std::shared_lock<std::shared_mutex> reader(enginesLock_);
        auto server = viewerEngines_.find(serverId);
        if (server != viewerEngines_.end()) {
            for (const EngineEntry& entry : server->second) {
                // A viewer number above 0 decides alone. Without one, device and display type must
                // match, and the group too when it is 1 or more. For example, number 0, group 0,
                // device 7 and type 1 take the first live entry of device 7, while group 3 would
                // take only an entry of group 3. The search ends at the first match.
                const bool match = viewerNumber > 0 ? entry.viewerNumber == viewerNumber
                                   : playbackGroup < 1
                                       ? entry.displayType == displayType && entry.deviceId == deviceId
                                       : entry.deviceId == deviceId && entry.playbackGroup == playbackGroup &&
                                             entry.displayType == displayType;
                if (match) {
                    found = true;
                    // The server still sends: also a picture the chain no longer wants counts for the watch.
                    entry.engine->notePictureArrival(steadyMilliseconds());
                    if (requestNumber != -1 && !entry.engine->wantsAnswer(requestNumber)) {
                        return item;  // superseded: dropped without a trace
                    }
                    item = entry.engine->createItem();
                    break;
                }
            }
        }
    }
    if (!found) {
        log(1, media_texts::kUnknownDeviceItem);
    } else if (!item) {
        log(1, media_texts::kFactoryReturnedNothing);
    }
    return item;
}

std::shared_ptr<TPlaybackSynchronizer> ClientMediaService::playbackSynchronizer(int32_t playbackGroup)
{
    return engine_.findPlaybackSynchronizer(playbackGroup);
}

// Works out which viewer a picture is for, fills an item of that viewer's engine from the packet
// and runs it. The packet is loaded only once an item exists, so a picture nobody wants costs no
// more than the lookup.
void ClientMediaService::processImage(uint64_t serverId, const network::TNVPacket& packet, int32_t displayType)
{
    int32_t deviceId = -1;
    int32_t viewerNumber = 0;
    int32_t playbackGroup = 0;
    int32_t kind = 0;
    packet.getValue(kMediaItemDeviceId, deviceId);
    packet.getValue(kMediaItemViewerNumber, viewerNumber);
    packet.getValue(kMediaItemPlaybackGroup, playbackGroup);
    // Recorded pictures all arrive as type 2, and their kind tells which viewer type they are for.
    // The replaced displayType is what every test below sees, so kind 2 goes on as type 12 and no
    // longer counts as 2.
    if (displayType == 2) {
        packet.getValue(kMediaItemRecordedKind, kind);
        displayType = recordedPictureDisplayType(kind);
    }
    int64_t requestNumber = -1;
    // Live pictures are not answers to a request, so their number stays -1. The field is used only
    // when it is exactly 8 bytes long, the size copied into requestNumber; otherwise the picture
    // counts as one without a number. memcpy is used because the packet data need not be aligned
    // for a 64-bit read.
    if (displayType != 1) {
        const network::NVItem* number = packet.findItem(kMediaItemRequestNumber);
        if (number != nullptr && number->data != nullptr && number->size == 8) {
            std::memcpy(&requestNumber, number->data, sizeof(requestNumber));
        }
    }
    std::shared_ptr<ViewerItem> item =
        answerItem(serverId, deviceId, viewerNumber, playbackGroup, displayType, requestNumber);
    if (!item) {
        return;
    }
    TProcessItemViewer& picture = *item->resource;
    picture.setStreamType(kind);
    picture.setDisplayType(static_cast<uint32_t>(displayType));
    loadProcessItem(packet, picture);
    if (displayType == 1) {
        kova_core::TDeviceSettings* device = picture.device();
        const float frameRate = picture.firstFrameRate();
        // Without a frame rate there is no picture time to work with, so the limit the factory has
        // is left alone. The same holds when smoothing is off.
        if (device != nullptr && frameRate != 0.0F) {
            bool smoothing = false;
            int32_t bufferTime = 0;
            {
                // Both settings are read under one lock, so they belong together; it is released
                // before the factory is called.
                kova::TReadLocker reader(*device->lock);
                smoothing = device->VideoSmoothing->getValue();
                bufferTime = device->VideoDisplayBufferTime->getValue();
            }
            if (smoothing) {
                if (kova_core::TProcessFactory* factory = picture.factory()) {
                    factory->setItemLimit(smoothingItemLimit(bufferTime, frameRate));
                }
            }
        }
        // A short way for live pictures when no log line is wanted. It does the same as the end of
        // the method, where keepWhenFull is 0 for every type but 2, and saves asking for the frame
        // type.
        if (logLevel_.load() < 3) {
            item->keepWhenFull = 0;
            item->run();
            return;
        }
    }
    const int frameType = picture.frameStream()->frameType();
    if (logLevel_.load() >= 3) {
        const kova::TDateTime imageTime(picture.frameStream()->timestamp());
        log(3, media_texts::kProcessingImage, static_cast<unsigned long long>(serverId), deviceId, frameType,
            displayType, imageTime.format(kMediaTimeFormat).c_str(),
            picture.ownFrameTime().format(kMediaTimeFormat).c_str());
    }
    // Must be set before run(). Only a type 2 picture with a frame type other than 0 gets 1; live
    // pictures and recorded ones mapped to another type get 0.
    item->keepWhenFull = displayType == 2 && frameType != 0 ? 1 : 0;
    item->run();
}

// Finds or makes the entry of a device. The lock covers the lookup only, and the pointer is used
// after it is released, so entries must stay where they are while the container grows, as they do
// in the standard unordered maps, and must not be erased while a viewer has the pointer.
ReportedPtzPosition* ClientMediaService::ptzEntry(uint64_t serverId, int32_t deviceId)
{
    std::lock_guard<std::mutex> lock(ptzMutex_);
    return &ptzPositions_[serverId][deviceId];
}

const ReportedPtzPosition* ClientMediaService::ptzPosition(uint64_t serverId, int32_t deviceId)
{
    // Asking for a device that has reported nothing makes an entry for it, so the result is never
    // null.
    return ptzEntry(serverId, deviceId);
}

void ClientMediaService::processPtz(uint64_t serverId, int32_t deviceId, const PtzPosition& position)
{
    log(3, media_texts::kProcessingPtz, static_cast<unsigned long long>(serverId), deviceId,
        static_cast<double>(position.pan), static_cast<double>(position.tilt), static_cast<double>(position.zoom));
    // A device without a viewer gets an entry too, so a viewer made later starts out with the last
    // reported position.
    ptzEntry(serverId, deviceId)->store(position);
}

void ClientMediaService::sendPtzCommand(uint64_t serverId, int32_t deviceId, const void* data, int32_t length)
{
    log(3, media_texts::kSendingPtz, static_cast<unsigned long long>(serverId), deviceId);
    requests_.sendPtzCommand(serverId, deviceId, data, length);
}

void ClientMediaService::beginUpdate()
{
    log(2, media_texts::kStartingUpdate);
}

void ClientMediaService::endUpdate(StreamRequestServerMap& servers)
{
    log(2, media_texts::kEndingUpdate);
    // In mode 1 start() and deleteDevice() have already asked for or stopped the streams, so there
    // is nothing to send.
    if (requestMode_ == 0) {
        doStreamRequests(servers);
    }
}

// Builds the lists from the viewers that are alive now and sends them whole, not as changes. A
// viewer that has gone is simply missing from the next list, and a server whose last viewer went
// is passed empty lists.
void ClientMediaService::doStreamRequests(const StreamRequestServerMap& servers)
{
    log(2, media_texts::kDoingStreamRequests);
    for (const auto& [serverId, deviceIds] : servers) {
        std::vector<StreamEntry> live;
        std::vector<StreamEntry> playback;
        auto list = viewers_.find(serverId);
        if (list != viewers_.end()) {
            for (const std::weak_ptr<TDeviceViewer>& weak : list->second) {
                std::shared_ptr<TDeviceViewer> viewer = weak.lock();
                if (!viewer) {
                    continue;
                }
                const int32_t displayType = viewer->displayType();
                if (kova_core_types::isLiveDisplayType(static_cast<unsigned int>(displayType))) {
                    const bool onThisHost = requests_.isServerOnThisHost(serverId);
                    MulticastReceiverSettings settings;
                    // A code other than 0 is only logged; useMulticast alone carries the result of
                    // the check into the decision below.
                    const MulticastCheck check =
                        getMulticastReceiverSettings(*viewer->settings, viewer->widestPanel(), settings);
                    if (check.code != 0) {
                        logger::Logger::instance().debug(check.message);
                    }
                    // A viewer that receives by multicast is left off the live list, so the server
                    // is not asked for a stream of its own. If any of the three conditions fails,
                    // multicast is stopped and the viewer goes back on the list.
                    if (!onThisHost && multicastAllowed_ && check.useMulticast) {
                        viewer->startMulticast(settings);
                    } else {
                        viewer->stopMulticast();
                        live.push_back(viewer->makeStreamEntry(liveActive_));
                    }
                } else if (isPlaybackListDisplayType(displayType)) {
                    playback.push_back(viewer->makeStreamEntry(liveActive_));
                }
            }
        }
        requestLiveStreamsIfChanged(serverId, live);
        requests_.requestPlaybackStreams(serverId, playback);
        requests_.requestProcessData(serverId, deviceIds);
        if (!playback.empty()) {
            requests_.confirmStreamRequests(serverId);
        }
    }
}

// Sends the live list only when it differs from the one this connection was last sent. When a
// playback viewer opens, for instance, the server's live list may come out the same, and its
// running live streams are then not asked for again. The comparison includes the order of the
// entries.
void ClientMediaService::requestLiveStreamsIfChanged(uint64_t serverId, const std::vector<StreamEntry>& live)
{
    const bool connected = requests_.isServerConnected(serverId);
    const auto sent = sentLiveLists_.find(serverId);
    if (connected && sent != sentLiveLists_.end() && sent->second == live) {
        log(2, media_texts::kLiveListUnchanged, static_cast<unsigned long long>(serverId));
        return;
    }
    requests_.requestLiveStreams(serverId, live);
    if (connected) {
        sentLiveLists_[serverId] = live;
    } else {
        // What a server that is not there gets is lost: it is asked again once it is.
        sentLiveLists_.erase(serverId);
    }
}

void ClientMediaService::processDeviceSettings(uint64_t serverId, int32_t deviceId,
                                               kova_core::TDeviceSettings* settings)
{
    log(2, media_texts::kDeviceSettings, static_cast<unsigned long long>(serverId), deviceId);
    auto list = viewers_.find(serverId);
    if (list == viewers_.end()) {
        return;
    }
    // Walks a copy of the list, because the reference taken here may turn out to be the last one,
    // and its deleter would then change the list under the loop.
    for (const std::weak_ptr<TDeviceViewer>& weak : std::vector<std::weak_ptr<TDeviceViewer>>(list->second)) {
        std::shared_ptr<TDeviceViewer> viewer = weak.lock();
        if (viewer && viewer->deviceId() == deviceId) {
            viewer->applyDeviceSettings(settings);
            streamRequestGuard()->addServer(serverId);
        }
    }
}

// Has its own register and lock, so it can be asked without reading viewers_, which belongs to the
// UI thread. With two viewers of a camera it stays true until both are gone.
bool ClientMediaService::showsDevice(uint64_t serverId, int32_t deviceId) const
{
    const std::lock_guard<std::mutex> shown(shownLock_);
    return shownDevices_.count({serverId, deviceId}) != 0;
}

void ClientMediaService::processProcessSettings(uint64_t serverId, int32_t deviceId,
                                                kova_core::TProcessSettings* settings)
{
    log(2, media_texts::kProcessSettings, static_cast<unsigned long long>(serverId), deviceId);
    auto list = viewers_.find(serverId);
    if (list == viewers_.end()) {
        return;
    }
    for (const std::weak_ptr<TDeviceViewer>& weak : std::vector<std::weak_ptr<TDeviceViewer>>(list->second)) {
        std::shared_ptr<TDeviceViewer> viewer = weak.lock();
        if (viewer && viewer->deviceId() == deviceId) {
            // Read before the new settings are applied, to compare afterwards: the server is asked
            // again only when processing was switched on or off. processDeviceSettings differs in
            // this and asks after every change.
            const bool wasActive = viewer->processingActive();
            viewer->applyProcessSettings(settings);
            if (viewer->processingActive() != wasActive) {
                streamRequestGuard()->addServer(serverId);
            }
        }
    }
}

// Viewers played back together share a synchroniser, so each is listed once; otherwise the callers
// would stop and start the same playback once per camera.
std::vector<std::shared_ptr<TPlaybackSynchronizer>> ClientMediaService::serverSynchronizers(uint64_t serverId)
{
    std::vector<std::shared_ptr<TPlaybackSynchronizer>> found;
    auto list = viewers_.find(serverId);
    if (list == viewers_.end()) {
        return found;
    }
    for (const std::weak_ptr<TDeviceViewer>& weak : list->second) {
        std::shared_ptr<TDeviceViewer> viewer = weak.lock();
        if (!viewer) {
            continue;
        }
        std::shared_ptr<TPlaybackSynchronizer> synchronizer = mediaChainSynchronizer(*viewer);
        if (synchronizer && std::find(found.begin(), found.end(), synchronizer) == found.end()) {
            found.push_back(synchronizer);
        }
    }
    return found;
}

void ClientMediaService::processServerReady(uint64_t serverId)
{
    log(2, media_texts::kServerReady, static_cast<unsigned long long>(serverId));
    // Forgets the list last sent, so that an equal list is not held back as unchanged by
    // requestLiveStreamsIfChanged.
    sentLiveLists_.erase(serverId);
    // Its lists go out again: its streams have their time to start.
    const int64_t now = steadyMilliseconds();
    for (const std::weak_ptr<TDeviceViewer>& weak : viewers_[serverId]) {
        if (std::shared_ptr<TDeviceViewer> viewer = weak.lock()) {
            viewer->restartStreamWatch(now);
        }
    }
    for (const std::shared_ptr<TPlaybackSynchronizer>& synchronizer : serverSynchronizers(serverId)) {
        // Playback that was running is started again for the server that is back; playback that
        // stands still is left as it is.
        if (synchronizer->playing()) {
            synchronizer->startPlayback();
        }
    }
    streamRequestGuard()->addServer(serverId);
}

void ClientMediaService::processServerConnectionChange(uint64_t serverId, bool connected)
{
    log(2, media_texts::kConnectionChange, static_cast<unsigned long long>(serverId), connected ? 1 : 0);
    // Another connection: what the last one was asked for does not hold for it.
    sentLiveLists_.erase(serverId);
    if (connected) {
        return;
    }
    // Playback goes on without the cameras of the server that went away.
    for (const std::shared_ptr<TPlaybackSynchronizer>& synchronizer : serverSynchronizers(serverId)) {
        if (!synchronizer->playing()) {
            continue;
        }
        // The viewers are taken out between stop and start, not from a running playback. Only this
        // server's viewers of type 2 are removed, so cameras of other servers in the same
        // synchroniser play on. The list exists at this point, since the synchroniser was found
        // through one of its viewers.
        synchronizer->stopPlayback();
        for (const std::weak_ptr<TDeviceViewer>& weak : viewers_[serverId]) {
            std::shared_ptr<TDeviceViewer> viewer = weak.lock();
            if (viewer && viewer->displayType() == 2) {
                synchronizer->removeDeviceSync(viewer->viewerNumber());
            }
        }
        synchronizer->startPlayback();
    }
}

void ClientMediaService::resolutionChange(TDeviceViewer* viewer)
{
    log(2, media_texts::kResolutionChange);
    // The server is asked for the stream anew (another size, or the first output of the viewer).
    viewer->restartStreamWatch(steadyMilliseconds());
    streamRequestGuard()->addServer(viewer->serverId);
}

// Time base of the whole stream watch: picture arrivals, restarts and checks are subtracted from
// one another, so they must all come from here. A steady clock also keeps a change of the system
// time from looking like silence.
int64_t ClientMediaService::steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ClientMediaService::checkLiveStreams()
{
    checkLiveStreams(steadyMilliseconds());
}

namespace {

// The device's "CameraRtpDataTimeout", within the parameter's range; 3000 ms when it holds none.
int64_t mediaStreamSilenceLimitMs(TDeviceViewer& viewer)
{
    int64_t limit = 0;
    {
        kova::TReadLocker reader(*viewer.settings->lock);
        limit = viewer.settings->CameraRtpDataTimeout->getValue();
    }
    // A value of 0 or below counts as not set. Others are brought into the range: 200 becomes 500,
    // 4000 stays and 60000 becomes 30000.
    return limit <= 0 ? 3000 : std::clamp<int64_t>(limit, 500, 30000);
}

// A stream the watch looks after: a live view with outputs that the server is asked to send.
bool mediaStreamWatched(TDeviceViewer& viewer, bool liveActive)
{
    // A multicast viewer is not on the list the server gets, so its silence would say nothing
    // about that server's answers.
    if (!liveActive || viewer.displayType() != 1 || viewer.multicastActive() || !viewer.engine()->liveActive()) {
        return false;
    }
    TDisplayContextList& contexts = viewer.displayContexts();
    kova::TReadLocker reader(*contexts.lock);
    return contexts.Count() > 0;
}

// The server reports the camera as working, or has reported nothing: only then is the client's own view
// of the stream worth showing.
bool mediaServerReportsNormal(TDeviceViewer& viewer)
{
    const std::string uid = viewer.cameraUid();
    // Without an id there is no report to look up, which counts as nothing reported.
    if (uid.empty()) {
        return true;
    }
    const status::Status* reported = status::StatusList::get(status::kDeviceStatusType).find(uid);
    return reported == nullptr || reported->value.empty() || reported->value == media_texts::kCameraNormal;
}

// The viewer's decoding left a hardware decoder that could not keep up: shown as a stream that starts
// again ("InitStream") until the software decoder's first picture, and for at least
// kDecoderSwitchShownMs, so that the operator sees why the picture paused.
constexpr int64_t kDecoderSwitchShownMs = 2000;

bool mediaDecoderSwitchShown(TDeviceViewer& viewer, int64_t steadyNowMs)
{
    const graphics::VideoDecoderSet::FallbackState state = viewer.engine()->decoders().fallbackState();
    if (state == graphics::VideoDecoderSet::NoFallback) {
        return false;
    }
    // 0 means the switch has not been seen yet, so the time kept is that of the first check that
    // notices it, not of the switch itself. Seen at 10000 with the software picture at 10500, the
    // text stays until just before 12000; if the picture comes only at 13000, it stays until then.
    if (viewer.decoderSwitchSeenAt() == 0) {
        viewer.setDecoderSwitchSeenAt(steadyNowMs);
    }
    return state == graphics::VideoDecoderSet::FallbackWaitingForPicture ||
           steadyNowMs - viewer.decoderSwitchSeenAt() < kDecoderSwitchShownMs;
}

}  // namespace

// Goes over each server's viewers twice, because whether one stream has failed or the whole server
// is silent is known only after all of them have been looked at. Expects a time from
// steadyMilliseconds().
void ClientMediaService::checkLiveStreams(int64_t steadyNowMs)
{
    for (const auto& [serverId, list] : viewers_) {
        struct Watched {
            std::shared_ptr<TDeviceViewer> viewer;
            bool stalled;
        };
        std::vector<Watched> watched;
        std::vector<std::shared_ptr<TDeviceViewer>> others;
        int64_t serverLastPicture = 0;
        // The largest value mediaStreamSilenceLimitMs can return, so the first watched stream
        // always sets it.
        int64_t shortestLimit = 30000;
        // Stays true when no stream is watched, which is why serverSilent also asks that the list
        // is not empty.
        bool allStalled = true;
        for (const std::weak_ptr<TDeviceViewer>& weak : list) {
            std::shared_ptr<TDeviceViewer> viewer = weak.lock();
            if (!viewer) {
                continue;
            }
            const int64_t arrived = viewer->engine()->lastPictureArrival();
            // Counted before the viewer is sorted out as unwatched: a recorded picture also shows
            // that the server still answers.
            serverLastPicture = std::max(serverLastPicture, arrived);
            if (!mediaStreamWatched(*viewer, liveActive_)) {
                others.push_back(std::move(viewer));
                continue;
            }
            const int64_t limit = mediaStreamSilenceLimitMs(*viewer);
            shortestLimit = std::min(shortestLimit, limit);
            // Silence is counted from the later of the last picture and the last restart. At
            // 20000, with a picture at 16500, a restart at 18000 and a limit of 3000, only 2000
            // have passed and the stream is not stalled.
            const bool stalled = steadyNowMs - std::max(arrived, viewer->expectingPicturesSince()) >= limit;
            allStalled = allStalled && stalled;
            watched.push_back({std::move(viewer), stalled});
        }
        // Nothing at all from the server for as long as its streams wait: it no longer answers.
        const bool serverSilent = !watched.empty() && allStalled && steadyNowMs - serverLastPicture >= shortestLimit;
        // With limits of 3000 and 5000, one stalled stream alone reads as no video. Once both are
        // stalled and no picture at all has come for 3000, both read as connection lost. An empty
        // text shows nothing, and that is also the result when the server itself reports a camera
        // problem.
        for (const Watched& one : watched) {
            std::string text;
            if (mediaServerReportsNormal(*one.viewer)) {
                if (one.stalled) {
                    text = serverSilent ? media_texts::kConnectionLost : media_texts::kNoVideo;
                } else if (one.viewer->isNoVideo()) {
                    text = media_texts::kNoVideo;
                } else if (mediaDecoderSwitchShown(*one.viewer, steadyNowMs)) {
                    text = media_texts::kInitStream;
                }
            }
            // Logged only when the text changes, so a camera that stays silent gives one line and
            // not one for each check.
            if (text != one.viewer->streamWatchStatus()) {
                logger::Logger::instance().infof(media_texts::kStreamWatch, static_cast<unsigned long long>(serverId),
                                                 one.viewer->deviceId(),
                                                 text.empty() ? "pictures again" : text.c_str());
            }
            one.viewer->setStreamWatchStatus(text);
        }
        // A viewer that is no longer watched, for example because live was switched off while it
        // was stalled, would otherwise keep its last text.
        for (const std::shared_ptr<TDeviceViewer>& viewer : others) {
            viewer->setStreamWatchStatus(std::string());
        }
    }
}

}  // namespace vms_common::kova_core_client
