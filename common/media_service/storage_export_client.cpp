/*
 * Holds the viewers an export needs and sends the export requests for their devices. Adding starts
 * viewers through the media service and stores them by server id; the stored references keep them
 * alive until they are removed by display type. The request, start and stop methods walk that map,
 * so devices must be added first: a server without an entry is sent nothing.
 */
#include "common/media_service/storage_export_client.h"

#include "common/link_records/requests/server_request_service.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_service/media_service.h"
#include "common/media_service/stream_request_pass.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"

#include <algorithm>
#include <utility>

namespace vms_common::kova_core_client {

// The request service is a plain pointer that must stay valid while this client uses it. The media
// service is held weakly, so each add or remove locks it anew and this client never prolongs its
// life between calls.
StorageExportClient::StorageExportClient(IServerRequestService* requests, std::weak_ptr<IMediaService> media)
    : requests_(requests), media_(std::move(media))
{
}

StorageExportClient::~StorageExportClient() = default;

// Both adding methods call this with a source update open. Each success stores one more reference,
// also for a key that is already held.
bool StorageExportClient::addViewer(IMediaService& media, uint64_t serverId, int32_t deviceId, int32_t displayType)
{
    // Every field not set here stays at its default: no outputs, quality and stream -1.
    kova_core::StreamRequest request;
    request.serverId = serverId;
    request.deviceId = deviceId;
    request.displayType = displayType;
    request.transcoding.quality = -1;
    request.stream = -1;
    std::shared_ptr<TDeviceViewer> viewer = media.start(request);
    // Tested before the map is touched, since operator[] would create an entry for the server. An
    // entry therefore starts with at least one viewer.
    if (!viewer) {
        return false;
    }
    exportViewers_[serverId].push_back(std::move(viewer));
    return true;
}

void StorageExportClient::addExportDevices(const TDeviceSettingsList& devices, int32_t displayType)
{
    std::shared_ptr<IMediaService> media = media_.lock();
    if (!media) {
        return;
    }
    // One source update for the whole list: the media service sends each server its lists once.
    std::shared_ptr<SourceUpdateGuard> update = media->sourceUpdate();
    for (int32_t i = 0; i < devices.count(); ++i) {
        const kova_core::TDeviceSettings* device = devices.get(i);
        // A null element is skipped, and a device whose viewer cannot be started does not stop the
        // rest; the result is not reported.
        if (device != nullptr) {
            addViewer(*media, device->serverId, device->id->getInteger(), displayType);
        }
    }
    // Let go while the local media reference still holds the service, so the service exists when
    // the update ends.
    update.reset();
}

bool StorageExportClient::addExportDevice(uint64_t serverId, int32_t deviceId, int32_t displayType)
{
    std::shared_ptr<IMediaService> media = media_.lock();
    if (!media) {
        return false;
    }
    // Opened before the viewer is started so that its request falls within the update. The result
    // is kept in a variable because the update is released before the return.
    std::shared_ptr<SourceUpdateGuard> update = media->sourceUpdate();
    const bool added = addViewer(*media, serverId, deviceId, displayType);
    update.reset();
    return added;
}

void StorageExportClient::removeExportDevices(int32_t displayType)
{
    // Removal happens with or without the media service; with it, the viewers that go end in one batch.
    std::shared_ptr<IMediaService> media = media_.lock();
    std::shared_ptr<SourceUpdateGuard> update = media ? media->sourceUpdate() : nullptr;
    // The loop header does not advance: erasing an entry yields the next iterator, and a kept
    // entry is stepped over by hand.
    for (auto entry = exportViewers_.begin(); entry != exportViewers_.end();) {
        std::vector<std::shared_ptr<TDeviceViewer>>& viewers = entry->second;
        // Only this client's references go; a viewer that a panel also holds lives on. With
        // display types 4, 5, 4 and displayType 4, one viewer stays and the entry is kept.
        viewers.erase(std::remove_if(viewers.begin(), viewers.end(),
                                     [displayType](const std::shared_ptr<TDeviceViewer>& viewer) {
                                         return viewer->displayType() == displayType;
                                     }),
                      viewers.end());
        // Dropping empty entries keeps the request methods from sending a server an empty device
        // list.
        if (viewers.empty()) {
            entry = exportViewers_.erase(entry);
        } else {
            ++entry;
        }
    }
    // The media service reference first, then the update: a viewer held nowhere else ends with the update.
    media.reset();
    update.reset();
}

TDeviceSettingsList* StorageExportClient::getDeviceList()
{
    return requests_->getAllDeviceSettings();
}

// Gives one id per viewer in stored order, repeats included. The viewers must not be null, which
// addViewer ensures.
std::vector<int32_t> StorageExportClient::deviceIds(const std::vector<std::shared_ptr<TDeviceViewer>>& viewers)
{
    std::vector<int32_t> ids;
    ids.reserve(viewers.size());
    for (const std::shared_ptr<TDeviceViewer>& viewer : viewers) {
        ids.push_back(viewer->deviceId());
    }
    return ids;
}

// Sends one request per server, naming the devices of all viewers held for it, whatever their
// display type.
void StorageExportClient::requestExportDataSize(const kova::TDateTime& start, const kova::TDateTime& end)
{
    for (const auto& [serverId, viewers] : exportViewers_) {
        requests_->requestExportDataSize(serverId, start, end, deviceIds(viewers));
    }
}

void StorageExportClient::requestExportRange()
{
    for (const auto& [serverId, viewers] : exportViewers_) {
        requests_->requestExportRange(serverId, deviceIds(viewers));
    }
}

uint64_t StorageExportClient::getExportDataSize(uint64_t serverId)
{
    return requests_->getExportDataSize(serverId);
}

std::string StorageExportClient::getServerDescription(uint64_t serverId)
{
    return requests_->getServerDescription(serverId);
}

kova::TDateTime StorageExportClient::getExportRangeStart(uint64_t serverId)
{
    return requests_->getExportRangeBegin(serverId);
}

kova::TDateTime StorageExportClient::getExportRangeEnd(uint64_t serverId)
{
    return requests_->getExportRangeEnd(serverId);
}

void StorageExportClient::startExport(const kova::TDateTime& start, const kova::TDateTime& end)
{
    for (const auto& [serverId, viewers] : exportViewers_) {
        // A server that cannot export is passed over without a report, and the others still start.
        if (requests_->canExport(serverId)) {
            requests_->startExport(serverId, start, end, deviceIds(viewers));
        }
    }
}

// The viewers stay held after this; removeExportDevices is what lets them go.
void StorageExportClient::stopExport()
{
    for (const auto& [serverId, viewers] : exportViewers_) {
        if (requests_->canExport(serverId)) {
            requests_->stopExport(serverId, deviceIds(viewers));
        }
    }
}

// Judged by the viewers held here, not by asking the server: true from the moment a viewer of the
// export display type is added, even before startExport, until it is removed.
bool StorageExportClient::isServerExporting(uint64_t serverId)
{
    // Looked up with find, as operator[] would leave an empty entry behind for a server that was
    // only asked about.
    const auto entry = exportViewers_.find(serverId);
    if (entry == exportViewers_.end()) {
        return false;
    }
    return std::any_of(entry->second.begin(), entry->second.end(), [](const std::shared_ptr<TDeviceViewer>& viewer) {
        return viewer->displayType() == kVideoExportDisplayType;
    });
}

bool StorageExportClient::isDeviceExporting(uint64_t serverId, int32_t deviceId)
{
    const auto entry = exportViewers_.find(serverId);
    if (entry == exportViewers_.end()) {
        return false;
    }
    // One viewer must match in both respects: device 3 held only under another display type gives
    // false, even while device 4 of that server has an export viewer.
    return std::any_of(entry->second.begin(), entry->second.end(),
                       [deviceId](const std::shared_ptr<TDeviceViewer>& viewer) {
                           return viewer->displayType() == kVideoExportDisplayType && viewer->deviceId() == deviceId;
                       });
}

DeviceRecordingInfo StorageExportClient::getDeviceRecordingInfo(uint64_t serverId, int32_t deviceId)
{
    return requests_->getDeviceRecordingInfo(serverId, deviceId);
}

}  // namespace vms_common::kova_core_client
