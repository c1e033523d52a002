// CtrlServers: its screens and the server tabs, the selection, the server infos the list screens show and the
// page's actions.
#include "client/admin/servers/ctrl_servers.h"

#include "client/admin/servers/details/ctrl_servers_shared.h"
#include "client/admin/servers/kova_servers_page.h"
#include "client/admin/servers/new_ip_server_dialog.h"
#include "client/admin/servers/server_discovery_dialog.h"
#include "client/admin/servers/server_list_view.h"
#include "client/admin/servers/server_picker.h"
#include "client/admin/servers/tabs/client_connection_status_view.h"
#include "client/admin/servers/tabs/ctrl_plavik_countries.h"
#include "client/admin/servers/tabs/ctrl_server_tab_advanced.h"
#include "client/admin/servers/tabs/ctrl_server_tab_client_connection.h"
#include "client/admin/servers/tabs/ctrl_server_tab_general.h"
#include "client/admin/servers/tabs/ctrl_server_tab_server_status.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/messages/server_message_handler.h"
#include "common/link_records/status/system_status_document.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/addresses/address_checks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/model/server/kova_settings.h"
#include "common/model/server/server_info_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/management_server_resolver.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/os/os_utilities.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLayout>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

using vms_common::kova_core_client::TKovaServer;
using vms_common::logger::Logger;

int serversRealMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text, int buttons)
{
    QCustomMessageBox box(icon, title, text, QMessageBox::StandardButtons(buttons));
    return box.exec();
}

// A server with its info record as read in one pass; the order is worked out on these, so that each server
// is read once and the sort moves two pointers instead of two copied texts.
struct ServersSortEntry {
    TKovaServer* server = nullptr;
    std::unique_ptr<vms_common::kova_core::KovaServerInfo> info;
};

// The order of the server infos: description in natural order, byte-equal descriptions by host.
bool serversSortBefore(const ServersSortEntry& a, const ServersSortEntry& b)
{
    if (a.info->description != b.info->description) {
        return kova::naturalLess(a.info->description, b.info->description);
    }
    return kova::naturalLess(a.info->host, b.info->host);
}

using ctrl_servers_details::serversSkipped;
using ctrl_servers_details::serversTr;

}  // namespace

CtrlServers::CtrlServers(int commandPort)
    : alive_(std::make_shared<CtrlServers*>(this)),
      servers_(std::make_unique<TKovaServerList>(
          std::make_unique<vms_common::kova_core_client::ClientServerMessageHandler>())),
      networkAdapters_(std::make_unique<vms_common::network::TNetworkAdapterList>(true)),
      resolver_(std::make_unique<vms_common::kova_core_client::ManagementServerResolver>(servers_.get(),
                                                                                         networkAdapters_.get())),
      commandPort_(commandPort), serverInfos_(std::make_unique<vms_common::kova_core::TKovaServerInfoList>(1))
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

CtrlServers::~CtrlServers()
{
    // Functions still posted to the UI thread find this object gone.
    alive_.reset();
    newIpServerDialog_.reset();
    serverListDialog_.reset();
    if (serverPicker_) {
        QObject::disconnect(pickerGone_);
        serverInfos_->removeView(serverPicker_.get());
        serverPicker_.reset();
    }
    if (page_ != nullptr) {
        TfoKovaServers* page = page_;
        forgetScreens();
        delete page;
    }
}

void CtrlServers::forgetScreens()
{
    for (GenericView* view : screenViews_) {
        serverInfos_->removeView(view);
    }
    screenViews_.clear();
    QObject::disconnect(pageGone_);
    page_ = nullptr;
    serverListView_ = nullptr;
}

void CtrlServers::createScreens()
{
    if (page_) {
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        Logger::instance().info("CtrlServers::init: no widget application; the servers page is not made");
        return;
    }
    serverPicker_ = std::make_unique<TfoServerPicker>();
    serverInfos_->addView(serverPicker_.get());
    serverPicker_->onServerActivated = [this](int index) { selectServer(index); };
    // The main window's server picker frame takes the picker as its child, and may go first: then the
    // picker is no longer this controller's to delete.
    pickerGone_ = QObject::connect(serverPicker_.get(), &QObject::destroyed, [this] {
        serverInfos_->removeView(serverPicker_.get());
        (void)serverPicker_.release();
    });
    page_ = new TfoKovaServers();
    serverListView_ = new ServerListView(page_->listFrame());
    page_->listFrame()->layout()->addWidget(serverListView_);
    screenViews_ = {page_, serverListView_};
    for (GenericView* view : screenViews_) {
        serverInfos_->addView(view);
    }
    pageGone_ = QObject::connect(page_, &QObject::destroyed, [this] { forgetScreens(); });
    ServerListView& view = *serverListView_;
    view.onBeforeServerChange = [this] {
        if (!askSaveChanges) {
            return 0;
        }
        QString text;
        int buttons = 0;
        return askSaveChanges(text, buttons);
    };
    view.onSearchTextChanged = [this] {
        serverInfos_->notifyViews(vms_common::kova_core::TKovaServerInfoList::kSelectionChanged);
    };
    view.onCurrentServerChanged = [this] { selectServer(serverListView_->currentRow()); };
    view.onDeleteKeyPressed = [this] { serverDelete(); };
    view.onItemDoubleClicked = [this] { editSelectedServer(); };
    newIpServerDialog_ = std::make_unique<TfoNewIpServer>();
    newIpServerDialog_->checkAddress = [this](const std::string& address) { return checkAddress(address); };
    newIpServerDialog_->hide();
    if (!askAddress) {
        askAddress = [this](const std::string& address, std::string& accepted) {
            const bool confirmed = newIpServerDialog_->execWithAddress(QString::fromStdString(address));
            accepted = kova::trim(newIpServerDialog_->address().toStdString());
            return confirmed && !accepted.empty();
        };
    }
    serverListDialog_ = std::make_unique<TfoServerList>();
    serverListDialog_->init();
    serverListDialog_->hide();
    serverListDialog_->isAddressAcceptable = [this](const std::string& address) {
        return isAddressAcceptable(address);
    };
    serverListDialog_->onOk = [this] { addDiscoveredServers(serverListDialog_->selectedAddresses()); };
    serverListDialog_->onFind = [this] {
        if (startDiscovery) {
            startDiscovery();
        } else {
            serversSkipped("startDiscovery");
        }
    };
    if (!openDiscovery) {
        openDiscovery = [this] { serverListDialog_->execSearch(); };
    }
    createTabs();
    page_->showFirstTab();
    page_->hide();
}

void CtrlServers::createTabs()
{
    tabGeneral_ = std::make_unique<CtrlServerTabGeneral>(this);
    tabGeneral_->onSettingsChanged = [this](bool changed) { settingsChanged(changed); };
    tabGeneral_->setParentWidget(page_->generalFrame());
    tabGeneral_->init(serverInfos_.get());
    if (!onDatabaseOptions) {
        onDatabaseOptions = [this](const vms_common::database::config::Options& options) {
            tabGeneral_->databaseOptionsReceived(options);
        };
    }
    if (!onDatabaseStatus) {
        onDatabaseStatus = [this](const vms_common::database::config::Options& options, bool connected) {
            tabGeneral_->setDatabaseStatus(connected, options);
        };
    }
    if (!onDatabaseNotification) {
        onDatabaseNotification = [this](const vms_common::database::config::Notification& notice) {
            tabGeneral_->showDatabaseNotification(notice);
        };
    }

    tabAdvanced_ = std::make_unique<CtrlServerTabAdvanced>();
    tabAdvanced_->onRestartServer = [this] { restartSelectedServer(); };
    tabAdvanced_->onSettingsChanged = [this](bool changed) { settingsChanged(changed); };
    tabAdvanced_->setParentWidget(page_->advancedFrame());
    tabAdvanced_->init();
    tabAdvanced_->setSettings(nullptr, false);

    tabClientConnection_ = std::make_unique<CtrlServerTabClientConnection>();
    tabClientConnection_->onSettingsChanged = [this](bool changed) { settingsChanged(changed); };
    tabClientConnection_->onLoginChanged = [this] { applySelectedServerLogin(); };
    tabClientConnection_->onAskSaveChanges = [this](const QString& text,
                                                    const QFlags<QMessageBox::StandardButton>& buttons) {
        if (!askSaveChanges) {
            return 0;
        }
        QString question = text;
        int asked = static_cast<int>(buttons);
        return askSaveChanges(question, asked);
    };
    tabClientConnection_->setParentWidget(page_->clientSettingsFrame());
    tabClientConnection_->init(serverInfos_.get());

    clientConnectionStatus_ =
        std::make_unique<CtrlClientConnectionStatus>(std::make_unique<ClientConnectionStatusView>());
    clientConnectionStatus_->init();
    if (!onShowOpenConnections) {
        onShowOpenConnections = [this] { clientConnectionStatus_->showDialog(); };
    }

    tabServerStatus_ = std::make_unique<CtrlServerTabServerStatus>();
    tabServerStatus_->onShowOpenConnections = [this] {
        if (onShowOpenConnections) {
            onShowOpenConnections();
        } else {
            serversSkipped("onShowOpenConnections");
        }
    };
    tabServerStatus_->setParentWidget(page_->serverStatusFrame());
    tabServerStatus_->init();

    plavikCountries_ = std::make_unique<CtrlPlavikAvailableCountries>();
    plavikCountries_->placeView(page_->plavikFrame());
    plavikCountries_->init();
    plavikCountries_->onModified = [this](bool changed) { settingsChanged(changed); };
    plavikCountries_->setReadOnly(readOnly_);
    if (!selectCountries) {
        selectCountries = [this](const std::string& names) { return plavikCountries_->selectCountries(names); };
    }
}

void CtrlServers::refreshTabs()
{
    TKovaServer* server = selectedServerObject();
    const bool live = server != nullptr && server->IsConnected() && !isRestarting(server->UniqueId());
    if (tabGeneral_) {
        tabGeneral_->refreshClusterStatus();
    }
    if (tabAdvanced_) {
        if (live) {
            tabAdvanced_->setSettings(server->settings.get(), server->serverSettingsFlag.load());
        } else {
            tabAdvanced_->setSettings(nullptr, false);
        }
    }
    if (!live) {
        if (clientConnectionStatus_) {
            clientConnectionStatus_->update(nullptr);
        }
        if (tabServerStatus_) {
            tabServerStatus_->clear();
        }
    }
    if (plavikCountries_) {
        // Without a live server the list is empty rather than the previous server's: a click on that list
        // would otherwise be saved into this server's settings.
        kova::StringList installed;
        kova::StringList active;
        if (live && server->settings) {
            vms_common::kova_core::TKovaSettings& settings = *server->settings;
            settings.lockRead();
            installed.setDelimitedText(settings.PlavikInstalledCountries->getText(), ",");
            active.setDelimitedText(settings.PlavikAvailableCountries->getText(), ",");
            settings.unlockRead();
        }
        plavikCountries_->setCountries(installed, active);
        plavikCountries_->modified = false;
    }
}

void CtrlServers::clearModified()
{
    modified_ = false;
    if (tabGeneral_) {
        tabGeneral_->modified = false;
    }
    if (tabAdvanced_) {
        tabAdvanced_->modified = false;
    }
    if (tabClientConnection_) {
        tabClientConnection_->modified = false;
    }
    if (plavikCountries_) {
        plavikCountries_->modified = false;
    }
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
    clientId_ = clientId;
    clientName_ = clientName;
}

void CtrlServers::setUserServerHost(const std::string& host)
{
    userServerHost_ = host;
}

void CtrlServers::setCommandPort(int port)
{
    commandPort_ = port;
}

// ---- selection

void CtrlServers::selectServer(int row)
{
    std::string uniqueId;
    {
        kova::TReadLocker reader(*servers_->lock);
        if (row != -1) {
            if (row < 0 || row >= servers_->Count()) {
                throw std::out_of_range("CtrlServers::selectServer: row " + std::to_string(row) + " of " +
                                        std::to_string(servers_->Count()));
            }
            uniqueId = (*servers_)[static_cast<size_t>(row)]->UniqueId();
        }
    }
    if (uniqueId == selectedServerId_) {
        return;
    }
    selectedServerId_ = uniqueId;
    refresh();
    if (onSelectedServerChanged) {
        onSelectedServerChanged();
    } else {
        serversSkipped("onSelectedServerChanged");
    }
}

void CtrlServers::selectFirstServer()
{
    if (servers_->Count() > 0) {
        selectServer(0);
    }
}

void CtrlServers::selectLastServer()
{
    if (servers_->Count() > 0) {
        selectServer(servers_->Count() - 1);
    }
}

TKovaServer* CtrlServers::selectedServerObject()
{
    if (selectedServerId_.empty()) {
        return nullptr;
    }
    return servers_->FindByUniqueId(selectedServerId_);
}

int CtrlServers::selectedRow()
{
    if (selectedServerId_.empty()) {
        return -1;
    }
    kova::TReadLocker reader(*servers_->lock);
    for (int row = 0; row < servers_->Count(); ++row) {
        if ((*servers_)[static_cast<size_t>(row)]->UniqueId() == selectedServerId_) {
            return row;
        }
    }
    return -1;
}

void CtrlServers::refresh()
{
    rebuildServerInfos();
    if (TKovaServer* server = selectedServerObject()) {
        if (onDatabaseStatus) {
            onDatabaseStatus(server->GetDatabaseOptions(), server->GetDatabaseStatus());
        }
    }
    refreshTabs();
    // What the server tabs showed is now the selected server's as it is: nothing is left unsaved.
    clearModified();
}

int CtrlServers::rowAfterRemoval(int row, int count)
{
    if (count == 0) {
        return -1;
    }
    return row < count ? row : row - 1;
}

void CtrlServers::applySelectedServerLogin()
{
    TKovaServer* server = selectedServerObject();
    if (server == nullptr) {
        return;
    }
    const ServerTabClientConnectionView* clientView = tabClientConnection_ ? tabClientConnection_->view() : nullptr;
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
    saveServerList();
    server->Disconnect(1);
    connectServer(server);
    refresh();
}

// ---- settings, read-only state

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
    if (page_) {
        page_->readOnly = readOnly;
        serverListView_->readOnly = readOnly;
    }
    if (plavikCountries_) {
        plavikCountries_->setReadOnly(readOnly);
    }
}

// ---- the server infos

std::unique_ptr<vms_common::kova_core::KovaServerInfo> CtrlServers::serverInfoOf(const TKovaServer& server) const
{
    auto info = std::make_unique<vms_common::kova_core::KovaServerInfo>();
    info->uniqueId = server.ServerId();
    info->id = server.UniqueId();
    info->host = server.Host();
    info->description = server.GetDescription();
    info->version = server.GetServerVersion();
    info->versionDetail = server.GetGreetingId();
    info->managementAddress = server.GetManagementServerAddress();
    const TranscodeSettings::Value transcoding = transcodeSettings_.get(info->host);
    info->transcodeEnabled = transcoding.enabled;
    info->transcodeBandwidth = transcoding.bandwidth;
    info->connected = server.IsConnected();
    info->authenticated = server.IsLoggedIn();
    info->restarting = restartingIds_.count(info->id) != 0;
    info->ioDeviceCount = server.GetIoDeviceCount();
    info->intercomCount = server.GetIntercomCount();
    info->cameraCount = server.GetCameraCount();
    TKovaServer::LoginAs login = server.GetLoginAs();
    info->loginAs = login.active;
    info->entryName = std::move(login.host);
    info->port = login.port;
    info->userId = std::move(login.userId);
    info->userName = std::move(login.username);
    return info;
}

void CtrlServers::rebuildServerInfos()
{
    // Every server is read once, under the shared lock, into its info record; the order is worked out on
    // those records, so that the network, engine and task threads wait on the exclusive lock only while
    // the order is applied. The list changes only on this thread, so the records still name the listed
    // sessions when the order is applied.
    std::vector<ServersSortEntry> order;
    {
        kova::TReadLocker reader(*servers_->lock);
        order.reserve(servers_->size());
        for (TKovaServer* server : *servers_) {
            order.push_back({server, serverInfoOf(*server)});
        }
    }
    std::stable_sort(order.begin(), order.end(), serversSortBefore);
    {
        const auto start = std::chrono::steady_clock::now();
        kova::TWriteLocker writer(*servers_->lock);
        if (order.size() == servers_->size()) {
            for (size_t index = 0; index < order.size(); ++index) {
                (*servers_)[index] = order[index].server;
            }
        }
        lastWriteLockNanoseconds_ =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    }
    vms_common::kova_core::TKovaServerInfoList& infos = *serverInfos_;
    infos.clear();
    int selectedIndex = -1;
    for (ServersSortEntry& entry : order) {
        if (!selectedServerId_.empty() && entry.info->id == selectedServerId_) {
            selectedIndex = infos.items->Count();
        }
        infos.items->Add(entry.info.release());
    }
    const bool blocked = infos.notificationsBlocked;
    infos.notificationsBlocked = true;
    if (selectedIndex >= 0) {
        infos.selectIndex(selectedIndex);
    } else {
        infos.current = nullptr;
    }
    infos.notificationsBlocked = blocked;
    infos.notifyViews(vms_common::kova_core::TKovaServerInfoList::kSelectionChanged);
}

// ---- page actions

bool CtrlServers::askSaveStops()
{
    if (!askSaveChanges) {
        return false;
    }
    QString text;
    int buttons = 0;
    return askSaveChanges(text, buttons) == kAnswerCancel;
}

bool CtrlServers::exportActive(TKovaServer* server)
{
    bool active = false;
    if (isExportActive && server != nullptr) {
        isExportActive(server->ServerId(), active);
    }
    return active;
}

void CtrlServers::addServerByAddress()
{
    if (askSaveStops()) {
        return;
    }
    std::string address;
    if (!askAddress || !askAddress(std::string(), address)) {
        return;
    }
    TKovaServer* server = nullptr;
    {
        kova::TWriteLocker writer(*servers_->lock);
        server = addNewServer(address, kDefaultCommandPort, kDefaultStreamPort);
    }
    connectServer(server);
    selectServer(servers_->Count() - 1);
    applySelectedServerLogin();
}

void CtrlServers::findServers()
{
    if (askSaveStops()) {
        return;
    }
    if (startDiscovery) {
        startDiscovery();
    } else {
        serversSkipped("startDiscovery");
    }
    if (openDiscovery) {
        openDiscovery();
    }
}

void CtrlServers::addDiscoveredServers(const std::vector<std::string>& addresses)
{
    for (const std::string& address : addresses) {
        TKovaServer* server = nullptr;
        {
            kova::TWriteLocker writer(*servers_->lock);
            server = addNewServer(address, kDefaultCommandPort, kDefaultStreamPort);
        }
        connectServer(server);
    }
    if (servers_->Count() > 0) {
        selectServer(servers_->Count() - 1);
    }
    applySelectedServerLogin();
}

void CtrlServers::editSelectedServer()
{
    TKovaServer* server = selectedServerObject();
    if (server == nullptr || exportActive(server)) {
        return;
    }
    const std::string oldHost = server->Host();
    std::string address;
    if (!askAddress || !askAddress(oldHost, address) || kova::sameText(address, oldHost)) {
        return;
    }
    // The server keeps its id, so the selection and the roles still find it, and its own login, which the
    // operator entered for it and not for its address.
    const std::string uniqueId = server->UniqueId();
    const TKovaServer::LoginAs login = server->GetLoginAs();
    removeServer(server);
    TKovaServer* edited = nullptr;
    {
        kova::TWriteLocker writer(*servers_->lock);
        edited = addNewServer(address, kDefaultCommandPort, kDefaultStreamPort);
        edited->SetUniqueId(uniqueId);
        TKovaServer::LoginAs carried = login;
        // A login host that was the old address follows the server to its new one.
        if (kova::sameText(carried.host, oldHost)) {
            carried.host = address;
        }
        edited->SetLoginAs(carried);
    }
    connectServer(edited);
    if (roleUpdater != nullptr) {
        roleUpdater->update(uniqueId, address);
    }
    selectById(uniqueId);
    applySelectedServerLogin();
}

void CtrlServers::serverDelete()
{
    try {
        TKovaServer* server = selectedServerObject();
        if (server != nullptr) {
            if (exportActive(server)) {
                messageBox(QMessageBox::Warning, serversTr("Warning"), serversTr("Export is active for this server!"),
                           QMessageBox::Ok);
            } else if (messageBox(QMessageBox::Warning, QString(),
                                  serversTr("Are you sure you want to delete this server?"),
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
                const int row = selectedRow();
                const std::string uniqueId = server->UniqueId();
                deleteServer(server);
                if (roleUpdater != nullptr) {
                    roleUpdater->remove(uniqueId);
                }
                selectServer(rowAfterRemoval(row, servers_->Count()));
                applySelectedServerLogin();
            }
        }
    } catch (...) {
        vms_common::logger::logCaughtException("serverDelete");
    }
    // The remaining servers learn that the client's list changed, also when nothing was deleted.
    kova::TReadLocker reader(*servers_->lock);
    for (TKovaServer* server : *servers_) {
        server->SendCommand(kCmdServerListChanged);
    }
}

void CtrlServers::restartSelectedServer()
{
    if (askSaveStops()) {
        return;
    }
    TKovaServer* server = selectedServerObject();
    if (server == nullptr) {
        return;
    }
    if (sendRestart && sendRestart(server)) {
        restartingIds_.insert(server->UniqueId());
    }
    refresh();
}

void CtrlServers::revertChanges()
{
    if (TKovaServer* server = selectedServerObject()) {
        server->Disconnect(1);
        connectServer(server);
    }
    clearModified();
}

std::string CtrlServers::selectPlavikCountries(const std::string& names)
{
    if (!selectCountries) {
        serversSkipped("selectCountries");
        return names;
    }
    return selectCountries(names);
}

int32_t CtrlServers::checkAddress(const std::string& address)
{
    const std::string resolved = resolveAddress ? resolveAddress(kova::trim(address))
                                                : vms_common::kova_core::resolveIpv4Address(kova::trim(address));
    kova::StringList hosts;
    {
        kova::TReadLocker reader(*servers_->lock);
        for (TKovaServer* server : *servers_) {
            hosts.add(server->Host());
        }
    }
    return vms_common::kova_core::checkNewAddress(hosts, resolved, vms_common::kova_core::AddressCheckIpMode);
}
