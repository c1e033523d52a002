// ServersPageActions: what the operator does on the servers page (the settings bar's tool buttons, the list
// view and the dialogs): add a server by address or from a discovery, edit the selected server's address,
// delete it, restart it, revert its edits, apply its login, and the address check of the dialogs.
//
//   ServersPageActions actions(context, steps);
//   actions.addServerByAddress();   // the save question, the address dialog, the new server selected
//
// Each action that leaves the selected server first asks the save question; its Cancel stops the action.
// The steps are the servers controller's own functions, so a subclass's addNewServer, connectServer,
// selectServer and deleteServer are the ones an action reaches. UI thread only.
#pragma once

#include "client/admin/servers/ctrl_servers_hooks.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ServerListModel;
class ServerPageTabs;
class ServerSessionList;

namespace vms_common::kova_core_client {
class TKovaServer;
}

class ServersPageActions {
public:
    using TKovaServer = vms_common::kova_core_client::TKovaServer;

    // The answer of askSaveChanges that stops the action.
    static constexpr int kAnswerCancel = 0x400000;
    // Sent bare to every remaining server after a deletion.
    static constexpr uint32_t kCmdServerListChanged = 0x400300CA;

    // What the owner holds and the actions read: the sessions, the selection, the tabs (for the login the
    // client connection tab holds) and the owner's callbacks and seams.
    struct Context {
        ServerSessionList& sessions;
        ServerListModel& model;
        const ServerPageTabs& tabs;
        const CtrlServersHooks& hooks;
    };
    // The owner's own steps.
    struct Steps {
        std::function<TKovaServer*(const std::string& host, int commandPort, int streamPort)> addNewServer;
        std::function<void(TKovaServer* server)> connectServer;
        std::function<void(int row)> selectServer;
        std::function<void(TKovaServer* server)> deleteServer;
        std::function<void()> saveServerList;
        std::function<void()> refresh;
        // The controller's and the tabs' modified flags cleared.
        std::function<void()> clearModified;
    };

    ServersPageActions(Context context, Steps steps);

    void addServerByAddress();
    void findServers();
    // The addresses the discovery dialog's operator chose, in order: each added and connected, the last one
    // selected.
    void addDiscoveredServers(const std::vector<std::string>& addresses);
    // A new address: the server keeps its id and its login (a login host that was the old address follows
    // it); nothing while an export of it is active, or for the same address in other letter case.
    void editSelectedServer();
    // Asks before; refused while an export of it is active. The remaining servers are told the list changed
    // (also when nothing was deleted).
    void deleteSelectedServer();
    void restartSelectedServer();
    void revertChanges();
    // The selected server stores the list and connects again with its login (the client connection tab's
    // when it is this server's).
    void applySelectedServerLogin();
    // 0 acceptable, 1 nothing resolved, 2 already listed (also as another address of this computer), 4 no
    // valid IPv4 address.
    int32_t checkAddress(const std::string& address);
    // The chosen names, or the input when there is no country-pack dialog.
    std::string selectPlavikCountries(const std::string& names);

private:
    // askSaveChanges with an empty text and no buttons; Cancel stops the caller.
    bool askSaveStops();
    bool exportActive(TKovaServer* server);
    // A new session of the address with the default ports, connected.
    void addConnected(const std::string& address);

    Context context_;
    Steps steps_;
};
