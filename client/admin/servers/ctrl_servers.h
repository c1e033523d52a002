// CtrlServers: the client's owner of its recording servers: the list of server sessions that the live mode
// and every setup screen use, loaded from the logged-in user's stored server list and stored back, each
// session connected with the login method of the current login, and the servers page that shows them.
//
//   CtrlServers servers(commandPort);                  // cheap: no connection, no window
//   servers.onSaveServerList = [&](const std::string& text) { userServer.sendServerList(text); };
//   servers.onServerRemoved = [&](uint64_t id) { liveMode.forgetServer(id); };
//   servers.init();
//   ...after every login (UI thread):
//   servers.serverSessions().setUserServerHost(userServerConnection.getHost());
//   servers.serverSessions().loadServerList(userSettingText);   // replaces every session
//   servers.serverSessions().connectAllServers();
//   servers.selectFirstServer();
//   ...at the logout:
//   servers.serverSessions().clearServers();
//
//   servers.sessions().completeSignalNames(signal);   // a part's own call, through its accessor
//
// It builds its parts and ties them together; each is a class of its own that documents its functions
// (ServerSessionList also the stored list's format), and the callers reach it through its accessor. The
// owner's callbacks and the screens' seams are in CtrlServersHooks. What is left here is what spans the parts
// (a refresh, the selection's ends, the reports of the servers, the page's modified and read-only state).
// The live mode and the main controller reach the sessions through serverSessions(), so that their tests can
// stand a recording IServerSessions in for the list; what they reach here is virtual for the same reason.
// Everything here runs on the UI thread.
#pragma once

#include "client/admin/servers/ctrl_servers_hooks.h"
#include "client/admin/servers/selected_server_settings.h"
#include "client/admin/servers/server_list_model.h"
#include "client/admin/servers/server_page_screens.h"
#include "client/admin/servers/server_page_tabs.h"
#include "client/admin/servers/server_session_list.h"
#include "client/admin/servers/server_sessions.h"
#include "client/admin/servers/servers_page_actions.h"
#include "client/admin/servers/transcode_settings.h"
#include "common/server_link/server/server_connection_status.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CtrlServers : public vms_common::kova_core_client::IServerStateController, public CtrlServersHooks {
public:
    using TKovaServer = vms_common::kova_core_client::TKovaServer;
    using TKovaServerList = vms_common::kova_core_client::TKovaServerList;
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

    // ---- the parts, for their own calls (each documents its functions)

    // The sessions and the stored list: the identity, the user server's host and the command port, a load,
    // a store, a connection, a removal, the lookups in the sessions (completeSignalNames, isRestarting).
    ServerSessionList& sessions() { return sessions_; }
    const ServerSessionList& sessions() const { return sessions_; }
    // The sessions as the live mode and the main controller reach them: the list above, or the stand-in
    // this object was made with.
    IServerSessions& serverSessions() { return serverSessions_; }
    // The selection (select, selectedServer, selectedId, selectedRow), the server infos and the picker.
    ServerListModel& model() { return model_; }
    const ServerListModel& model() const { return model_; }
    // The server tabs (made by init with the screens, null before), their refusal and the management status.
    ServerPageTabs& tabs() { return tabs_; }
    const ServerPageTabs& tabs() const { return tabs_; }
    // The page, its list view, the address and discovery dialogs (made by init when the program has a
    // widget application, null before) and the last discovery's results.
    ServerPageScreens& screens() { return screens_; }
    const ServerPageScreens& screens() const { return screens_; }
    // The selected server's settings: the IServerCtrl the tabs and the database dialog hold (its save, the
    // cluster and database requests).
    SelectedServerSettings& settings() { return settings_; }
    const SelectedServerSettings& settings() const { return settings_; }
    // The page's buttons and dialogs: add, find, edit, delete, restart, revert, the login, the address check.
    ServersPageActions& actions() { return actions_; }
    const ServersPageActions& actions() const { return actions_; }
    TranscodeSettings& transcodeSettings() { return transcodeSettings_; }

    // Once, after the owner installed the callbacks and the client identity: the screens, when the program
    // has a widget application, and the per-host transcoding file.
    virtual void init();

    // The session list; never null.
    TKovaServerList* serverList() override;

    // ---- selection and the page's state

    virtual void selectFirstServer();
    virtual void selectLastServer();
    // The infos again, the selected server's database state to onDatabaseStatus, the tabs again; nothing is
    // left modified.
    virtual void refresh();
    void refreshServerState() override;
    bool isModified() const { return modified_; }
    // A tab reports an edit (true) or that its edit was taken back (false: the page stays modified while
    // another tab holds an edit).
    void settingsChanged(bool changed);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }

    // ---- server reports (UI thread, from the main controller's dispatcher)

    // A server's settings arrived: refresh, and the selection's owner is told when it is the selected one.
    void settingsReceived(const std::string& uniqueId);
    // Shows the server's last message in a box of its severity (1 information, 2 warning, 3 critical).
    void serverMessageReceived(TKovaServer* server);
    // A listed server's database state to onDatabaseOptions, onDatabaseStatus, onDatabaseNotification.
    void databaseOptionsReceived(TKovaServer* server);
    void databaseStatusReceived(TKovaServer* server);
    void databaseNotificationReceived(TKovaServer* server);
    // A session reported a change: refresh when it is listed.
    virtual void refreshIfListed(TKovaServer* server);
    // A session whose removal its server reported: removed, and the selection moved to a neighbour.
    virtual void removeServerAndReselect(TKovaServer* server);

protected:
    // The live mode's and the main controller's calls of the sessions go to the stand-in, which outlives
    // this object; the parts keep their own list.
    CtrlServers(int commandPort, IServerSessions& serverSessions);

private:
    // The stand-in, or the list itself when it is null.
    CtrlServers(int commandPort, IServerSessions* standIn);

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
    // Declared in the order the parts need each other: the settings, which the tabs hold as their
    // IServerCtrl, before the tabs. The screens go (with the tabs' views) before the tabs, the infos after
    // both, the sessions last.
    ServerSessionList sessions_;
    ServerListModel model_;
    SelectedServerSettings settings_;
    ServerPageTabs tabs_;
    ServerPageScreens screens_;
    ServersPageActions actions_;
    IServerSessions& serverSessions_;
};
