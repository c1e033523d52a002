// The client's owner of its recording servers: the list of server sessions that the live mode and every
// setup screen use, loaded from the logged-in user's stored server list and stored back, each session
// connected with the login method of the current login.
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
// Stored list: an ini text, one section per server named by its host as entered, with the keys "id",
// "Description", "CommandPort", "LoginAs", "Port", "UserId", "Username" (written by the session) and
// "StreamPort" (read only). The server on the user server's own computer is stored under the loopback
// address, so that the list finds it from any computer: storing names its section 127.0.0.1, loading gives
// the sections 127.0.0.1 and "localhost" the user server's host.
//
// Everything here runs on the UI thread. The session list is shared with the network, engine and task
// threads: it is walked under its shared lock and changed under its exclusive lock; sessions are stopped
// (their threads joined) before they are deleted, and their callbacks only post or call the owner's
// callbacks. The operations the live mode and the main controller use are virtual, so that their tests
// can stand a recording subclass in for it.
#pragma once

#include "client/admin/servers/tabs/server_ctrl_interface.h"
#include "client/admin/servers/transcode_settings.h"
#include "common/base/lists/typed_list.h"
#include "common/http/user_management/role_updater.h"
#include "common/server_link/server/server_connection_status.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CtrlClientConnectionStatus;
class CtrlPlavikAvailableCountries;
class CtrlServerTabAdvanced;
class CtrlServerTabClientConnection;
class CtrlServerTabGeneral;
class CtrlServerTabServerStatus;
class GenericView;
class ServerListView;
class TfoKovaServers;
class TfoNewIpServer;
class TfoServerList;
class TfoServerPicker;

namespace kova {
class TIniFile;
}
namespace vms_common::network {
class TNetworkAdapterList;
}
namespace vms_common::kova_core {
class TDeviceDescription;
class TKovaSettings;
class TKovaServerInfoList;
struct KovaServerInfo;
}  // namespace vms_common::kova_core
namespace vms_common::kova_core_types {
struct TDeviceNameLookup;
}
namespace vms_common::kova_core_client {
class ManagementServerResolver;
class SignalViewer;
class TKovaServer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

// The roles that name servers follow their edits and deletions (the role administration implements it).
class IServerRoleUpdater {
public:
    virtual ~IServerRoleUpdater() = default;
    virtual void update(const std::string& uniqueId, const std::string& newAddress) = 0;
    virtual void remove(const std::string& uniqueId) = 0;
};

// The role administration of the user server logged in to: each call starts its own worker and returns.
class ServerRoleUpdater : public IServerRoleUpdater {
public:
    void update(const std::string& uniqueId, const std::string& newAddress) override
    {
        vms_common::user_management_client::RoleUpdater::update(uniqueId, newAddress);
    }
    void remove(const std::string& uniqueId) override
    {
        vms_common::user_management_client::RoleUpdater::remove(uniqueId);
    }
};

class CtrlServers : public vms_common::kova_core_client::IServerStateController, public IServerCtrl {
public:
    using TKovaServer = vms_common::kova_core_client::TKovaServer;
    using TKovaServerList = vms_common::kova_core_client::TKovaServerList;
    // A camera-name or I/O-device-name list of the main controller (its DeviceNameList).
    using DeviceNames = kova::TSharedSafeTypedList<vms_common::kova_core_types::TDeviceNameLookup*>;
    using DeviceDescriptions = kova::TSharedSafeTypedList<vms_common::kova_core::TDeviceDescription*>;

    // Ports of a stored entry without (or with an unusable) "CommandPort" or "StreamPort".
    static constexpr int kDefaultCommandPort = 51410;
    static constexpr int kDefaultStreamPort = 51411;
    // A stored list is taken up to this many sections; the rest are logged, kept and stored back as they
    // came, so that nothing of the user's list is lost.
    static constexpr size_t kMaxServerSections = 1024;
    // The answer of askSaveChanges that stops the action.
    static constexpr int kAnswerCancel = 0x400000;
    // Sent bare to every remaining server after a deletion.
    static constexpr uint32_t kCmdServerListChanged = 0x400300CA;
    static constexpr uint32_t kCmdJoinCluster = 0x40110179;
    static constexpr uint32_t kCmdLeaveCluster = 0x4011017A;
    // The posted-object codes of the UI thread's hand-over.
    static constexpr int kPostRunFunction = 112;
    static constexpr int kPostThumbnailImage = 118;
    static constexpr int kPostPreviewImage = 119;

    // The command port every session connects to (the command line's). Builds no connection and no window.
    explicit CtrlServers(int commandPort = kDefaultCommandPort);
    // Stops and deletes every session.
    ~CtrlServers() override;
    CtrlServers(const CtrlServers&) = delete;
    CtrlServers& operator=(const CtrlServers&) = delete;

    // Once, after the owner installed the callbacks and the client identity.
    virtual void init();
    // The identity every new session presents to its server.
    virtual void setClientIdentity(uint64_t clientId, const std::string& clientName);
    virtual void setUserServerHost(const std::string& host);
    std::string userServerHost() const { return userServerHost_; }
    virtual void setCommandPort(int port);
    int commandPort() const { return commandPort_; }

    // ---- the server list

    // Replaces every session by the sessions of the stored text (plain, or enciphered with the site key
    // set), after the loopback rule.
    virtual void loadServerList(const std::string& iniText);
    // The part of loadServerList that replaces the sessions. An exception is logged; the sessions made
    // until then stay, and saveServerList refuses to store the list until a load succeeds.
    virtual void loadFromIni(kova::TIniFile& ini);
    // Writes the stored text (plain) and hands it to onSaveServerList.
    virtual void saveServerList();
    // The stored text as saveServerList hands it on; empty while storing is refused.
    std::string serverListText();
    virtual void connectAllServers();
    // Connects one session with the current login: single sign-on, a token, the session's own "LoginAs"
    // login, or user name and password; returns at once (the outcome comes as server events).
    virtual void connectServer(TKovaServer* server);
    // A new session appended to the list, not connected; each of its connections asks for the server
    // settings, the device list and the profile list. The caller holds the list's exclusive lock.
    virtual TKovaServer* addNewServer(const std::string& host, int commandPort, int streamPort);
    // Removes one session: stopped, reported to onServerRemoved, then deleted under the exclusive lock.
    virtual void deleteServer(TKovaServer* server);
    // At the logout: every session logged out, reported to onServerRemoved, stopped and deleted.
    virtual void clearServers();

    // ---- selection (rows of the list, in list order)

    // -1 selects none; a row outside the list throws std::out_of_range.
    virtual void selectServer(int row);
    virtual void selectFirstServer();
    virtual void selectLastServer();
    std::string selectedServerId() const { return selectedServerId_; }
    // The selected session; null when none.
    TKovaServer* selectedServerObject();
    // The selection's row; -1 when none.
    int selectedRow();
    virtual void refresh();
    bool isModified() const { return modified_; }
    // A tab reports an edit (always with true).
    void settingsChanged(bool changed);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }

    // ---- the server infos: one summary per server, in the list's order, the model of the list screens

    vms_common::kova_core::TKovaServerInfoList& serverInfos() { return *serverInfos_; }
    // Orders the servers by description (natural order), equal descriptions by host, and rebuilds the infos;
    // the selected server's info becomes current; the views are notified with item 3.
    void rebuildServerInfos();
    // The longest time the last rebuild held the list's exclusive lock, in nanoseconds.
    int64_t lastRebuildWriteLockNanoseconds() const { return lastWriteLockNanoseconds_; }

    // ---- page actions (the settings bar's tool buttons, the list view, the dialogs)

    void addServerByAddress();
    void findServers();
    // The addresses the discovery dialog's operator chose, in order.
    void addDiscoveredServers(const std::vector<std::string>& addresses);
    void editSelectedServer();
    void serverDelete();
    void restartSelectedServer();
    void revertChanges();
    // The selected server stores the list and connects again with its login.
    void applySelectedServerLogin();
    // The address dialogs' check: 0 acceptable, 1 nothing resolved, 2 already listed (also as another
    // address of this computer), 4 no valid IPv4 address.
    int32_t checkAddress(const std::string& address);
    bool isAddressAcceptable(const std::string& address) { return checkAddress(address) == 0; }
    // The country-pack dialog preselected with the comma-separated names: the chosen names, or the input
    // when cancelled or when there is no country-pack dialog.
    std::string selectPlavikCountries(const std::string& names);
    // The servers the operator restarted and that have not reconnected since.
    bool isRestarting(const std::string& uniqueId) const { return restartingIds_.count(uniqueId) != 0; }

    // ---- server reports (UI thread, from the main controller's dispatcher)

    // A server's settings arrived: refresh, and the selection's owner is told when it is the selected one.
    void settingsReceived(const std::string& uniqueId);
    // A server's status document: the management-connection status text is kept for the general tab.
    void systemStatusReceived(const std::string& xmlText);
    std::string managementConnectionStatus() const { return managementConnectionStatus_; }
    // Shows the server's last message in a box of its severity (1 information, 2 warning, 3 critical).
    void serverMessageReceived(TKovaServer* server);
    void databaseOptionsReceived(TKovaServer* server);
    void databaseStatusReceived(TKovaServer* server);
    void databaseNotificationReceived(TKovaServer* server);
    // Start-up requests 0 and 2 to the server's management server and each server it manages, then 3 to
    // the first of them.
    void requestClusterLists(TKovaServer* server);

    // ---- IServerCtrl

    std::optional<SelectedServerInfo> selectedServer() override;
    std::optional<ClusterJoinRequest> clusterJoinRequest(const std::string& host) override;
    bool joinCluster(const std::string& managementAddress, uint16_t port, const SelectedServerInfo& server,
                     const std::string& userName, const std::string& password) override;
    void leaveCluster(const SelectedServerInfo& server) override;
    void saveSettings() override;
    void setDatabaseOptions(const SelectedServerInfo& server,
                            const vms_common::database::config::Options& options) override;
    vms_common::database::config::Options databaseOptions(const std::string& host) override;
    bool isDatabaseConnected(const std::string& host) override;

    TranscodeSettings& transcodeSettings() { return transcodeSettings_; }

    // ---- the server tabs, made by init with the screens (null before)

    CtrlServerTabGeneral* tabGeneral() const { return tabGeneral_.get(); }
    CtrlServerTabAdvanced* tabAdvanced() const { return tabAdvanced_.get(); }
    CtrlServerTabClientConnection* tabClientConnection() const { return tabClientConnection_.get(); }
    CtrlServerTabServerStatus* tabServerStatus() const { return tabServerStatus_.get(); }
    CtrlPlavikAvailableCountries* plavikCountries() const { return plavikCountries_.get(); }
    // The selected server's connected clients, refilled with each of its status documents.
    CtrlClientConnectionStatus* clientConnectionStatus() const { return clientConnectionStatus_.get(); }
    // Opens the selected server's connected clients (the connected-clients dialog unless replaced).
    std::function<void()> onShowOpenConnections;

    // ---- the screens, made by init when the program has a widget application (null before)

    // The settings bar's page area may take the page as its child: the page then goes with the area.
    TfoKovaServers* page() const { return page_; }
    // Owned by the page.
    ServerListView* serverListView() const { return serverListView_; }
    TfoNewIpServer* newIpServerDialog() const { return newIpServerDialog_.get(); }
    TfoServerList* serverListDialog() const { return serverListDialog_.get(); }
    // Kept current with the infos; placed nowhere by this object.
    TfoServerPicker* serverPicker() const { return serverPicker_.get(); }

    // ---- what the live mode and the main controller use

    // The session list; never null.
    TKovaServerList* serverList() override;
    void refreshServerState() override;
    // Every management server that some listed session names, each once, in order of first appearance.
    virtual std::vector<TKovaServer*> getServerList();
    // The management server of the session; null when none is listed.
    virtual TKovaServer* managementServerOf(TKovaServer* server);
    // The listed session that stands for the server: itself for a loopback host; else the session of its
    // host, and for an address of this computer without one, the session at the loopback address or the
    // loopback host name; null when none.
    virtual TKovaServer* resolveServer(TKovaServer* server);
    // The list emptied and refilled with every device (or I/O device) of every session, in list order. The
    // caller holds the list's write lock.
    virtual void collectDevices(DeviceNames& names);
    virtual void collectIoDevices(DeviceNames& names);
    // True when every connected session has delivered its device list (sessions not connected do not
    // count).
    virtual bool allConnectedServersReady();
    // A session reported a change: refresh when it is listed.
    virtual void refreshIfListed(TKovaServer* server);
    // A session whose removal its server reported: removed, and the selection moved to a neighbour.
    virtual void removeServerAndReselect(TKovaServer* server);
    // The servers the discovery found (the caller holds the list's read lock); copies are kept for the
    // discovery dialog.
    virtual void discoveryFinished(const DeviceDescriptions& found);
    // The descriptions of the last discovery, in the order found.
    std::vector<std::pair<std::string, std::string>> discoveredServers() const;

    // ---- callbacks (empty at construction; each called only when set, an empty one is logged)

    std::function<void(uint64_t serverId, bool& active)> isExportActive;
    std::function<void(vms_common::kova_core_client::SignalViewer*)> onSignalViewer;
    std::function<void(const std::string& iniText)> onSaveServerList;
    // On a session's network thread.
    std::function<void(const std::string& text)> onServerText;
    std::function<void(vms_common::kova_core_client::SignalViewer*)> onSignal;
    std::function<int(QString& text, int& buttons)> askSaveChanges;
    std::function<void(uint64_t serverId)> onServerRemoved;
    std::function<void()> startDiscovery;
    std::function<void()> onSelectedServerChanged;
    std::function<void(bool modified)> onModifiedChanged;
    std::function<void(vms_common::kova_core::TKovaSettings* settings)> onSettingsSaved;
    // The database state for the general tab (installed by it).
    std::function<void(const vms_common::database::config::Options& options)> onDatabaseOptions;
    std::function<void(const vms_common::database::config::Options& options, bool connected)> onDatabaseStatus;
    std::function<void(const vms_common::database::config::Notification& notice)> onDatabaseNotification;
    // Not owned; null: the roles are not told.
    IServerRoleUpdater* roleUpdater = nullptr;

    // ---- the screens' seams: the real boxes and dialogs unless replaced (tests replace them)

    // A modal box: the icon, title, text and QMessageBox buttons; answers the button clicked.
    std::function<int(QMessageBox::Icon icon, const QString& title, const QString& text, int buttons)> messageBox;
    // The address dialog opened with the address (empty: a new server); true with the accepted address.
    std::function<bool(const std::string& address, std::string& accepted)> askAddress;
    // Opens the discovery dialog in its searching state; its OK hands the chosen addresses to
    // addDiscoveredServers.
    std::function<void()> openDiscovery;
    // The country-pack dialog (the country-pack controller's unless replaced): the chosen names.
    std::function<std::string(const std::string& names)> selectCountries;
    // Sends the restart request; false when it could not be sent.
    std::function<bool(TKovaServer* server)> sendRestart;
    // The first IPv4 address of the name, empty when none (the system resolver unless replaced).
    std::function<std::string(const std::string& name)> resolveAddress;

private:
    // The server's info record as the list screens show it.
    std::unique_ptr<vms_common::kova_core::KovaServerInfo> serverInfoOf(const TKovaServer& server) const;
    // The stored text of the list; false (logged) while storing is refused. Under listFileMutex_.
    bool buildServerListText(std::string& text);
    // The server's signal, on its network thread: completed and handed on on the UI thread.
    void signalReceived(std::unique_ptr<vms_common::kova_core_client::SignalViewer> viewer);
    void completeSignal(vms_common::kova_core_client::SignalViewer& viewer);
    void selectById(const std::string& uniqueId);
    // The page and the list view, their registration with the infos and the list view's callbacks.
    void createScreens();
    // The tabs' controllers with their views in the page's frames, and their callbacks.
    void createTabs();
    // The selected server's state pushed into the tabs.
    void refreshTabs();
    // The tabs' modified flags cleared with the controller's.
    void clearModified();
    void forgetScreens();
    // The listed server of the host (ManagementServerResolver::findServer); null when none.
    TKovaServer* findServerByHost(const std::string& host);
    bool isListed(const TKovaServer* server);
    // askSaveChanges with an empty text and no buttons; Cancel stops the caller.
    bool askSaveStops();
    bool exportActive(TKovaServer* server);
    // Stops the session and reports it, then deletes it under the exclusive lock, keeping the others'
    // order.
    void removeServer(TKovaServer* server);
    // The row to select after the row was removed from a list now n long.
    static int rowAfterRemoval(int row, int count);
    void reportRemoved(const std::vector<uint64_t>& serverIds);

    // Shared with the functions posted to the UI thread: they run only while this object lives.
    std::shared_ptr<CtrlServers*> alive_;
    std::unique_ptr<TKovaServerList> servers_;
    std::unique_ptr<vms_common::network::TNetworkAdapterList> networkAdapters_;
    std::unique_ptr<vms_common::kova_core_client::ManagementServerResolver> resolver_;
    // Serialises loading and storing of the list.
    std::mutex listFileMutex_;
    std::string userServerHost_;
    int commandPort_ = kDefaultCommandPort;
    bool modified_ = false;
    uint64_t clientId_ = 0;
    std::string clientName_;
    std::string selectedServerId_;
    // False after a load that failed part-way: storing the partial list would overwrite the user's whole
    // list on the user server.
    bool listComplete_ = true;
    // The stored sections beyond kMaxServerSections, written back unchanged. Guarded by listFileMutex_.
    std::unique_ptr<kova::TIniFile> surplusSections_;
    std::unique_ptr<vms_common::kova_core::TKovaServerInfoList> serverInfos_;
    // Owned by this object until a parent takes it; cleared (and its views unregistered) when it goes.
    TfoKovaServers* page_ = nullptr;
    std::vector<GenericView*> screenViews_;
    QMetaObject::Connection pageGone_;
    QMetaObject::Connection pickerGone_;
    std::unique_ptr<TfoNewIpServer> newIpServerDialog_;
    std::unique_ptr<TfoServerList> serverListDialog_;
    std::unique_ptr<TfoServerPicker> serverPicker_;
    // Not owned: a child of the page's list frame.
    ServerListView* serverListView_ = nullptr;
    TranscodeSettings transcodeSettings_;
    // Its view lives in the page's "General" frame and follows serverInfos_.
    std::unique_ptr<CtrlServerTabGeneral> tabGeneral_;
    // Its view lives in the page's "Advanced" frame.
    std::unique_ptr<CtrlServerTabAdvanced> tabAdvanced_;
    // Its view lives in the page's "Client settings" frame and follows serverInfos_.
    std::unique_ptr<CtrlServerTabClientConnection> tabClientConnection_;
    // Its view lives in the page's "Server Status" frame.
    std::unique_ptr<CtrlServerTabServerStatus> tabServerStatus_;
    // Its list lives in the page's "Installed Plavik Countries" frame; its dialog serves selectCountries.
    std::unique_ptr<CtrlPlavikAvailableCountries> plavikCountries_;
    // Its dialog is a window of its own, shown from the "Server Status" tab.
    std::unique_ptr<CtrlClientConnectionStatus> clientConnectionStatus_;
    std::set<std::string> restartingIds_;
    std::string managementConnectionStatus_;
    bool readOnly_ = false;
    int64_t lastWriteLockNanoseconds_ = 0;
    // Name and address of each server of the last discovery.
    std::vector<std::pair<std::string, std::string>> discovered_;
};
