// ServerSessionList: the sessions of the recording servers, loaded from the logged-in user's stored server
// list and stored back, each connected with the login method of the current login, added and removed, and
// what the live mode and the main controller look up in them.
//
//   ServerSessionList sessions(context, steps);
//   sessions.loadServerList(userSettingText);   // replaces every session (through steps.loadFromIni)
//   sessions.saveServerList();                  // the stored text to context.onSaveServerList
//
// Stored list: an ini text, one section per server named by its host as entered, with the keys "id",
// "Description", "CommandPort", "LoginAs", "Port", "UserId", "Username" (written by the session) and
// "StreamPort" (read only). The server on the user server's own computer is stored under the loopback
// address, so that the list finds it from any computer: storing names its section 127.0.0.1, loading gives
// the sections 127.0.0.1 and "localhost" the user server's host.
//
// Runs on the UI thread. The session list is shared with the network, engine and task threads: it is walked
// under its shared lock and changed under its exclusive lock; sessions are stopped (their threads joined)
// before they are deleted, and their callbacks only post or call the owner's callbacks. The steps are the
// owner's: the servers controller ties them to this list's own functions, and a test gives its own (an
// addNewServer that fails for one entry) to see what a load does with it.
#pragma once

#include "client/admin/servers/server_sessions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class TranscodeSettings;

namespace kova {
class TIniFile;
}
namespace vms_common::network {
class TNetworkAdapterList;
}
namespace vms_common::kova_core_client {
class ManagementServerResolver;
class SignalViewer;
class TKovaServer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

class ServerSessionList : public IServerSessions {
public:
    using TKovaServer = vms_common::kova_core_client::TKovaServer;
    using TKovaServerList = vms_common::kova_core_client::TKovaServerList;
    using DeviceNames = IServerSessions::DeviceNames;

    // Ports of a stored entry without (or with an unusable) "CommandPort" or "StreamPort".
    static constexpr int kDefaultCommandPort = 51410;
    static constexpr int kDefaultStreamPort = 51411;
    // A stored list is taken up to this many sections; the rest are logged, kept and stored back as they
    // came, so that nothing of the user's list is lost.
    static constexpr size_t kMaxServerSections = 1024;
    // The posted-object codes of the UI thread's hand-over.
    static constexpr int kPostRunFunction = 112;
    static constexpr int kPostThumbnailImage = 118;
    static constexpr int kPostPreviewImage = 119;

    // What the owner holds and the sessions read: the per-host transcoding and the owner's callbacks (each
    // may be empty).
    struct Context {
        const TranscodeSettings& transcodeSettings;
        // On a session's network thread.
        const std::function<void(vms_common::kova_core_client::SignalViewer*)>& onSignalViewer;
        const std::function<void(const std::string& text)>& onServerText;
        const std::function<void(uint64_t serverId, int32_t value, const std::string& text)>& onEventText;
        const std::function<void(vms_common::kova_core_client::SignalViewer*)>& onSignal;
        const std::function<void(const std::string& iniText)>& onSaveServerList;
        const std::function<void(uint64_t serverId)>& onServerRemoved;
    };
    // The owner's own steps.
    struct Steps {
        std::function<void(kova::TIniFile& ini)> loadFromIni;
        std::function<TKovaServer*(const std::string& host, int commandPort, int streamPort)> addNewServer;
        std::function<void(TKovaServer* server)> connectServer;
        // After the list was replaced or emptied.
        std::function<void()> listChanged;
    };

    ServerSessionList(Context context, Steps steps, int commandPort = kDefaultCommandPort);
    // Stops and deletes every session.
    ~ServerSessionList() override;
    ServerSessionList(const ServerSessionList&) = delete;
    ServerSessionList& operator=(const ServerSessionList&) = delete;

    // Never null.
    TKovaServerList& list() { return *servers_; }
    void setClientIdentity(uint64_t clientId, const std::string& clientName);
    void setUserServerHost(const std::string& host) override { userServerHost_ = host; }
    const std::string& userServerHost() const { return userServerHost_; }
    void setCommandPort(int port) override { commandPort_ = port; }
    int commandPort() const { return commandPort_; }

    // ---- the stored list

    // Reads the stored text (plain, or enciphered with the site key set), applies the loopback rule and
    // hands it to steps.loadFromIni. A text that does not read is logged and refuses storing until a load
    // succeeds.
    void loadServerList(const std::string& iniText) override;
    // Replaces the sessions by those of the ini (each made through steps.addNewServer). An exception is
    // logged; the sessions made until then stay, and storing is refused until a load succeeds.
    void loadFromIni(kova::TIniFile& ini);
    // The stored text (plain) to onSaveServerList; nothing while storing is refused.
    void saveServerList();
    // The stored text as saveServerList hands it on; empty while storing is refused.
    std::string serverListText();

    // ---- the sessions

    // Each listed session through steps.connectServer, in list order.
    void connectAllServers() override;
    // Connects one session with the current login: single sign-on, a token, the session's own "LoginAs"
    // login, or user name and password; returns at once (the outcome comes as server events).
    void connectServer(TKovaServer* server);
    // A new session appended to the list, not connected; each of its connections asks for the server
    // settings, the device list and the profile list. The caller holds the list's exclusive lock.
    TKovaServer* addNewServer(const std::string& host, int commandPort, int streamPort);
    // Stops the session and reports it, then deletes it under the exclusive lock, keeping the others' order.
    // A session not listed is left alone.
    void removeServer(TKovaServer* server);
    // removeServer with an exception logged.
    void deleteServer(TKovaServer* server);
    // At the logout: every session logged out, reported to onServerRemoved, stopped and deleted.
    void clearServers() override;

    // The servers the operator restarted and that have not reconnected since.
    bool isRestarting(const std::string& uniqueId) const { return restartingIds_.count(uniqueId) != 0; }
    const std::set<std::string>& restartingIds() const { return restartingIds_; }
    void markRestarting(const std::string& uniqueId) { restartingIds_.insert(uniqueId); }

    // ---- lookups

    // Every management server that some listed session names, each once, in order of first appearance.
    std::vector<TKovaServer*> managementServers() override;
    // The management server of the session; null when none is listed.
    TKovaServer* managementServerOf(TKovaServer* server) override;
    // The listed session that stands for the server: itself for a loopback host; else the session of its
    // host, and for an address of this computer without one, the session at the loopback address or the
    // loopback host name; null when none.
    TKovaServer* resolveServer(TKovaServer* server) override;
    // The listed server of the host (ManagementServerResolver::findServer); null when none.
    TKovaServer* findServerByHost(const std::string& host);
    bool isListed(const TKovaServer* server);
    // The list emptied and refilled with every device (or I/O device) of every session, in list order. The
    // caller holds the list's write lock. The devices' names are read once for each state of the sessions'
    // device lists (for a list as it arrived, beside its records on the threads that parsed it; else out of
    // the records' settings): while no list was written since, they are copies of the names read last.
    void collectDevices(DeviceNames& names) override;
    void collectIoDevices(DeviceNames& names) override;
    // True when every connected session has delivered its device list (sessions not connected do not
    // count).
    bool allConnectedServersReady();
    // Start-up requests 0 and 2 to the server's management server and each server it manages, then 3 to
    // the first of them.
    void requestClusterLists(TKovaServer* server) override;
    // Fills the signal's empty "ServerName" (the description of the server of its "serverid") and, for a
    // device id above 0, its empty "DeviceName" (that server's device or I/O module of the id), each also
    // into the viewer's own name text. False when no listed server has the id: nothing is filled. UI
    // thread.
    bool completeSignalNames(vms_common::kova_core_client::SignalViewer& viewer);

private:
    // The stored text of the list; false (logged) while storing is refused. Under listFileMutex_.
    bool buildServerListText(std::string& text);
    // The server's signal, on its network thread: completed and handed on on the UI thread.
    void signalReceived(std::unique_ptr<vms_common::kova_core_client::SignalViewer> viewer);
    void completeSignal(vms_common::kova_core_client::SignalViewer& viewer);
    void reportRemoved(const std::vector<uint64_t>& serverIds);
    // Whether collected_ was read from the sessions' device lists as they are. The caller holds the session
    // list's lock.
    bool collectedNamesCurrent() const;
    // Reads collected_ again from every session's device list. The caller holds the session list's lock.
    void readCollectedNames();

    struct CollectedNames;
    Context context_;
    Steps steps_;
    // Shared with the functions posted to the UI thread: they run only while this object lives.
    std::shared_ptr<ServerSessionList*> alive_;
    // What the servers' threads copy into those functions: never written after the construction, so that
    // the destructor's reset of alive_ on the UI thread does not race with a copy; it goes after servers_,
    // whose end stops those threads.
    const std::weak_ptr<ServerSessionList*> aliveWatch_;
    std::unique_ptr<TKovaServerList> servers_;
    std::unique_ptr<vms_common::network::TNetworkAdapterList> networkAdapters_;
    std::unique_ptr<vms_common::kova_core_client::ManagementServerResolver> resolver_;
    // Serialises loading and storing of the list.
    std::mutex listFileMutex_;
    std::string userServerHost_;
    int commandPort_ = kDefaultCommandPort;
    uint64_t clientId_ = 0;
    std::string clientName_;
    // False after a load that failed part-way: storing the partial list would overwrite the user's whole
    // list on the user server.
    bool listComplete_ = true;
    // The stored sections beyond kMaxServerSections, written back unchanged. Guarded by listFileMutex_.
    std::unique_ptr<kova::TIniFile> surplusSections_;
    std::set<std::string> restartingIds_;
    // The device names collectDevices read last and the lists' state they were read at; dropped when a
    // session is deleted, so that a session made later at its address is never taken for it.
    std::unique_ptr<CollectedNames> collected_;
};
