#include "client/admin/servers/servers_page_actions.h"

#include "client/admin/servers/details/ctrl_servers_shared.h"
#include "client/admin/servers/server_list_model.h"
#include "client/admin/servers/server_page_tabs.h"
#include "client/admin/servers/server_session_list.h"
#include "client/admin/servers/tabs/ctrl_server_tab_client_connection.h"
#include "client/admin/servers/tabs/server_tab_client_connection_view.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/addresses/address_checks.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/logger/logger_exception.h"

#include <utility>

namespace {

using ctrl_servers_details::serversSkipped;
using ctrl_servers_details::serversTr;

}  // namespace

ServersPageActions::ServersPageActions(Context context, Steps steps) : context_(context), steps_(std::move(steps))
{
}

bool ServersPageActions::askSaveStops()
{
    if (!context_.hooks.askSaveChanges) {
        return false;
    }
    QString text;
    int buttons = 0;
    return context_.hooks.askSaveChanges(text, buttons) == kAnswerCancel;
}

bool ServersPageActions::exportActive(TKovaServer* server)
{
    bool active = false;
    if (context_.hooks.isExportActive && server != nullptr) {
        context_.hooks.isExportActive(server->ServerId(), active);
    }
    return active;
}

void ServersPageActions::addConnected(const std::string& address)
{
    TKovaServer* server = nullptr;
    {
        kova::TWriteLocker writer(*context_.sessions.list().lock);
        server =
            steps_.addNewServer(address, ServerSessionList::kDefaultCommandPort, ServerSessionList::kDefaultStreamPort);
    }
    steps_.connectServer(server);
}

void ServersPageActions::addServerByAddress()
{
    if (askSaveStops()) {
        return;
    }
    std::string address;
    if (!context_.hooks.askAddress || !context_.hooks.askAddress(std::string(), address)) {
        return;
    }
    addConnected(address);
    steps_.selectServer(context_.sessions.list().Count() - 1);
    applySelectedServerLogin();
}

void ServersPageActions::findServers()
{
    if (askSaveStops()) {
        return;
    }
    if (context_.hooks.startDiscovery) {
        context_.hooks.startDiscovery();
    } else {
        serversSkipped("startDiscovery");
    }
    if (context_.hooks.openDiscovery) {
        context_.hooks.openDiscovery();
    }
}

void ServersPageActions::addDiscoveredServers(const std::vector<std::string>& addresses)
{
    for (const std::string& address : addresses) {
        addConnected(address);
    }
    if (context_.sessions.list().Count() > 0) {
        steps_.selectServer(context_.sessions.list().Count() - 1);
    }
    applySelectedServerLogin();
}

void ServersPageActions::editSelectedServer()
{
    TKovaServer* server = context_.model.selectedServer();
    if (server == nullptr || exportActive(server)) {
        return;
    }
    const std::string oldHost = server->Host();
    std::string address;
    if (!context_.hooks.askAddress || !context_.hooks.askAddress(oldHost, address) ||
        kova::sameText(address, oldHost)) {
        return;
    }
    // The server keeps its id, so the selection and the roles still find it, and its own login, which the
    // operator entered for it and not for its address.
    const std::string uniqueId = server->UniqueId();
    const TKovaServer::LoginAs login = server->GetLoginAs();
    context_.sessions.removeServer(server);
    TKovaServer* edited = nullptr;
    {
        kova::TWriteLocker writer(*context_.sessions.list().lock);
        edited =
            steps_.addNewServer(address, ServerSessionList::kDefaultCommandPort, ServerSessionList::kDefaultStreamPort);
        edited->SetUniqueId(uniqueId);
        TKovaServer::LoginAs carried = login;
        // A login host that was the old address follows the server to its new one.
        if (kova::sameText(carried.host, oldHost)) {
            carried.host = address;
        }
        edited->SetLoginAs(carried);
    }
    steps_.connectServer(edited);
    if (context_.hooks.roleUpdater != nullptr) {
        context_.hooks.roleUpdater->update(uniqueId, address);
    }
    context_.model.selectById(uniqueId);
    applySelectedServerLogin();
}

void ServersPageActions::deleteSelectedServer()
{
    const CtrlServersHooks& hooks = context_.hooks;
    try {
        TKovaServer* server = context_.model.selectedServer();
        if (server != nullptr) {
            if (exportActive(server)) {
                hooks.messageBox(QMessageBox::Warning, serversTr("Warning"),
                                 serversTr("Export is active for this server!"), QMessageBox::Ok);
            } else if (hooks.messageBox(QMessageBox::Warning, QString(),
                                        serversTr("Are you sure you want to delete this server?"),
                                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
                const int row = context_.model.selectedRow();
                const std::string uniqueId = server->UniqueId();
                steps_.deleteServer(server);
                if (hooks.roleUpdater != nullptr) {
                    hooks.roleUpdater->remove(uniqueId);
                }
                steps_.selectServer(ServerListModel::rowAfterRemoval(row, context_.sessions.list().Count()));
                applySelectedServerLogin();
            }
        }
    } catch (...) {
        vms_common::logger::logCaughtException("serverDelete");
    }
    // The remaining servers learn that the client's list changed, also when nothing was deleted.
    kova::TReadLocker reader(*context_.sessions.list().lock);
    for (TKovaServer* server : context_.sessions.list()) {
        server->Commands().SendCommand(kCmdServerListChanged);
    }
}

void ServersPageActions::restartSelectedServer()
{
    if (askSaveStops()) {
        return;
    }
    TKovaServer* server = context_.model.selectedServer();
    if (server == nullptr) {
        return;
    }
    if (context_.hooks.sendRestart && context_.hooks.sendRestart(server)) {
        context_.sessions.markRestarting(server->UniqueId());
    }
    steps_.refresh();
}

void ServersPageActions::revertChanges()
{
    if (TKovaServer* server = context_.model.selectedServer()) {
        server->Connection().Disconnect(1);
        steps_.connectServer(server);
    }
    steps_.clearModified();
}

void ServersPageActions::applySelectedServerLogin()
{
    TKovaServer* server = context_.model.selectedServer();
    if (server == nullptr) {
        return;
    }
    const CtrlServerTabClientConnection* tab = context_.tabs.clientConnection();
    const ServerTabClientConnectionView* clientView = tab != nullptr ? tab->view() : nullptr;
    // The tab's record is taken only when it is this server's: one left from another server would hand
    // that server's login to this one.
    if (clientView != nullptr && clientView->loginEntryId() == server->UniqueId()) {
        const ServerLoginInfo record = clientView->loginInfo();
        TKovaServer::LoginAs login;
        login.active = record.authenticated;
        login.host = record.host.empty() ? server->Host() : record.host;
        login.port = record.port;
        login.userId = record.userId;
        login.username = record.userName;
        server->SetLoginAs(login);
    }
    steps_.saveServerList();
    server->Connection().Disconnect(1);
    steps_.connectServer(server);
    steps_.refresh();
}

std::string ServersPageActions::selectPlavikCountries(const std::string& names)
{
    if (!context_.hooks.selectCountries) {
        serversSkipped("selectCountries");
        return names;
    }
    return context_.hooks.selectCountries(names);
}

int32_t ServersPageActions::checkAddress(const std::string& address)
{
    const std::string resolved = context_.hooks.resolveAddress
                                     ? context_.hooks.resolveAddress(kova::trim(address))
                                     : vms_common::kova_core::resolveIpv4Address(kova::trim(address));
    kova::StringList hosts;
    {
        kova::TReadLocker reader(*context_.sessions.list().lock);
        for (TKovaServer* server : context_.sessions.list()) {
            hosts.add(server->Host());
        }
    }
    return vms_common::kova_core::checkNewAddress(hosts, resolved, vms_common::kova_core::AddressCheckIpMode);
}
