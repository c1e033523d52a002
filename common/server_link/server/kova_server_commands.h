// The requests a recording-server session sends: start-up requests, streams, export, video tags, actions,
// HTTP requests and the small commands. Each takes a packet from the session's pools, sets the command
// and its fields in the order the server reads them, and queues it on the connection (or writes it at
// once where the request must not wait behind the queue).
//
//   session.Commands().SendStartupRequest(KovaServerCommands::StartupServerSettings);
//   session.Commands().RequestLiveStreams({{4, {}}});
//
// Threads: the UI thread and services call them at any time; a request made while the connection is
// down waits in the connection's queue (except where said).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/network/nvpacket/nvpacket_factory.h"
#include "common/server_link/server/kova_server_records.h"

namespace kova {
class StringList;
class TDateTime;
}  // namespace kova
namespace vms_common::network {
class HttpRequestPayload;
}
namespace vms_common::kova_core {
class StreamRequest;
class StopStreamRequest;
class TAction;
class TSignal;
}  // namespace vms_common::kova_core

namespace vms_common::kova_core_client {

class TKovaServer;

class KovaServerCommands {
public:
    // Start-up requests by index.
    enum StartupRequest : unsigned {
        StartupDeviceList = 0,
        StartupIoDeviceList = 1,
        StartupProfileList = 2,
        StartupMacroList = 3,
        StartupServerSettings = 4,
        StartupCalendar = 5,
        StartupActiveProfile = 6,
        StartupPersonList = 7,
    };

    // The packets go out through the session's connection; the session owns this and outlives it.
    explicit KovaServerCommands(TKovaServer& session);
    KovaServerCommands(const KovaServerCommands&) = delete;
    KovaServerCommands& operator=(const KovaServerCommands&) = delete;

    // Indexes 0 to 7 (StartupRequest); a larger index is logged and ignored.
    void SendStartupRequest(unsigned index);
    void SendCommand(uint32_t command);
    // The POS requests 0x400300F5, 0x400300F3 and 0x400300F4, without items.
    void requestCommandF5() { SendCommand(0x400300F5); }
    void requestCommandF3() { SendCommand(0x400300F3); }
    void requestCommandF4() { SendCommand(0x400300F4); }
    void SendHttpRequest(const network::HttpRequestPayload& request);
    // Nothing for an empty path.
    void SendHttpGet(const std::string& path);
    // Marks the signal handled (closed), then sends it as 0x40110065.
    void SendSignal(kova_core::TSignal& signal);
    void RequestLiveStreams(const std::vector<kova_server::StreamEntry>& entries);
    void RequestPlaybackStreams(const std::vector<kova_server::StreamEntry>& entries);
    void RequestExportDataSize(const kova::TDateTime& start, const kova::TDateTime& end,
                               const std::vector<int32_t>& deviceIds);
    void StartExport(const kova::TDateTime& start, const kova::TDateTime& end, const std::vector<int32_t>& deviceIds);
    void StopExport(const std::vector<int32_t>& deviceIds);
    void RequestExportRange(const std::vector<int32_t>& deviceIds);
    void SendProfileDevices(const std::set<int32_t>& deviceIds);
    void RequestRefImage(int32_t personId);
    void RequestMatchList();
    void RequestProxyConnection(const std::string& host, int32_t port);
    void ReleaseVideoTag(uint64_t tagId);
    void SetVideoTagTexts(uint64_t tagId, const std::string& first, const std::string& second);
    // False (and nothing sent) while the connection is down or has no login user id.
    bool SendLayoutStatus(uint64_t value, const std::string& text, bool immediate);
    void RequestClientHandler();
    void SendRecordQuery(const kova_server::RecordQuery& query, int32_t value);
    void SendBinaryRequest(const kova_server::BinaryRequest& request);
    void SendDeviceData(int32_t deviceId, const void* bytes, int32_t length);
    void ExecuteServerAction(kova_core::TAction& action);
    void SendListTexts(const kova::StringList& first, const kova::StringList& second, int32_t value, bool flag);
    void SendStreamRequest(const kova_core::StreamRequest& request);
    void SendStopStreamRequest(const kova_core::StopStreamRequest& request);
    void SendSingleValueRequest(int32_t value);
    void SendTripleValueRequest(int32_t a, int32_t b, int32_t c);
    // Transcoding of stream requests to a server that is not on this machine (kept with the server entry).
    void SetTranscoding(bool on, int32_t first, int32_t second, bool secondFlag);

private:
    void sendPooled(network::NVPacketHandle packet);
    void sendNow(network::NVPacketHandle packet);
    void RequestStreams(const std::vector<kova_server::StreamEntry>& entries, uint32_t command);

    TKovaServer& session_;
};

}  // namespace vms_common::kova_core_client
