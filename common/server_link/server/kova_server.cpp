/*
 * Builds and tears down a recording-server session and keeps its address, ports and login. Those
 * values live in one entry, which setters change and saveToIni copies under entryMutex_; the ini
 * section is named after the host, so the host must be set before loadFromIni. Name, management
 * address and similar values come instead from the settings in Lists(), under that object's own
 * read and write lock. A change of host or transport is also passed to the connection's client and
 * decides whether the server counts as local.
 */
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/details/kova_server_entry.h"
#include "common/server_link/server/kova_server_callbacks.h"

#include <exception>
#include <set>

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"
#include "common/link_records/requests/device_settings_target.h"
#include "common/link_records/status/client_connections.h"
#include "common/link_records/status/server_status.h"
#include "common/link_records/status/system_status_document.h"
#include "common/macros/ftp/ftp_settings.h"
#include "common/macros/macro/kova_macro.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/analytics/process/plavik_data.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/analytics/statistics/process_statistics.h"
#include "common/model/calendar/profile_calendar.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/discovery/device_description.h"
#include "common/model/intercom/intercom_settings.h"
#include "common/model/iodevices/adam_io_settings.h"
#include "common/model/pos/pos_settings.h"
#include "common/model/server/kova_settings.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/utils/network_utils.h"
#include "common/server_link/server/event_clip_client.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_image_request.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/server_link/server/timeline_posts.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

namespace vms_common::kova_core_client {

namespace {

constexpr size_t kSessionPacketCount = 64;

}  // namespace

// imageRequest_ takes connection_->Client() while it is being built, and members are initialised
// in the order of their declaration, not of this list: connection_ and packetFactory must be
// declared before it. The lambda only stores this, and reads the host when it is called.
TKovaServer::TKovaServer()
    : lists_(std::make_unique<KovaServerLists>()), callbacks_(std::make_unique<KovaServerCallbacks>()),
      packetFactory(kSessionPacketCount), connection_(std::make_unique<KovaServerConnection>(*this)),
      dispatch_(std::make_unique<KovaServerDispatch>(*this)), commands_(std::make_unique<KovaServerCommands>(*this)),
      entry_(std::make_unique<details::KovaServerEntry>()),
      imageRequest_(std::make_unique<KovaServerImageRequest>(packetFactory, connection_->Client(),
                                                             [this] { return hostForLog(); })),
      timelinePosts_(std::make_unique<TimelinePosts>())
{
    connection_->InstallCallbacks();
    // clientFeatureNames() takes no session, so these names go into a shared set rather than into
    // this object.
    kova::TSafeStringSet& features = kova_core::clientFeatureNames();
    features.insert("combined_process_settings");
    features.insert("combined_absolute_ptz");
    features.insert("combined_datetime_ranges");
    eventClips_ = std::make_unique<EventClipClient>(this);
}

TKovaServer::~TKovaServer()
{
    // The connection's threads call into this object: they end first.
    connection_->Stop();
    // Done by hand while the other members still exist: the client's destructor unsubscribes
    // through this session's dispatch. Left to automatic destruction, it would depend on the order
    // in which the members are declared.
    eventClips_.reset();
}

int TKovaServer::CountRemoteConnections(const std::string& type)
{
    const std::string status = Lists().GetSystemStatusText();
    // A result of 0 can therefore also mean that there is no status text to count from.
    if (status.empty()) {
        return 0;
    }
    kova_core::SystemStatusDocument document;
    document.load(status);
    std::vector<ClientConnectionEntry> entries;
    readClientConnections(document.kovaConnections(), entries);
    const std::string ownHost = Host();
    int count = 0;
    for (const ClientConnectionEntry& entry : entries) {
        // Connections are counted, not machines. With own host "server-a" and entries of the right
        // type from "server-a", "client-b" and "client-b", the result is 2. Addresses are compared
        // as text, so another spelling of the own host counts as remote.
        if (entry.type == type && entry.address != ownHost) {
            ++count;
        }
    }
    return count;
}

// ---- the server entry

void TKovaServer::SetHost(const std::string& host)
{
    {
        std::lock_guard<std::mutex> lock(entryMutex_);
        entry_->host = host;
    }
    // The entry lock is released before the client is called, so other threads can read the entry
    // meanwhile.
    connection_->Client().setHost(host, std::string());
    // Only TCP needs a look at the address; with another transport the server counts as local.
    // SetConnectionKind works this out again, so the two can be called in either order.
    localServer = connection_->Client().getTransport() == network::TcpTransport ? network::isLocalAddress(host) : true;
}

std::string TKovaServer::Host() const
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    return entry_->host;
}

void TKovaServer::SetConnectionKind(int kind)
{
    const std::string endpoint = kova::GetTempDirectory() + network::kCommandSocketName;
    // The endpoint is passed for every kind, but the flag before it is true only for the local
    // socket.
    connection_->Client().setTransport(kind, kind == network::LocalSocketTransport, endpoint);
    // Host() locks entryMutex_, which is not recursive, so this method must not be called with
    // that mutex held.
    localServer = kind == network::TcpTransport ? network::isLocalAddress(Host()) : true;
}

void TKovaServer::SetPorts(uint32_t commandPort, uint32_t streamPort)
{
    // Changes the entry only. Unlike SetHost, it does not tell the connection's client.
    std::lock_guard<std::mutex> lock(entryMutex_);
    entry_->commandPort = commandPort;
    entry_->streamPort = streamPort;
}

uint32_t TKovaServer::CommandPort() const
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    return entry_->commandPort;
}

uint32_t TKovaServer::StreamPort() const
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    return entry_->streamPort;
}

void TKovaServer::SetOpenApiPort(uint32_t port)
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    entry_->openApiPort = port;
}

uint32_t TKovaServer::OpenApiPort() const
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    return entry_->openApiPort;
}

void TKovaServer::SetClientIdentity(uint64_t clientId, const std::string& clientName)
{
    // Id and name change under one lock, as they belong to the same client.
    std::lock_guard<std::mutex> lock(entryMutex_);
    entry_->clientId = clientId;
    entry_->clientName = clientName;
}

uint64_t TKovaServer::ClientId() const
{
    return entry_->clientId;
}

const std::string& TKovaServer::ClientName() const
{
    return entry_->clientName;
}

std::string TKovaServer::UniqueId() const
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    return entry_->uniqueId;
}

void TKovaServer::SetUniqueId(const std::string& uniqueId)
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    entry_->uniqueId = uniqueId;
}

void TKovaServer::loadFromIni(kova::TIniFile& ini)
{
    try {
        // Read before the lock below is taken, because Host() locks the same mutex. The host is
        // also the section name, so values are looked up for the server currently set.
        const std::string section = Host();
        const std::string description = ini.readString(section, "Description", "");
        {
            std::lock_guard<std::mutex> lock(entryMutex_);
            entry_->description = description;
            entry_->uniqueId = ini.readString(section, "id", "");
            entry_->loginAs.active = ini.readBool(section, "LoginAs", false);
            // The login's host is not a key of its own; it is the section name.
            entry_->loginAs.host = section;
            // Falls back to 51410 without a stored port. The cast keeps 16 bits, so a stored 70000
            // would become 4464.
            entry_->loginAs.port = static_cast<uint16_t>(ini.readInteger(section, "Port", 51410));
            entry_->loginAs.userId = ini.readString(section, "UserId", "");
            entry_->loginAs.username = ini.readString(section, "Username", "");
        }
    } catch (...) {
        // The error is logged and not passed on. Fields assigned before it keep their new values
        // and the later ones their old.
        vms_common::logger::logCaughtException("loadFromIni", vms_common::logger::ExceptionLogLevel::Critical);
    }
}

void TKovaServer::saveToIni(kova::TIniFile& ini)
{
    try {
        std::string section;
        std::string uniqueId;
        std::string description;
        uint32_t commandPort = 0;
        LoginAs loginAs;
        {
            // Everything is copied in one locked step, so the file gets values that belong
            // together and no other thread waits for the writing.
            std::lock_guard<std::mutex> lock(entryMutex_);
            section = entry_->host;
            uniqueId = entry_->uniqueId;
            description = entry_->description;
            commandPort = entry_->commandPort;
            loginAs = entry_->loginAs;
        }
        // Without a host there is no section name, so nothing is erased or written.
        if (section.empty()) {
            return;
        }
        // The section is rebuilt from nothing: a key that is not written below is gone after
        // saving. A new field has to be added here as well as in loadFromIni.
        ini.eraseSection(section);
        ini.writeString(section, "id", uniqueId);
        ini.writeString(section, "Description", description);
        ini.writeInteger(section, "CommandPort", static_cast<int>(commandPort));
        ini.writeBool(section, "LoginAs", loginAs.active);
        // loginAs.host is not written, since loadFromIni fills it from the section name. A login
        // host that differs from the entry's host does not survive a save and load.
        ini.writeInteger(section, "Port", loginAs.port);
        ini.writeString(section, "UserId", loginAs.userId);
        ini.writeString(section, "Username", loginAs.username);
    } catch (...) {
        vms_common::logger::logCaughtException("saveToIni", vms_common::logger::ExceptionLogLevel::Critical);
    }
}

void TKovaServer::SetLoginAs(const LoginAs& loginAs)
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    entry_->loginAs = loginAs;
    // An empty login host takes the entry's host as it is now. A later SetHost does not change it,
    // so set the host first.
    if (entry_->loginAs.host.empty()) {
        entry_->loginAs.host = entry_->host;
    }
}

TKovaServer::LoginAs TKovaServer::GetLoginAs() const
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    return entry_->loginAs;
}

void TKovaServer::SetTaskExecutor(std::shared_ptr<core::AsioThreadPool> executor)
{
    std::lock_guard<std::mutex> lock(taskMutex_);
    taskExecutor_ = std::move(executor);
    // Executor and poster exclude each other: setting one clears the other under the same lock,
    // and the last call wins. A null executor leaves neither.
    taskPoster_ = nullptr;
}

void TKovaServer::SetTaskPoster(TaskPoster poster)
{
    std::lock_guard<std::mutex> lock(taskMutex_);
    taskExecutor_.reset();
    taskPoster_ = std::move(poster);
}

void TKovaServer::AddMessageHandler(std::unique_ptr<IKovaServerPtrMessageHandler> handler)
{
    // The session takes ownership; a null handler is ignored, so the list holds no empty entries.
    if (handler) {
        messageHandlers.push_back(std::move(handler));
    }
}

void TKovaServer::RaiseLocalSignal(const std::string& name)
{
    auto signal = std::make_unique<SignalViewer>(name);
    signal->markTriggered(kova::TDateTime::nowUtc());
    // Fetched once, so that the field and the "ServerName" string below carry the same text even
    // if the description changes meanwhile.
    const std::string description = GetDescription();
    signal->serverName = description;
    signal->setString("ServerName", description);
    signal->setParameter("serverid", "integer", std::to_string(serverId.load()));
    // The callback runs on the calling thread and becomes the signal's owner. Without a callback
    // the signal is destroyed when this method ends.
    if (Callbacks().onSignal) {
        Callbacks().onSignal(std::move(signal));
    }
}

std::string TKovaServer::hostForLog() const
{
    return Host();
}

void KovaServerDispatch::ProcessImageReply(network::TNVPacket& packet)
{
    // Uses the session's imageRequest_ directly, so it must not run once the session's members are
    // being destroyed; the session's destructor stops the connection first.
    session_.imageRequest_->ProcessReply(packet);
}

// ---- accessors

void TKovaServer::SetDescription(const std::string& description)
{
    {
        // The description is kept twice: saveToIni writes the entry's copy, GetDescription answers
        // from the settings. The entry lock ends before the settings lock is taken, so the two are
        // not nested.
        std::lock_guard<std::mutex> lock(entryMutex_);
        entry_->description = description;
    }
    Lists().settings->lockWrite();
    // Setting the same text again leaves the setting untouched.
    if (Lists().settings->KovaDescription->getText() != description) {
        Lists().settings->KovaDescription->setText(description);
    }
    Lists().settings->unlockWrite();
}

std::string TKovaServer::GetDescription() const
{
    // Locked and unlocked by hand, with the text copied in between. An early return added between
    // the two calls would leave the settings locked.
    Lists().settings->lockRead();
    const std::string description = Lists().settings->KovaDescription->getText();
    Lists().settings->unlockRead();
    return description;
}

std::string TKovaServer::GetManagementServerAddress() const
{
    Lists().settings->lockRead();
    const std::string address = Lists().settings->ManagementServerAddress->getText();
    Lists().settings->unlockRead();
    return address;
}

void TKovaServer::SetManagementServerAddress(const std::string& address)
{
    // Writes only to the settings; the entry has no copy of this address, so saveToIni does not
    // store it.
    Lists().settings->lockWrite();
    Lists().settings->ManagementServerAddress->setText(address);
    Lists().settings->unlockWrite();
}

int TKovaServer::GetVideoTagStartOffset() const
{
    Lists().settings->lockWrite();
    const int offset = Lists().settings->VideoTagStartOffset->getInteger();
    Lists().settings->unlockWrite();
    return offset;
}

std::string TKovaServer::GetEdgeTempPath() const
{
    Lists().settings->lockRead();
    const std::string path = Lists().settings->EdgeTempPath->getText();
    Lists().settings->unlockRead();
    return path;
}

bool TKovaServer::IsDorskSupported() const
{
    Lists().settings->lockRead();
    const bool supported = Lists().settings->DorskSupport->getBool();
    Lists().settings->unlockRead();
    return supported;
}

bool TKovaServer::IsAdministrable() const
{
    // Needs a connection and no client handler still pending. The two flags are loaded one after
    // the other, so the answer is a snapshot that may be out of date when the caller uses it.
    return connected.load() && !clientHandlerPending_.load();
}

}  // namespace vms_common::kova_core_client
