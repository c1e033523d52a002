#include "common/server_link/server/kova_server.h"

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
#include "common/server_link/server/kova_server_image_request.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/server_link/server/timeline_posts.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

namespace vms_common::kova_core_client {

namespace {

constexpr size_t kSessionPacketCount = 64;
constexpr size_t kSessionProcessSettingsPoolSize = 4;
constexpr const char* kSessionConnectionName = "ServerGetClient";

}  // namespace

TKovaServer::TKovaServer()
    : settings(std::make_unique<kova_core::TKovaSettings>()), ftpSettings(std::make_unique<kova_core::TFtpSettings>()),
      devices(std::make_unique<TDeviceSettingsList>(true, true)),
      ioDevices(std::make_unique<kova_core::AdamIOSettingsList>(true, true)),
      profiles(std::make_shared<kova_core::TProfileList>(true)), calendar(std::make_unique<kova_core::TCalendar>()),
      serverImage(std::make_unique<kova_core::TtsDatabaseImage>()),
      mapImage(std::make_unique<kova_core::TtsDatabaseImage>()),
      intercoms(std::make_unique<kova_core::IntercomSettingsList>(true, true)),
      macros(std::make_unique<kova::TSharedSafeTypedList<kova_core::TMacro*>>(true)),
      matches(std::make_unique<kova::TSharedSafeTypedList<kova_core::TKovaMatch*>>(true)),
      discoveredDevices(std::make_unique<kova::TSharedSafeTypedList<kova_core::TDeviceDescription*>>(true)),
      textList(std::make_unique<kova::TSharedSafeTypedList<std::string*>>(true)),
      posSettings(std::make_unique<pos::TPOSSettings>()), packetFactory(kSessionPacketCount),
      client(std::make_unique<network::NVMessageClient>(true)),
      imageRequest_(std::make_unique<KovaServerImageRequest>(packetFactory, *client, [this] { return hostForLog(); })),
      timelinePosts_(std::make_unique<TimelinePosts>())
{
    for (size_t i = 0; i < kSessionProcessSettingsPoolSize; ++i) {
        processSettingsPool_.push_back(std::make_unique<kova_core::TProcessSettings>());
    }
    databaseOptions_.host = "127.0.0.1";
    databaseOptions_.port = 5432;
    installConnectionCallbacks();
    client->setName(kSessionConnectionName);
    client->setConnectionType(0);
    client->setKeepAlive(true);
    kova::TSafeStringSet& features = kova_core::clientFeatureNames();
    features.insert("combined_process_settings");
    features.insert("combined_absolute_ptz");
    features.insert("combined_datetime_ranges");
    eventClips_ = std::make_unique<EventClipClient>(this);
}

TKovaServer::~TKovaServer()
{
    // The connection's threads call into this object: they end first.
    stopping_ = true;
    client->stop();
    client->connectionStateHandler = nullptr;
    client->packetHandler = nullptr;
    client->streamPacketHandler = nullptr;
    eventClips_.reset();
}

void TKovaServer::installConnectionCallbacks()
{
    client->packetHandler = [this](network::TNVPacket* packet) { DispatchPacket(*packet); };
    client->streamPacketHandler = [this](network::TNVPacket* packet) { ProcessStreamPacket(*packet); };
    client->connectionStateHandler = [this](bool up) { OnConnectionStateChanged(up); };
    client->greetingHandler = [this](const std::string& text, const std::string& version, const std::string& extra) {
        OnGreeting(text, version, extra);
    };
    client->noticeHandler = [this](int code, const std::string& text) { OnLoginRefused(code, text); };
    client->networkErrorHandler = [this](int code) {
        if (onConnectionEvent) {
            onConnectionEvent(code, std::string());
        }
    };
    client->authorizationHandler = [this](const network::AuthorizationResponse& response) {
        if (onAuthorization) {
            onAuthorization(response);
        }
    };
    client->authenticationHandler = [this](const std::optional<network::AuthenticationResponse>& response) {
        if (onAuthentication) {
            onAuthentication(response);
        }
    };
}

int TKovaServer::CountRemoteConnections(const std::string& type)
{
    const std::string status = GetSystemStatusText();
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
        host_ = host;
    }
    client->setHost(host, std::string());
    localServer = client->getTransport() == network::TcpTransport ? network::isLocalAddress(host) : true;
}

std::string TKovaServer::Host() const
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    return host_;
}

void TKovaServer::SetConnectionKind(int kind)
{
    const std::string endpoint = kova::GetTempDirectory() + network::kCommandSocketName;
    client->setTransport(kind, kind == network::LocalSocketTransport, endpoint);
    localServer = kind == network::TcpTransport ? network::isLocalAddress(Host()) : true;
}

void TKovaServer::SetPorts(uint32_t commandPort, uint32_t streamPort)
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    commandPort_ = commandPort;
    streamPort_ = streamPort;
}

uint32_t TKovaServer::CommandPort() const
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    return commandPort_;
}

uint32_t TKovaServer::StreamPort() const
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    return streamPort_;
}

void TKovaServer::SetOpenApiPort(uint32_t port)
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    openApiPort_ = port;
}

uint32_t TKovaServer::OpenApiPort() const
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    return openApiPort_;
}

void TKovaServer::SetClientIdentity(uint64_t clientId, const std::string& clientName)
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    clientId_ = clientId;
    clientName_ = clientName;
}

std::string TKovaServer::UniqueId() const
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    return uniqueId_;
}

void TKovaServer::SetUniqueId(const std::string& uniqueId)
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    uniqueId_ = uniqueId;
}

void TKovaServer::loadFromIni(kova::TIniFile& ini)
{
    try {
        const std::string section = Host();
        const std::string description = ini.readString(section, "Description", "");
        {
            std::lock_guard<std::mutex> lock(entryMutex_);
            description_ = description;
            uniqueId_ = ini.readString(section, "id", "");
            loginAs_.active = ini.readBool(section, "LoginAs", false);
            loginAs_.host = section;
            loginAs_.port = static_cast<uint16_t>(ini.readInteger(section, "Port", 51410));
            loginAs_.userId = ini.readString(section, "UserId", "");
            loginAs_.username = ini.readString(section, "Username", "");
        }
    } catch (...) {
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
            std::lock_guard<std::mutex> lock(entryMutex_);
            section = host_;
            uniqueId = uniqueId_;
            description = description_;
            commandPort = commandPort_;
            loginAs = loginAs_;
        }
        if (section.empty()) {
            return;
        }
        ini.eraseSection(section);
        ini.writeString(section, "id", uniqueId);
        ini.writeString(section, "Description", description);
        ini.writeInteger(section, "CommandPort", static_cast<int>(commandPort));
        ini.writeBool(section, "LoginAs", loginAs.active);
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
    loginAs_ = loginAs;
    if (loginAs_.host.empty()) {
        loginAs_.host = host_;
    }
}

TKovaServer::LoginAs TKovaServer::GetLoginAs() const
{
    std::lock_guard<std::mutex> lock(entryMutex_);
    return loginAs_;
}

void TKovaServer::SetTaskExecutor(std::shared_ptr<core::AsioThreadPool> executor)
{
    std::lock_guard<std::mutex> lock(taskMutex_);
    taskExecutor_ = std::move(executor);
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
    if (handler) {
        messageHandlers.push_back(std::move(handler));
    }
}

// ---- connection

bool TKovaServer::Connect(std::unique_ptr<network::IServerAuthenticator> authenticator, int mode)
{
    clientHandlerReady = false;
    uint32_t commandPort = 0;
    uint32_t streamPort = 0;
    uint64_t clientId = 0;
    std::string clientName;
    {
        std::lock_guard<std::mutex> lock(entryMutex_);
        commandPort = commandPort_;
        streamPort = streamPort_;
        clientId = clientId_;
        clientName = clientName_;
    }
    stopping_ = false;
    client->setPort(static_cast<int32_t>(commandPort));
    client->setStreamPort(static_cast<int32_t>(streamPort));
    client->setUniqueId(clientId);
    client->setDescription(clientName);
    client->setAuthenticator(std::move(authenticator));
    client->setLoginSteps(network::NVMessageClient::Authentication | network::NVMessageClient::Authorization);
    return client->connect(mode);
}

bool TKovaServer::ConnectWithCredentials(const std::string& username, const std::string& hashedPassword, int clientType,
                                         int mode)
{
    uint32_t commandPort = 0;
    uint32_t streamPort = 0;
    uint64_t clientId = 0;
    std::string clientName;
    {
        std::lock_guard<std::mutex> lock(entryMutex_);
        commandPort = commandPort_;
        streamPort = streamPort_;
        clientId = clientId_;
        clientName = clientName_;
    }
    stopping_ = false;
    client->setPort(static_cast<int32_t>(commandPort));
    client->setStreamPort(static_cast<int32_t>(streamPort));
    client->setCredentials(username, hashedPassword);
    client->setConnectionType(clientType);
    client->setUniqueId(clientId);
    client->setDescription(clientName);
    return client->connect(mode);
}

void TKovaServer::Disconnect(int wait)
{
    client->disconnect(wait != 0);
}

void TKovaServer::Stop()
{
    stopping_ = true;
    client->stop();
    client->connectionStateHandler = nullptr;
    client->packetHandler = nullptr;
    client->streamPacketHandler = nullptr;
}

bool TKovaServer::IsLoggedIn() const
{
    return client->isLoggedIn();
}

void TKovaServer::LogoutAndClear()
{
    client->sendSessionEnd();
    devices->lock();
    devices->clear();
    devices->unlock();
    clientHandlerReady = false;
}

void TKovaServer::SendPacket(network::TNVPacket* packet)
{
    if (packet != nullptr) {
        client->send(*packet);
    }
}

void TKovaServer::OnGreeting(const std::string& /*itemText*/, const std::string& serverVersion,
                             const std::string& greetingId)
{
    {
        std::lock_guard<std::mutex> lock(textMutex_);
        serverVersion_ = serverVersion;
        greetingId_ = greetingId;
    }
    // Announced before the login runs, so it is the first packet after the greeting. Sorted, so that the
    // packet does not depend on the set's inner order.
    const kova::TSafeStringSet::Names names = kova_core::clientFeatureNames().snapshot();
    const std::set<std::string> sorted(names.begin(), names.end());
    network::NVPacketHandle packet = packetFactory.create(0x40030126);
    for (const std::string& feature : sorted) {
        packet->addField(network::kNVTextFieldId, feature.c_str(), static_cast<int32_t>(feature.size() + 1),
                         network::NVKind::Field);
    }
    packet->finish();
    client->sendNow(*packet);
}

void TKovaServer::OnLoginRefused(int code, const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(textMutex_);
        lastErrorText_ = text;
    }
    postMessage(kPostLoginRefused, reinterpret_cast<uint64_t>(this), static_cast<uint64_t>(static_cast<int64_t>(code)));
}

void TKovaServer::postStatus(int code, const char* statusName)
{
    const uint64_t id = serverId.load();
    if (id != 0) {
        postObject(code, std::make_shared<status::Status>(std::to_string(id), statusName,
                                                          status::kServerConnectionStatusType));
    }
}

void TKovaServer::OnConnectionStateChanged(bool up)
{
    connected = up;
    if (!up) {
        imageRequest_->ForgetReplies();
    }
    if (up) {
        if (!wasConnected_.load() && lastConnect_.load() != 0) {
            RaiseLocalSignal("ServerConnectionRestored");
        }
        lastConnect_ = kova::TDateTime::nowUtc().value();
        wasConnected_ = true;
        forEachHandler(
            [this](IKovaServerPtrMessageHandler& handler) { handler.handleServerConnectionChange(this, true); });
        if (onConnectionChanged) {
            onConnectionChanged(this, true);
        }
        postStatus(kObjectServerOk, status::kStatusServerOk);
        return;
    }
    if (stopping_.load()) {
        postMessage(kPostConnectionChanged, reinterpret_cast<uint64_t>(this), 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(systemStatusMutex_);
        systemStatus_.clear();
    }
    RaiseLocalSignal("ServerConnectionLost");
    postStatus(kObjectServerConnectionLost, status::kStatusServerConnectionLost);
    wasConnected_ = false;
    forEachHandler(
        [this](IKovaServerPtrMessageHandler& handler) { handler.handleServerConnectionChange(this, false); });
    if (onConnectionChanged) {
        onConnectionChanged(this, false);
    }
    postMessage(kPostConnectionChanged, reinterpret_cast<uint64_t>(this), 0);
}

void TKovaServer::RaiseLocalSignal(const std::string& name)
{
    auto signal = std::make_unique<SignalViewer>(name);
    signal->markTriggered(kova::TDateTime::nowUtc());
    const std::string description = GetDescription();
    signal->serverName = description;
    signal->setString("ServerName", description);
    signal->setParameter("serverid", "integer", std::to_string(serverId.load()));
    if (onSignal) {
        onSignal(std::move(signal));
    }
}

std::string TKovaServer::hostForLog() const
{
    return Host();
}

void TKovaServer::ProcessImageReply(network::TNVPacket& packet)
{
    imageRequest_->ProcessReply(packet);
}

// ---- accessors

void TKovaServer::SetDescription(const std::string& description)
{
    {
        std::lock_guard<std::mutex> lock(entryMutex_);
        description_ = description;
    }
    settings->lockWrite();
    if (settings->KovaDescription->getText() != description) {
        settings->KovaDescription->setText(description);
    }
    settings->unlockWrite();
}

std::string TKovaServer::GetDescription() const
{
    settings->lockRead();
    const std::string description = settings->KovaDescription->getText();
    settings->unlockRead();
    return description;
}

std::string TKovaServer::GetManagementServerAddress() const
{
    settings->lockRead();
    const std::string address = settings->ManagementServerAddress->getText();
    settings->unlockRead();
    return address;
}

void TKovaServer::SetManagementServerAddress(const std::string& address)
{
    settings->lockWrite();
    settings->ManagementServerAddress->setText(address);
    settings->unlockWrite();
}

int TKovaServer::GetVideoTagStartOffset() const
{
    settings->lockWrite();
    const int offset = settings->VideoTagStartOffset->getInteger();
    settings->unlockWrite();
    return offset;
}

std::string TKovaServer::GetEdgeTempPath() const
{
    settings->lockRead();
    const std::string path = settings->EdgeTempPath->getText();
    settings->unlockRead();
    return path;
}

bool TKovaServer::IsDorskSupported() const
{
    settings->lockRead();
    const bool supported = settings->DorskSupport->getBool();
    settings->unlockRead();
    return supported;
}

std::string TKovaServer::GetDeviceName(int deviceId) const
{
    std::string name;
    devices->lockShared();
    for (int32_t i = 0; i < devices->count(); ++i) {
        const kova_core::TDeviceSettings* device = devices->get(i);
        if (device->id->getInteger() == deviceId) {
            name = device->getDisplayName();
            break;
        }
    }
    devices->unlockShared();
    return name;
}

std::string TKovaServer::GetIoDeviceName(int moduleId) const
{
    kova::TReadLocker reader(*ioDevices->lock);
    return ioDevices->deviceNameById(moduleId);
}

bool TKovaServer::HasDevice(int deviceId) const
{
    devices->lockShared();
    const bool found = devices->findById(deviceId) != nullptr;
    devices->unlockShared();
    return found;
}

uint32_t TKovaServer::GetCameraBrand(int deviceId) const
{
    uint32_t brand = 0;
    devices->lockShared();
    for (int32_t i = 0; i < devices->count(); ++i) {
        const kova_core::TDeviceSettings* device = devices->get(i);
        if (device->id->getInteger() == deviceId) {
            brand = static_cast<uint32_t>(kova_core::getCameraBrandId(device->CameraType->getText()));
        }
    }
    devices->unlockShared();
    return brand;
}

void TKovaServer::ApplyDeviceSettings(int deviceId, IDeviceSettingsTarget& viewer) const
{
    devices->lockShared();
    viewer.applyDeviceSettings(devices->findById(deviceId));
    devices->unlockShared();
    kova::TReadLocker reader(*profiles->lock);
    if (kova_core::TProfile* profile = profiles->findProfile(profiles->activeProfileId())) {
        if (kova_core::TProcessSettings* processSettings = profile->findSettings(static_cast<uint32_t>(deviceId))) {
            viewer.applyProcessSettings(processSettings);
        }
    }
}

int TKovaServer::GetIoDeviceCount() const
{
    kova::TReadLocker reader(*ioDevices->lock);
    return ioDevices->items->Count();
}

int TKovaServer::GetIntercomCount() const
{
    kova::TReadLocker reader(*intercoms->lock);
    return intercoms->items->Count();
}

bool TKovaServer::HasMivelDevice() const
{
    bool found = false;
    devices->lockShared();
    for (int32_t i = 0; i < devices->count() && !found; ++i) {
        found = devices->get(i)->MivelActive->getBool();
    }
    devices->unlockShared();
    return found;
}

int TKovaServer::GetCameraCount() const
{
    std::set<std::string> addresses;
    devices->lockShared();
    for (int32_t i = 0; i < devices->count(); ++i) {
        addresses.insert(devices->get(i)->CameraAddress->getText());
    }
    devices->unlockShared();
    return static_cast<int>(addresses.size());
}

void TKovaServer::DropOldestDeviceImage(int deviceId)
{
    devices->lockShared();
    if (kova_core::TDeviceSettings* device = devices->findById(deviceId)) {
        kova::TWriteLocker deviceWriter(*device->lock);
        kova::TWriteLocker imagesWriter(*device->images->lock);
        if (device->images->Count() > 0) {
            device->images->Delete(0);
        }
    }
    devices->unlockShared();
}

bool TKovaServer::IsAdministrable() const
{
    return connected.load() && !clientHandlerPending_.load();
}

std::optional<std::pair<kova::TDateTime, kova::TDateTime>> TKovaServer::GetRecordingRange() const
{
    std::lock_guard<std::mutex> lock(rangeMutex_);
    if (!recordingRangeValid_) {
        return std::nullopt;
    }
    return std::make_pair(recordingRangeFirst_, recordingRangeLast_);
}

std::optional<TKovaServer::DeviceRange> TKovaServer::GetDeviceRecordingRange(int deviceId) const
{
    std::lock_guard<std::mutex> lock(rangeMutex_);
    const auto found = deviceRanges_.find(deviceId);
    if (found == deviceRanges_.end()) {
        return std::nullopt;
    }
    return found->second;
}

database::config::Options TKovaServer::GetDatabaseOptions() const
{
    std::lock_guard<std::mutex> lock(databaseMutex_);
    return databaseOptions_;
}

bool TKovaServer::GetDatabaseStatus() const
{
    std::lock_guard<std::mutex> lock(databaseMutex_);
    return databaseStatus_.connected;
}

database::config::Notification TKovaServer::GetDatabaseNotification() const
{
    std::lock_guard<std::mutex> lock(databaseMutex_);
    return databaseNotification_;
}

std::string TKovaServer::GetSystemStatusText() const
{
    std::lock_guard<std::mutex> lock(systemStatusMutex_);
    return systemStatus_;
}

std::string TKovaServer::GetClientConnectionsText() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return clientConnectionsText_;
}

TKovaServer::ServerMessage TKovaServer::GetServerMessage() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return serverMessage_;
}

std::string TKovaServer::GetLastErrorText() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return lastErrorText_;
}

std::string TKovaServer::GetServerVersion() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return serverVersion_;
}

std::string TKovaServer::GetGreetingId() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return greetingId_;
}

kova::StringList TKovaServer::GetTextItems() const
{
    std::lock_guard<std::mutex> lock(textMutex_);
    return textItems_;
}

}  // namespace vms_common::kova_core_client
