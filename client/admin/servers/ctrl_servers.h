// CtrlServers: the client's owner of its recording servers: the list of server sessions that the live mode
// and every setup screen use, loaded from the logged-in user's stored server list and stored back, each
// session connected with the login method of the current login, and the servers page that shows them.
//
//   CtrlServers servers(commandPort);                  // cheap: no connection, no window
//   servers.onSaveServerList = [&](const std::string& text) { userServer.sendServerList(text); };
//   servers.onServerRemoved = [&](uint64_t id) { liveMode.forgetServer(id); };
//   servers.init();
//   ...after every login (UI thread):
//   servers.setUserServerHost(userServerConnection.getHost());
//   servers.loadServerList(userSettingText);           // replaces every session
//   servers.connectAllServers();
//   servers.selectFirstServer();
//   ...at the logout:
//   servers.clearServers();
//
// It is the front for its jobs, each a class of its own (each group below names its class, which documents
// the functions and the stored list's format); the owner's callbacks and the screens' seams are in
// CtrlServersHooks. Everything here runs on the UI thread. The operations the live mode and the main
// controller use are virtual, so that their tests can stand a recording subclass in for it; the parts reach
// them through this object, so a subclass's are the ones they use.
#pragma once

#include "client/admin/servers/ctrl_servers_hooks.h"
#include "client/admin/servers/selected_server_settings.h"
#include "client/admin/servers/server_list_model.h"
#include "client/admin/servers/server_page_screens.h"
#include "client/admin/servers/server_page_tabs.h"
#include "client/admin/servers/server_session_list.h"
#include "client/admin/servers/servers_page_actions.h"
#include "client/admin/servers/tabs/server_ctrl_interface.h"
#include "client/admin/servers/transcode_settings.h"
#include "common/server_link/server/server_connection_status.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CtrlServers : public vms_common::kova_core_client::IServerStateController,
                    public IServerCtrl,
                    public CtrlServersHooks {
public:
    using TKovaServer = vms_common::kova_core_client::TKovaServer;
    using TKovaServerList = vms_common::kova_core_client::TKovaServerList;
    // A camera-name or I/O-device-name list of the main controller (its DeviceNameList).
    using DeviceNames = ServerSessionList::DeviceNames;
    using DeviceDescriptions = ServerPageScreens::DeviceDescriptions;

    static constexpr int kDefaultCommandPort = ServerSessionList::kDefaultCommandPort;
    static constexpr int kDefaultStreamPort = ServerSessionList::kDefaultStreamPort;
    static constexpr size_t kMaxServerSections = ServerSessionList::kMaxServerSections;
    static constexpr int kAnswerCancel = ServersPageActions::kAnswerCancel;
    static constexpr uint32_t kCmdServerListChanged = ServersPageActions::kCmdServerListChanged;
    static constexpr uint32_t kCmdJoinCluster = SelectedServerSettings::kCmdJoinCluster;
    static constexpr uint32_t kCmdLeaveCluster = SelectedServerSettings::kCmdLeaveCluster;
    static constexpr int kPostRunFunction = ServerSessionList::kPostRunFunction;
    static constexpr int kPostThumbnailImage = ServerSessionList::kPostThumbnailImage;
    static constexpr int kPostPreviewImage = ServerSessionList::kPostPreviewImage;

    // The command port every session connects to (the command line's). Builds no connection and no window.
    explicit CtrlServers(int commandPort = kDefaultCommandPort);
    // Stops and deletes every session.
    ~CtrlServers() override;
    CtrlServers(const CtrlServers&) = delete;
    CtrlServers& operator=(const CtrlServers&) = delete;

    // Once, after the owner installed the callbacks and the client identity: the screens, when the program
    // has a widget application, and the per-host transcoding file.
    virtual void init();
    // The identity every new session presents to its server.
    virtual void setClientIdentity(uint64_t clientId, const std::string& clientName);
    virtual void setUserServerHost(const std::string& host);
    std::string userServerHost() const { return sessions_.userServerHost(); }
    virtual void setCommandPort(int port);
    int commandPort() const { return sessions_.commandPort(); }

    // ---- the server list: ServerSessionList

    virtual void loadServerList(const std::string& iniText);
    virtual void loadFromIni(kova::TIniFile& ini);
    virtual void saveServerList();
    std::string serverListText();
    virtual void connectAllServers();
    virtual void connectServer(TKovaServer* server);
    virtual TKovaServer* addNewServer(const std::string& host, int commandPort, int streamPort);
    virtual void deleteServer(TKovaServer* server);
    virtual void clearServers();

    // ---- selection and the server infos: ServerListModel

    virtual void selectServer(int row);
    virtual void selectFirstServer();
    virtual void selectLastServer();
    std::string selectedServerId() const { return model_.selectedId(); }
    TKovaServer* selectedServerObject();
    int selectedRow();
    // The infos again, the selected server's database state to onDatabaseStatus, the tabs again; nothing is
    // left modified.
    virtual void refresh();
    bool isModified() const { return modified_; }
    // A tab reports an edit (always with true).
    void settingsChanged(bool changed);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    vms_common::kova_core::TKovaServerInfoList& serverInfos() { return model_.infos(); }
    void rebuildServerInfos();
    int64_t lastRebuildWriteLockNanoseconds() const { return model_.lastRebuildWriteLockNanoseconds(); }

    // ---- page actions: ServersPageActions

    void addServerByAddress();
    void findServers();
    void addDiscoveredServers(const std::vector<std::string>& addresses);
    void editSelectedServer();
    void serverDelete();
    void restartSelectedServer();
    void revertChanges();
    void applySelectedServerLogin();
    int32_t checkAddress(const std::string& address);
    bool isAddressAcceptable(const std::string& address) { return checkAddress(address) == 0; }
    std::string selectPlavikCountries(const std::string& names);
    bool isRestarting(const std::string& uniqueId) const { return sessions_.isRestarting(uniqueId); }

    // ---- server reports (UI thread, from the main controller's dispatcher)

    // A server's settings arrived: refresh, and the selection's owner is told when it is the selected one.
    void settingsReceived(const std::string& uniqueId);
    // A server's status document: the management-connection status text is kept for the general tab.
    void systemStatusReceived(const std::string& xmlText);
    std::string managementConnectionStatus() const { return tabs_.managementConnectionStatus(); }
    // Shows the server's last message in a box of its severity (1 information, 2 warning, 3 critical).
    void serverMessageReceived(TKovaServer* server);
    // A listed server's database state to onDatabaseOptions, onDatabaseStatus, onDatabaseNotification.
    void databaseOptionsReceived(TKovaServer* server);
    void databaseStatusReceived(TKovaServer* server);
    void databaseNotificationReceived(TKovaServer* server);
    void requestClusterLists(TKovaServer* server);
    // A signal a server reported in its raw form gets the server and device names its completed signals
    // carry (ServerSessionList::completeSignalNames); false when its server is not listed.
    bool completeSignalNames(vms_common::kova_core_client::SignalViewer& signal)
    {
        return sessions_.completeSignalNames(signal);
    }

    // ---- IServerCtrl: SelectedServerSettings

    std::optional<SelectedServerInfo> selectedServer() override;
    std::optional<ClusterJoinRequest> clusterJoinRequest(const std::string& host) override;
    bool joinCluster(const std::string& managementAddress, uint16_t port, const SelectedServerInfo& server,
                     const std::string& userName, const std::string& password) override;
    void leaveCluster(const SelectedServerInfo& server) override;
    // The selected server's edits saved; nothing is left modified once they were sent. Edits the server could
    // not be sent stay, and the page stays modified.
    void saveSettings() override;
    // The reason of the first field of the tabs that refuses its input; empty when all take theirs.
    QString refusal() const { return tabs_.refusal(); }
    void setDatabaseOptions(const SelectedServerInfo& server,
                            const vms_common::database::config::Options& options) override;
    vms_common::database::config::Options databaseOptions(const std::string& host) override;
    bool isDatabaseConnected(const std::string& host) override;

    TranscodeSettings& transcodeSettings() { return transcodeSettings_; }

    // ---- the server tabs, made by init with the screens (null before): ServerPageTabs

    CtrlServerTabGeneral* tabGeneral() const { return tabs_.general(); }
    CtrlServerTabAdvanced* tabAdvanced() const { return tabs_.advanced(); }
    CtrlServerTabClientConnection* tabClientConnection() const { return tabs_.clientConnection(); }
    CtrlServerTabServerStatus* tabServerStatus() const { return tabs_.serverStatus(); }
    CtrlPlavikAvailableCountries* plavikCountries() const { return tabs_.plavikCountries(); }
    // The selected server's connected clients, refilled with each of its status documents.
    CtrlClientConnectionStatus* clientConnectionStatus() const { return tabs_.clientConnectionStatus(); }

    // ---- the screens, made by init when the program has a widget application (null before):
    // ServerPageScreens, and the picker of ServerListModel

    TfoKovaServers* page() const { return screens_.page(); }
    ServerListView* serverListView() const { return screens_.listView(); }
    TfoNewIpServer* newIpServerDialog() const { return screens_.addressDialog(); }
    TfoServerList* serverListDialog() const { return screens_.discoveryDialog(); }
    // Kept current with the infos; placed nowhere by this object.
    TfoServerPicker* serverPicker() const { return model_.picker(); }

    // ---- what the live mode and the main controller use: ServerSessionList

    // The session list; never null.
    TKovaServerList* serverList() override;
    void refreshServerState() override;
    virtual std::vector<TKovaServer*> getServerList();
    virtual TKovaServer* managementServerOf(TKovaServer* server);
    virtual TKovaServer* resolveServer(TKovaServer* server);
    virtual void collectDevices(DeviceNames& names);
    virtual void collectIoDevices(DeviceNames& names);
    virtual bool allConnectedServersReady();
    // A session reported a change: refresh when it is listed.
    virtual void refreshIfListed(TKovaServer* server);
    // A session whose removal its server reported: removed, and the selection moved to a neighbour.
    virtual void removeServerAndReselect(TKovaServer* server);
    // The servers the discovery found (the caller holds the list's read lock); copies are kept for the
    // discovery dialog.
    virtual void discoveryFinished(const DeviceDescriptions& found);
    // The descriptions of the last discovery, in the order found.
    std::vector<std::pair<std::string, std::string>> discoveredServers() const { return screens_.discovered(); }
    int discoveryRuns() const { return screens_.discoveryRuns(); }

private:
    // The controller's own functions as each part takes them.
    ServerSessionList::Steps sessionSteps();
    ServerListModel::Steps modelSteps();
    ServerPageTabs::Steps tabSteps();
    ServerPageScreens::Steps screenSteps();
    SelectedServerSettings::Steps settingsSteps();
    ServersPageActions::Steps actionSteps();
    // The page, its tabs and the picker, once while the page lives.
    void createScreens();
    // The controller's and the tabs' modified flags cleared.
    void clearModified();

    TranscodeSettings transcodeSettings_;
    bool modified_ = false;
    bool readOnly_ = false;
    // Declared in the order the parts need each other; the screens go (with the tabs' views) before the
    // tabs, the infos after both, the sessions last.
    ServerSessionList sessions_;
    ServerListModel model_;
    ServerPageTabs tabs_;
    ServerPageScreens screens_;
    SelectedServerSettings settings_;
    ServersPageActions actions_;
};
