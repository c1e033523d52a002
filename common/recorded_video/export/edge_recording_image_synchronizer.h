// Still images of recordings kept on a camera's own storage, one after another: the edge-recording screen
// queues requests for a picture at a date-time; the step sends one request at a time, walks from the
// intra frame to the wanted frame for codecs with predicted frames, decodes it and hands it to the screen.
// The engine gives every edge-recording viewer (display type 32) a chain of this step alone; its pictures
// are never shown by the viewer.
//
//   sync.addEdgeDevice(viewer, 8, requests);                 // by the engine when the chain is built
//   sync.setEdgeImageReady([](void* item, const kova::TDateTime& requested) { ... });
//   sync.setImageSize(200, 150);                             // JPEG pictures decoded just large enough
//   sync.queueEdgeImage(context, number, when);              // UI thread, as often as needed
//   sync.clearEdgeImages();                                  // the screen starts afresh
//
// Locks: the queue lock is always taken before the entry lock. The callback runs on the step's strand
// after both are released, so it may queue the next request itself; callbacks come in queue order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "common/media_engine/engine_resource.h"
#include "common/system/datetime/date_time.h"

namespace vms_common::kova_core_client {

class DeviceSynchronization;
class IServerRequestService;
class TDeviceViewer;
class TProcessFactoryViewer;

// A queued request; the context and number are the screen's own and travel with the request unused.
struct EdgeImageRequest {
    void* context = nullptr;
    int32_t number = 0;
    kova::TDateTime dateTime;
};

class EdgeRecordingImageSynchronizer : public ViewerTask {
public:
    static constexpr int32_t edgeRecordingStream = 8;

    using ImageReady = std::function<void(void* item, const kova::TDateTime& requested)>;

    explicit EdgeRecordingImageSynchronizer(std::shared_ptr<core::StrandExecutionContext> strand = {});
    ~EdgeRecordingImageSynchronizer() override;

    void process(const std::shared_ptr<ViewerItem>& item) override;
    const char* taskName() const override { return "EdgeRecordingImageSynchronizer"; }

    // Creates the entry for the viewer's camera when there is none; the first viewer keeps it. Neither is
    // owned: the request service outlives the step, and the viewer's factory outlives the entry (the
    // screen removes the entry before its viewer goes).
    void addEdgeDevice(TDeviceViewer& viewer, int32_t streamType, IServerRequestService& requestService);
    void addEdgeDevice(uint64_t serverId, int32_t deviceId, int32_t viewerNumber, int32_t playbackGroup,
                       TProcessFactoryViewer& factory, int32_t streamType, IServerRequestService& requestService);
    void removeEdgeDevice();
    // Appends the request; the first of an empty queue is sent at once, the others wait their turn.
    void queueEdgeImage(void* context, int32_t number, const kova::TDateTime& dateTime);
    void setEdgeImageReady(ImageReady callback);
    // Drops every waiting request; a picture still on its way for the one being answered calls nothing.
    void clearEdgeImages();
    // The size the screen shows its pictures at: JPEG pictures are decoded at the smallest reduction (1/8,
    // 1/4 or whole) that still covers it. 0 x 0, the default, decodes them whole.
    void setImageSize(int32_t width, int32_t height);
    // Requests waiting, the one being answered included.
    size_t queuedCount();

private:
    // Under both locks: resets the entry and asks for the front request's picture.
    void requestFront();
    // Under the queue lock: the JPEG divisor for the image size.
    int32_t jpegScale(TProcessItemViewer& picture) const;

    // Taken before entryLock_.
    std::mutex queueLock_;
    // Guarded by queueLock_.
    std::deque<EdgeImageRequest> queue_;
    ImageReady edgeImageReady_;
    int32_t imageWidth_ = 0;
    int32_t imageHeight_ = 0;

    std::mutex entryLock_;
    // Guarded by entryLock_.
    std::unique_ptr<DeviceSynchronization> entry_;
    int64_t requestCounter_ = 0;
};

}  // namespace vms_common::kova_core_client
