/*
 * Serves the client's request interface from an opened export instead of a server. Calls about
 * devices, pictures, time ranges and data size go to the store; calls that need a live server have
 * empty bodies or return a fixed neutral value. Pictures and the export size are not returned
 * here: a picture arrives through the media engine and the size through a posted message.
 */
#include "common/recorded_video/player/local_request_service.h"

#include "common/base/threads/thread_locks.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/model/devices/device_settings_list.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/system/messages/message_poster.h"

namespace vms_common::kova_core_client {

namespace {
constexpr int kLocalPostExportRange = 16;
}  // namespace

void LocalRequestService::startStream(const kova_core::StreamRequest& /*request*/)
{
}

void LocalRequestService::stopStream(const kova_core::StreamRequest& /*request*/)
{
}

void LocalRequestService::confirmStreamRequests(uint64_t /*serverId*/)
{
}

RecordingRange LocalRequestService::getRecordingRange(uint64_t /*serverId*/)
{
    // Each end is read in its own store call. With nothing recorded the pair is inverted: the
    // start is the largest day count and the end is 0.
    return std::make_pair(store_->earliestStart(), store_->latestEnd());
}

void LocalRequestService::sendPtzCommand(uint64_t /*serverId*/, int32_t /*deviceId*/, const void* /*data*/,
                                         int32_t /*length*/)
{
}

bool LocalRequestService::hasDevice(uint64_t /*serverId*/, int32_t deviceId)
{
    return store_->hasDevice(deviceId);
}

bool LocalRequestService::isServerOnThisHost(uint64_t /*serverId*/)
{
    return true;
}

void LocalRequestService::requestLiveStreams(uint64_t /*serverId*/, const std::vector<StreamEntry>& /*entries*/)
{
}

void LocalRequestService::requestPlaybackStreams(uint64_t /*serverId*/, const std::vector<StreamEntry>& /*entries*/)
{
}

void LocalRequestService::requestProcessData(uint64_t /*serverId*/, const std::set<int32_t>& /*deviceIds*/)
{
}

void LocalRequestService::applyDeviceSettings(uint64_t /*serverId*/, int32_t deviceId, IDeviceSettingsTarget& viewer)
{
    store_->applyDeviceSettings(deviceId, viewer);
}

void LocalRequestService::requestImage(uint64_t /*serverId*/, const ImageRequest& request)
{
    // Returns once the store has queued the job, before anything is read. The motion mask is
    // passed on, but the store does not use it.
    store_->requestImage(request.location, request.requestNumber, request.deviceId, request.dateTime,
                         request.streamType, request.motionMask);
}

bool LocalRequestService::isServerConnected(uint64_t /*serverId*/)
{
    return true;
}

TDeviceSettingsList* LocalRequestService::getAllDeviceSettings()
{
    // The list stays the store's property and loadStore changes it in place, so a caller locks it
    // around each use, as getDeviceName does.
    return &store_->deviceList();
}

void LocalRequestService::requestExportDataSize(uint64_t /*serverId*/, const kova::TDateTime& from,
                                                const kova::TDateTime& to, const std::vector<int32_t>& deviceIds)
{
    // The sum that the store also returns is dropped here; the caller learns it from the message.
    store_->exportDataSize(from, to, deviceIds);
}

void LocalRequestService::requestExportRange(uint64_t /*serverId*/, const std::vector<int32_t>& /*deviceIds*/)
{
    // Nothing has to be asked for, so the answer is posted within the call.
    postMessage(kLocalPostExportRange, 0, 0, false);
}

std::string LocalRequestService::getServerDescription(uint64_t /*serverId*/)
{
    return std::string();
}

kova::TDateTime LocalRequestService::getExportRangeBegin(uint64_t /*serverId*/)
{
    return store_->earliestStart();
}

kova::TDateTime LocalRequestService::getExportRangeEnd(uint64_t /*serverId*/)
{
    return store_->latestEnd();
}

bool LocalRequestService::canExport(uint64_t /*serverId*/)
{
    return false;
}

void LocalRequestService::startExport(uint64_t /*serverId*/, const kova::TDateTime& /*from*/,
                                      const kova::TDateTime& /*to*/, const std::vector<int32_t>& /*deviceIds*/)
{
}

void LocalRequestService::stopExport(uint64_t /*serverId*/, const std::vector<int32_t>& /*deviceIds*/)
{
}

uint64_t LocalRequestService::getExportDataSize(uint64_t /*serverId*/)
{
    return 0;
}

DeviceRecordingInfo LocalRequestService::getDeviceRecordingInfo(uint64_t /*serverId*/, int32_t /*deviceId*/)
{
    return DeviceRecordingInfo{};
}

std::vector<uint64_t> LocalRequestService::requestVideoTags(uint64_t /*serverId*/)
{
    return {};
}

void LocalRequestService::updateVideoTag(const kova_storage::VideoTag& /*tag*/)
{
}

void LocalRequestService::releaseVideoTag(const kova_storage::VideoTag& /*tag*/)
{
}

std::optional<int32_t> LocalRequestService::getVideoTagStartOffset(uint64_t /*serverId*/)
{
    return std::nullopt;
}

std::string LocalRequestService::getDeviceName(uint64_t /*serverId*/, int32_t deviceId)
{
    TDeviceSettingsList& devices = store_->deviceList();
    devices.lockShared();
    std::string name;
    if (const kova_core::TDeviceSettings* device = devices.findById(deviceId)) {
        // The device lock is taken inside the list lock and released before it; the name is copied
        // out, so it stays valid after both. An unknown id leaves the name empty.
        kova::TReadLocker reader(*device->lock);
        name = device->getDisplayName();
    }
    devices.unlockShared();
    return name;
}

void LocalRequestService::requestTimeline(const TimelineRequest& /*request*/, int32_t /*silent*/)
{
}

std::unique_ptr<IServerMessageSubscription>
LocalRequestService::subscribeMessages(std::shared_ptr<IServerIdMessageHandler> handler)
{
    // Drops this reference at once. The null result means that a caller has no subscription to use
    // or end.
    handler.reset();
    return nullptr;
}

}  // namespace vms_common::kova_core_client
