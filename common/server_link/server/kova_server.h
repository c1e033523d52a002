// The client's session with one recording server. It owns its parts, one job each, and gives each out:
// the connection (Connection(): connect, greeting, state, stop), the packet dispatch with its reply
// handlers (Dispatch()), the lists and records the server reports (Lists()), the requests it sends
// (Commands()), the recorded pictures (ImageRequests()) and the event clips (EventClips()). The session
// itself keeps the server entry, the callbacks and the state flags. A file that needs one part includes
// that part's header.
//
//   auto session = std::make_unique<TKovaServer>();
//   session->SetHost("recorder1");
//   session->SetPorts(51410, 51411);
//   session->SetClientIdentity(clientId, "Vexor Client");
//   session->SetTaskExecutor(pool);                         // per-device parsing in parallel
//   session->AddMessageHandler(std::make_unique<ServerPtr2IdMessageHandler>(fanOut));
//   session->Connection().Connect(std::move(authenticator), 0);
//   session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);  // post 3 on a change
//   ...
//   session->Connection().Stop();                          // no packet reaches the session afterwards
//
// Threads: the connection's packet thread runs the dispatch and every reply handler, its stream thread
// the picture step, its connection threads the state and greeting steps. The UI thread and services call
// the senders and accessors at any time. The owner sets the server entry, the callbacks, the executor
// and the message handlers before Connect and does not change them while connected (except SetHost,
// which drops the connection). Callbacks run on the session's threads, must return quickly and must not
// call back into the session's blocking operations (Connect, Stop, Disconnect(true)).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/network/nvpacket/nvpacket_factory.h"
#include "common/server_link/server/kova_server_records.h"
#include "common/server_link/server/server_ptr_message_handler.h"
#include "common/system/datetime/date_time.h"

namespace kova {
class TIniFile;
}
namespace vms_common::core {
class AsioThreadPool;
}
namespace vms_common::network {
class AuthenticationResponse;
class AuthorizationResponse;
}  // namespace vms_common::network
namespace vms_common::kova_core {
class TDatabaseImage;
}

namespace vms_common::kova_core_client {

class EventClipClient;
class KovaServerCommands;
class KovaServerConnection;
class KovaServerDispatch;
class KovaServerImageRequest;
class KovaServerLists;
class SignalViewer;
class TimelinePosts;

class TKovaServer {
public:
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

    // ---- accessors

    uint64_t ServerId() const { return serverId.load(); }
    void SetDescription(const std::string& description);
    std::string GetDescription() const;
    std::string GetManagementServerAddress() const;
    void SetManagementServerAddress(const std::string& address);
    int GetVideoTagStartOffset() const;
    std::string GetEdgeTempPath() const;
    bool IsDorskSupported() const;
    // Connected and no client-handler request waiting for its answer.
    bool IsAdministrable() const;
    kova::TDateTime GetExportRangeStart() const { return kova::TDateTime(exportRangeStart.load()); }
    kova::TDateTime GetExportRangeEnd() const { return kova::TDateTime(exportRangeEnd.load()); }
    // The connection: connect, greeting, state and stop.
    KovaServerConnection& Connection() { return *connection_; }
    const KovaServerConnection& Connection() const { return *connection_; }
    // The server's event clips; lives as long as the session.
    EventClipClient& EventClips() { return *eventClips_; }
    // One recorded picture at a time, synchronously (a worker thread).
    KovaServerImageRequest& ImageRequests() { return *imageRequest_; }

    // The packet dispatch and its reply handlers; lives as long as the session.
    KovaServerDispatch& Dispatch() { return *dispatch_; }
    // The requests the session sends.
    KovaServerCommands& Commands() { return *commands_; }

    // ---- state notifications (the connection's threads)

    // Posts the UI message of the kind, then the state callback.
    void NotifyState(unsigned kind);
    void RaiseLocalSignal(const std::string& name);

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

    // ---- the parts of the session

    // The lists and records the server reports, each under its own lock; read them after their post.
    KovaServerLists& Lists() { return *lists_; }
    const KovaServerLists& Lists() const { return *lists_; }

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
    // The reply handlers file what they read into the session's lists and records.
    friend class KovaServerConnection;
    friend class KovaServerDispatch;
    friend class KovaServerCommands;

    std::string hostForLog() const;
    // The message handlers in order. They are added before Connect and stay for the session's life.
    template <typename Call>
    void forEachHandler(Call&& call)
    {
        for (const std::unique_ptr<IKovaServerPtrMessageHandler>& handler : messageHandlers) {
            call(*handler);
        }
    }

    // Made first and released last: every other part reads the lists.
    const std::unique_ptr<KovaServerLists> lists_;
    // Pools of outgoing packets.
    network::NVPacketFactory packetFactory;
    const std::unique_ptr<KovaServerConnection> connection_;
    const std::unique_ptr<KovaServerDispatch> dispatch_;
    const std::unique_ptr<KovaServerCommands> commands_;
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

    std::atomic<bool> clientHandlerPending_{false};

    const std::unique_ptr<KovaServerImageRequest> imageRequest_;

    // Timeline data on its way to the UI thread, one pending post per device, kind and day.
    const std::unique_ptr<TimelinePosts> timelinePosts_;

    // Made last and released first: it subscribes to the session's commands.
    std::unique_ptr<EventClipClient> eventClips_;
};

}  // namespace vms_common::kova_core_client
