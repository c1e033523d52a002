/*
 * Carries clip requests to the recording servers and brings their replies to the UI thread as
 * posted objects. addConfig() files a copy of the record in pending_ under its uid, starts a timer
 * and sends the request; whichever comes first, onClipAdded() or answerTimeOut(), removes the
 * entry and posts the copy. Status and file notifications skip pending_ and are matched to a
 * record by server and clip id. Three locks are in play: serversMutex_ for the client map,
 * pendingMutex_ for the waiting requests and the one in alive_ for the object's lifetime.
 */
#include "client/export/clips/clip_config_connections.h"

#include "client/config/clip_records.h"
#include "client/config/controllers/base_config_ctrl.h"
#include "client/config/controllers/config_ctrl_registry.h"
#include "common/base/text/text_conversions.h"
#include "common/server_link/clips/event_clip_messages.h"
#include "common/server_link/clips/event_clip_parts.h"
#include "common/server_link/clips/event_clips.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <QString>

#include <future>
#include <utility>
#include <vector>

namespace clips = vms_common::kova_core::event_clip;
using vms_common::config::EventClipConfig;

namespace {

vms_common::logger::Logger& clipLog()
{
    return vms_common::logger::Logger::instance();
}

constexpr int kClipControllerKind = 12;

}  // namespace

clips::ClipRequest clipRequestFromConfig(const EventClipConfig& config)
{
    clips::ClipRequest request;
    request.clipId = config.clipId.value;
    request.serverId = config.serverId.value;
    // The cast to unsigned turns a negative number into a large one and applyClipRequest() casts
    // it back: -1 travels as 4294967295 and returns as -1.
    request.deviceId = static_cast<uint32_t>(config.deviceId.value);
    request.startDate = config.startDate.value;
    request.endDate = config.endDate.value;
    request.status = static_cast<uint32_t>(config.status.value);
    request.progress = static_cast<uint32_t>(config.progress.value);
    request.description = config.description.value;
    // The VCA text travels in the request's second text item (the record's own export folder does not).
    request.storageLocation = config.vca.value;
    request.fileSize = config.fileSize.value;
    request.errorCode = config.errorCode.value;
    request.uniqueId = config.uid.value;
    request.liftPrivacyMask = config.liftPrivacyMask.value ? 1 : 0;
    request.osmId = config.osmId.value;
    return request;
}

void applyClipRequest(const clips::ClipRequest& request, EventClipConfig& config)
{
    config.clipId.value = request.clipId;
    config.serverId.value = request.serverId;
    config.deviceId.value = static_cast<int32_t>(request.deviceId);
    config.startDate.value = request.startDate;
    config.endDate.value = request.endDate;
    config.status.value = static_cast<int32_t>(request.status);
    config.progress.value = static_cast<int32_t>(request.progress);
    config.description.value = request.description;
    config.vca.value = request.storageLocation;
    config.fileSize.value = request.fileSize;
    config.errorCode.value = request.errorCode;
    // Any non-zero value counts as set, though clipRequestFromConfig() sends only 1 or 0.
    config.liftPrivacyMask.value = request.liftPrivacyMask != 0;
    config.osmId.value = request.osmId;
}

// The time-outs' own thread: one steady timer per add request, all on one io_context.
struct ClipConfigServerConnections::Timers {
    // The work guard keeps io.run() from returning while no timer is waiting. io and work are
    // declared before thread, so both are built when the thread starts to use them.
    Timers() : work(boost::asio::make_work_guard(io)), thread([this] { io.run(); }) {}
    ~Timers()
    {
        work.reset();
        // stop() makes run() return without waiting for the timers that are still pending, so
        // join() lasts no longer than a handler in progress. The handlers left over are destroyed
        // with io and never run.
        io.stop();
        thread.join();
    }
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
    std::thread thread;
};

ClipConfigServerConnections::ClipConfigServerConnections(ClientOfServer clientOf, std::chrono::milliseconds answerTime)
    : clientOf_(std::move(clientOf)), answerTime_(answerTime), alive_(std::make_shared<Alive>())
{
    alive_->self = this;
}

ClipConfigServerConnections::~ClipConfigServerConnections()
{
    // The timers' handlers capture this object: their thread ends before anything else goes.
    timers_.reset();
    // An answer still being handled finishes first; later ones find nobody. The clients themselves are
    // their sessions' and may be gone already: they are not touched.
    std::lock_guard<std::mutex> lock(alive_->mutex);
    alive_->self = nullptr;
}

void ClipConfigServerConnections::startConnection(uint64_t serverId)
{
    // Neither an empty function nor a server without a client is treated as an error: the server
    // stays out of servers_, and requests for it return kResultNoResponse.
    clips::IEventClips* client = clientOf_ ? clientOf_(serverId) : nullptr;
    if (client == nullptr) {
        return;
    }
    // This handler and the next capture nothing and only post, so they do not depend on this
    // object's lifetime. The posted pointer arrives as shared_ptr<void> and is cast back
    // unchecked, so each code must keep to one type: kPostClipStatus a ClipRequest, kPostClipData
    // a ClipData, kPostClipUpdate an EventClipConfig.
    client->setClipDataHandler([](std::unique_ptr<clips::ClipData> data) {
        postObject(kPostClipData, std::shared_ptr<clips::ClipData>(std::move(data)));
    });
    client->setClipStatusHandler(
        [](clips::ClipRequest& status) { postObject(kPostClipStatus, std::make_shared<clips::ClipRequest>(status)); });
    client->setClipAddedHandler([alive = alive_](clips::ClipRequest& answer) {
        std::lock_guard<std::mutex> lock(alive->mutex);
        if (alive->self != nullptr) {
            alive->self->onClipAdded(answer);
        }
    });
    std::lock_guard<std::mutex> lock(serversMutex_);
    servers_[serverId] = client;
}

bool ClipConfigServerConnections::isConnected(uint64_t serverId) const
{
    std::lock_guard<std::mutex> lock(serversMutex_);
    return servers_.count(serverId) != 0;
}

void ClipConfigServerConnections::removeConnection(uint64_t serverId)
{
    std::lock_guard<std::mutex> lock(serversMutex_);
    // Only the map entry goes. The client keeps its handlers, so a notification that still arrives
    // is posted as before.
    servers_.erase(serverId);
}

void ClipConfigServerConnections::queryConfigs(std::vector<Record>& records)
{
    std::map<uint64_t, clips::IEventClips*> servers;
    {
        std::lock_guard<std::mutex> lock(serversMutex_);
        // The map is copied so that serversMutex_ is free during the wait for the answers.
        servers = servers_;
    }
    // All servers at once: the slowest answer bounds the wait, not their sum. The clients stay valid
    // meanwhile: connections change on this thread only.
    struct Asked {
        uint64_t serverId;
        std::vector<clips::ClipRequest> list;
        // Declared after list and therefore destroyed before it. A future from std::async blocks
        // in its destructor, so the thread that writes to list has ended before list goes, even
        // when an exception unwinds this function.
        std::future<clips::ClipResult> result;
    };
    std::vector<std::unique_ptr<Asked>> asked;
    for (const auto& [id, client] : servers) {
        // Each entry lives on the heap because its thread holds a pointer to the list inside; when
        // the vector grows, only the unique_ptrs move.
        auto one = std::make_unique<Asked>();
        one->serverId = id;
        std::vector<clips::ClipRequest>* list = &one->list;
        one->result = std::async(std::launch::async, [client = client, list] { return client->getClips(*list); });
        asked.push_back(std::move(one));
    }
    for (const auto& one : asked) {
        // get() has to come before any look at the list, which the other thread fills until then.
        // Going through asked in map order keeps the records in ascending server id, whichever
        // server answers first.
        const clips::ClipResult result = one->result.get();
        if (result.code != clips::kResultOk) {
            clipLog().debugf("Clip Request failed - %s", clips::resultText(result.code));
            continue;
        }
        for (const clips::ClipRequest& request : one->list) {
            auto config = std::make_shared<EventClipConfig>();
            applyClipRequest(request, *config);
            records.push_back(config);
        }
    }
}

// The returned code covers just the sending; what became of the clip arrives later as
// kPostClipUpdate. pendingMutex_ is released before the request leaves, because the answer is
// handled on another thread that needs this lock.
ConfigResult ClipConfigServerConnections::addConfig(const Record& record)
{
    const auto* config = dynamic_cast<const EventClipConfig*>(record.get());
    if (config == nullptr) {
        return {clips::kResultNoResponse, std::string()};
    }
    std::lock_guard<std::mutex> serversLock(serversMutex_);
    const auto found = servers_.find(config->serverId.value);
    if (found == servers_.end()) {
        return {clips::kResultNoResponse, std::string()};
    }
    // Waiting before the request leaves: a server may answer before requestAddClip has returned.
    const std::string uid = config->uid.value;
    {
        std::lock_guard<std::mutex> pendingLock(pendingMutex_);
        const uint64_t serial = ++nextSerial_;
        // A second request with the same uid replaces the first. With serials 1 and 2, the first
        // timer finds 2 in the entry and leaves it to the second timer.
        pending_[uid] = Pending{std::make_shared<EventClipConfig>(*config), serial};
        if (!timers_) {
            timers_ = std::make_unique<Timers>();
        }
        auto timer = std::make_shared<boost::asio::steady_timer>(timers_->io, answerTime_);
        // The handler keeps the timer alive through its capture; otherwise the timer would be
        // destroyed at the end of this block, which cancels the wait. An answer does not cancel
        // the timer: it runs out and finds no entry with its serial.
        timer->async_wait([this, timer, uid, serial](const boost::system::error_code& error) {
            if (!error) {
                answerTimeOut(uid, serial);
            }
        });
    }
    const clips::ClipResult sent = found->second->requestAddClip(clipRequestFromConfig(*config));
    return {sent.code, sent.text};
}

void ClipConfigServerConnections::answerTimeOut(const std::string& uid, uint64_t serial)
{
    vms_common::logger::guardedCall("answerTimeOut", [&] {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        const auto found = pending_.find(uid);
        // Answered already, or replaced by a later request of the same uid, which has a time-out of its own.
        if (found == pending_.end() || found->second.serial != serial) {
            return;
        }
        std::shared_ptr<EventClipConfig> copy = found->second.copy;
        pending_.erase(found);
        // Makes the copy look like a clip that ended in failure: progress 100, status 4
        // (kStatusFailed in the export run) and the no-response code. The entry is erased before
        // this, so an answer cannot change the copy while the UI thread reads it.
        copy->progress.value = 100;
        copy->status.value = 4;
        copy->errorCode.value = clips::kResultNoResponse;
        postObject(kPostClipUpdate, copy);
    });
}

// Called with the lock in alive_ held by the handler from startConnection(), and takes
// pendingMutex_ inside it. Code that needs both must keep this order, or the two threads can block
// each other.
void ClipConfigServerConnections::onClipAdded(clips::ClipRequest& answer)
{
    std::lock_guard<std::mutex> lock(pendingMutex_);
    const auto found = pending_.find(answer.uniqueId);
    if (found == pending_.end()) {
        // Timed out already: the record stays failed.
        return;
    }
    std::shared_ptr<EventClipConfig> copy = found->second.copy;
    pending_.erase(found);
    // Brings in the clip id the server gave, by which findClipUid() matches later status and file
    // notifications to this record.
    applyClipRequest(answer, *copy);
    postObject(kPostClipUpdate, copy);
}

ConfigResult ClipConfigServerConnections::removeConfig(const Record& record)
{
    const auto* config = dynamic_cast<const EventClipConfig*>(record.get());
    std::lock_guard<std::mutex> lock(serversMutex_);
    // A record of another type leaves by the same way as an unknown server. Testing config first
    // keeps a null pointer from being read.
    const auto found = config != nullptr ? servers_.find(config->serverId.value) : servers_.end();
    if (found == servers_.end()) {
        return {clips::kResultNoResponse, std::string()};
    }
    const clips::ClipResult result = found->second->requestDeleteClip(config->clipId.value);
    return {result.code, result.text};
}

ConfigResult ClipConfigServerConnections::downloadConfig(const Record& record)
{
    const auto* config = dynamic_cast<const EventClipConfig*>(record.get());
    std::lock_guard<std::mutex> lock(serversMutex_);
    const auto found = config != nullptr ? servers_.find(config->serverId.value) : servers_.end();
    if (found == servers_.end()) {
        return {clips::kResultNoResponse, std::string()};
    }
    // This only asks for the files; they come later through the clip-data handler and end up in
    // tempFilePaths.
    const clips::ClipResult result = found->second->requestClipDownload(config->clipId.value);
    return {result.code, result.text};
}

size_t ClipConfigServerConnections::pendingCount() const
{
    std::lock_guard<std::mutex> lock(pendingMutex_);
    return pending_.size();
}

QBaseConfigCtrl* ClipConfigServerConnections::controller() const
{
    // The registry is asked on each call rather than once, so callers take the result as possibly
    // null every time.
    return controller_ != nullptr ? controller_ : ConfigCtrlRegistry::instance().controller(kClipControllerKind);
}

// Notifications carry a server and a clip id, while the controller's find() takes a uid, so this
// translates one into the other by a walk through the list. A clip id is compared only together
// with its server.
std::string ClipConfigServerConnections::findClipUid(uint64_t serverId, uint64_t clipId) const
{
    QBaseConfigCtrl* clipsCtrl = controller();
    if (clipsCtrl == nullptr) {
        return std::string();
    }
    for (const Record& item : clipsCtrl->items(false)) {
        const auto* clip = dynamic_cast<const EventClipConfig*>(item.get());
        if (clip != nullptr && clip->serverId.value == serverId && clip->clipId.value == clipId) {
            return clip->uid.value;
        }
    }
    return std::string();
}

std::shared_ptr<EventClipConfig> ClipConfigServerConnections::findClip(const std::string& uid) const
{
    QBaseConfigCtrl* clipsCtrl = controller();
    if (clipsCtrl == nullptr || uid.empty()) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<EventClipConfig>(clipsCtrl->find(QString::fromStdString(uid), false));
}

void ClipConfigServerConnections::handlePostedResult(int code, const std::shared_ptr<void>& object)
{
    switch (code) {
    case kPostClipStatus:
        handleClipStatus(object);
        break;
    case kPostClipData:
        handleClipData(object);
        break;
    case kPostClipUpdate:
        handleClipConfigUpdate(object);
        break;
    default:
        break;
    }
}

void ClipConfigServerConnections::handleClipStatus(const std::shared_ptr<void>& object)
{
    const auto status = std::static_pointer_cast<clips::ClipRequest>(object);
    if (!status) {
        return;
    }
    const std::string uid = findClipUid(status->serverId, status->clipId);
    clipLog().debugf("Status received %s: %s", uid.c_str(), clips::statusText(*status).c_str());
    // An unknown clip has given an empty uid, which findClip() turns into null, so the
    // notification ends here with nothing but the log line.
    const std::shared_ptr<EventClipConfig> clip = findClip(uid);
    if (!clip) {
        return;
    }
    // The change is made on a copy and handed over through update(), so the record the controller
    // holds is not altered directly. controller() is not tested again because findClip() would
    // have returned null without one.
    auto copy = std::make_shared<EventClipConfig>(*clip);
    applyClipRequest(*status, *copy);
    controller()->update(copy, false, false);
}

void ClipConfigServerConnections::handleClipData(const std::shared_ptr<void>& object)
{
    const auto data = std::static_pointer_cast<clips::ClipData>(object);
    if (!data) {
        return;
    }
    const std::shared_ptr<EventClipConfig> clip = findClip(findClipUid(data->serverId, data->clipId));
    if (!clip) {
        return;
    }
    auto copy = std::make_shared<EventClipConfig>(*clip);
    copy->clipId.value = data->clipId;
    copy->serverId.value = data->serverId;
    // The parts become one comma-separated text, which the export run splits again in
    // clipDataChanged().
    copy->tempFilePaths.value = kova::joinStrings(data->partFiles, ",");
    controller()->update(copy, false, false);
}

void ClipConfigServerConnections::handleClipConfigUpdate(const std::shared_ptr<void>& object)
{
    const auto clip = std::static_pointer_cast<EventClipConfig>(object);
    QBaseConfigCtrl* clipsCtrl = controller();
    if (!clip || clipsCtrl == nullptr) {
        return;
    }
    // Unlike the two handlers above, this passes on the posted object itself: it is already a
    // separate copy, made in addConfig().
    clipsCtrl->update(clip, false, false);
}
