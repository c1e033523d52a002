#include "common/media_engine/device_viewer_engine.h"

#include "common/base/threads/thread_locks.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media/decoders/video_decoder_set.h"
#include "common/media_engine/blur_task.h"
#include "common/media_engine/display_contexts.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/system/datetime/date_time.h"
#include "common/system/messages/message_poster.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace vms_common::kova_core_client {

DeviceViewerEngine::DeviceViewerEngine(const std::string& decoderName, int32_t decoderFlags, int32_t displayType)
    : displayContexts_(std::make_unique<TDisplayContextList>(true)),
      decoders_(std::make_unique<graphics::VideoDecoderSet>(decoderName, decoderFlags)), displayType_(displayType),
      processFactory_(std::make_unique<TProcessFactoryViewer>())
{
    processFactory_->setDisplayContexts(displayContexts_.get());
    processFactory_->setDecoders(decoders_.get());
    processFactory_->setResolutionCallback([this](int32_t width, int32_t height) { onVideoSize(width, height); });
    processFactory_->setTimeCallback([this](const kova::TDateTime& time) { onFrameTime(time); });
    processFactory_->setDeviceSnapshot(std::make_shared<kova_core::TDeviceSettings>());
}

DeviceViewerEngine::~DeviceViewerEngine()
{
    // The output task keeps its last frame for refreshes; its stop callback lets it go, so that the wait
    // for every item to come back can end.
    processFactory_->stopAndWait([this] { callStop(); });
    flashbackSynchronizer_.reset();
    startCallback_ = nullptr;
    stopCallback_ = nullptr;
    processFactory_.reset();
    decoders_.reset();
    displayContexts_.reset();
    std::lock_guard<ProtectedObjectBase<ViewerTaskList>> guard(*this);
    value.clear();
}

std::shared_ptr<ViewerItem> DeviceViewerEngine::createItem()
{
    TProcessItemViewer* picture = processFactory_->NewSequencedProcessItem();
    if (picture == nullptr) {
        return {};
    }
    // From here the work item owns the picture and gives it back to the factory when it goes.
    std::shared_ptr<ViewerItem> item = ViewerItem::create(picture);
    // The item's own snapshot: the name and the settings its steps read belong together.
    picture->setText(picture->device() != nullptr ? picture->device()->getDisplayName() : std::string());
    picture->setServerId(serverId());
    picture->setAudioOn(audioEnabled());
    picture->setAudioPanel(audioPanel());
    picture->setPlaybackGroup(playbackGroup());
    picture->setDisplayType(static_cast<uint32_t>(displayType_));
    {
        std::lock_guard<ProtectedObjectBase<ViewerTaskList>> guard(*this);
        item->tasks.reserve(value.size());
        std::copy_if(value.begin(), value.end(), std::back_inserter(item->tasks),
                     [](const std::shared_ptr<ViewerTask>& task) { return task != nullptr; });
    }
    item->position = 0;
    return item;
}

bool DeviceViewerEngine::wantsAnswer(int64_t requestNumber)
{
    std::lock_guard<ProtectedObjectBase<ViewerTaskList>> guard(*this);
    return std::all_of(value.begin(), value.end(), [requestNumber](const std::shared_ptr<ViewerTask>& task) {
        return task == nullptr || task->wantsAnswer(requestNumber);
    });
}

void DeviceViewerEngine::onVideoSize(int32_t width, int32_t height)
{
    if (width == videoWidth_.load() && height == videoHeight_.load()) {
        return;
    }
    videoWidth_.store(width);
    videoHeight_.store(height);
    postMessage(videoSizeMessage, reinterpret_cast<uint64_t>(this), 0);
}

void DeviceViewerEngine::onFrameTime(const kova::TDateTime& time)
{
    // The day count is the whole part of the value.
    if (time.value() >= 1.0) {
        lastImageTime_.exchange(time.value());
    }
}

void DeviceViewerEngine::updateStreamSelection()
{
    int32_t selection = -1;
    if (liveActive()) {
        int32_t requiredWidth = 0;
        for (TDisplayContextItem* context : *displayContexts_) {
            kova::TReadLocker reader(*context->lock);
            requiredWidth = std::max(requiredWidth, context->width);
        }
        const std::shared_ptr<const kova_core::TDeviceSettings> settings = deviceSettings();
        const kova_core::TDeviceSettings& device = *settings;
        selection = kova_core::selectStream(
            device.CameraDualStreaming->getValue(), device.Stream2Enabled->getValue(),
            device.Stream2MaximumPanelWidth->getValue(), device.Stream3Enabled->getValue(),
            device.Stream3MaximumPanelWidth->getValue(), requiredWidth, -1, device.StreamCount->getValue());
    }
    for (TDisplayContextItem* context : *displayContexts_) {
        kova::TWriteLocker writer(*context->lock);
        context->streamIndex = selection;
    }
}

std::shared_ptr<const kova_core::TDeviceSettings> DeviceViewerEngine::deviceSettings() const
{
    return processFactory_->deviceSnapshot();
}

void DeviceViewerEngine::updateDeviceSettings(const std::function<void(kova_core::TDeviceSettings&)>& change)
{
    std::lock_guard<std::mutex> lock(deviceSettingsUpdate_);
    const std::shared_ptr<kova_core::TDeviceSettings> current = processFactory_->deviceSnapshot();
    auto next = current ? std::make_shared<kova_core::TDeviceSettings>(*current)
                        : std::make_shared<kova_core::TDeviceSettings>();
    change(*next);
    processFactory_->setDeviceSnapshot(std::move(next));
}

void DeviceViewerEngine::setTasks(ViewerTaskList tasks)
{
    std::lock_guard<ProtectedObjectBase<ViewerTaskList>> guard(*this);
    value = std::move(tasks);
}

ViewerTaskList DeviceViewerEngine::tasks()
{
    std::lock_guard<ProtectedObjectBase<ViewerTaskList>> guard(*this);
    return value;
}

void DeviceViewerEngine::callStop()
{
    if (stopCallback_) {
        stopCallback_();
    }
}

void DeviceViewerEngine::callStart()
{
    if (startCallback_) {
        startCallback_();
    }
}

void DeviceViewerEngine::setBlurEnabled(bool enabled)
{
    std::shared_ptr<BlurTask> blur;
    {
        std::lock_guard<ProtectedObjectBase<ViewerTaskList>> guard(*this);
        for (const std::shared_ptr<ViewerTask>& task : value) {
            blur = std::dynamic_pointer_cast<BlurTask>(task);
            if (blur) {
                break;
            }
        }
    }
    if (blur) {
        blur->postEnabled(enabled);
    }
}

void DeviceViewerEngine::setFlashbackSynchronizer(std::shared_ptr<FlashbackTask> synchronizer)
{
    flashbackSynchronizer_ = std::move(synchronizer);
}

}  // namespace vms_common::kova_core_client
