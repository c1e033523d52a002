#include "common/recorded_video/export/edge_recording_image_synchronizer.h"

#include "common/media/decoders/video_decoder_set.h"
#include "common/media/frames/video_data_stream.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/process_factory_viewer.h"
#include "common/recorded_video/export/single_image_walk.h"
#include "common/recorded_video/playback/device_synchronization.h"

#include <string>
#include <utility>

namespace vms_common::kova_core_client {

namespace {
constexpr int32_t edgeSyncRequestKind = 3;
}

EdgeRecordingImageSynchronizer::EdgeRecordingImageSynchronizer(std::shared_ptr<core::StrandExecutionContext> strand)
    : ViewerTask(std::move(strand))
{
}

EdgeRecordingImageSynchronizer::~EdgeRecordingImageSynchronizer() = default;

void EdgeRecordingImageSynchronizer::addEdgeDevice(TDeviceViewer& viewer, int32_t streamType,
                                                   IServerRequestService& requestService)
{
    if (!viewer.engine()) {
        return;
    }
    addEdgeDevice(viewer.serverId, viewer.deviceId(), viewer.viewerNumber(), viewer.playbackGroup(),
                  viewer.engine()->processFactory(), streamType, requestService);
}

void EdgeRecordingImageSynchronizer::addEdgeDevice(uint64_t serverId, int32_t deviceId, int32_t viewerNumber,
                                                   int32_t playbackGroup, TProcessFactoryViewer& factory,
                                                   int32_t streamType, IServerRequestService& requestService)
{
    std::lock_guard<std::mutex> entryLock(entryLock_);
    if (entry_) {
        return;
    }
    entry_ = std::make_unique<DeviceSynchronization>(&factory, &requestService);
    entry_->serverId = serverId;
    entry_->deviceId = deviceId;
    entry_->streamType = streamType;
    entry_->viewerNumber = viewerNumber;
    entry_->playbackGroup = playbackGroup;
}

void EdgeRecordingImageSynchronizer::removeEdgeDevice()
{
    std::unique_ptr<DeviceSynchronization> old;
    {
        std::lock_guard<std::mutex> entryLock(entryLock_);
        old = std::move(entry_);
    }
}

void EdgeRecordingImageSynchronizer::setEdgeImageReady(ImageReady callback)
{
    std::lock_guard<std::mutex> queueLock(queueLock_);
    edgeImageReady_ = std::move(callback);
}

void EdgeRecordingImageSynchronizer::clearEdgeImages()
{
    std::lock_guard<std::mutex> queueLock(queueLock_);
    queue_.clear();
}

void EdgeRecordingImageSynchronizer::setImageSize(int32_t width, int32_t height)
{
    std::lock_guard<std::mutex> queueLock(queueLock_);
    imageWidth_ = width;
    imageHeight_ = height;
}

size_t EdgeRecordingImageSynchronizer::queuedCount()
{
    std::lock_guard<std::mutex> queueLock(queueLock_);
    return queue_.size();
}

void EdgeRecordingImageSynchronizer::queueEdgeImage(void* context, int32_t number, const kova::TDateTime& dateTime)
{
    std::lock_guard<std::mutex> queueLock(queueLock_);
    queue_.push_back(EdgeImageRequest{context, number, dateTime});
    if (queue_.size() == 1) {
        std::lock_guard<std::mutex> entryLock(entryLock_);
        requestFront();
    }
}

void EdgeRecordingImageSynchronizer::requestFront()
{
    if (!entry_ || queue_.empty()) {
        return;
    }
    entry_->reset();
    entry_->setActive(true);
    entry_->targetDateTime = queue_.front().dateTime;
    entry_->requestImageAt(requestCounter_, std::string(), queue_.front().dateTime, edgeSyncRequestKind);
}

int32_t EdgeRecordingImageSynchronizer::jpegScale(TProcessItemViewer& picture) const
{
    graphics::TVideoDataStream* frame = picture.frameStream();
    graphics::VideoDecoderSet* decoders = picture.decoders();
    if (imageWidth_ <= 0 || imageHeight_ <= 0 || frame->frameType() != 0 || decoders == nullptr) {
        return 1;
    }
    const graphics::JpegImageInfo header = decoders->imageInfo(frame);
    return header.valid ? header.scaleFor(imageWidth_, imageHeight_) : 1;
}

void EdgeRecordingImageSynchronizer::process(const std::shared_ptr<ViewerItem>& item)
{
    TProcessItemViewer& picture = *item->resource;
    ImageReady callback;
    kova::TDateTime requested;
    {
        std::lock_guard<std::mutex> queueLock(queueLock_);
        std::lock_guard<std::mutex> entryLock(entryLock_);
        if (!entry_) {
            return;
        }
        if (picture.frameStream()->size() == 0) {
            // The front request stays: later ones wait until the screen starts afresh.
            item->result = -1;
            return;
        }
        if (picture.streamType() != edgeRecordingStream) {
            return;
        }
        // Edge images are never shown by the viewer.
        item->result = -1;
        const bool ready =
            walkToSingleImage(*entry_, picture, requestCounter_, "handleSingleImage", jpegScale(picture));
        if (!ready || !edgeImageReady_ || queue_.empty()) {
            return;
        }
        callback = edgeImageReady_;
        requested = queue_.front().dateTime;
        queue_.pop_front();
        requestFront();
    }
    callback(item->resource, requested);
}

}  // namespace vms_common::kova_core_client
