// CtrlServers: its parts built and tied together, what spans them, the sessions' seams and the server reports.
#include "client/admin/servers/ctrl_servers.h"

#include "client/admin/servers/details/ctrl_servers_shared.h"
#include "client/admin/servers/kova_servers_page.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/delete_question.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/addresses/address_checks.h"
#include "common/model/environment/client_environment.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/logger/logger.h"

namespace {

using vms_common::kova_core_client::TKovaServer;
namespace kova_server = vms_common::kova_core_client::kova_server;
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

CtrlServers::CtrlServers(int commandPort) : CtrlServers(commandPort, nullptr)
{
}

CtrlServers::CtrlServers(int commandPort, IServerSessions& serverSessions) : CtrlServers(commandPort, &serverSessions)
{
}

CtrlServers::CtrlServers(int commandPort, IServerSessions* standIn)
    : sessions_(
          {transcodeSettings_, onSignalViewer, onServerText, onEventText, onSignal, onSaveServerList, onServerRemoved},
          sessionSteps(), commandPort),
      model_(sessions_.list(), sessions_.restartingIds(), transcodeSettings_, onSelectedServerChanged, modelSteps()),
      settings_({tabs_, sessions_, transcodeSettings_, model_.infos(), onSettingsSaved}, settingsSteps()),
      tabs_({settings_, model_.infos(), askSaveChanges, onDatabaseOptions, onDatabaseStatus, onDatabaseNotification,
             onShowOpenConnections, selectCountries},
            tabSteps()),
      screens_({model_.infos(), askSaveChanges, startDiscovery, askAddress, openDiscovery}, screenSteps()),
      actions_({sessions_, model_, tabs_, *this}, actionSteps()),
      serverSessions_(standIn != nullptr ? *standIn : static_cast<IServerSessions&>(sessions_))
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

// The steps tie the parts to each other and to the controller's own functions; refresh is virtual, so a
// subclass's is the one the parts reach.
// The steps only capture this object: none is called while the parts are built.
ServerSessionList::Steps CtrlServers::sessionSteps()
{
    ServerSessionList::Steps steps;
    steps.loadFromIni = [this](kova::TIniFile& ini) { sessions_.loadFromIni(ini); };
    steps.addNewServer = [this](const std::string& host, int command, int stream) {
        return sessions_.addNewServer(host, command, stream);
    };
    steps.connectServer = [this](TKovaServer* server) { sessions_.connectServer(server); };
    steps.listChanged = [this] { model_.rebuild(); };
    return steps;
}

ServerListModel::Steps CtrlServers::modelSteps()
{
    ServerListModel::Steps steps;
    steps.selectServer = [this](int row) { model_.select(row); };
    steps.refresh = [this] { refresh(); };
    return steps;
}

ServerPageTabs::Steps CtrlServers::tabSteps()
{
    ServerPageTabs::Steps steps;
    steps.settingsChanged = [this](bool changed) { settingsChanged(changed); };
    steps.restartServer = [this] { actions_.restartSelectedServer(); };
    steps.applyLogin = [this] { actions_.applySelectedServerLogin(); };
    steps.refusalChanged = [this] {
        if (onRefusalChanged) {
            onRefusalChanged(tabs_.refusal());
        }
    };
    return steps;
}

ServerPageScreens::Steps CtrlServers::screenSteps()
{
    ServerPageScreens::Steps steps;
    steps.selectServer = [this](int row) { model_.select(row); };
    steps.deleteSelected = [this] { actions_.deleteSelectedServer(); };
    steps.editSelected = [this] { actions_.editSelectedServer(); };
    steps.checkAddress = [this](const std::string& address) { return actions_.checkAddress(address); };
    steps.addDiscovered = [this](const std::vector<std::string>& addresses) {
        actions_.addDiscoveredServers(addresses);
    };
    return steps;
}

SelectedServerSettings::Steps CtrlServers::settingsSteps()
{
    SelectedServerSettings::Steps steps;
    steps.saveServerList = [this] { sessions_.saveServerList(); };
    steps.selected = [this] { return model_.selectedServer(); };
    steps.saved = [this] {
        clearModified();
        // The list and the picker show the saved description at once.
        model_.rebuild();
    };
    return steps;
}

ServersPageActions::Steps CtrlServers::actionSteps()
{
    ServersPageActions::Steps steps;
    steps.addNewServer = [this](const std::string& host, int command, int stream) {
        return sessions_.addNewServer(host, command, stream);
    };
    steps.connectServer = [this](TKovaServer* server) { sessions_.connectServer(server); };
    steps.selectServer = [this](int row) { model_.select(row); };
    steps.deleteServer = [this](TKovaServer* server) { sessions_.deleteServer(server); };
    steps.saveServerList = [this] { sessions_.saveServerList(); };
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

vms_common::kova_core_client::TKovaServerList* CtrlServers::serverList()
{
    return &sessions_.list();
}

// ---- selection and the page's state

void CtrlServers::selectFirstServer()
{
    if (sessions_.list().Count() > 0) {
        model_.select(0);
    }
}

void CtrlServers::selectLastServer()
{
    if (sessions_.list().Count() > 0) {
        model_.select(sessions_.list().Count() - 1);
    }
}

void CtrlServers::refresh()
{
    model_.rebuild();
    if (TKovaServer* server = model_.selectedServer()) {
        if (onDatabaseStatus) {
            onDatabaseStatus(server->Lists().GetDatabaseOptions(), server->Lists().GetDatabaseStatus());
        }
    }
    // Looked up again: the database callback is the owner's.
    TKovaServer* server = model_.selectedServer();
    const bool live =
        server != nullptr && server->Connection().IsConnected() && !sessions_.isRestarting(server->UniqueId());
    tabs_.refresh(live ? server : nullptr);
    // What the server tabs showed is now the selected server's as it is: nothing is left unsaved.
    clearModified();
}

void CtrlServers::refreshServerState()
{
    refresh();
}

void CtrlServers::clearModified()
{
    modified_ = false;
    tabs_.clearModified();
}

void CtrlServers::settingsChanged(bool changed)
{
    // A tab whose edit was taken back leaves the page unchanged unless another tab holds one.
    modified_ = changed || tabs_.isModified();
    if (onModifiedChanged) {
        onModifiedChanged(modified_);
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

void CtrlServers::serverMessageReceived(TKovaServer* server)
{
    if (!sessions_.isListed(server)) {
        return;
    }
    const kova_server::ServerMessage message = server->Lists().GetServerMessage();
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
        onDatabaseOptions(server->Lists().GetDatabaseOptions());
    }
}

void CtrlServers::databaseStatusReceived(TKovaServer* server)
{
    if (sessions_.isListed(server) && onDatabaseStatus) {
        onDatabaseStatus(server->Lists().GetDatabaseOptions(), server->Lists().GetDatabaseStatus());
    }
}

void CtrlServers::databaseNotificationReceived(TKovaServer* server)
{
    if (sessions_.isListed(server) && onDatabaseNotification) {
        onDatabaseNotification(server->Lists().GetDatabaseNotification());
    }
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
    sessions_.deleteServer(server);
    model_.select(ServerListModel::rowAfterRemoval(row, sessions_.list().Count()));
    actions_.applySelectedServerLogin();
}
