#include "common/media_engine/device_viewer.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "common/base/threads/thread_locks.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/link_records/status/server_status.h"
#include "common/link_records/status/status_list.h"
#include "common/media_engine/decode_task.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/flashback_task.h"
#include "common/media_engine/media_service_texts.h"
#include "common/media_engine/multicast_get_thread.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/system/messages/message_poster.h"

namespace vms_common::kova_core_client {

namespace {

// Viewers are made on the UI thread only.
int32_t viewerCounter = 0;
TDeviceViewer::MulticastReceptionMaker& multicastReceptionMaker()
{
    static TDeviceViewer::MulticastReceptionMaker maker;
    return maker;
}

constexpr int kViewerStatusPost = 126;

void postStreamStatus(const std::string& cameraUid, const char* text)
{
    postObject(kViewerStatusPost, std::make_shared<status::Status>(cameraUid, text, status::kStreamStatusType));
}

}  // namespace

IMulticastGetThread::~IMulticastGetThread() = default;

TDeviceViewer::TDeviceViewer(int32_t displayType, const std::string& decoderName, int32_t decoderFlags)
    : engine_(std::make_shared<DeviceViewerEngine>(decoderName, decoderFlags, displayType)), displayType_(displayType),
      viewerNumber_(++viewerCounter)
{
    engine_->processFactory().setSettings(processSettings);
    engine_->processFactory().setViewerNumber(viewerNumber_);
}

void TDeviceViewer::setPtzPosition(const ReportedPtzPosition* position)
{
    ptzPosition_ = position;
    engine_->processFactory().setPtzPosition(position);
}

TDeviceViewer::~TDeviceViewer()
{
    if (multicastThread_) {
        multicastThread_->stop();
    }
    multicastThread_.reset();
    multicastStatusSubscription_.reset();
    deviceStatusSubscription_.reset();
    statusOutputs_.clear();
    resolutionChangeCallback_ = nullptr;
    serverNameCallback_ = nullptr;
    lastImageCallback_ = nullptr;
    refreshCallback_ = nullptr;
    dome_.reset();
    engine_.reset();
}

void TDeviceViewer::setServerId(uint64_t id)
{
    serverId = id;
    engine_->setServerId(id);
}

void TDeviceViewer::setDeviceId(int32_t deviceId)
{
    kova::TWriteLocker writer(*settings->lock);
    settings->id->setValue(deviceId);
}

void TDeviceViewer::setPlaybackGroup(int32_t group)
{
    engine_->setPlaybackGroup(group);
}

void TDeviceViewer::setLiveActive(bool active)
{
    engine_->setLiveActive(active);
    engine_->updateStreamSelection();
}

void TDeviceViewer::setForcedRtspClient(int32_t type, bool forced)
{
    forcedRtspClientType_ = type;
    rtspClientForced_ = forced;
}

void TDeviceViewer::setAudioEnabled(bool enabled)
{
    engine_->setAudioEnabled(enabled);
}

bool TDeviceViewer::audioEnabled() const
{
    return engine_->audioEnabled();
}

void TDeviceViewer::setAudioPanel(bool audioPanel)
{
    engine_->setAudioPanel(audioPanel);
}

bool TDeviceViewer::isAudioPanel() const
{
    return engine_->audioPanel();
}

void TDeviceViewer::notifyResolutionChange()
{
    if (resolutionChangeCallback_) {
        resolutionChangeCallback_(this);
    }
}

void TDeviceViewer::addOutput(std::unique_ptr<kova_core_types::IBitmapOutput> output, int32_t width, int32_t height)
{
    TDisplayContextList& contexts = engine_->displayContexts();
    {
        kova::TWriteLocker writer(*contexts.lock);
        // A refused output stays in `output` and goes when it leaves scope.
        contexts.add(output, width, height);
        engine_->updateStreamSelection();
    }
    notifyResolutionChange();
}

void TDeviceViewer::removeOutput(const kova_core_types::IBitmapOutputHandle* handle)
{
    TDisplayContextList& contexts = engine_->displayContexts();
    {
        kova::TWriteLocker writer(*contexts.lock);
        contexts.remove(handle);
        engine_->updateStreamSelection();
    }
    notifyResolutionChange();
}

void TDeviceViewer::resizeOutput(const kova_core_types::IBitmapOutputHandle* handle, int32_t width, int32_t height)
{
    TDisplayContextList& contexts = engine_->displayContexts();
    {
        kova::TReadLocker reader(*contexts.lock);
        if (TDisplayContextItem* item = contexts.find(handle)) {
            kova::TWriteLocker itemWriter(*item->lock);
            item->width = width;
            item->height = height;
        }
        engine_->updateStreamSelection();
    }
    notifyResolutionChange();
}

TDisplayContextItem* TDeviceViewer::findDisplayContext(const kova_core_types::IBitmapOutputHandle* handle)
{
    TDisplayContextList& contexts = engine_->displayContexts();
    kova::TReadLocker reader(*contexts.lock);
    return contexts.find(handle);
}

TDisplayContextList& TDeviceViewer::displayContexts()
{
    return engine_->displayContexts();
}

namespace {

// The index of the first output of the same dynamic type that shows the same target, or the end.
template <typename List>
auto findSameStatusOutput(List& outputs, const kova_core_types::IStatusOutput& output)
{
    return std::find_if(outputs.begin(), outputs.end(), [&output](const auto& listed) {
        return typeid(*listed) == typeid(output) && listed->isSame(output);
    });
}

}  // namespace

void TDeviceViewer::addStatusOutput(std::unique_ptr<kova_core_types::IStatusOutput> output)
{
    if (!output || findSameStatusOutput(statusOutputs_, *output) != statusOutputs_.end()) {
        return;
    }
    statusOutputs_.push_back(std::move(output));
}

void TDeviceViewer::removeStatusOutput(const kova_core_types::IStatusOutput& output)
{
    auto found = findSameStatusOutput(statusOutputs_, output);
    if (found != statusOutputs_.end()) {
        statusOutputs_.erase(found);
    }
}

void TDeviceViewer::showStatus(const std::string& text)
{
    for (const auto& output : statusOutputs_) {
        output->setStatusText(text.data(), static_cast<int32_t>(text.size()));
    }
}

void TDeviceViewer::refreshStatus()
{
    if (!multicastActive_ && !streamWatchStatus_.empty()) {
        showStatus(streamWatchStatus_);
        return;
    }
    const ConfigType list = multicastActive_ ? status::kStreamStatusType : status::kDeviceStatusType;
    const std::string uid = cameraUid();
    if (uid.empty()) {
        return;
    }
    status::StatusList& statuses = status::StatusList::get(list);
    const status::Status* found = statuses.find(uid);
    if (found != nullptr && !found->value.empty()) {
        showStatus(found->value);
    }
}

void TDeviceViewer::setStreamWatchStatus(const std::string& text)
{
    if (text == streamWatchStatus_) {
        return;
    }
    streamWatchStatus_ = text;
    if (!text.empty()) {
        showStatus(text);
        return;
    }
    // Pictures flow again: the device's reported status (the list holds its default from the subscription
    // on).
    refreshStatus();
}

int32_t TDeviceViewer::widestPanel()
{
    TDisplayContextList& contexts = engine_->displayContexts();
    kova::TReadLocker reader(*contexts.lock);
    int32_t widest = 0;
    for (TDisplayContextItem* item : contexts) {
        kova::TReadLocker itemReader(*item->lock);
        widest = std::max(widest, item->width);
    }
    return widest;
}

StreamEntry TDeviceViewer::makeStreamEntry(bool liveActive)
{
    StreamEntry entry;
    entry.deviceId = deviceId();
    if (!liveActive) {
        return entry;
    }
    TDisplayContextList& contexts = engine_->displayContexts();
    kova::TReadLocker reader(*contexts.lock);
    for (TDisplayContextItem* item : contexts) {
        kova::TReadLocker itemReader(*item->lock);
        entry.sizes.emplace_back(item->width, item->height);
    }
    return entry;
}

void TDeviceViewer::setMulticastReceptionMaker(MulticastReceptionMaker maker)
{
    multicastReceptionMaker() = std::move(maker);
}

std::unique_ptr<ClientMulticastGetThread>
TDeviceViewer::createMulticastGetThread(const MulticastReceiverSettings& settings)
{
    int32_t receiverType = forcedRtspClientType_;
    int32_t dataTimeout = 0;
    {
        kova::TReadLocker reader(*this->settings->lock);
        if (!rtspClientForced_) {
            receiverType = this->settings->getRtspClientType();
        }
        dataTimeout = this->settings->CameraRtpDataTimeout->getValue();
    }
    auto thread = std::make_unique<ClientMulticastGetThread>(settings, receiverType, dataTimeout);
    // The viewer deletes the thread before its engine goes.
    DeviceViewerEngine* engine = engine_.get();
    thread->setItemFactory([engine] { return engine->createItem(); });
    thread->setStateCallback([uid = cameraUid()](int32_t state) { postMulticastState(uid, state); });
    return thread;
}

void TDeviceViewer::postMulticastState(const std::string& cameraUid, int32_t state)
{
    switch (state) {
    case 0:
        postStreamStatus(cameraUid, media_texts::kCameraNormal);
        break;
    case 2:
        postStreamStatus(cameraUid, media_texts::kConnectionLost);
        break;
    case 4:
        postStreamStatus(cameraUid, media_texts::kInitStream);
        break;
    default:
        break;
    }
}

void TDeviceViewer::startMulticast(const MulticastReceiverSettings& settings,
                                   std::unique_ptr<IMulticastGetThread> ready)
{
    multicastActive_ = true;
    if (!processingActive()) {
        stopMulticastThread();
        refreshStatus();
        return;
    }
    if (multicastThread_ && multicastThread_->isSameSettings(settings)) {
        refreshStatus();
        return;
    }
    stopMulticastThread();
    if (!ready) {
        ready =
            multicastReceptionMaker() ? multicastReceptionMaker()(*this, settings) : createMulticastGetThread(settings);
    }
    multicastThread_ = std::move(ready);
    if (multicastThread_) {
        multicastThread_->start();
        // The client receives the camera directly, so it blurs the privacy masks itself.
        setBlurEnabled(true);
    }
    refreshStatus();
}

void TDeviceViewer::stopMulticast()
{
    multicastActive_ = false;
    stopMulticastThread();
    refreshStatus();
}

void TDeviceViewer::stopMulticastThread()
{
    if (!multicastThread_) {
        return;
    }
    multicastThread_->stop();
    multicastThread_.reset();
    setBlurEnabled(false);
    postStreamStatus(cameraUid(), media_texts::kCameraInactive);
}

void TDeviceViewer::setBlurEnabled(bool enabled)
{
    engine_->setBlurEnabled(enabled);
}

void TDeviceViewer::subscribeToDeviceStatuses()
{
    const std::string uid = cameraUid();
    deviceStatusSubscription_.reset();
    multicastStatusSubscription_.reset();
    if (uid.empty()) {
        return;
    }
    deviceStatusSubscription_ = status::StatusList::get(status::kDeviceStatusType)
                                    .subscribe(status::kDeviceStatusType, uid, this, [this](const status::Status* s) {
                                        // While the watch holds a status the report waits in the list.
                                        if (!multicastActive_ && s != nullptr && streamWatchStatus_.empty()) {
                                            showStatus(s->value);
                                        }
                                    });
    multicastStatusSubscription_ =
        status::StatusList::get(status::kStreamStatusType)
            .subscribe(status::kStreamStatusType, uid, this, [this](const status::Status* s) {
                if (multicastActive_ && s != nullptr) {
                    showStatus(s->value);
                }
            });
}

void TDeviceViewer::applyDeviceSettings(const kova_core::TDeviceSettings* deviceSettings)
{
    if (deviceSettings == nullptr) {
        return;
    }
    {
        kova::TWriteLocker writer(*settings->lock);
        settings->copyFrom(*deviceSettings);
    }
    // The chain works on snapshots of the engine's settings: a new one, and the pictures on their way keep
    // theirs, so nothing is rewritten under an engine thread's reads.
    engine_->updateDeviceSettings(
        [deviceSettings](kova_core::TDeviceSettings& copy) { copy.copyFrom(*deviceSettings); });
}

int32_t TDeviceViewer::applyProcessSettings(kova_core::TProcessSettings* processSettings)
{
    if (processSettings != nullptr) {
        this->processSettings->assign(*processSettings);
    }
    engine_->processFactory().setSettings(this->processSettings);
    return 0;
}

bool TDeviceViewer::processingActive()
{
    kova::TReadLocker reader(processSettings->lock());
    return processSettings->deviceActive()->getValue();
}

bool TDeviceViewer::isNoVideo()
{
    return engine_->processFactory().noVideo();
}

void TDeviceViewer::removeIdleProcessItems(int64_t nowNanoseconds)
{
    engine_->processFactory().purge(nowNanoseconds);
}

void TDeviceViewer::preparePool()
{
    engine_->processFactory().preCreate(4);
}

bool TDeviceViewer::prepareDecoding()
{
    // The stream the panels were given (updateStreamSelection); none chosen yet is the first.
    int32_t stream = 0;
    {
        TDisplayContextList& contexts = engine_->displayContexts();
        kova::TReadLocker reader(*contexts.lock);
        for (TDisplayContextItem* context : contexts) {
            kova::TReadLocker itemReader(*context->lock);
            stream = std::max(0, context->streamIndex);
            break;
        }
    }
    const std::shared_ptr<const kova_core::TDeviceSettings> device = engine_->deviceSettings();
    const param::TKVParamText* const resolutions[3] = {device->Stream1Resolution, device->Stream2Resolution,
                                                       device->Stream3Resolution};
    const DecodePlan plan = decodePlanOf(device->Codec->getText(), resolutions[std::min(stream, 2)]->getText());
    if (plan.kind == 0) {
        return false;
    }
    for (const std::shared_ptr<ViewerTask>& task : engine_->tasks()) {
        if (auto decode = std::dynamic_pointer_cast<DecodeTask>(task)) {
            return decode->prepare(*engine_, plan);
        }
    }
    return false;
}

double TDeviceViewer::lastImageTime() const
{
    return engine_->lastImageTime();
}

int32_t TDeviceViewer::videoWidth() const
{
    return engine_->videoWidth();
}

int32_t TDeviceViewer::videoHeight() const
{
    return engine_->videoHeight();
}

int32_t TDeviceViewer::deviceId() const
{
    kova::TReadLocker reader(*settings->lock);
    return settings->id->getValue();
}

int32_t TDeviceViewer::playbackGroup() const
{
    return engine_->playbackGroup();
}

std::string TDeviceViewer::cameraUid() const
{
    kova::TReadLocker reader(*settings->lock);
    return settings->CameraUid->getText();
}

void TDeviceViewer::refresh()
{
    if (refreshCallback_) {
        refreshCallback_();
    }
}

void TDeviceViewer::startFlashback(const kova::TDateTime& moment,
                                   std::function<void(const std::shared_ptr<ViewerItem>&)> finished)
{
    const std::shared_ptr<FlashbackTask>& flashback = engine_->flashbackSynchronizer();
    if (!flashback) {
        return;
    }
    flashback->startFlashback(engine_->serverId(), deviceId(), moment, std::move(finished));
}

void TDeviceViewer::captureLastImage(kova_core::TDatabaseImage* image, bool& halfHeight, bool& interlaced,
                                     math::RectFloat* rectangle)
{
    if (lastImageCallback_) {
        lastImageCallback_(image, halfHeight, interlaced, rectangle);
    }
}

std::string TDeviceViewer::serverName() const
{
    return serverNameCallback_ ? serverNameCallback_(serverId) : std::string();
}

}  // namespace vms_common::kova_core_client
