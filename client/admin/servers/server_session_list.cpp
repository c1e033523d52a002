#include "client/admin/servers/server_session_list.h"

#include "client/admin/servers/details/ctrl_servers_shared.h"
#include "client/admin/servers/transcode_settings.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_name_lookup.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/model/options/client_options.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/network/utils/network_utils.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/management_server_resolver.h"
#include "common/server_link/server/server_login_choice.h"
#include "common/server_link/thumbnails/posted_server_image.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"
#include "common/system/os/os_utilities.h"

#include <algorithm>
#include <set>

namespace {

using vms_common::kova_core_client::KovaServerCommands;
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

bool serversIsLoopbackHost(const std::string& host)
{
    return host.rfind("127.", 0) == 0 || host == kServersLoopbackName;
}

// A copy of the image to the UI thread with the server's id and the image's request number.
void serversPostImage(int code, uint64_t serverId, const vms_common::kova_core::TDatabaseImage& image)
{
    auto posted = std::make_shared<PostedServerImage>();
    posted->serverId = serverId;
    posted->requestNumber = static_cast<uint64_t>(image.id);
    posted->image = std::make_shared<vms_common::kova_core::TDatabaseImage>(image);
    postObject(code, posted);
}

using ctrl_servers_details::serversSkipped;

}  // namespace

ServerSessionList::ServerSessionList(Context context, Steps steps, int commandPort)
    : context_(context), steps_(std::move(steps)), alive_(std::make_shared<ServerSessionList*>(this)),
      aliveWatch_(alive_), servers_(std::make_unique<TKovaServerList>(
                               std::make_unique<vms_common::kova_core_client::ClientServerMessageHandler>())),
      networkAdapters_(std::make_unique<vms_common::network::TNetworkAdapterList>(true)),
      resolver_(std::make_unique<vms_common::kova_core_client::ManagementServerResolver>(servers_.get(),
                                                                                         networkAdapters_.get())),
      commandPort_(commandPort)
{
}

// The device names of every session and the state of each session's device list they were read at: the
// session, its id, its list, the list's write count (a writer takes the list's exclusive lock, which counts)
// and size.
struct ServerSessionList::CollectedNames {
    struct Source {
        const TKovaServer* server = nullptr;
        uint64_t serverId = 0;
        const vms_common::kova_core_client::TDeviceSettingsList* devices = nullptr;
        uint64_t writes = 0;
        int32_t count = 0;

        bool operator==(const Source& other) const
        {
            return server == other.server && serverId == other.serverId && devices == other.devices &&
                   writes == other.writes && count == other.count;
        }
    };
    std::vector<Source> sources;
    // Each source's names, in its list's order (their server ids are the source's): read beside the
    // records when the list arrived, or out of the records' settings.
    std::vector<std::shared_ptr<const vms_common::kova_core_client::KovaServerLists::DeviceNames>> names;
};

ServerSessionList::~ServerSessionList()
{
    // Functions still posted to the UI thread find this object gone.
    alive_.reset();
}

void ServerSessionList::setClientIdentity(uint64_t clientId, const std::string& clientName)
{
    clientId_ = clientId;
    clientName_ = clientName;
}

// ---- the server list

void ServerSessionList::loadServerList(const std::string& iniText)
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
    steps_.loadFromIni(ini);
    if (!readable) {
        std::lock_guard<std::mutex> lock(listFileMutex_);
        listComplete_ = false;
    }
}

void ServerSessionList::loadFromIni(kova::TIniFile& ini)
{
    bool complete = true;
    // The sessions stop and are reported before the list file lock is taken and without the list's lock:
    // the receivers may look into the list, or store it, without waiting on either.
    try {
        std::vector<uint64_t> removed;
        {
            kova::TReadLocker reader(*servers_->lock);
            for (TKovaServer* server : *servers_) {
                server->Connection().Stop();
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
        collected_.reset();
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
                TKovaServer* server = steps_.addNewServer(section, commandPort, streamPort);
                const std::string freshId = server->UniqueId();
                server->loadFromIni(ini);
                const TranscodeSettings::Value transcoding = context_.transcodeSettings.get(section);
                server->Commands().SetTranscoding(transcoding.enabled, transcoding.bandwidth, 0, false);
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
            Logger::instance().errorf(
                "ServerSessionList::loadFromIni: the server list has %zu sections; the %zu beyond "
                "%zu are not loaded and are stored back unchanged",
                sections.size(), sections.size() - kMaxServerSections, kMaxServerSections);
        }
    } catch (...) {
        vms_common::logger::logCaughtException("loadFromIni");
        complete = false;
    }
    surplusSections_ = std::move(surplus);
    listComplete_ = complete;
    steps_.listChanged();
}

bool ServerSessionList::buildServerListText(std::string& text)
{
    if (!listComplete_) {
        Logger::instance().error("ServerSessionList::saveServerList: the server list did not load whole; it is not "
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

void ServerSessionList::saveServerList()
{
    std::lock_guard<std::mutex> lock(listFileMutex_);
    std::string text;
    if (!buildServerListText(text)) {
        return;
    }
    if (context_.onSaveServerList) {
        context_.onSaveServerList(text);
    } else {
        serversSkipped("onSaveServerList");
    }
}

std::string ServerSessionList::serverListText()
{
    std::lock_guard<std::mutex> lock(listFileMutex_);
    std::string text;
    buildServerListText(text);
    return text;
}

void ServerSessionList::connectAllServers()
{
    std::vector<TKovaServer*> listed;
    {
        kova::TReadLocker reader(*servers_->lock);
        listed.assign(servers_->begin(), servers_->end());
    }
    // The list changes only on this thread, so the sessions stay while they are connected one by one.
    for (TKovaServer* server : listed) {
        steps_.connectServer(server);
    }
}

void ServerSessionList::connectServer(TKovaServer* server)
{
    if (server == nullptr) {
        return;
    }
    {
        Info entry(0);
        entry.cmd("ServerSessionList::connectServer").add("host", server->Host());
    }
    server->SetPorts(static_cast<uint32_t>(commandPort_), server->StreamPort());
    server->Connection().Connect(createServerAuthenticator(*server), 0);
}

TKovaServer* ServerSessionList::addNewServer(const std::string& host, int commandPort, int streamPort)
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
    server->Callbacks().onSignalViewer =
        [&onSignalViewer = context_.onSignalViewer](vms_common::kova_core_client::SignalViewer& viewer) {
            if (onSignalViewer) {
                onSignalViewer(&viewer);
            } else {
                serversSkipped("onSignalViewer");
            }
        };
    server->Callbacks().onServerText = [&onServerText = context_.onServerText](const std::string& text) {
        if (onServerText) {
            onServerText(text);
        } else {
            serversSkipped("onServerText");
        }
    };
    server->Callbacks().onEventText = [&onEventText = context_.onEventText](uint64_t serverId, int32_t value,
                                                                            const std::string& text) {
        if (onEventText) {
            onEventText(serverId, value, text);
        } else {
            serversSkipped("onEventText");
        }
    };
    // Every connection, the first and each one after a loss, asks for the lists the screens show. The server
    // settings come first: they give the session its id and tell whether the server's version is one whose
    // device list counts, and the server answers in the order it was asked. Sent before the login has
    // finished, the requests wait in the connection's queue until the server has accepted it.
    server->Callbacks().onConnectionChanged = [](TKovaServer* session, bool up) {
        if (up) {
            for (unsigned request : {KovaServerCommands::StartupServerSettings, KovaServerCommands::StartupDeviceList,
                                     KovaServerCommands::StartupProfileList}) {
                session->Commands().SendStartupRequest(request);
            }
        }
    };
    // The signal and the images go to the UI thread by the server's id: the session may be gone by then.
    server->Callbacks().onSignal = [this](std::unique_ptr<vms_common::kova_core_client::SignalViewer> viewer) {
        signalReceived(std::move(viewer));
    };
    server->Callbacks().onDatabaseImage = [](uint64_t serverId, vms_common::kova_core::TDatabaseImage& image) {
        serversPostImage(kPostThumbnailImage, serverId, image);
    };
    server->Callbacks().onDeviceImage = [](uint64_t serverId, vms_common::kova_core::TDatabaseImage& image) {
        serversPostImage(kPostPreviewImage, serverId, image);
    };
    server->SetClientIdentity(clientId_, clientName_);
    TKovaServer* added = server.get();
    servers_->AddServer(server.release());
    return added;
}

void ServerSessionList::deleteServer(TKovaServer* server)
{
    try {
        removeServer(server);
    } catch (...) {
        vms_common::logger::logCaughtException("deleteServer");
    }
}

void ServerSessionList::removeServer(TKovaServer* server)
{
    {
        kova::TReadLocker reader(*servers_->lock);
        if (server == nullptr || servers_->IndexOf(server) < 0) {
            return;
        }
    }
    server->Connection().Stop();
    reportRemoved({server->ServerId()});
    restartingIds_.erase(server->UniqueId());
    kova::TWriteLocker writer(*servers_->lock);
    const int index = servers_->IndexOf(server);
    if (index >= 0) {
        collected_.reset();
        servers_->Delete(index);
    }
}

void ServerSessionList::clearServers()
{
    std::vector<uint64_t> removed;
    {
        kova::TReadLocker reader(*servers_->lock);
        for (TKovaServer* server : *servers_) {
            server->Connection().LogoutAndClear();
        }
    }
    servers_->ClearMergedDeviceList();
    {
        kova::TReadLocker reader(*servers_->lock);
        for (TKovaServer* server : *servers_) {
            server->Connection().Stop();
            removed.push_back(server->ServerId());
        }
    }
    // The live and setup controllers forget each server before its session goes.
    reportRemoved(removed);
    restartingIds_.clear();
    {
        kova::TWriteLocker writer(*servers_->lock);
        collected_.reset();
        servers_->Clear();
    }
    steps_.listChanged();
}

void ServerSessionList::reportRemoved(const std::vector<uint64_t>& serverIds)
{
    const std::function<void(uint64_t)>& onServerRemoved = context_.onServerRemoved;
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

// ---- what the live mode and the main controller use

std::vector<TKovaServer*> ServerSessionList::managementServers()
{
    kova::TReadLocker reader(*servers_->lock);
    return resolver_->getManagementServers();
}

TKovaServer* ServerSessionList::managementServerOf(TKovaServer* server)
{
    kova::TReadLocker reader(*servers_->lock);
    return resolver_->findManagementServer(server);
}

TKovaServer* ServerSessionList::resolveServer(TKovaServer* server)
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

void ServerSessionList::collectDevices(DeviceNames& names)
{
    names.Clear();
    kova::TReadLocker reader(*servers_->lock);
    // A login asks for the names several times over (the live mode's lists, the person search, the
    // decoders) while the lists stay as they came: with thousands of cameras, reading every camera's
    // settings each time would be a large part of the login's work on the UI thread.
    if (!collectedNamesCurrent()) {
        readCollectedNames();
    }
    size_t total = 0;
    for (const auto& sourceNames : collected_->names) {
        total += sourceNames->size();
    }
    names.reserve(total);
    // collected_ is current: its sources are the sessions in list order.
    size_t source = 0;
    for (TKovaServer* server : *servers_) {
        const CollectedNames::Source& from = collected_->sources[source];
        const vms_common::kova_core_client::KovaServerLists::DeviceNames& sourceNames = *collected_->names[source];
        ++source;
        // The first list filled from a list as it arrived takes the entries made beside its records: they
        // hold the names collected_ holds while the list is in the state those were read at.
        vms_common::kova_core_client::TDeviceSettingsList& devices = *server->Lists().devices;
        std::vector<std::unique_ptr<vms_common::kova_core_types::TDeviceNameLookup>> made;
        devices.lockShared();
        if (devices.writeCount() == from.writes) {
            made = server->Lists().TakeDeviceNameCopies();
        }
        devices.unlockShared();
        const uint64_t serverId = from.serverId;
        if (!made.empty() && made.size() == sourceNames.size()) {
            for (std::unique_ptr<vms_common::kova_core_types::TDeviceNameLookup>& entry : made) {
                entry->serverId = serverId;
                names.Add(entry.release());
            }
            continue;
        }
        for (const vms_common::kova_core_types::TDeviceNameLookup& name : sourceNames) {
            auto copy = std::make_unique<vms_common::kova_core_types::TDeviceNameLookup>(name);
            copy->serverId = serverId;
            names.Add(copy.release());
        }
    }
}

bool ServerSessionList::collectedNamesCurrent() const
{
    if (!collected_ || collected_->sources.size() != servers_->size()) {
        return false;
    }
    size_t index = 0;
    for (TKovaServer* server : *servers_) {
        vms_common::kova_core_client::TDeviceSettingsList& devices = *server->Lists().devices;
        // A list without a lock counts no writes: its names are read every time.
        if (!devices.isThreadSafe()) {
            return false;
        }
        devices.lockShared();
        const CollectedNames::Source now{server, server->ServerId(), &devices, devices.writeCount(), devices.count()};
        devices.unlockShared();
        if (!(now == collected_->sources[index])) {
            return false;
        }
        ++index;
    }
    return true;
}

void ServerSessionList::readCollectedNames()
{
    auto collected = std::make_unique<CollectedNames>();
    for (TKovaServer* server : *servers_) {
        const uint64_t serverId = server->ServerId();
        vms_common::kova_core_client::TDeviceSettingsList& devices = *server->Lists().devices;
        devices.lockShared();
        collected->sources.push_back({server, serverId, &devices, devices.writeCount(), devices.count()});
        // A list as it arrived comes with its names, read on the threads that parsed it.
        if (std::shared_ptr<const vms_common::kova_core_client::KovaServerLists::DeviceNames> received =
                server->Lists().ReceivedDeviceNames()) {
            collected->names.push_back(std::move(received));
            devices.unlockShared();
            continue;
        }
        auto read = std::make_shared<vms_common::kova_core_client::KovaServerLists::DeviceNames>();
        read->reserve(static_cast<size_t>(devices.count()));
        for (int32_t index = 0; index < devices.count(); ++index) {
            const vms_common::kova_core::TDeviceSettings* device = devices.get(index);
            if (device == nullptr) {
                continue;
            }
            // Read without making the members the server's text left out.
            vms_common::kova_core_types::TDeviceNameLookup name;
            name.deviceId = device->id.read().getValue();
            name.serverId = serverId;
            name.name = device->getDisplayName();
            name.location = device->LocationName.read().getText();
            name.address = device->CameraAddress.read().getText();
            name.streamUri = device->StreamUri.read().getText();
            read->push_back(std::move(name));
        }
        collected->names.push_back(std::move(read));
        devices.unlockShared();
    }
    collected_ = std::move(collected);
}

void ServerSessionList::collectIoDevices(DeviceNames& names)
{
    names.Clear();
    kova::TReadLocker reader(*servers_->lock);
    for (TKovaServer* server : *servers_) {
        const uint64_t serverId = server->ServerId();
        vms_common::kova_core::AdamIOSettingsList& modules = *server->Lists().ioDevices;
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

bool ServerSessionList::allConnectedServersReady()
{
    kova::TReadLocker reader(*servers_->lock);
    for (TKovaServer* server : *servers_) {
        if (server->Connection().IsConnected() && !server->clientHandlerReady.load()) {
            return false;
        }
    }
    return true;
}

TKovaServer* ServerSessionList::findServerByHost(const std::string& host)
{
    kova::TReadLocker reader(*servers_->lock);
    return resolver_->findServer(host);
}

bool ServerSessionList::isListed(const TKovaServer* server)
{
    if (server == nullptr) {
        return false;
    }
    kova::TReadLocker reader(*servers_->lock);
    return servers_->IndexOf(const_cast<TKovaServer*>(server)) >= 0;
}

void ServerSessionList::requestClusterLists(TKovaServer* server)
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
        member->Commands().SendStartupRequest(KovaServerCommands::StartupDeviceList);
        member->Commands().SendStartupRequest(KovaServerCommands::StartupProfileList);
    }
    members.front()->Commands().SendStartupRequest(KovaServerCommands::StartupMacroList);
}

void ServerSessionList::signalReceived(std::unique_ptr<vms_common::kova_core_client::SignalViewer> viewer)
{
    if (!viewer) {
        return;
    }
    std::shared_ptr<vms_common::kova_core_client::SignalViewer> shared(std::move(viewer));
    std::weak_ptr<ServerSessionList*> alive = aliveWatch_;
    auto work = std::make_shared<std::function<void()>>([alive, shared] {
        if (const std::shared_ptr<ServerSessionList*> owner = alive.lock()) {
            (*owner)->completeSignal(*shared);
        }
    });
    postObject(kPostRunFunction, work);
}

bool ServerSessionList::completeSignalNames(vms_common::kova_core_client::SignalViewer& viewer)
{
    kova::TReadLocker reader(*servers_->lock);
    TKovaServer* server = servers_->FindById(viewer.getServerId());
    if (server == nullptr) {
        return false;
    }
    if (viewer.getString("ServerName").empty()) {
        viewer.setString("ServerName", server->GetDescription());
    }
    viewer.serverName = viewer.getString("ServerName");
    if (viewer.getString("DeviceName").empty() && viewer.getDeviceId() > 0) {
        const std::string name = kova::sameText(viewer.getDeviceType(), "IO")
                                     ? server->Lists().GetIoDeviceName(viewer.getDeviceId())
                                     : server->Lists().GetDeviceName(viewer.getDeviceId());
        viewer.setString("DeviceName", name);
        viewer.deviceName = name;
    }
    return true;
}

void ServerSessionList::completeSignal(vms_common::kova_core_client::SignalViewer& viewer)
{
    if (!completeSignalNames(viewer)) {
        // Its server left the list meanwhile.
        return;
    }
    if (context_.onSignal) {
        context_.onSignal(&viewer);
    } else {
        serversSkipped("onSignal");
    }
}
