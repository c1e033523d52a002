#include "client/admin/servers/ctrl_servers.h"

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
#include "common/marshalling/nvpacket/marshalling_nv_visitors.h"
#include "common/model/addresses/address_checks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/discovery/device_description.h"
#include "common/model/environment/client_environment.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/model/options/client_options.h"
#include "common/model/server/kova_settings.h"
#include "common/model/server/server_info_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/network/utils/network_utils.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/management_server_resolver.h"
#include "common/server_link/server/server_login_choice.h"
#include "common/server_link/thumbnails/posted_server_image.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"
#include "common/system/os/os_utilities.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLayout>

#include <algorithm>
#include <chrono>
#include <set>
#include <stdexcept>

namespace {

using vms_common::kova_core_client::TKovaServer;
using vms_common::logger::Logger;

constexpr const char* kServersLoopbackAddress = "127.0.0.1";
constexpr const char* kServersLoopbackName = "localhost";

// The stored list travels through the user server to every computer of the user, so an enciphered list is
// in the site key set's form; the text this client stores back is plain.
class ServersSiteIniCipher final : public kova::IIniCipher {
public:
    std::optional<std::string> encrypt(const std::string& text) const override
    {
        return crypto::encrypt(text, crypto::KeySet::site);
    }
    std::optional<std::string> decrypt(const std::string& stored) const override
    {
        return crypto::tryDecrypt(stored, crypto::KeySet::site);
    }
};

const kova::IIniCipher* serversSiteIniCipher()
{
    static const ServersSiteIniCipher cipher;
    return &cipher;
}

// A port of a stored entry: its integer when it is one in 1..65535 (TIniFile logs a value that is no
// integer and gives the default), else the default.
int serversStoredPort(const kova::TIniFile& ini, const std::string& section, const char* key, int defaultPort)
{
    const int port = ini.readInteger(section, key, defaultPort);
    if (port >= 1 && port <= 65535) {
        return port;
    }
    Logger::instance().warningf("CtrlServers: [%.200s] %s %d is no port; %d is used", section.c_str(), key, port,
                                defaultPort);
    return defaultPort;
}

void serversCopySection(const kova::TIniFile& from, kova::TIniFile& to, const std::string& section)
{
    for (const std::string& key : from.getKeys(section)) {
        to.writeString(section, key, from.readString(section, key, ""));
    }
}

// A callback that nobody installed is skipped, and said so.
void serversSkipped(const char* callback)
{
    Logger::instance().debugf("CtrlServers: %s is not set; skipped", callback);
}

bool serversIsLoopbackHost(const std::string& host)
{
    return host.rfind("127.", 0) == 0 || host == kServersLoopbackName;
}

QString serversTr(const char* text)
{
    return QCoreApplication::translate("CtrlServers", text);
}

int serversRealMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text, int buttons)
{
    QCustomMessageBox box(icon, title, text, QMessageBox::StandardButtons(buttons));
    return box.exec();
}

// A text field of a cluster command: the text and its terminating zero.
void serversAddTextField(vms_common::network::TNVPacket& packet, uint32_t field, const std::string& text)
{
    packet.addField(field, text.c_str(), static_cast<int32_t>(text.size() + 1), vms_common::network::NVKind::Field);
}

// The order of the server infos: description in natural order, byte-equal descriptions by host.
struct ServersSortEntry {
    TKovaServer* server = nullptr;
    std::string description;
    std::string host;
};

bool serversSortBefore(const ServersSortEntry& a, const ServersSortEntry& b)
{
    if (a.description != b.description) {
        return kova::naturalLess(a.description, b.description);
    }
    return kova::naturalLess(a.host, b.host);
}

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

// ---- the server list

void CtrlServers::loadServerList(const std::string& iniText)
{
    kova::TIniFile ini(serversSiteIniCipher(), false);
    const bool readable = ini.setTextChecked(iniText);
    if (!readable) {
        Logger::instance().error("CtrlServers::loadServerList: the stored server list does not read as a list; "
                                 "it is not stored over until a list loads");
    }
    // Without a user-server host the loopback sections keep their names: a section of an empty name would
    // make a server without a host, which is never stored again.
    if (!userServerHost_.empty()) {
        ini.renameSection(kServersLoopbackAddress, userServerHost_);
        ini.renameSection(kServersLoopbackName, userServerHost_);
    }
    loadFromIni(ini);
    if (!readable) {
        std::lock_guard<std::mutex> lock(listFileMutex_);
        listComplete_ = false;
    }
}

void CtrlServers::loadFromIni(kova::TIniFile& ini)
{
    bool complete = true;
    // The sessions stop and are reported before the list file lock is taken and without the list's lock:
    // the receivers may look into the list, or store it, without waiting on either.
    try {
        std::vector<uint64_t> removed;
        {
            kova::TReadLocker reader(*servers_->lock);
            for (TKovaServer* server : *servers_) {
                server->Stop();
                removed.push_back(server->ServerId());
            }
        }
        reportRemoved(removed);
    } catch (...) {
        vms_common::logger::logCaughtException("loadFromIni");
        complete = false;
    }
    std::lock_guard<std::mutex> lock(listFileMutex_);
    auto surplus = std::make_unique<kova::TIniFile>(nullptr, false);
    try {
        kova::TWriteLocker writer(*servers_->lock);
        servers_->Clear();
        // The ini keeps no order of its sections: name order makes the sections taken under the limit the
        // same on every load.
        std::vector<std::string> sections = ini.getSections();
        std::sort(sections.begin(), sections.end());
        std::set<std::string> uniqueIds;
        for (size_t index = 0; index < sections.size(); ++index) {
            const std::string& section = sections[index];
            if (index >= kMaxServerSections) {
                serversCopySection(ini, *surplus, section);
                continue;
            }
            try {
                const int commandPort = serversStoredPort(ini, section, "CommandPort", kDefaultCommandPort);
                const int streamPort = serversStoredPort(ini, section, "StreamPort", kDefaultStreamPort);
                TKovaServer* server = addNewServer(section, commandPort, streamPort);
                const std::string freshId = server->UniqueId();
                server->loadFromIni(ini);
                const TranscodeSettings::Value transcoding = transcodeSettings_.get(section);
                server->SetTranscoding(transcoding.enabled, transcoding.bandwidth, 0, false);
                // The session keeps the stored description for storing; the one it shows until its server
                // reports its own is the stored one too.
                const std::string description = ini.readString(section, "Description", "");
                if (!description.empty()) {
                    server->SetDescription(description);
                }
                // The selection and the roles know a server by its id: an entry without one, or with the id
                // of an entry before it, keeps the fresh one.
                const std::string storedId = server->UniqueId();
                if (storedId.empty() || uniqueIds.count(storedId) != 0) {
                    if (!storedId.empty()) {
                        Logger::instance().warningf("CtrlServers: [%.200s] has the id of another server; it gets "
                                                    "a new one",
                                                    section.c_str());
                    }
                    server->SetUniqueId(freshId);
                }
                uniqueIds.insert(server->UniqueId());
            } catch (...) {
                // The entry is stored back as it came, so that the list loses nothing.
                vms_common::logger::logCaughtException("loadFromIni");
                serversCopySection(ini, *surplus, section);
            }
        }
        if (sections.size() > kMaxServerSections) {
            Logger::instance().errorf("CtrlServers::loadFromIni: the server list has %zu sections; the %zu beyond "
                                      "%zu are not loaded and are stored back unchanged",
                                      sections.size(), sections.size() - kMaxServerSections, kMaxServerSections);
        }
    } catch (...) {
        vms_common::logger::logCaughtException("loadFromIni");
        complete = false;
    }
    surplusSections_ = std::move(surplus);
    listComplete_ = complete;
    rebuildServerInfos();
}

bool CtrlServers::buildServerListText(std::string& text)
{
    if (!listComplete_) {
        Logger::instance().error("CtrlServers::saveServerList: the server list did not load whole; it is not "
                                 "stored");
        return false;
    }
    kova::TIniFile ini(nullptr, false);
    {
        kova::TReadLocker reader(*servers_->lock);
        for (TKovaServer* server : *servers_) {
            server->saveToIni(ini);
            // The session does not write its stream port; an entry that named one keeps it, or the next
            // store would lose it for every computer of the user.
            const std::string host = server->Host();
            const uint32_t streamPort = server->StreamPort();
            if (!host.empty() && streamPort != static_cast<uint32_t>(kDefaultStreamPort)) {
                ini.writeInteger(host, "StreamPort", static_cast<int>(streamPort));
            }
        }
    }
    if (surplusSections_) {
        for (const std::string& section : surplusSections_->getSections()) {
            if (!ini.sectionExists(section)) {
                serversCopySection(*surplusSections_, ini, section);
            }
        }
    }
    if (!userServerHost_.empty()) {
        ini.renameSection(userServerHost_, kServersLoopbackAddress);
    }
    text = ini.getText();
    return true;
}

void CtrlServers::saveServerList()
{
    std::lock_guard<std::mutex> lock(listFileMutex_);
    std::string text;
    if (!buildServerListText(text)) {
        return;
    }
    if (onSaveServerList) {
        onSaveServerList(text);
    } else {
        serversSkipped("onSaveServerList");
    }
}

std::string CtrlServers::serverListText()
{
    std::lock_guard<std::mutex> lock(listFileMutex_);
    std::string text;
    buildServerListText(text);
    return text;
}

void CtrlServers::connectAllServers()
{
    std::vector<TKovaServer*> listed;
    {
        kova::TReadLocker reader(*servers_->lock);
        listed.assign(servers_->begin(), servers_->end());
    }
    // The list changes only on this thread, so the sessions stay while they are connected one by one.
    for (TKovaServer* server : listed) {
        connectServer(server);
    }
}

void CtrlServers::connectServer(TKovaServer* server)
{
    if (server == nullptr) {
        return;
    }
    {
        Info entry(0);
        entry.cmd("CtrlServers::connectServer").add("host", server->Host());
    }
    server->SetPorts(static_cast<uint32_t>(commandPort_), server->StreamPort());
    server->Connect(createServerAuthenticator(*server), 0);
}

TKovaServer* CtrlServers::addNewServer(const std::string& host, int commandPort, int streamPort)
{
    auto server = std::make_unique<TKovaServer>();
    server->SetUniqueId(kova::createUuid());
    server->SetHost(host);
    server->SetDescription(host);
    server->SetPorts(static_cast<uint32_t>(commandPort), static_cast<uint32_t>(streamPort));
    server->SetOpenApiPort(
        vms_common::kova_core::getPortOption(vms_common::kova_core_client::ClientEnvironment::instance().options,
                                             vms_common::kova_core_client::ClientOption::OpenApiHttpPort));
    // On the session's network thread; the owner's callbacks only post.
    server->onSignalViewer = [this](vms_common::kova_core_client::SignalViewer& viewer) {
        if (onSignalViewer) {
            onSignalViewer(&viewer);
        } else {
            serversSkipped("onSignalViewer");
        }
    };
    server->onServerText = [this](const std::string& text) {
        if (onServerText) {
            onServerText(text);
        } else {
            serversSkipped("onServerText");
        }
    };
    // Every connection, the first and each one after a loss, asks for the lists the screens show. The server
    // settings come first: they give the session its id and tell whether the server's version is one whose
    // device list counts, and the server answers in the order it was asked. Sent before the login has
    // finished, the requests wait in the connection's queue until the server has accepted it.
    server->onConnectionChanged = [](TKovaServer* session, bool up) {
        if (up) {
            for (unsigned request : {TKovaServer::StartupServerSettings, TKovaServer::StartupDeviceList,
                                     TKovaServer::StartupProfileList}) {
                session->SendStartupRequest(request);
            }
        }
    };
    // The signal and the images go to the UI thread by the server's id: the session may be gone by then.
    server->onSignal = [this](std::unique_ptr<vms_common::kova_core_client::SignalViewer> viewer) {
        signalReceived(std::move(viewer));
    };
    server->onDatabaseImage = [](uint64_t serverId, vms_common::kova_core::TDatabaseImage& image) {
        auto posted = std::make_shared<PostedServerImage>();
        posted->serverId = serverId;
        posted->requestNumber = static_cast<uint64_t>(image.id);
        posted->image = std::make_shared<vms_common::kova_core::TDatabaseImage>(image);
        postObject(kPostThumbnailImage, posted);
    };
    server->onDeviceImage = [](uint64_t serverId, vms_common::kova_core::TDatabaseImage& image) {
        auto posted = std::make_shared<PostedServerImage>();
        posted->serverId = serverId;
        posted->requestNumber = static_cast<uint64_t>(image.id);
        posted->image = std::make_shared<vms_common::kova_core::TDatabaseImage>(image);
        postObject(kPostPreviewImage, posted);
    };
    server->SetClientIdentity(clientId_, clientName_);
    TKovaServer* added = server.get();
    servers_->AddServer(server.release());
    return added;
}

void CtrlServers::deleteServer(TKovaServer* server)
{
    try {
        removeServer(server);
    } catch (...) {
        vms_common::logger::logCaughtException("deleteServer");
    }
}

void CtrlServers::removeServer(TKovaServer* server)
{
    {
        kova::TReadLocker reader(*servers_->lock);
        if (server == nullptr || servers_->IndexOf(server) < 0) {
            return;
        }
    }
    server->Stop();
    reportRemoved({server->ServerId()});
    restartingIds_.erase(server->UniqueId());
    kova::TWriteLocker writer(*servers_->lock);
    const int index = servers_->IndexOf(server);
    if (index >= 0) {
        servers_->Delete(index);
    }
}

void CtrlServers::clearServers()
{
    std::vector<uint64_t> removed;
    {
        kova::TReadLocker reader(*servers_->lock);
        for (TKovaServer* server : *servers_) {
            server->LogoutAndClear();
        }
    }
    servers_->ClearMergedDeviceList();
    {
        kova::TReadLocker reader(*servers_->lock);
        for (TKovaServer* server : *servers_) {
            server->Stop();
            removed.push_back(server->ServerId());
        }
    }
    // The live and setup controllers forget each server before its session goes.
    reportRemoved(removed);
    restartingIds_.clear();
    {
        kova::TWriteLocker writer(*servers_->lock);
        servers_->Clear();
    }
    rebuildServerInfos();
}

void CtrlServers::reportRemoved(const std::vector<uint64_t>& serverIds)
{
    if (!onServerRemoved) {
        if (!serverIds.empty()) {
            serversSkipped("onServerRemoved");
        }
        return;
    }
    for (const uint64_t serverId : serverIds) {
        onServerRemoved(serverId);
    }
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

// ---- what the live mode and the main controller use

vms_common::kova_core_client::TKovaServerList* CtrlServers::serverList()
{
    return servers_.get();
}

void CtrlServers::refreshServerState()
{
    refresh();
}

std::vector<TKovaServer*> CtrlServers::getServerList()
{
    kova::TReadLocker reader(*servers_->lock);
    return resolver_->getManagementServers();
}

TKovaServer* CtrlServers::managementServerOf(TKovaServer* server)
{
    kova::TReadLocker reader(*servers_->lock);
    return resolver_->findManagementServer(server);
}

TKovaServer* CtrlServers::resolveServer(TKovaServer* server)
{
    if (server == nullptr) {
        return nullptr;
    }
    const std::string host = server->Host();
    if (serversIsLoopbackHost(host)) {
        return server;
    }
    kova::TReadLocker reader(*servers_->lock);
    if (TKovaServer* found = servers_->FindByHost(host)) {
        return found;
    }
    if (vms_common::network::isLocalAddress(networkAdapters_.get(), host)) {
        return servers_->FindLocal();
    }
    return nullptr;
}

void CtrlServers::collectDevices(DeviceNames& names)
{
    names.Clear();
    kova::TReadLocker reader(*servers_->lock);
    for (TKovaServer* server : *servers_) {
        const uint64_t serverId = server->ServerId();
        server->devices->lockShared();
        for (int32_t index = 0; index < server->devices->count(); ++index) {
            const vms_common::kova_core::TDeviceSettings* device = server->devices->get(index);
            if (device == nullptr) {
                continue;
            }
            auto name = std::make_unique<vms_common::kova_core_types::TDeviceNameLookup>();
            name->deviceId = device->id != nullptr ? device->id->getValue() : 0;
            name->serverId = serverId;
            name->name = device->getDisplayName();
            name->location = device->LocationName != nullptr ? device->LocationName->getText() : std::string();
            name->address = device->CameraAddress != nullptr ? device->CameraAddress->getText() : std::string();
            name->streamUri = device->StreamUri != nullptr ? device->StreamUri->getText() : std::string();
            names.Add(name.release());
        }
        server->devices->unlockShared();
    }
}

void CtrlServers::collectIoDevices(DeviceNames& names)
{
    names.Clear();
    kova::TReadLocker reader(*servers_->lock);
    for (TKovaServer* server : *servers_) {
        const uint64_t serverId = server->ServerId();
        vms_common::kova_core::AdamIOSettingsList& modules = *server->ioDevices;
        std::unique_ptr<kova::TReadLocker> moduleReader;
        if (modules.lock) {
            moduleReader = std::make_unique<kova::TReadLocker>(*modules.lock);
        }
        for (vms_common::kova_core::AdamIOSettings* module : *modules.items) {
            if (module == nullptr) {
                continue;
            }
            auto name = std::make_unique<vms_common::kova_core_types::TDeviceNameLookup>();
            name->deviceId = module->getId();
            name->serverId = serverId;
            name->name = module->getDeviceName();
            names.Add(name.release());
        }
    }
}

bool CtrlServers::allConnectedServersReady()
{
    kova::TReadLocker reader(*servers_->lock);
    for (TKovaServer* server : *servers_) {
        if (server->IsConnected() && !server->clientHandlerReady.load()) {
            return false;
        }
    }
    return true;
}

void CtrlServers::refreshIfListed(TKovaServer* server)
{
    bool listed = false;
    {
        kova::TReadLocker reader(*servers_->lock);
        listed = server != nullptr && servers_->IndexOf(server) >= 0;
    }
    if (listed) {
        refresh();
    }
}

void CtrlServers::removeServerAndReselect(TKovaServer* server)
{
    int row = -1;
    {
        kova::TReadLocker reader(*servers_->lock);
        row = server != nullptr ? servers_->IndexOf(server) : -1;
        if (row < 0) {
            return;
        }
        selectedServerId_ = server->UniqueId();
    }
    deleteServer(server);
    selectServer(rowAfterRemoval(row, servers_->Count()));
    applySelectedServerLogin();
}

void CtrlServers::discoveryFinished(const DeviceDescriptions& found)
{
    discovered_.clear();
    for (const vms_common::kova_core::TDeviceDescription* description : found) {
        if (description != nullptr) {
            discovered_.emplace_back(description->getName(), description->getIpAddress());
            if (serverListDialog_) {
                serverListDialog_->addServer(*description);
            }
        }
    }
    if (serverListDialog_) {
        serverListDialog_->setSearching(false);
    }
}

std::vector<std::pair<std::string, std::string>> CtrlServers::discoveredServers() const
{
    return discovered_;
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

void CtrlServers::rebuildServerInfos()
{
    // The order is worked out on a snapshot under the shared lock, so that the network, engine and task
    // threads wait on the exclusive lock only while the order is applied. The list changes only on this
    // thread, so the snapshot still names the listed sessions when the order is applied.
    std::vector<ServersSortEntry> order;
    {
        kova::TReadLocker reader(*servers_->lock);
        order.reserve(servers_->size());
        for (TKovaServer* server : *servers_) {
            order.push_back({server, server->GetDescription(), server->Host()});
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
    {
        kova::TReadLocker reader(*servers_->lock);
        for (TKovaServer* server : *servers_) {
            auto info = std::make_unique<vms_common::kova_core::KovaServerInfo>();
            info->uniqueId = server->ServerId();
            info->id = server->UniqueId();
            info->host = server->Host();
            info->description = server->GetDescription();
            info->version = server->GetServerVersion();
            info->versionDetail = server->GetGreetingId();
            info->managementAddress = server->GetManagementServerAddress();
            const TranscodeSettings::Value transcoding = transcodeSettings_.get(info->host);
            info->transcodeEnabled = transcoding.enabled;
            info->transcodeBandwidth = transcoding.bandwidth;
            info->connected = server->IsConnected();
            info->authenticated = server->IsLoggedIn();
            info->restarting = restartingIds_.count(info->id) != 0;
            info->ioDeviceCount = server->GetIoDeviceCount();
            info->intercomCount = server->GetIntercomCount();
            info->cameraCount = server->GetCameraCount();
            const TKovaServer::LoginAs login = server->GetLoginAs();
            info->loginAs = login.active;
            info->entryName = login.host;
            info->port = login.port;
            info->userId = login.userId;
            info->userName = login.username;
            if (!selectedServerId_.empty() && info->id == selectedServerId_) {
                selectedIndex = infos.items->Count();
            }
            infos.items->Add(info.release());
        }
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

void CtrlServers::saveSettings()
{
    TKovaServer* server = selectedServerObject();
    bool changed = false;
    if (server != nullptr) {
        vms_common::kova_core::TKovaSettings& settings = *server->settings;
        ServerTabGeneralView* generalView = tabGeneral_ ? tabGeneral_->view() : nullptr;
        if (generalView != nullptr && tabGeneral_->modified) {
            server->SetDescription(generalView->description());
            server->SetManagementServerAddress(generalView->managementServerAddress());
            settings.lockWrite();
            settings.setModified(true);
            settings.unlockWrite();
            saveServerList();
            changed = true;
        }
        // A tab without a server's settings holds reset values (one day of retention and the like): they
        // never go over what the server keeps.
        if (tabAdvanced_ && tabAdvanced_->modified && tabAdvanced_->model.editable) {
            tabAdvanced_->storeInto(settings);
            changed = true;
        }
        ServerTabClientConnectionView* clientView = tabClientConnection_ ? tabClientConnection_->view() : nullptr;
        if (clientView != nullptr && tabClientConnection_->modified) {
            const TranscodeSettings::Value transcoding{clientView->isTranscodingEnabled(),
                                                       clientView->transcodingBandwidth()};
            const std::string host = server->Host();
            transcodeSettings_.set(host, transcoding);
            transcodeSettings_.save();
            if (vms_common::kova_core::KovaServerInfo* info = serverInfos_->findById(server->UniqueId())) {
                info->transcodeEnabled = transcoding.enabled;
                info->transcodeBandwidth = transcoding.bandwidth;
            }
            server->SetTranscoding(transcoding.enabled, transcoding.bandwidth, 0, false);
            settings.lockWrite();
            settings.setModified(true);
            settings.unlockWrite();
            changed = true;
        }
        if (plavikCountries_ && plavikCountries_->modified) {
            const std::string active = plavikCountries_->model.selectedCountries().join(",");
            settings.lockWrite();
            settings.PlavikAvailableCountries->setText(active);
            settings.setModified(true);
            settings.unlockWrite();
            changed = true;
        }
        if (changed) {
            if (onSettingsSaved) {
                settings.lockRead();
                onSettingsSaved(&settings);
                settings.unlockRead();
            } else {
                serversSkipped("onSettingsSaved");
            }
        }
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

// ---- server reports

void CtrlServers::settingsReceived(const std::string& uniqueId)
{
    refresh();
    if (!uniqueId.empty() && uniqueId == selectedServerId_) {
        if (onSelectedServerChanged) {
            onSelectedServerChanged();
        } else {
            serversSkipped("onSelectedServerChanged");
        }
    }
}

void CtrlServers::systemStatusReceived(const std::string& xmlText)
{
    vms_common::kova_core::SystemStatusDocument document;
    if (!xmlText.empty()) {
        document.load(xmlText);
    }
    managementConnectionStatus_ = document.statusEventValue("managementconnectionstatus");
    if (tabGeneral_) {
        tabGeneral_->setManagementConnectionStatus(managementConnectionStatus_);
    }
    if (tabServerStatus_) {
        tabServerStatus_->setSystemStatus(document);
    }
    if (clientConnectionStatus_) {
        clientConnectionStatus_->update(&document);
    }
}

void CtrlServers::serverMessageReceived(TKovaServer* server)
{
    if (!isListed(server)) {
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
    if (isListed(server) && onDatabaseOptions) {
        onDatabaseOptions(server->GetDatabaseOptions());
    }
}

void CtrlServers::databaseStatusReceived(TKovaServer* server)
{
    if (isListed(server) && onDatabaseStatus) {
        onDatabaseStatus(server->GetDatabaseOptions(), server->GetDatabaseStatus());
    }
}

void CtrlServers::databaseNotificationReceived(TKovaServer* server)
{
    if (isListed(server) && onDatabaseNotification) {
        onDatabaseNotification(server->GetDatabaseNotification());
    }
}

void CtrlServers::requestClusterLists(TKovaServer* server)
{
    std::vector<TKovaServer*> members;
    {
        kova::TReadLocker reader(*servers_->lock);
        TKovaServer* manager = resolver_->findManagementServer(server);
        if (manager == nullptr) {
            return;
        }
        members.push_back(manager);
        for (TKovaServer* managed : resolver_->getManagedServers(manager)) {
            if (managed != nullptr && std::find(members.begin(), members.end(), managed) == members.end()) {
                members.push_back(managed);
            }
        }
    }
    for (TKovaServer* member : members) {
        member->SendStartupRequest(TKovaServer::StartupDeviceList);
        member->SendStartupRequest(TKovaServer::StartupProfileList);
    }
    members.front()->SendStartupRequest(TKovaServer::StartupMacroList);
}

void CtrlServers::signalReceived(std::unique_ptr<vms_common::kova_core_client::SignalViewer> viewer)
{
    if (!viewer) {
        return;
    }
    std::shared_ptr<vms_common::kova_core_client::SignalViewer> shared(std::move(viewer));
    std::weak_ptr<CtrlServers*> alive = alive_;
    auto work = std::make_shared<std::function<void()>>([alive, shared] {
        if (const std::shared_ptr<CtrlServers*> owner = alive.lock()) {
            (*owner)->completeSignal(*shared);
        }
    });
    postObject(kPostRunFunction, work);
}

void CtrlServers::completeSignal(vms_common::kova_core_client::SignalViewer& viewer)
{
    {
        kova::TReadLocker reader(*servers_->lock);
        TKovaServer* server = servers_->FindById(viewer.getServerId());
        if (server == nullptr) {
            // Its server left the list meanwhile.
            return;
        }
        if (viewer.getString("ServerName").empty()) {
            viewer.setString("ServerName", server->GetDescription());
        }
        viewer.serverName = viewer.getString("ServerName");
        if (viewer.getString("DeviceName").empty() && viewer.getDeviceId() > 0) {
            const std::string name = kova::sameText(viewer.getDeviceType(), "IO")
                                         ? server->GetIoDeviceName(viewer.getDeviceId())
                                         : server->GetDeviceName(viewer.getDeviceId());
            viewer.setString("DeviceName", name);
            viewer.deviceName = name;
        }
    }
    if (onSignal) {
        onSignal(&viewer);
    } else {
        serversSkipped("onSignal");
    }
}

void CtrlServers::selectById(const std::string& uniqueId)
{
    int row = -1;
    {
        kova::TReadLocker reader(*servers_->lock);
        for (int index = 0; index < servers_->Count(); ++index) {
            if ((*servers_)[static_cast<size_t>(index)]->UniqueId() == uniqueId) {
                row = index;
                break;
            }
        }
    }
    if (row < 0) {
        selectServer(-1);
        return;
    }
    // The kept id may still be the selected one: the server behind it is new all the same.
    if (selectedServerId_ == uniqueId) {
        selectedServerId_.clear();
    }
    selectServer(row);
}

TKovaServer* CtrlServers::findServerByHost(const std::string& host)
{
    kova::TReadLocker reader(*servers_->lock);
    return resolver_->findServer(host);
}

bool CtrlServers::isListed(const TKovaServer* server)
{
    if (server == nullptr) {
        return false;
    }
    kova::TReadLocker reader(*servers_->lock);
    return servers_->IndexOf(const_cast<TKovaServer*>(server)) >= 0;
}

// ---- IServerCtrl

std::optional<SelectedServerInfo> CtrlServers::selectedServer()
{
    TKovaServer* server = selectedServerObject();
    if (server == nullptr) {
        return std::nullopt;
    }
    SelectedServerInfo info;
    info.host = server->Host();
    info.port = static_cast<uint16_t>(server->OpenApiPort());
    info.flags = server->isMaster.load() ? 2 : 1;
    if (!userServerHost_.empty() && info.host == userServerHost_) {
        info.flags |= 4;
    }
    return info;
}

std::optional<ClusterJoinRequest> CtrlServers::clusterJoinRequest(const std::string& host)
{
    TKovaServer* server = findServerByHost(host);
    if (server == nullptr) {
        return std::nullopt;
    }
    ClusterJoinRequest request;
    request.flag = !server->isMaster.load();
    vms_common::kova_core::TKovaSettings& settings = *server->settings;
    settings.lockRead();
    request.host = settings.ManagementServerAddress->getText();
    request.port = static_cast<uint16_t>(settings.ManagementServerPort->getInteger());
    request.userName = settings.ManagementServerUsername->getText();
    settings.unlockRead();
    return request;
}

bool CtrlServers::joinCluster(const std::string& managementAddress, uint16_t port, const SelectedServerInfo& server,
                              const std::string& userName, const std::string& password)
{
    TKovaServer* found = findServerByHost(server.host);
    if (found == nullptr) {
        return false;
    }
    // The password travels only in the site key set's form, which the servers decipher, in a zero-terminated
    // field; a failure sends nothing rather than the typed password.
    const std::optional<std::string> sealed =
        vms_common::kova_core::encipherForPeerField(password, "CtrlServers::joinCluster");
    if (!sealed || sealed->empty()) {
        Logger::instance().error("CtrlServers::joinCluster: no site key; the join request is not sent");
        return false;
    }
    vms_common::kova_core::TKovaSettings& settings = *found->settings;
    settings.lockWrite();
    settings.ManagementServerAddress->setText(managementAddress);
    settings.ManagementServerPort->setInteger(port);
    settings.ManagementServerUsername->setText(userName);
    settings.ManagementServerPassword->setText(*sealed);
    settings.unlockWrite();
    vms_common::network::TNVPacket packet(kCmdJoinCluster);
    serversAddTextField(packet, 0x110006, managementAddress);
    const uint16_t wirePort = port;
    packet.addField(0x40110005, &wirePort, 2, vms_common::network::NVKind::Field);
    serversAddTextField(packet, 0x110006, userName);
    serversAddTextField(packet, 0x110006, *sealed);
    found->SendPacket(&packet);
    return true;
}

void CtrlServers::leaveCluster(const SelectedServerInfo& server)
{
    if (TKovaServer* found = findServerByHost(server.host)) {
        found->SendCommand(kCmdLeaveCluster);
    }
}

void CtrlServers::setDatabaseOptions(const SelectedServerInfo& server,
                                     const vms_common::database::config::Options& options)
{
    TKovaServer* found = findServerByHost(server.host);
    if (found == nullptr) {
        return;
    }
    vms_common::network::TNVPacket packet(vms_common::database::config::kCmdOptions);
    vms_common::marshalling::nvpacket::Serializer writer(packet);
    vms_common::database::config::Options copy = options;
    copy.accept(writer);
    found->SendPacket(&packet);
}

vms_common::database::config::Options CtrlServers::databaseOptions(const std::string& host)
{
    TKovaServer* found = findServerByHost(host);
    return found != nullptr ? found->GetDatabaseOptions() : vms_common::database::config::Options();
}

bool CtrlServers::isDatabaseConnected(const std::string& host)
{
    TKovaServer* found = findServerByHost(host);
    return found != nullptr && found->GetDatabaseStatus();
}
