#include "common/server_link/requests/remote_servers_request_service.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_lists.h"

#include "common/base/threads/thread_locks.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/requests/stream_requests.h"
#include "common/media/tags/video_tag.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/network/utils/network_utils.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_list.h"

#include <algorithm>
#include <cstring>

namespace vms_common::kova_core_client {

namespace {

constexpr uint32_t kRequestConfirmStreams = 0x400300CA;
constexpr uint32_t kRequestVideoTags = 0x40030107;

// Runs call on the session of the server id under the list's shared lock; absent when there is none.
template <typename Result, typename Call>
Result requestOnServer(TKovaServerList& servers, uint64_t serverId, Result absent, Call&& call)
{
    kova::TReadLocker reader(*servers.lock);
    TKovaServer* session = servers.FindById(serverId);
    if (!session) {
        return absent;
    }
    return call(*session);
}

template <typename Call>
void requestOnServer(TKovaServerList& servers, uint64_t serverId, Call&& call)
{
    kova::TReadLocker reader(*servers.lock);
    if (TKovaServer* session = servers.FindById(serverId)) {
        call(*session);
    }
}

std::vector<kova_server::StreamEntry> requestSessionEntries(const std::vector<StreamEntry>& entries)
{
    std::vector<kova_server::StreamEntry> converted;
    converted.reserve(entries.size());
    for (const StreamEntry& entry : entries) {
        converted.push_back({entry.deviceId, entry.sizes});
    }
    return converted;
}

// Ready for requests: connected and not waiting for the server's client handler.
bool requestServerReady(const TKovaServer& session)
{
    return session.IsAdministrable();
}

}  // namespace

RemoteServersRequestService::RemoteServersRequestService(TKovaServerList& servers) : servers_(servers)
{
}

RemoteServersRequestService::~RemoteServersRequestService() = default;

void RemoteServersRequestService::startStream(const kova_core::StreamRequest& request)
{
    requestOnServer(servers_, request.serverId,
                    [&](TKovaServer& session) { session.Commands().SendStreamRequest(request); });
}

void RemoteServersRequestService::stopStream(const kova_core::StreamRequest& request)
{
    // The stop names the stream by the same playback group and device as the request that started it.
    kova_core::StopStreamRequest stop;
    stop.id = request.id;
    stop.deviceId = request.deviceId;
    requestOnServer(servers_, request.serverId,
                    [&](TKovaServer& session) { session.Commands().SendStopStreamRequest(stop); });
}

void RemoteServersRequestService::confirmStreamRequests(uint64_t serverId)
{
    requestOnServer(servers_, serverId,
                    [](TKovaServer& session) { session.Commands().SendCommand(kRequestConfirmStreams); });
}

RecordingRange RemoteServersRequestService::getRecordingRange(uint64_t serverId)
{
    return requestOnServer(servers_, serverId, RecordingRange(),
                           [](TKovaServer& session) { return RecordingRange(session.Lists().GetRecordingRange()); });
}

void RemoteServersRequestService::sendPtzCommand(uint64_t serverId, int32_t deviceId, const void* data, int32_t length)
{
    if (!data || length < 0) {
        return;
    }
    requestOnServer(servers_, serverId,
                    [&](TKovaServer& session) { session.Commands().SendDeviceData(deviceId, data, length); });
}

bool RemoteServersRequestService::hasDevice(uint64_t serverId, int32_t deviceId)
{
    return requestOnServer(servers_, serverId, false,
                           [&](TKovaServer& session) { return session.Lists().HasDevice(deviceId); });
}

bool RemoteServersRequestService::isServerOnThisHost(uint64_t serverId)
{
    return requestOnServer(servers_, serverId, false, [](TKovaServer& session) { return session.localServer.load(); });
}

void RemoteServersRequestService::requestLiveStreams(uint64_t serverId, const std::vector<StreamEntry>& entries)
{
    requestOnServer(servers_, serverId, [&](TKovaServer& session) {
        session.Commands().RequestLiveStreams(requestSessionEntries(entries));
    });
}

void RemoteServersRequestService::requestPlaybackStreams(uint64_t serverId, const std::vector<StreamEntry>& entries)
{
    // The session follows a non-empty playback list with the confirmation 0x400300CA itself.
    requestOnServer(servers_, serverId, [&](TKovaServer& session) {
        session.Commands().RequestPlaybackStreams(requestSessionEntries(entries));
    });
}

void RemoteServersRequestService::requestProcessData(uint64_t serverId, const std::set<int32_t>& deviceIds)
{
    requestOnServer(servers_, serverId,
                    [&](TKovaServer& session) { session.Commands().SendProfileDevices(deviceIds); });
}

void RemoteServersRequestService::applyDeviceSettings(uint64_t serverId, int32_t deviceId,
                                                      IDeviceSettingsTarget& viewer)
{
    requestOnServer(servers_, serverId,
                    [&](TKovaServer& session) { session.Lists().ApplyDeviceSettings(deviceId, viewer); });
}

void RemoteServersRequestService::requestImage(uint64_t serverId, const ImageRequest& request)
{
    kova_server::BinaryRequest record;
    record.a = request.marker;
    record.b = request.location;
    record.c = request.requestNumber;
    record.d = request.deviceId;
    // The date-time travels as the 8 bytes of its day count.
    const double dayCount = request.dateTime.value();
    std::memcpy(&record.e, &dayCount, sizeof dayCount);
    record.f = request.streamType;
    record.g = request.viewerNumber;
    record.h = request.viewerState;
    record.text = request.text;
    if (request.motionMask) {
        record.block = *request.motionMask;
    }
    requestOnServer(servers_, serverId, [&](TKovaServer& session) { session.Commands().SendBinaryRequest(record); });
}

bool RemoteServersRequestService::isServerConnected(uint64_t serverId)
{
    return requestOnServer(servers_, serverId, false,
                           [](TKovaServer& session) { return session.Connection().IsConnected(); });
}

TDeviceSettingsList* RemoteServersRequestService::getAllDeviceSettings()
{
    // The list takes its own locks while it rebuilds the merged list it owns.
    return servers_.GetAllDeviceSettings();
}

void RemoteServersRequestService::requestExportDataSize(uint64_t serverId, const kova::TDateTime& from,
                                                        const kova::TDateTime& to,
                                                        const std::vector<int32_t>& deviceIds)
{
    requestOnServer(servers_, serverId,
                    [&](TKovaServer& session) { session.Commands().RequestExportDataSize(from, to, deviceIds); });
}

void RemoteServersRequestService::requestExportRange(uint64_t serverId, const std::vector<int32_t>& deviceIds)
{
    requestOnServer(servers_, serverId,
                    [&](TKovaServer& session) { session.Commands().RequestExportRange(deviceIds); });
}

std::string RemoteServersRequestService::getServerDescription(uint64_t serverId)
{
    return requestOnServer(servers_, serverId, std::string(),
                           [](TKovaServer& session) { return session.GetDescription(); });
}

kova::TDateTime RemoteServersRequestService::getExportRangeBegin(uint64_t serverId)
{
    return requestOnServer(servers_, serverId, kova::TDateTime(0.0),
                           [](TKovaServer& session) { return session.GetExportRangeStart(); });
}

kova::TDateTime RemoteServersRequestService::getExportRangeEnd(uint64_t serverId)
{
    return requestOnServer(servers_, serverId, kova::TDateTime(0.0),
                           [](TKovaServer& session) { return session.GetExportRangeEnd(); });
}

bool RemoteServersRequestService::canExport(uint64_t serverId)
{
    return requestOnServer(servers_, serverId, false, [](TKovaServer& session) { return requestServerReady(session); });
}

void RemoteServersRequestService::startExport(uint64_t serverId, const kova::TDateTime& from, const kova::TDateTime& to,
                                              const std::vector<int32_t>& deviceIds)
{
    requestOnServer(servers_, serverId,
                    [&](TKovaServer& session) { session.Commands().StartExport(from, to, deviceIds); });
}

void RemoteServersRequestService::stopExport(uint64_t serverId, const std::vector<int32_t>& deviceIds)
{
    requestOnServer(servers_, serverId, [&](TKovaServer& session) { session.Commands().StopExport(deviceIds); });
}

uint64_t RemoteServersRequestService::getExportDataSize(uint64_t serverId)
{
    return requestOnServer(servers_, serverId, uint64_t(0),
                           [](TKovaServer& session) { return session.exportDataSize.load(); });
}

DeviceRecordingInfo RemoteServersRequestService::getDeviceRecordingInfo(uint64_t serverId, int32_t deviceId)
{
    return requestOnServer(servers_, serverId, DeviceRecordingInfo(), [&](TKovaServer& session) {
        DeviceRecordingInfo info;
        if (const std::optional<kova_server::DeviceRange> range = session.Lists().GetDeviceRecordingRange(deviceId)) {
            for (size_t i = 0; i < 3; ++i) {
                info.values[i] = static_cast<uint64_t>(range->values[i]);
            }
            info.first = range->first;
            info.last = range->last;
        }
        return info;
    });
}

std::vector<uint64_t> RemoteServersRequestService::requestVideoTags(uint64_t serverId)
{
    kova::TReadLocker reader(*servers_.lock);
    for (TKovaServer* session : servers_) {
        if (serverId != 0 && session->ServerId() != serverId) {
            continue;
        }
        if (requestServerReady(*session) && session->Connection().IsLoggedIn()) {
            session->Commands().SendCommand(kRequestVideoTags);
        }
    }
    // The tags arrive as server messages.
    return {};
}

void RemoteServersRequestService::updateVideoTag(const kova_storage::VideoTag& tag)
{
    if (tag.serverId != 0) {
        requestOnServer(servers_, tag.serverId, [&](TKovaServer& session) {
            session.Commands().SetVideoTagTexts(tag.id, tag.comment, tag.title);
        });
        return;
    }
    // A tag that names no server belongs to the management servers: each receives it once.
    const network::TNetworkAdapterList adapters;
    kova::TReadLocker reader(*servers_.lock);
    for (TKovaServer* session : managementServers(servers_, adapters)) {
        session->Commands().SetVideoTagTexts(tag.id, tag.comment, tag.title);
    }
}

void RemoteServersRequestService::releaseVideoTag(const kova_storage::VideoTag& tag)
{
    kova::TReadLocker reader(*servers_.lock);
    for (TKovaServer* session : servers_) {
        // Connected or not: the connection decides what becomes of the packet.
        if (tag.serverId == 0 || session->ServerId() == tag.serverId) {
            session->Commands().ReleaseVideoTag(tag.id);
            if (tag.serverId != 0) {
                break;
            }
        }
    }
}

std::optional<int32_t> RemoteServersRequestService::getVideoTagStartOffset(uint64_t serverId)
{
    return requestOnServer(servers_, serverId, std::optional<int32_t>(), [](TKovaServer& session) {
        return std::optional<int32_t>(session.GetVideoTagStartOffset());
    });
}

std::string RemoteServersRequestService::getDeviceName(uint64_t serverId, int32_t deviceId)
{
    return requestOnServer(servers_, serverId, std::string(),
                           [&](TKovaServer& session) { return session.Lists().GetDeviceName(deviceId); });
}

void RemoteServersRequestService::requestTimeline(const TimelineRequest& request, int32_t silent)
{
    kova_server::RecordQuery query;
    query.id = request.serverId;
    query.number = request.deviceId;
    query.text = request.kind;
    query.first = kova::TDateTime(request.from);
    query.second = kova::TDateTime(request.to);
    query.third = kova::TDateTime(request.time);
    requestOnServer(servers_, request.serverId,
                    [&](TKovaServer& session) { session.Commands().SendRecordQuery(query, silent); });
}

std::unique_ptr<IServerMessageSubscription>
RemoteServersRequestService::subscribeMessages(std::shared_ptr<IServerIdMessageHandler> handler)
{
    return servers_.SubscribeServerMessages(std::move(handler));
}

std::vector<TKovaServer*> RemoteServersRequestService::managementServers(TKovaServerList& servers,
                                                                         const network::TNetworkAdapterList& adapters)
{
    std::vector<TKovaServer*> found;
    for (TKovaServer* session : servers) {
        const std::string address = session->GetManagementServerAddress();
        TKovaServer* manager = nullptr;
        if (network::isOwnHost(address)) {
            manager = session;  // this machine by name or 127.x: the session manages itself
        } else if (network::isLocalAddress(&adapters, address)) {
            manager = servers.FindByHost(address);
            if (!manager) {
                manager = servers.FindLocal();
            }
        } else {
            manager = servers.FindByHost(address);
        }
        if (manager && std::find(found.begin(), found.end(), manager) == found.end()) {
            found.push_back(manager);
        }
    }
    return found;
}

}  // namespace vms_common::kova_core_client
