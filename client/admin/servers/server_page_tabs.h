// ServerPageTabs: the servers page's tabs for the selected server: General, Advanced, Client connection and
// Server status, the installed country packs, and the connected-clients dialog of the status tab. Each
// tab's controller puts its view into its frame of the page; the tabs show the selected server's state, keep
// their own modified flags, and hand their edits and requests to the owner's steps.
//
//   ServerPageTabs tabs(context, steps);
//   tabs.create(*page, readOnly);      // the controllers with their views in the page's frames
//   tabs.refresh(liveServer);          // null: no connected server, the tabs show nothing of one
//
// UI thread only.
#pragma once

#include "client/admin/servers/tabs/server_ctrl_interface.h"

#include <QFlags>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class CtrlClientConnectionStatus;
class CtrlPlavikAvailableCountries;
class CtrlServerTabAdvanced;
class CtrlServerTabClientConnection;
class CtrlServerTabGeneral;
class CtrlServerTabServerStatus;
class TfoKovaServers;

namespace vms_common::kova_core {
class TKovaServerInfoList;
}
namespace vms_common::kova_core_client {
class TKovaServer;
}

class ServerPageTabs {
public:
    // What the owner holds and the tabs read; the database callbacks, onShowOpenConnections and
    // selectCountries are installed by create when empty.
    struct Context {
        // The selected server's settings and requests, for the general tab.
        IServerCtrl& serverCtrl;
        vms_common::kova_core::TKovaServerInfoList& infos;
        const std::function<int(QString& text, int& buttons)>& askSaveChanges;
        std::function<void(const vms_common::database::config::Options& options)>& onDatabaseOptions;
        std::function<void(const vms_common::database::config::Options& options, bool connected)>& onDatabaseStatus;
        std::function<void(const vms_common::database::config::Notification& notice)>& onDatabaseNotification;
        std::function<void()>& onShowOpenConnections;
        std::function<std::string(const std::string& names)>& selectCountries;
    };
    // The owner's own steps.
    struct Steps {
        // A tab reports an edit (always with true).
        std::function<void(bool changed)> settingsChanged;
        std::function<void()> restartServer;
        // The client connection tab's login was changed and is to be applied.
        std::function<void()> applyLogin;
        // What a tab's fields refuse changed (refusal()).
        std::function<void()> refusalChanged;
    };

    ServerPageTabs(Context context, Steps steps);
    ~ServerPageTabs();
    ServerPageTabs(const ServerPageTabs&) = delete;
    ServerPageTabs& operator=(const ServerPageTabs&) = delete;

    // The controllers with their views in the page's frames, and their callbacks. Once.
    void create(TfoKovaServers& page, bool readOnly);
    // The reason of the first field of the general, then the advanced tab that refuses its input; empty when
    // every field takes its input.
    QString refusal() const;
    // The selected server's state pushed into the tabs; null when no server is selected, connected and up.
    void refresh(vms_common::kova_core_client::TKovaServer* liveServer);
    // Every tab's modified flag cleared.
    void clearModified();
    // Whether any tab holds an edit.
    bool isModified() const;
    void setReadOnly(bool readOnly);
    // A server's status document: the management-connection status text for the general tab, the status tab
    // and the connected clients.
    void systemStatusReceived(const std::string& xmlText);
    const std::string& managementConnectionStatus() const { return managementConnectionStatus_; }

    // Null before create.
    CtrlServerTabGeneral* general() const { return general_.get(); }
    CtrlServerTabAdvanced* advanced() const { return advanced_.get(); }
    CtrlServerTabClientConnection* clientConnection() const { return clientConnection_.get(); }
    CtrlServerTabServerStatus* serverStatus() const { return serverStatus_.get(); }
    CtrlPlavikAvailableCountries* plavikCountries() const { return plavikCountries_.get(); }
    CtrlClientConnectionStatus* clientConnectionStatus() const { return clientConnectionStatus_.get(); }

private:
    Context context_;
    Steps steps_;
    // Its view lives in the page's "General" frame and follows the infos.
    std::unique_ptr<CtrlServerTabGeneral> general_;
    // Its view lives in the page's "Advanced" frame.
    std::unique_ptr<CtrlServerTabAdvanced> advanced_;
    // Its view lives in the page's "Client settings" frame and follows the infos.
    std::unique_ptr<CtrlServerTabClientConnection> clientConnection_;
    // Its view lives in the page's "Server Status" frame.
    std::unique_ptr<CtrlServerTabServerStatus> serverStatus_;
    // Its list lives in the page's "Installed Plavik Countries" frame; its dialog serves selectCountries.
    std::unique_ptr<CtrlPlavikAvailableCountries> plavikCountries_;
    // Its dialog is a window of its own, shown from the "Server Status" tab.
    std::unique_ptr<CtrlClientConnectionStatus> clientConnectionStatus_;
    std::string managementConnectionStatus_;
};
