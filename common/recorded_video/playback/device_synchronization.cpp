#include "common/recorded_video/playback/device_synchronization.h"

#include "common/link_records/requests/server_request_service.h"
#include "common/media_engine/engine_resource.h"

namespace vms_common::kova_core_client {

DeviceSynchronization::DeviceSynchronization(TProcessFactoryViewer* processFactory,
                                             IServerRequestService* requestService)
    : processFactory_(processFactory), requestService_(requestService)
{
}

DeviceSynchronization::~DeviceSynchronization()
{
    reset();
}

void DeviceSynchronization::setActive(bool active)
{
    active_ = active;
    notifyActiveChanged();
}

void DeviceSynchronization::reset()
{
    heldImage.reset();
    finished = false;
    lastRequestNumber = -1;
    lastImageWallTime = kova::TDateTime();
    targetDateTime = kova::TDateTime();
    keyFrameSeen = false;
    intraRequested = false;
    active_ = false;
    notifyActiveChanged();
}

void DeviceSynchronization::requestImageAt(int64_t& counter, const std::string& text, const kova::TDateTime& dateTime,
                                           int32_t kind)
{
    send(counter, text, dateTime, locationAt);
    lastRequestKind_ = kind;
}

void DeviceSynchronization::requestImageWithLocation(int64_t& counter, const std::string& text,
                                                     const kova::TDateTime& dateTime, int32_t location)
{
    send(counter, text, dateTime, location);
}

void DeviceSynchronization::requestImageFrom(int64_t& counter, const kova::TDateTime& dateTime, int32_t direction)
{
    if (endDateTime.value() > 0.0 && dateTime.value() > endDateTime.value()) {
        reset();
        return;
    }
    const bool forward = direction == directionForward;
    send(counter, std::string(), dateTime, forward ? locationAfter : locationBefore);
    lastRequestKind_ = forward ? kindNext : kindPrevious;
}

void DeviceSynchronization::send(int64_t& counter, const std::string& text, const kova::TDateTime& dateTime,
                                 int32_t location)
{
    lastRequestNumber = counter;
    ImageRequest request;
    request.marker = 1;
    request.location = location;
    request.requestNumber = counter;
    request.deviceId = deviceId;
    request.dateTime = dateTime;
    request.streamType = streamType;
    request.viewerNumber = viewerNumber;
    request.viewerState = playbackGroup;
    request.text = text;
    request.motionMask = extraBlock.get();
    if (requestService_ != nullptr) {
        requestService_->requestImage(serverId, request);
    }
    lastRequestedDateTime = dateTime;
    ++counter;
}

void DeviceSynchronization::notifyActiveChanged()
{
    if (onActiveChanged) {
        onActiveChanged();
    }
}

}  // namespace vms_common::kova_core_client
