// The client's session with one recording server: one NVPacket conversation (a command and a stream
// connection), the lists the server reports (devices, I/O modules, intercoms, profiles with their
// analytics settings, server-wide settings and more), and the commands the client sends it.
//
//   auto session = std::make_unique<TKovaServer>();
//   session->SetHost("recorder1");
//   session->SetPorts(51410, 51411);
//   session->SetClientIdentity(clientId, "Vexor Client");
//   session->SetTaskExecutor(pool);                         // per-device parsing in parallel
//   session->AddMessageHandler(std::make_unique<ServerPtr2IdMessageHandler>(fanOut));
//   session->Connect(std::move(authenticator), 0);
//   session->SendStartupRequest(TKovaServer::StartupServerSettings);
//   session->SendStartupRequest(TKovaServer::StartupDeviceList);   // post 3 once the list has changed
//   ...
//   session->Stop();                                        // no packet reaches the session afterwards
//
// Every received command packet goes through DispatchPacket to its handler; pictures from the stream
// connection go to the message handlers; list changes reach the UI thread as postMessage/postObject
// codes with the session pointer as first value, after which the UI reads the list under its lock.
//
// Threads: the connection's packet thread runs DispatchPacket and every reply handler; its stream thread
// the picture step; its connection threads the state and greeting steps. The UI thread and services call
// the senders and accessors at any time. Each list has its own lock (taken one at a time); the
// server-wide settings have theirs. The owner sets the server entry, the callbacks, the executor and the
// message handlers before Connect and does not change them while connected (except SetHost, which drops
// the connection). Callbacks run on the session's threads, must return quickly and must not call back
// into the session's blocking operations (Connect, Stop, Disconnect(true)); subscription functions must
// not call Subscribe or Unsubscribe of the same session.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/base/lists/typed_list.h"
#include "common/base/strings/string_list.h"
#include "common/marshalling/records/database_config_records.h"
#include "common/model/features/feature_name_set.h"
#include "common/network/nvpacket/nvpacket_factory.h"
#include "common/server_link/server/kova_server_records.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "common/system/datetime/date_time.h"

class TRyxMemoryStream;

namespace kova {
class TIniFile;
class TReadWriteLock;
}  // namespace kova
namespace vms_common::core {
class AsioThreadPool;
}
namespace vms_common::network {
class NVMessageClient;
class IServerAuthenticator;
class HttpRequestPayload;
class AuthenticationResponse;
class AuthorizationResponse;
}  // namespace vms_common::network
namespace vms_common::kova_core {
class TDeviceSettings;
class TKovaSettings;
class TCalendar;
class TProfileList;
class TProcessSettings;
class TtsDatabaseImage;
class TFtpSettings;
class AdamIOSettingsList;
class IntercomSettingsList;
class StreamRequest;
class StopStreamRequest;
class TAction;
class TSignal;
class TMacro;
class TKovaMatch;
class TDeviceDescription;
class TProcessStatistics;
class TDatabaseImage;
}  // namespace vms_common::kova_core

namespace vms_common::pos {
class TPOSSettings;
}  // namespace vms_common::pos

namespace vms_common::kova_core_client {

class EventClipClient;
class KovaServerImageRequest;
class TimelinePosts;
class IDeviceSettingsTarget;
class TDeviceSettingsList;
class SignalViewer;

class TKovaServer {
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

    // The records the session takes and gives (kova_server_records.h).
    using DeviceRange = kova_server::DeviceRange;
    using LoginAs = kova_server::LoginAs;
    using ServerMessage = kova_server::ServerMessage;
    using BinaryRequest = kova_server::BinaryRequest;
    using RecordQuery = kova_server::RecordQuery;
    using StreamEntry = kova_server::StreamEntry;
    using DataBlock = kova_server::DataBlock;
    using DateTimeRange = kova_server::DateTimeRange;
    using BinaryInfo = kova_server::BinaryInfo;

    // Runs one task somewhere (an executor's thread); the session waits for the tasks it hands over.
    using TaskPoster = std::function<void(std::function<void()>)>;

    TKovaServer();
    // Stops the connection first (joining its threads), then releases the lists.
    virtual ~TKovaServer();
    TKovaServer(const TKovaServer&) = delete;
    TKovaServer& operator=(const TKovaServer&) = delete;

    // Clients of the given type connected to the server from another address, read from the last system
    // status (0 when there is none).
    virtual int CountRemoteConnections(const std::string& type);

    // ---- the server entry (owner, UI thread)

    // Stores the host and hands it to the connection (a change drops a running connection); decides
    // whether the server runs on this machine.
    void SetHost(const std::string& host);
    std::string Host() const;
    // 1: the network to the host; 0: the local command socket in the per-user runtime folder.
    void SetConnectionKind(int kind);
    void SetPorts(uint32_t commandPort, uint32_t streamPort);
    uint32_t CommandPort() const;
    uint32_t StreamPort() const;
    void SetOpenApiPort(uint32_t port);
    uint32_t OpenApiPort() const;
    void SetClientIdentity(uint64_t clientId, const std::string& clientName);
    // The identity the session logs in with; set before the connection starts, read only after.
    uint64_t ClientId() const { return clientId_; }
    const std::string& ClientName() const { return clientName_; }
    std::string UniqueId() const;
    void SetUniqueId(const std::string& uniqueId);
    // The entry's section of the user's server list: "Description", "id", "LoginAs", "Port", "UserId",
    // "Username". Exceptions are logged and end the read or write.
    void loadFromIni(kova::TIniFile& ini);
    // Nothing for an empty host; otherwise the section is erased and written anew.
    void saveToIni(kova::TIniFile& ini);
    void SetLoginAs(const LoginAs& loginAs);
    LoginAs GetLoginAs() const;

    // Where the per-item tasks of large replies run; none: on the packet thread.
    void SetTaskExecutor(std::shared_ptr<core::AsioThreadPool> executor);
    void SetTaskPoster(TaskPoster poster);
    // Takes ownership; called before Connect.
    void AddMessageHandler(std::unique_ptr<IKovaServerPtrMessageHandler> handler);

    // ---- connection

    // Ready flag cleared; ports, identity, the login method (owned) and login steps 3 handed to the
    // connection, then connect with the mode (0: do not wait).
    bool Connect(std::unique_ptr<network::IServerAuthenticator> authenticator, int mode);
    // The same with a user name and a password hash instead of a login method.
    bool ConnectWithCredentials(const std::string& username, const std::string& hashedPassword, int clientType,
                                int mode);
    void Disconnect(int wait);
    // Final: the connection stops for good and its callbacks are taken away.
    void Stop();
    bool IsLoggedIn() const;
    bool IsConnected() const { return connected.load(); }
    // Logout request while connected; the device list emptied; the ready flag cleared.
    void LogoutAndClear();
    // Queued on the connection; the packet stays the caller's.
    void SendPacket(network::TNVPacket* packet);

    // ---- accessors

    uint64_t ServerId() const { return serverId.load(); }
    void SetDescription(const std::string& description);
    std::string GetDescription() const;
    std::string GetManagementServerAddress() const;
    void SetManagementServerAddress(const std::string& address);
    int GetVideoTagStartOffset() const;
    std::string GetEdgeTempPath() const;
    bool IsDorskSupported() const;
    std::string GetDeviceName(int deviceId) const;
    std::string GetIoDeviceName(int moduleId) const;
    bool HasDevice(int deviceId) const;
    uint32_t GetCameraBrand(int deviceId) const;
    void ApplyDeviceSettings(int deviceId, IDeviceSettingsTarget& viewer) const;
    int GetIoDeviceCount() const;
    int GetIntercomCount() const;
    bool HasMivelDevice() const;
    // Distinct "CameraAddress" texts.
    int GetCameraCount() const;
    void DropOldestDeviceImage(int deviceId);
    // Connected and no client-handler request waiting for its answer.
    bool IsAdministrable() const;
    std::optional<std::pair<kova::TDateTime, kova::TDateTime>> GetRecordingRange() const;
    std::optional<DeviceRange> GetDeviceRecordingRange(int deviceId) const;
    database::config::Options GetDatabaseOptions() const;
    bool GetDatabaseStatus() const;
    database::config::Notification GetDatabaseNotification() const;
    std::string GetSystemStatusText() const;
    std::string GetClientConnectionsText() const;
    ServerMessage GetServerMessage() const;
    std::string GetLastErrorText() const;
    std::string GetServerVersion() const;
    std::string GetGreetingId() const;
    kova::StringList GetTextItems() const;
    kova::TDateTime GetExportRangeStart() const { return kova::TDateTime(exportRangeStart.load()); }
    kova::TDateTime GetExportRangeEnd() const { return kova::TDateTime(exportRangeEnd.load()); }
    // The connection object, for diagnostics and tests.
    network::NVMessageClient& Connection() { return *client; }
    // The server's event clips; lives as long as the session.
    EventClipClient& EventClips() { return *eventClips_; }
    // One recorded picture at a time, synchronously (a worker thread).
    KovaServerImageRequest& ImageRequests() { return *imageRequest_; }

    // ---- start-up requests and senders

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
    void RequestLiveStreams(const std::vector<StreamEntry>& entries);
    void RequestPlaybackStreams(const std::vector<StreamEntry>& entries);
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
    void SendRecordQuery(const RecordQuery& query, int32_t value);
    void SendBinaryRequest(const BinaryRequest& request);
    void SendDeviceData(int32_t deviceId, const void* bytes, int32_t length);
    void ExecuteServerAction(kova_core::TAction& action);
    void SendListTexts(const kova::StringList& first, const kova::StringList& second, int32_t value, bool flag);
    void SendStreamRequest(const kova_core::StreamRequest& request);
    void SendStopStreamRequest(const kova_core::StopStreamRequest& request);
    void SendSingleValueRequest(int32_t value);
    void SendTripleValueRequest(int32_t a, int32_t b, int32_t c);
    // Transcoding of stream requests to a server that is not on this machine.
    void SetTranscoding(bool on, int32_t first, int32_t second, bool secondFlag);

    // ---- command subscriptions

    using SubscriptionFunction = std::function<void(const network::TNVPacket&)>;
    // Replaces the function of the command (the function runs on the packet thread while the
    // subscriptions are locked: it must not call Subscribe or Unsubscribe).
    void Subscribe(uint32_t commandId, SubscriptionFunction function);
    void Unsubscribe(uint32_t commandId);

    // ---- received packets (the connection's threads; public for the fuzz targets and benchmarks)

    void DispatchPacket(network::TNVPacket& packet);
    // The stream connection's packets: pictures to the message handlers.
    void ProcessStreamPacket(network::TNVPacket& packet);
    // Posts the UI message of the kind, then the state callback.
    void NotifyState(unsigned kind);
    void RaiseLocalSignal(const std::string& name);
    // A privacy-mask reply of the form devices/<id>/privacymask/object/settings from its read position:
    // the device takes the body as its mask settings. The read position is restored.
    void ApplyPrivacyMaskSettings(network::HttpRequestPayload& message);

    // ---- callbacks (set by the owner before Connect; run on the session's threads)

    // A received or locally raised signal; the callback takes ownership. Must not re-enter the session's
    // blocking operations.
    std::function<void(std::unique_ptr<SignalViewer>)> onSignal;
    // After every state notification. Must not re-enter the session's blocking operations.
    std::function<void(TKovaServer*, int)> onStateChanged;
    // Connection up or down. Must not re-enter the session's blocking operations.
    std::function<void(TKovaServer*, bool)> onConnectionChanged;
    // The server's handler for this client is ready. Must not re-enter the session's blocking operations.
    std::function<void(TKovaServer*)> onClientHandlerReady;
    // Texts of the server's text message. Must not re-enter the session.
    std::function<void(const std::string&)> onServerText;
    // The server's event text (server id, value, text). Must not re-enter the session.
    std::function<void(uint64_t, int32_t, const std::string&)> onEventText;
    // Forwarded connection callbacks. Must not re-enter the session's blocking operations.
    std::function<void(int, const std::string&)> onConnectionEvent;
    std::function<void(const network::AuthorizationResponse&)> onAuthorization;
    std::function<void(const std::optional<network::AuthenticationResponse>&)> onAuthentication;
    // A stored image of a device (server id, image), called on the packet thread while the write lock of
    // `devices` is held: they must not take that lock. The image is the session's (or the device's).
    std::function<void(uint64_t, kova_core::TDatabaseImage&)> onDatabaseImage;
    std::function<void(uint64_t, kova_core::TDatabaseImage&)> onDeviceImage;
    // Data blocks of a device (server id, device id, records).
    std::function<void(uint64_t, int32_t, const std::vector<DataBlock>&)> onDataBlocks;
    // Time ranges (server id, ranges, id).
    std::function<void(uint64_t, const std::vector<DateTimeRange>&, int32_t)> onDateTimeRanges;
    // Binary information (value, record or none); the record lives only during the call.
    std::function<void(int32_t, const BinaryInfo*)> onBinaryInfo;
    // The last signal of 0x40010040/0x40010041.
    std::function<void(SignalViewer&)> onSignalViewer;

    // ---- lists and records (each under its own lock; read them after their post)

    const std::unique_ptr<kova_core::TKovaSettings> settings;
    const std::unique_ptr<kova_core::TFtpSettings> ftpSettings;
    const std::unique_ptr<TDeviceSettingsList> devices;
    // Copies of `devices`' records in its order, made beside them when the list arrived, for the merged
    // list of all servers; empty when a writer took the list's lock since (they may differ then) or when
    // taken already. Call it under the list's shared lock.
    std::vector<std::unique_ptr<kova_core::TDeviceSettings>> TakeDeviceCopies();
    const std::unique_ptr<kova_core::AdamIOSettingsList> ioDevices;
    const std::shared_ptr<kova_core::TProfileList> profiles;
    const std::unique_ptr<kova_core::TCalendar> calendar;
    const std::unique_ptr<kova_core::TtsDatabaseImage> serverImage;
    const std::unique_ptr<kova_core::TtsDatabaseImage> mapImage;
    const std::unique_ptr<kova_core::IntercomSettingsList> intercoms;
    // Features the server announced (message 0x40040011).
    kova::TSafeStringSet serverFeatures;
    // The server's macros (owning), rebuilt by 0x4001019F and changed one by one by 0x400101A1.
    const std::unique_ptr<kova::TSharedSafeTypedList<kova_core::TMacro*>> macros;
    // Licence-plate matches, newest first (owning); at most 1000 after each single insertion.
    const std::unique_ptr<kova::TSharedSafeTypedList<kova_core::TKovaMatch*>> matches;
    // Devices the server's discovery found (owning).
    const std::unique_ptr<kova::TSharedSafeTypedList<kova_core::TDeviceDescription*>> discoveredDevices;
    // Texts of 0x40010259 (deciphered), under their own lock.
    const std::unique_ptr<kova::TSharedSafeTypedList<std::string*>> textList;
    // The POS link and fuel pumps (0x4001029E), replaced whole per reply under the record's write lock.
    const std::unique_ptr<pos::TPOSSettings> posSettings;
    // Process statistics, under processStatisticsMutex; the records belong to processStatisticsPool.
    std::mutex processStatisticsMutex;
    std::vector<kova_core::TProcessStatistics*> processStatistics;
    // The last signal of 0x40010040/0x40010041; touched only on the packet thread.
    std::unique_ptr<SignalViewer> signalViewer;

    std::atomic<uint64_t> serverId{0};
    std::atomic<bool> connected{false};
    std::atomic<bool> versionOk{false};
    std::atomic<bool> isMaster{false};
    std::atomic<bool> localServer{false};
    std::atomic<bool> serverSettingsFlag{false};
    std::atomic<bool> clientHandlerReady{false};
    std::atomic<uint64_t> exportDataSize{0};
    std::atomic<double> exportRangeStart{0};
    std::atomic<double> exportRangeEnd{0};
    std::atomic<uint8_t> serverFlag{0};

private:
    struct Handlers;
    using Handler = void (TKovaServer::*)(network::TNVPacket&);

    void installConnectionCallbacks();
    void OnGreeting(const std::string& itemText, const std::string& serverVersion, const std::string& greetingId);
    void OnConnectionStateChanged(bool up);
    void OnLoginRefused(int code, const std::string& text);
    void postStatus(int code, const char* statusName);
    std::string hostForLog() const;
    void sendPooled(network::NVPacketHandle packet);
    void sendNow(network::NVPacketHandle packet);
    void RequestStreams(const std::vector<StreamEntry>& entries, uint32_t command);
    // Runs the tasks on the executor (or here) and collects their results in order; a task that failed
    // is logged, and then no result is returned.
    template <typename Result>
    std::optional<std::vector<Result>> runTasks(std::vector<std::function<Result()>>& tasks, const char* what);
    // The message handlers in order. They are added before Connect and stay for the session's life.
    template <typename Call>
    void forEachHandler(Call&& call)
    {
        for (const std::unique_ptr<IKovaServerPtrMessageHandler>& handler : messageHandlers) {
            call(*handler);
        }
    }

    // Handlers of the received commands.
    void DispatchSubscription(const network::TNVPacket& packet);
    void ProcessSignalPacket(const network::TNVPacket& packet);
    void ProcessCalendar(network::TNVPacket& packet);
    void ProcessActiveProfile(network::TNVPacket& packet);
    void ProcessExportDataSize(network::TNVPacket& packet);
    void ProcessExportRange(network::TNVPacket& packet);
    void ProcessServerSettings(network::TNVPacket& packet);
    void ProcessDeviceImageNumbers(network::TNVPacket& packet);
    void ProcessServerFlag(network::TNVPacket& packet);
    void ProcessServerValue(network::TNVPacket& packet);
    void ProcessDeviceList(network::TNVPacket& packet);
    void ProcessRecordingRange(network::TNVPacket& packet);
    void ProcessProfileList(network::TNVPacket& packet);
    void ProcessProcessSettings(network::TNVPacket& packet);
    void ProcessProcessSettingsDisplay(network::TNVPacket& packet);
    void ProcessIoDeviceList(network::TNVPacket& packet);
    void ProcessProcessSettingsCombined(network::TNVPacket& packet);
    void ProcessStandaloneImage(network::TNVPacket& packet);
    void ProcessMapImage(network::TNVPacket& packet);
    void ProcessFtpSettings(network::TNVPacket& packet);
    void ProcessDeviceUpdate(network::TNVPacket& packet);
    void ProcessClientHandlerReady(network::TNVPacket& packet);
    void ProcessTextObject(network::TNVPacket& packet);
    void ProcessVideoTag(network::TNVPacket& packet);
    void ProcessVideoTagProgress(network::TNVPacket& packet);
    void ProcessIntercomList(network::TNVPacket& packet);
    void ProcessEventText(network::TNVPacket& packet);
    void ProcessServerImage(network::TNVPacket& packet);
    void ProcessVideoTagReleased(network::TNVPacket& packet);
    void ProcessDatabaseOptions(network::TNVPacket& packet);
    void ProcessDatabaseNotification(network::TNVPacket& packet);
    void ProcessDatabaseStatus(network::TNVPacket& packet);
    void ProcessNotice(network::TNVPacket& packet);
    void ProcessServerResponse(network::TNVPacket& packet);
    void ProcessServerFeatures(network::TNVPacket& packet);
    void ProcessClientConnections(network::TNVPacket& packet);
    void ProcessSubscriptionOnly(network::TNVPacket& packet);
    void ProcessSystemStatus(network::TNVPacket& packet);
    void ProcessServerTexts(network::TNVPacket& packet);
    void ProcessTimeline(network::TNVPacket& packet);
    void ProcessPtzPosition(network::TNVPacket& packet);
    void ProcessServerMessage(network::TNVPacket& packet);
    void ProcessPtzPositionText(network::TNVPacket& packet);
    void ProcessHttpReply(network::TNVPacket& packet);
    void ProcessServerNames(network::TNVPacket& packet);
    void ProcessMacroList(network::TNVPacket& packet);
    void ProcessMacro(network::TNVPacket& packet);
    void ProcessMatchList(network::TNVPacket& packet);
    void ProcessNewMatch(network::TNVPacket& packet);
    void ProcessDatabaseImage(network::TNVPacket& packet);
    void ProcessDiscoveredDevices(network::TNVPacket& packet);
    void ProcessProcessStatistics(network::TNVPacket& packet);
    void ProcessTextList(network::TNVPacket& packet);
    void ProcessPosSettings(network::TNVPacket& packet);
    void ProcessDeviceRange(network::TNVPacket& packet);
    void ProcessDeviceRanges(network::TNVPacket& packet);
    void ProcessDataBlocks(network::TNVPacket& packet);
    void ProcessDateTimeRanges(network::TNVPacket& packet);
    void ProcessBinaryInfo(network::TNVPacket& packet);
    void ProcessSignal(network::TNVPacket& packet);
    void ProcessImageReply(network::TNVPacket& packet);
    // The settings of one process record, filed into the profile and handed to the handlers.
    void fileProcessSettings(kova_core::TProcessSettings& record, bool moveActiveProfile);

    // Pools of outgoing packets.
    network::NVPacketFactory packetFactory;
    const std::unique_ptr<network::NVMessageClient> client;
    std::vector<std::unique_ptr<IKovaServerPtrMessageHandler>> messageHandlers;

    mutable std::mutex taskMutex_;
    TaskPoster taskPoster_;  // Guarded by taskMutex_.
    std::shared_ptr<core::AsioThreadPool> taskExecutor_;  // Guarded by taskMutex_.

    // The server entry. Guarded by entryMutex_.
    mutable std::mutex entryMutex_;
    std::string host_;
    std::string uniqueId_;
    std::string description_;
    uint32_t commandPort_ = 51410;
    uint32_t streamPort_ = 51411;
    uint32_t openApiPort_ = 443;
    uint64_t clientId_ = 0;
    std::string clientName_;
    LoginAs loginAs_;
    bool transcoding_ = false;
    int32_t transcodingFirst_ = 0;
    int32_t transcodingSecond_ = -1;
    bool transcodingSecondFlag_ = false;

    std::atomic<bool> stopping_{false};
    std::atomic<bool> wasConnected_{false};
    std::atomic<double> lastConnect_{0};
    std::atomic<bool> clientHandlerPending_{false};

    // Texts of the connection and the server. Guarded by textMutex_.
    mutable std::mutex textMutex_;
    std::string lastErrorText_;
    std::string serverVersion_;
    std::string greetingId_;
    kova::StringList textItems_;
    std::string clientConnectionsText_;
    ServerMessage serverMessage_;

    mutable std::mutex systemStatusMutex_;
    std::string systemStatus_;  // Guarded by systemStatusMutex_.

    mutable std::mutex rangeMutex_;
    // Guarded by rangeMutex_.
    kova::TDateTime recordingRangeFirst_;
    kova::TDateTime recordingRangeLast_;
    bool recordingRangeValid_ = false;
    std::map<int32_t, DeviceRange> deviceRanges_;

    mutable std::mutex databaseMutex_;
    // Guarded by databaseMutex_.
    database::config::Options databaseOptions_;
    database::config::Status databaseStatus_;
    database::config::Notification databaseNotification_;

    std::mutex subscriptionsMutex_;
    std::map<uint32_t, SubscriptionFunction> subscriptions_;  // Guarded by subscriptionsMutex_.

    // TakeDeviceCopies' copies and the list's write count they were made under; guarded by
    // deviceCopiesMutex_ (the list's shared lock lets several readers in at once).
    std::vector<std::unique_ptr<kova_core::TDeviceSettings>> deviceCopies_;
    uint64_t deviceCopiesWriteCount_ = 0;
    std::mutex deviceCopiesMutex_;

    // Every statistics record ever made (guarded by processStatisticsMutex) and the free ones among them.
    std::vector<std::unique_ptr<kova_core::TProcessStatistics>> processStatisticsPool;
    std::vector<kova_core::TProcessStatistics*> processStatisticsFree_;

    const std::unique_ptr<KovaServerImageRequest> imageRequest_;

    // Timeline data on its way to the UI thread, one pending post per device, kind and day.
    const std::unique_ptr<TimelinePosts> timelinePosts_;

    // Made last and released first: it subscribes to the session's commands.
    std::unique_ptr<EventClipClient> eventClips_;

    std::mutex processSettingsPoolMutex_;
    // Reusable process-settings records. Guarded by processSettingsPoolMutex_.
    std::vector<std::unique_ptr<kova_core::TProcessSettings>> processSettingsPool_;
};

}  // namespace vms_common::kova_core_client
