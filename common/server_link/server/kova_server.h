// The client's session with one recording server. It owns its parts and gives each out: the connection
// (connect, greeting, state, stop), the packet dispatch with its reply handlers, the lists and records
// the server reports, the requests it sends, the recorded pictures, the event clips and the callbacks;
// it keeps the server entry and the state flags itself. A file that needs one part includes its header.
//
//   auto session = std::make_unique<TKovaServer>();
//   session->SetHost("recorder1");
//   session->SetPorts(51410, 51411);
//   session->SetClientIdentity(clientId, "Vexor Client");
//   session->AddMessageHandler(std::make_unique<ServerPtr2IdMessageHandler>(fanOut));
//   session->Connection().Connect(std::move(authenticator), 0);
//   session->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);  // post 3 on a change
//   session->Connection().Stop();                          // no packet reaches the session afterwards
//
// Threads: the connection's threads run the dispatch, the reply handlers, the state and greeting steps;
// the UI thread and services call the senders and accessors at any time. The owner sets the entry, the
// callbacks, the executor and the message handlers before Connect and keeps them while connected (SetHost
// drops the connection).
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

namespace vms_common::kova_core_client {

class EventClipClient;
struct KovaServerCallbacks;
class KovaServerCommands;
class KovaServerConnection;
class KovaServerDispatch;
class KovaServerImageRequest;
class KovaServerLists;
class SignalViewer;
class TimelinePosts;
namespace details {
struct KovaServerEntry;
}

class TKovaServer {
public:
    using LoginAs = kova_server::LoginAs;
    // Runs one task somewhere (an executor's thread); the session waits for the tasks it hands over.
    using TaskPoster = std::function<void(std::function<void()>)>;

    TKovaServer();
    // Stops the connection first (joining its threads), then releases the parts, the lists last.
    virtual ~TKovaServer();
    TKovaServer(const TKovaServer&) = delete;
    TKovaServer& operator=(const TKovaServer&) = delete;

    // ---- the parts, each living as long as the session

    KovaServerConnection& Connection() { return *connection_; }
    const KovaServerConnection& Connection() const { return *connection_; }
    KovaServerDispatch& Dispatch() { return *dispatch_; }
    // Each list under its own lock; read them after their post.
    KovaServerLists& Lists() { return *lists_; }
    const KovaServerLists& Lists() const { return *lists_; }
    KovaServerCommands& Commands() { return *commands_; }
    // One recorded picture at a time, synchronously (a worker thread).
    KovaServerImageRequest& ImageRequests() { return *imageRequest_; }
    EventClipClient& EventClips() { return *eventClips_; }
    KovaServerCallbacks& Callbacks() { return *callbacks_; }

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
    uint64_t ClientId() const;
    const std::string& ClientName() const;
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

    // ---- the server's settings and state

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
    // Posts the UI message of the kind, then the state callback (the connection's threads).
    void NotifyState(unsigned kind);
    void RaiseLocalSignal(const std::string& name);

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
    // The parts work on the session's entry, flags and message handlers.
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
    const std::unique_ptr<KovaServerCallbacks> callbacks_;
    // Pools of outgoing packets.
    network::NVPacketFactory packetFactory;
    const std::unique_ptr<KovaServerConnection> connection_;
    const std::unique_ptr<KovaServerDispatch> dispatch_;
    const std::unique_ptr<KovaServerCommands> commands_;
    std::vector<std::unique_ptr<IKovaServerPtrMessageHandler>> messageHandlers;

    mutable std::mutex taskMutex_;
    TaskPoster taskPoster_;  // Guarded by taskMutex_.
    std::shared_ptr<core::AsioThreadPool> taskExecutor_;  // Guarded by taskMutex_.

    mutable std::mutex entryMutex_;
    const std::unique_ptr<details::KovaServerEntry> entry_;  // Guarded by entryMutex_.

    std::atomic<bool> clientHandlerPending_{false};

    const std::unique_ptr<KovaServerImageRequest> imageRequest_;

    // Timeline data on its way to the UI thread, one pending post per device, kind and day.
    const std::unique_ptr<TimelinePosts> timelinePosts_;

    // Made last and released first: it subscribes to the session's commands.
    std::unique_ptr<EventClipClient> eventClips_;
};

}  // namespace vms_common::kova_core_client
