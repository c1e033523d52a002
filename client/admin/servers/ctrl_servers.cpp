// CtrlServers: its parts built and tied together, the calls handed to them, and the server reports.
#include "client/admin/servers/ctrl_servers.h"

#include "client/admin/servers/details/ctrl_servers_shared.h"
#include "client/admin/servers/kova_servers_page.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/delete_question.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/addresses/address_checks.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/logger/logger.h"

namespace {

using vms_common::kova_core_client::TKovaServer;
using vms_common::logger::Logger;

int serversRealMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text, int buttons)
{
    QCustomMessageBox box(icon, title, text, QMessageBox::StandardButtons(buttons));
    // The page's one Yes-or-No question asks whether to delete a server: No is its default, so that Return,
    // pressed by habit, keeps the server.
    if ((buttons & QMessageBox::No) != 0) {
        keepByDefault(box);
    }
    return box.exec();
}

using ctrl_servers_details::serversSkipped;
using ctrl_servers_details::serversTr;

}  // namespace

CtrlServers::CtrlServers(int commandPort)
    : sessions_(
          {transcodeSettings_, onSignalViewer, onServerText, onEventText, onSignal, onSaveServerList, onServerRemoved},
          sessionSteps(), commandPort),
      model_(sessions_.list(), sessions_.restartingIds(), transcodeSettings_, onSelectedServerChanged, modelSteps()),
      tabs_({*this, model_.infos(), askSaveChanges, onDatabaseOptions, onDatabaseStatus, onDatabaseNotification,
             onShowOpenConnections, selectCountries},
            tabSteps()),
      screens_({model_.infos(), askSaveChanges, startDiscovery, askAddress, openDiscovery}, screenSteps()),
      settings_({tabs_, sessions_, transcodeSettings_, model_.infos(), onSettingsSaved}, settingsSteps()),
      actions_({sessions_, model_, tabs_, *this}, actionSteps())
{
    messageBox = serversRealMessageBox;
    sendRestart = [](TKovaServer* server) {
        // The recording server offers no restart command to its clients; nothing is sent.
        Logger::instance().warningf("CtrlServers: server %s offers no restart command; it is not restarted",
                                    server != nullptr ? server->Host().c_str() : "");
        return false;
    };
    resolveAddress = [](const std::string& name) { return vms_common::kova_core::resolveIpv4Address(name); };
}

// The parts reach the controller's own functions, virtual ones included, so a subclass's are the ones they use.
// The steps only capture this object: none is called while the parts are built.
ServerSessionList::Steps CtrlServers::sessionSteps()
{
    ServerSessionList::Steps steps;
    steps.loadFromIni = [this](kova::TIniFile& ini) { loadFromIni(ini); };
    steps.addNewServer = [this](const std::string& host, int command, int stream) {
        return addNewServer(host, command, stream);
    };
    steps.connectServer = [this](TKovaServer* server) { connectServer(server); };
    steps.listChanged = [this] { rebuildServerInfos(); };
    return steps;
}

ServerListModel::Steps CtrlServers::modelSteps()
{
    ServerListModel::Steps steps;
    steps.selectServer = [this](int row) { selectServer(row); };
    steps.refresh = [this] { refresh(); };
    return steps;
}

ServerPageTabs::Steps CtrlServers::tabSteps()
{
    ServerPageTabs::Steps steps;
    steps.settingsChanged = [this](bool changed) { settingsChanged(changed); };
    steps.restartServer = [this] { restartSelectedServer(); };
    steps.applyLogin = [this] { applySelectedServerLogin(); };
    steps.refusalChanged = [this] {
        if (onRefusalChanged) {
            onRefusalChanged(refusal());
        }
    };
    return steps;
}

ServerPageScreens::Steps CtrlServers::screenSteps()
{
    ServerPageScreens::Steps steps;
    steps.selectServer = [this](int row) { selectServer(row); };
    steps.deleteSelected = [this] { serverDelete(); };
    steps.editSelected = [this] { editSelectedServer(); };
    steps.checkAddress = [this](const std::string& address) { return checkAddress(address); };
    steps.addDiscovered = [this](const std::vector<std::string>& addresses) { addDiscoveredServers(addresses); };
    return steps;
}

SelectedServerSettings::Steps CtrlServers::settingsSteps()
{
    SelectedServerSettings::Steps steps;
    steps.saveServerList = [this] { saveServerList(); };
    return steps;
}

ServersPageActions::Steps CtrlServers::actionSteps()
{
    ServersPageActions::Steps steps;
    steps.addNewServer = [this](const std::string& host, int command, int stream) {
        return addNewServer(host, command, stream);
    };
    steps.connectServer = [this](TKovaServer* server) { connectServer(server); };
    steps.selectServer = [this](int row) { selectServer(row); };
    steps.deleteServer = [this](TKovaServer* server) { deleteServer(server); };
    steps.saveServerList = [this] { saveServerList(); };
    steps.refresh = [this] { refresh(); };
    steps.clearModified = [this] { clearModified(); };
    return steps;
}

CtrlServers::~CtrlServers()
{
    // The screens go in the order they were made against: the dialogs, the picker, then the page with the
    // tabs' views.
    screens_.closeDialogs();
    model_.dropPicker();
    screens_.deletePage();
}

void CtrlServers::createScreens()
{
    if (screens_.page() != nullptr || !ServerPageScreens::widgetsAvailable()) {
        return;
    }
    model_.createPicker();
    screens_.create();
    TfoKovaServers& page = *screens_.page();
    tabs_.create(page, readOnly_);
    page.showFirstTab();
    page.hide();
}

void CtrlServers::init()
{
    createScreens();
    // The list itself needs no start-up: it is empty until the first login loads it.
    const std::string& folder =
        vms_common::kova_core_client::ClientEnvironment::instance().directories.settingsDirectory;
    if (!folder.empty()) {
        transcodeSettings_.setPath(folder + "transcodesettings.ini");
        transcodeSettings_.load();
    }
}

void CtrlServers::setClientIdentity(uint64_t clientId, const std::string& clientName)
{
    sessions_.setClientIdentity(clientId, clientName);
}

void CtrlServers::setUserServerHost(const std::string& host)
{
    sessions_.setUserServerHost(host);
}

void CtrlServers::setCommandPort(int port)
{
    sessions_.setCommandPort(port);
}

// ---- the server list

void CtrlServers::loadServerList(const std::string& iniText)
{
    sessions_.loadServerList(iniText);
}

void CtrlServers::loadFromIni(kova::TIniFile& ini)
{
    sessions_.loadFromIni(ini);
}

void CtrlServers::saveServerList()
{
    sessions_.saveServerList();
}

std::string CtrlServers::serverListText()
{
    return sessions_.serverListText();
}

void CtrlServers::connectAllServers()
{
    sessions_.connectAllServers();
}

void CtrlServers::connectServer(TKovaServer* server)
{
    sessions_.connectServer(server);
}

TKovaServer* CtrlServers::addNewServer(const std::string& host, int commandPort, int streamPort)
{
    return sessions_.addNewServer(host, commandPort, streamPort);
}

void CtrlServers::deleteServer(TKovaServer* server)
{
    sessions_.deleteServer(server);
}

void CtrlServers::clearServers()
{
    sessions_.clearServers();
}

// ---- selection and the server infos

void CtrlServers::selectServer(int row)
{
    model_.select(row);
}

void CtrlServers::selectFirstServer()
{
    if (sessions_.list().Count() > 0) {
        selectServer(0);
    }
}

void CtrlServers::selectLastServer()
{
    if (sessions_.list().Count() > 0) {
        selectServer(sessions_.list().Count() - 1);
    }
}

TKovaServer* CtrlServers::selectedServerObject()
{
    return model_.selectedServer();
}

int CtrlServers::selectedRow()
{
    return model_.selectedRow();
}

void CtrlServers::refresh()
{
    rebuildServerInfos();
    if (TKovaServer* server = selectedServerObject()) {
        if (onDatabaseStatus) {
            onDatabaseStatus(server->GetDatabaseOptions(), server->GetDatabaseStatus());
        }
    }
    // Looked up again: the database callback is the owner's.
    TKovaServer* server = selectedServerObject();
    const bool live = server != nullptr && server->IsConnected() && !isRestarting(server->UniqueId());
    tabs_.refresh(live ? server : nullptr);
    // What the server tabs showed is now the selected server's as it is: nothing is left unsaved.
    clearModified();
}

void CtrlServers::clearModified()
{
    modified_ = false;
    tabs_.clearModified();
}

void CtrlServers::settingsChanged(bool /*changed*/)
{
    modified_ = true;
    if (onModifiedChanged) {
        onModifiedChanged(true);
    } else {
        serversSkipped("onModifiedChanged");
    }
}

void CtrlServers::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    screens_.setReadOnly(readOnly);
    tabs_.setReadOnly(readOnly);
}

void CtrlServers::rebuildServerInfos()
{
    model_.rebuild();
}

// ---- page actions

void CtrlServers::addServerByAddress()
{
    actions_.addServerByAddress();
}

void CtrlServers::findServers()
{
    actions_.findServers();
}

void CtrlServers::addDiscoveredServers(const std::vector<std::string>& addresses)
{
    actions_.addDiscoveredServers(addresses);
}

void CtrlServers::editSelectedServer()
{
    actions_.editSelectedServer();
}

void CtrlServers::serverDelete()
{
    actions_.deleteSelectedServer();
}

void CtrlServers::restartSelectedServer()
{
    actions_.restartSelectedServer();
}

void CtrlServers::revertChanges()
{
    actions_.revertChanges();
}

void CtrlServers::applySelectedServerLogin()
{
    actions_.applySelectedServerLogin();
}

int32_t CtrlServers::checkAddress(const std::string& address)
{
    return actions_.checkAddress(address);
}

std::string CtrlServers::selectPlavikCountries(const std::string& names)
{
    return actions_.selectPlavikCountries(names);
}

// ---- server reports

void CtrlServers::settingsReceived(const std::string& uniqueId)
{
    refresh();
    if (!uniqueId.empty() && uniqueId == model_.selectedId()) {
        if (onSelectedServerChanged) {
            onSelectedServerChanged();
        } else {
            serversSkipped("onSelectedServerChanged");
        }
    }
}

void CtrlServers::systemStatusReceived(const std::string& xmlText)
{
    tabs_.systemStatusReceived(xmlText);
}

void CtrlServers::serverMessageReceived(TKovaServer* server)
{
    if (!sessions_.isListed(server)) {
        return;
    }
    const TKovaServer::ServerMessage message = server->GetServerMessage();
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (message.value) {
    case 1:
        icon = QMessageBox::Information;
        break;
    case 2:
        icon = QMessageBox::Warning;
        break;
    case 3:
        icon = QMessageBox::Critical;
        break;
    default:
        return;
    }
    const QString text = message.code == 1
                             ? serversTr("The setting changes are lost when the failover server starts the restore "
                                         "procedure.")
                             : serversTr("Unknown server message received.");
    messageBox(icon, serversTr("Server Message"), text, QMessageBox::Ok);
}

void CtrlServers::databaseOptionsReceived(TKovaServer* server)
{
    if (sessions_.isListed(server) && onDatabaseOptions) {
        onDatabaseOptions(server->GetDatabaseOptions());
    }
}

void CtrlServers::databaseStatusReceived(TKovaServer* server)
{
    if (sessions_.isListed(server) && onDatabaseStatus) {
        onDatabaseStatus(server->GetDatabaseOptions(), server->GetDatabaseStatus());
    }
}

void CtrlServers::databaseNotificationReceived(TKovaServer* server)
{
    if (sessions_.isListed(server) && onDatabaseNotification) {
        onDatabaseNotification(server->GetDatabaseNotification());
    }
}

void CtrlServers::requestClusterLists(TKovaServer* server)
{
    sessions_.requestClusterLists(server);
}

// ---- IServerCtrl

std::optional<SelectedServerInfo> CtrlServers::selectedServer()
{
    return settings_.describe(selectedServerObject());
}

std::optional<ClusterJoinRequest> CtrlServers::clusterJoinRequest(const std::string& host)
{
    return settings_.clusterJoinRequest(host);
}

bool CtrlServers::joinCluster(const std::string& managementAddress, uint16_t port, const SelectedServerInfo& server,
                              const std::string& userName, const std::string& password)
{
    return settings_.joinCluster(managementAddress, port, server, userName, password);
}

void CtrlServers::leaveCluster(const SelectedServerInfo& server)
{
    settings_.leaveCluster(server);
}

void CtrlServers::saveSettings()
{
    if (!settings_.save(selectedServerObject())) {
        // Not sent: the tabs keep their edits and the page stays modified, which the settings bar tells.
        return;
    }
    clearModified();
    // The list and the picker show the saved description at once.
    rebuildServerInfos();
}

void CtrlServers::setDatabaseOptions(const SelectedServerInfo& server,
                                     const vms_common::database::config::Options& options)
{
    settings_.setDatabaseOptions(server, options);
}

vms_common::database::config::Options CtrlServers::databaseOptions(const std::string& host)
{
    return settings_.databaseOptions(host);
}

bool CtrlServers::isDatabaseConnected(const std::string& host)
{
    return settings_.isDatabaseConnected(host);
}

// ---- what the live mode and the main controller use

vms_common::kova_core_client::TKovaServerList* CtrlServers::serverList()
{
    return &sessions_.list();
}

void CtrlServers::refreshServerState()
{
    refresh();
}

std::vector<TKovaServer*> CtrlServers::getServerList()
{
    return sessions_.managementServers();
}

TKovaServer* CtrlServers::managementServerOf(TKovaServer* server)
{
    return sessions_.managementServerOf(server);
}

TKovaServer* CtrlServers::resolveServer(TKovaServer* server)
{
    return sessions_.resolveServer(server);
}

void CtrlServers::collectDevices(DeviceNames& names)
{
    sessions_.collectDevices(names);
}

void CtrlServers::collectIoDevices(DeviceNames& names)
{
    sessions_.collectIoDevices(names);
}

bool CtrlServers::allConnectedServersReady()
{
    return sessions_.allConnectedServersReady();
}

void CtrlServers::refreshIfListed(TKovaServer* server)
{
    if (sessions_.isListed(server)) {
        refresh();
    }
}

void CtrlServers::removeServerAndReselect(TKovaServer* server)
{
    int row = -1;
    {
        kova::TReadLocker reader(*sessions_.list().lock);
        row = server != nullptr ? sessions_.list().IndexOf(server) : -1;
        if (row < 0) {
            return;
        }
        model_.setSelectedId(server->UniqueId());
    }
    deleteServer(server);
    selectServer(ServerListModel::rowAfterRemoval(row, sessions_.list().Count()));
    applySelectedServerLogin();
}

void CtrlServers::discoveryFinished(const DeviceDescriptions& found)
{
    screens_.discoveryFinished(found);
}
