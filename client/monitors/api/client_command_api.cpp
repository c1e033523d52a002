#include "client/monitors/api/client_command_api.h"

#include "client/login/domain/domain_login.h"
#include "client/monitors/api/api_authentication_throttle.h"
#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitor_messages.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/http/auth/http_default_authenticator.h"
#include "common/http/login/http_current_login.h"
#include "common/macros/actions/macro_action.h"
#include "common/macros/client/api_action_source.h"
#include "common/marshalling/records/failover_login_status.h"
#include "common/model/environment/client_environment.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/options/client_options.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/payload/payload_login_records.h"
#include "common/network/server/server_nvpacket_server.h"
#include "common/platform/platform_folders.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logfiles/log_rate_limit.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/logger/logger_text.h"
#include "common/system/messages/message_poster.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <utility>

namespace {

using vms_common::network::TBeastTcpClient;
using vms_common::network::TKovaTcpServer;
using vms_common::network::TNVPacket;

constexpr int kApiPostRunFunction = 112;
// The largest packet before authentication: the group 2 requests hold a user name, a hashed password and a
// few numbers.
constexpr uint32_t kApiPacketLimitBeforeAuthentication = 8 * 1024;
// The largest packet the protocol defines: a layout state's or a show-layout command's texts, each at most
// kMaxPeerTextBytes, and their items.
constexpr uint32_t kApiPacketLimit = 4 * monitor_messages::kMaxPeerTextBytes + 64 * 1024;
// The macro actions that send web requests to an address of the action's own.
bool apiIsWebRequestAction(const std::string& name)
{
    const std::string lower = kova::lowerCase(name);
    return lower == "get" || lower == "post" || lower == "put" || lower == "update" || lower == "delete";
}
// The fields of an authentication request in the form of servers before 2.6.
constexpr uint32_t kApiOldFieldUser = 0x400101F6;
constexpr uint32_t kApiOldFieldHashedPassword = 0x400101F7;
// The reply to a macro action that the macro engine refused.
constexpr char kApiActionRefused[] = "Error: Too many actions queued";
// The answer to an authentication whose check found no turn in time: nothing counts against the peer.
constexpr char kApiBusy[] = "busy, try again";
// The answer before the close of a connection whose account holds all of its authenticated places.
constexpr char kApiAccountFull[] = "Error: Too many connections of this account";
// The keep-alive period of the peers' monitor links: a connection silent for three of them is gone.
constexpr auto kApiKeepAlivePeriod = std::chrono::seconds(5);
// The log lines of failed authentications and of error replies: the first few of a host a minute.
constexpr std::size_t kApiLinesPerHost = 5;
constexpr auto kApiLinePeriod = std::chrono::minutes(1);

vms_common::logger::Logger& apiLog()
{
    return vms_common::logger::Logger::instance();
}

// "vexorclient" in the per-user runtime folder; a second instance, which finds the first one's socket
// answering, takes a name with its process id.
std::string apiDefaultSocketPath()
{
    std::string folder;
    if (vexor::platform::userRuntimeFolder(folder) != 0 || folder.empty()) {
        return std::string();
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    std::string path = folder + vms_common::network::kClientSocketName;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        path += "-" + std::to_string(::getpid());
    }
    return path;
}

std::optional<vms_common::network::AuthenticationResponse> apiDefaultVerify(const std::string& userName,
                                                                            const std::string& hashedPassword)
{
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    // The user server this client logged in at; before any login, the one it is started for (the start
    // argument's host), so that a client waiting for a remote login can check the peer that sends it.
    std::string host = login.host;
    uint16_t port = login.port;
    if (host.empty()) {
        host = vms_common::kova_core_client::ClientEnvironment::instance().host;
        port = 0;
    }
    if (host.empty()) {
        return std::nullopt;
    }
    // The password login of that user server; the authenticator bounds it by 5 s.
    std::unique_ptr<vms_common::network::DefaultAuthenticator> method;
    if (port != 0) {
        method =
            std::make_unique<vms_common::network::DefaultAuthenticator>(userName, "", hashedPassword, 3, "https", port);
    } else {
        method = std::make_unique<vms_common::network::DefaultAuthenticator>(userName, "", hashedPassword, 3);
    }
    return method->authenticate(host);
}

}  // namespace

struct ClientCommandApi::LoginState {
    std::atomic<bool> authenticated{false};
    std::atomic<bool> administrator{false};
    std::atomic<int> failures{0};
    // Set when this side closes the connection: whatever the peer sent before is neither read nor checked.
    std::atomic<bool> closed{false};
    // Guarded by Backlog::mutex: the connection's requests waiting for the UI thread, and their bytes.
    int waitingRequests = 0;
    std::size_t waitingBytes = 0;
    // Guarded by ClientCommandApi::placesMutex_: the account (lower case) whose authenticated place the
    // connection holds; empty while it holds none.
    std::string account;
    // Set when the connection comes, read only afterwards.
    int32_t connectionId = 0;
    std::string host;
};

// What the connections' workers wait on while their requests are at their bounds.
struct ClientCommandApi::Backlog {
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex: the API stops, and no worker waits any more.
    bool stopping = false;
};

struct ClientCommandApi::RequestSlot {
    RequestSlot(std::shared_ptr<Backlog> from, std::shared_ptr<LoginState> of, std::size_t size)
        : backlog(std::move(from)), state(std::move(of)), bytes(size)
    {
    }
    ~RequestSlot()
    {
        {
            std::lock_guard<std::mutex> lock(backlog->mutex);
            --state->waitingRequests;
            state->waitingBytes -= bytes;
        }
        backlog->changed.notify_all();
    }
    RequestSlot(const RequestSlot&) = delete;
    RequestSlot& operator=(const RequestSlot&) = delete;

    const std::shared_ptr<Backlog> backlog;
    const std::shared_ptr<LoginState> state;
    const std::size_t bytes;
};

ClientCommandApi::ClientCommandApi(int listenPort)
    : listenPort_(listenPort), backlog_(std::make_shared<Backlog>()),
      throttle_(std::make_unique<ApiAuthenticationThrottle>()),
      failureLog_(std::make_unique<vms_common::logger::LogRateLimit>(kApiLinesPerHost, kApiLinePeriod)),
      replyLog_(std::make_unique<vms_common::logger::LogRateLimit>(kApiLinesPerHost, kApiLinePeriod)),
      malformedLog_(std::make_unique<vms_common::logger::LogRateLimit>(kApiLinesPerHost, kApiLinePeriod))
{
}

ClientCommandApi::~ClientCommandApi()
{
    if (!stopped_ && server_) {
        throttle_->stop();
        {
            std::lock_guard<std::mutex> lock(backlog_->mutex);
            backlog_->stopping = true;
        }
        backlog_->changed.notify_all();
        server_->Stop();
    }
}

std::string ClientCommandApi::userName() const
{
    std::lock_guard<std::mutex> lock(userMutex_);
    return userName_;
}

bool ClientCommandApi::wallMode() const
{
    if (videoWallEnabled) {
        return videoWallEnabled();
    }
    return vms_common::kova_core_client::ClientEnvironment::instance().options.getBool(
        vms_common::kova_core_client::ClientOption::EnableVideoWall);
}

void ClientCommandApi::fillHandlers()
{
    handlers_[monitor_messages::kCmdLayoutState] = [this](ApiRequest& r) { return showLayoutOnMonitor(r); };
    handlers_[monitor_messages::kCmdLayoutStateRequest] = [this](ApiRequest& r) { return layoutStateRequest(r); };
    handlers_[monitor_messages::kCmdMonitorInformationRequest] = [this](ApiRequest& r) {
        return monitorInformationRequest(r);
    };
    handlers_[monitor_messages::kCmdMacroAction] = [this](ApiRequest& r) { return macroAction(r); };
    handlers_[vms_common::network::kCmdLoginCommand] = [this](ApiRequest& r) { return executeLoginCommand(r); };
    handlers_[vms_common::network::kCmdLogoutCommand] = [this](ApiRequest& r) { return executeLogoutCommand(r); };
}

void ClientCommandApi::init()
{
    fillHandlers();
    if (certificateFolder.empty()) {
        std::string folder = vexor::platform::allUsersDataFolder();
        if (!folder.empty() && folder.back() != '/') {
            folder += '/';
        }
        certificateFolder = folder + "Ryx Vuvovivi/VexorOpenAPI/settings/";
    }
    // An installation that has not set the API up has no certificate: the API is off, which is no fault.
    const std::string folder =
        certificateFolder.empty() || certificateFolder.back() == '/' ? certificateFolder : certificateFolder + "/";
    if (::access((folder + "fullchain.crt").c_str(), F_OK) != 0 &&
        ::access((folder + "private.key").c_str(), F_OK) != 0) {
        apiLog().infof("API: no certificate in '%s'; the command API is off", folder.c_str());
        return;
    }
    if (localSocketPath.empty()) {
        localSocketPath = apiDefaultSocketPath();
    }
    // The server and its thread pool exist only while the API is on: an installation without the API
    // keeps no idle threads for it.
    if (!server_) {
        server_ = std::make_unique<TKovaTcpServer>(listenPort_);
    }
    server_->connectionCallback = [this](TBeastTcpClient* client, bool connected) {
        onConnection(client, connected);
        return true;
    };
    server_->packetCallback = [this](TBeastTcpClient* client, TNVPacket* packet) {
        commandPacketReceived(client, packet);
    };
    // An address held back for its failed authentications gets no connection at all.
    server_->admissionFilter = [this](const std::string& source) { return throttle_->admits(source); };
    vms_common::network::TKovaTcpServer::AuthenticationRules rules;
    rules.deadline = authenticationDeadline.value_or(
        std::chrono::seconds(vms_common::kova_core_client::ClientEnvironment::instance().options.getInt(
            vms_common::kova_core_client::ClientOption::ApiAuthenticationTimeout)));
    rules.packetLimitBefore = kApiPacketLimitBeforeAuthentication;
    rules.packetLimitAfter = kApiPacketLimit;
    rules.idleTimeout = idleTimeout.value_or(std::chrono::milliseconds(3 * kApiKeepAlivePeriod));
    server_->requireAuthentication(rules);
    if (!server_->Init(certificateFolder, localSocketPath)) {
        apiLog().errorf("API: the command API does not listen on port %d", listenPort_);
    }
}

void ClientCommandApi::stop()
{
    if (stopped_) {
        return;
    }
    if (!userName().empty() && wallMode()) {
        TNVPacket packet(0);
        monitor_messages::writeBare(packet, monitor_messages::kCmdUserLoggedOut);
        sendToAll(packet);
    }
    // Workers waiting for a check's turn or for their requests' places go on, so that the connections end.
    throttle_->stop();
    {
        std::lock_guard<std::mutex> lock(backlog_->mutex);
        backlog_->stopping = true;
    }
    backlog_->changed.notify_all();
    if (server_) {
        server_->Stop();
    }
    logHeldBack(true);
    stopped_ = true;
    alive_.reset();
    monitors = nullptr;
    layouts = nullptr;
    playbacks_ = nullptr;
    executeApiAction = nullptr;
}

void ClientCommandApi::setHostText(const std::string& host)
{
    std::lock_guard<std::mutex> lock(userMutex_);
    userServerHost_ = host;
}

void ClientCommandApi::setUser(const std::string& userName, const std::string& /*operatorName*/)
{
    {
        std::lock_guard<std::mutex> lock(userMutex_);
        userName_ = userName;
        userId_ = CurrentLogin::instance().get().userId;
    }
    if (wallMode()) {
        TNVPacket packet(0);
        monitor_messages::writeBare(packet, monitor_messages::kCmdUserLoggedIn);
        sendToAll(packet);
    }
}

void ClientCommandApi::clearUser()
{
    {
        std::lock_guard<std::mutex> lock(userMutex_);
        userName_.clear();
        userServerHost_.clear();
        userId_.clear();
    }
    if (wallMode()) {
        TNVPacket packet(0);
        monitor_messages::writeBare(packet, monitor_messages::kCmdUserLoggedOut);
        sendToAll(packet);
    }
}

void ClientCommandApi::setSetupMode(bool setup)
{
    setupMode_ = setup;
    broadcastAllMonitorInfo();
}

void ClientCommandApi::selectedMonitorStateChanged()
{
    if (monitors != nullptr) {
        broadcastLayoutState(monitors->model().getSelectedMonitor());
    }
}

void ClientCommandApi::monitorLayoutChanged(ILayoutMonitorView* monitor)
{
    if (monitors == nullptr || monitor == nullptr) {
        return;
    }
    // Only a monitor of the list is followed.
    for (ILayoutMonitorView* known : monitors->monitors()) {
        if (known == monitor) {
            broadcastLayoutState(static_cast<TKovaMonitor*>(known));
            return;
        }
    }
}

void ClientCommandApi::broadcastLayoutState(TKovaMonitor* monitor)
{
    if (monitor == nullptr || !wallMode() || monitor->layout() == nullptr) {
        return;
    }
    TNVPacket packet(0);
    writeLayoutState(monitor, packet);
    // The command id alone: nothing to describe.
    if (packet.stream() == nullptr ||
        packet.stream()->size() <= static_cast<uint64_t>(vms_common::network::kNVHeaderSize) + 8) {
        return;
    }
    sendToAll(packet);
}

void ClientCommandApi::broadcastMonitorInfo(TKovaMonitor* monitor)
{
    if (monitor == nullptr || !wallMode()) {
        return;
    }
    TNVPacket packet(0);
    if (monitor->peer().writeMonitorInfo(packet, 0)) {
        sendToAll(packet);
    }
}

void ClientCommandApi::broadcastAllMonitorInfo()
{
    if (monitors == nullptr || !wallMode()) {
        return;
    }
    for (int i = 0; i < monitors->model().getMonitorCount(); ++i) {
        TKovaMonitor* monitor = monitors->model().getMonitor(i);
        if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen) {
            broadcastMonitorInfo(monitor);
        }
    }
}

void ClientCommandApi::sendToAll(TNVPacket& packet)
{
    if (server_) {
        server_->SendPacket(-1, &packet);
    }
}

void ClientCommandApi::sendTo(int32_t connection, TNVPacket& packet)
{
    if (server_) {
        server_->SendPacket(connection, &packet);
    }
}

void ClientCommandApi::sendText(const std::string& text, int32_t connection, const std::string& host)
{
    TNVPacket packet(0);
    monitor_messages::writeReplyText(packet, text);
    sendTo(connection, packet);
    if (replyLog_->admit(host)) {
        apiLog().errorf("API: remote monitor request: '%s', from host '%s'", text.c_str(), host.c_str());
    }
    logHeldBack(false);
}

void ClientCommandApi::reportMalformed(const std::string& host, uint32_t command, const char* reason)
{
    if (malformedLog_->admit(host)) {
        apiLog().warningf("API: message 0x%08X from host '%s' dropped: %s", command, host.c_str(),
                          vms_common::logger::outsideValue(reason).c_str());
    }
    logHeldBack(false);
}

void ClientCommandApi::logHeldBack(bool all)
{
    const auto hostText = [](const std::string& key) {
        return key == vms_common::logger::LogRateLimit::kOtherKeys ? std::string("other hosts") : "host " + key;
    };
    for (const auto& held : all ? failureLog_->takeAll() : failureLog_->takeDue()) {
        apiLog().warningf("API: %zu more failed authentications from %s", held.count, hostText(held.key).c_str());
    }
    for (const auto& held : all ? replyLog_->takeAll() : replyLog_->takeDue()) {
        apiLog().errorf("API: %zu more remote monitor requests answered with an error, from %s", held.count,
                        hostText(held.key).c_str());
    }
    for (const auto& held : all ? malformedLog_->takeAll() : malformedLog_->takeDue()) {
        apiLog().warningf("API: %zu more malformed messages from %s", held.count, hostText(held.key).c_str());
    }
}

void ClientCommandApi::sendClientLoginStatus(int32_t connection, int id)
{
    vms_common::failover::ClientLoginStatusResponse response;
    response.id = id;
    {
        std::lock_guard<std::mutex> lock(userMutex_);
        response.username = userName_;
        response.host = userServerHost_;
    }
    response.ssoEnabled = domainJoined();
    TNVPacket packet(0);
    vms_common::network::nv::writePayload(response, packet);
    packet.finish();
    sendTo(connection, packet);
}

void ClientCommandApi::sendLoginResult(int32_t connection, bool success)
{
    TNVPacket packet(0);
    monitor_messages::writeLoginResult(packet, success);
    sendTo(connection, packet);
    sendClientLoginStatus(connection, 0);
}

void ClientCommandApi::answerLoginCommand(uint32_t connection, bool result)
{
    const auto id = static_cast<int32_t>(connection);
    if (id == acknowledging_ && !acknowledged_) {
        // The confirmation that the command was taken, while it is being handed over.
        acknowledged_ = true;
        TNVPacket packet(0);
        monitor_messages::writeLoginResult(packet, result);
        sendTo(id, packet);
        return;
    }
    sendLoginResult(id, result);
}

void ClientCommandApi::writeLayoutState(TKovaMonitor* monitor, TNVPacket& packet)
{
    monitor_messages::writeBare(packet, monitor_messages::kCmdLayoutState);
    if (monitor == nullptr) {
        return;
    }
    TLayout* layout = nullptr;
    std::optional<monitor_messages::FullScreenProperties> fullScreen;
    if (layouts != nullptr && layouts->targetPanels().showsFullScreen(monitor)) {
        TFullScreenLayout* shown = monitor->fullScreenLayout();
        layout = layouts->targetPanels().fullScreenLayoutBehind(monitor);
        monitor_messages::FullScreenProperties properties;
        properties.displayType = shown->mode;
        properties.deviceId = shown->getDeviceId();
        properties.serverId = shown->getServerId();
        properties.osdStyleId = shown->getOsdStyleId();
        properties.osmId = shown->getOnScreenMessageId();
        fullScreen = properties;
    } else {
        layout = monitor->layout();
    }
    if (layout == nullptr) {
        return;
    }
    // The panels' state as shown, refreshed without their settings read from the store again (which would
    // undo what the operator changed since). The refresh comes before the store is swapped: a layout whose
    // panels are not loaded yet loads them from its own store, not from the empty new one.
    const bool reload = layout->reloadOnShow;
    layout->reloadOnShow = false;
    layout->showPanels();
    layout->reloadOnShow = reload;
    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    // Writing makes the written ini the layout's store; only with the option does it stay so (from then on
    // the layout keeps its panels' state in it), else the layout keeps its own store.
    const std::shared_ptr<kova::TIniFile> ownStore = layout->iniFile;
    layout->saveToIni(ini);
    if (!vms_common::kova_core_client::ClientEnvironment::instance().options.getBool(
            vms_common::kova_core_client::ClientOption::LoadViewerPanelFromStatus)) {
        layout->iniFile = ownStore;
    }
    monitor_messages::LayoutState state;
    state.layoutText = vms_common::kova_core::encipherForPeer(ini->getText(), "writeLayoutState");
    if (state.layoutText.empty()) {
        return;
    }
    state.monitorName = monitor->name();
    state.stateText = monitor_messages::layoutStateText(fullScreen);
    if (playbacks_ != nullptr) {
        state.playbackTime = (*playbacks_)[0].playbackDateTime().value();
    }
    monitor_messages::writeLayoutState(packet, state);
}

void ClientCommandApi::onConnection(TBeastTcpClient* client, bool connected)
{
    if (!connected) {
        auto state = std::static_pointer_cast<LoginState>(client->context());
        if (!state) {
            return;
        }
        state->closed = true;
        std::string account;
        {
            // The account's place goes back with the connection.
            std::lock_guard<std::mutex> lock(placesMutex_);
            account = state->account;
            releasePlaceLocked(*state);
        }
        if (account.empty()) {
            return;
        }
        // Posted behind the requests the connection sent, which may still queue actions: then what it
        // queued goes, so that a peer that has gone steers the client no further.
        const auto source = vms_common::kova_core_client::ApiActionSource::ofConnection(client->id(), account);
        std::weak_ptr<bool> alive = alive_;
        postObject(kApiPostRunFunction, std::make_shared<std::function<void()>>([this, alive, source] {
                       if (alive.lock() && onConnectionClosed) {
                           onConnectionClosed(source);
                       }
                   }));
        return;
    }
    auto fresh = std::make_shared<LoginState>();
    fresh->connectionId = client->id();
    fresh->host = client->host();
    client->setContext(std::move(fresh));
    const auto& environment = vms_common::kova_core_client::ClientEnvironment::instance();
    TNVPacket greeting(0);
    monitor_messages::writeGreeting(greeting, environment.versionInfo.version, client->id(), environment.displayName);
    TKovaTcpServer::SendPacketTo(client, &greeting);
}

void ClientCommandApi::commandPacketReceived(TBeastTcpClient* client, TNVPacket* packet)
{
    if (client == nullptr || packet == nullptr) {
        return;
    }
    auto state = std::static_pointer_cast<LoginState>(client->context());
    if (!state || state->closed) {
        return;
    }
    const uint32_t command = packet->commandId();
    const int group = packet->commandGroup();
    if (group == 2) {
        if (command == vms_common::network::kCmdAuthenticationRequest) {
            authenticate(client, *packet);
        } else if (command == vms_common::failover::kCmdClientLoginStatusRequest) {
            answerLoginStatus(client, *packet);
        } else if (command == vms_common::network::kCmdAuthorizationRequest) {
            answerAuthorization(client);
        }
        return;
    }
    if (group != 3 && group != 0x11) {
        return;
    }
    if (!state->authenticated) {
        sendText("Error: Unauthorized", client->id(), client->host());
        return;
    }
    // The worker waits here while the connection's requests are at their bounds: the socket is not read
    // meanwhile (the connection reads only a few chunks ahead of its worker).
    const std::size_t bytes = packet->stream() != nullptr ? static_cast<std::size_t>(packet->stream()->size()) : 0;
    std::shared_ptr<RequestSlot> slot = takeRequestSlot(state, bytes);
    if (!slot) {
        return;
    }
    auto request = std::make_shared<ApiRequest>();
    request->slot = std::move(slot);
    request->connectionId = client->id();
    request->host = client->host();
    request->packet = std::make_shared<TNVPacket>(*packet);
    request->administrator = state->administrator;
    {
        std::lock_guard<std::mutex> lock(placesMutex_);
        request->account = state->account;
    }
    std::weak_ptr<bool> alive = alive_;
    postObject(kApiPostRunFunction, std::make_shared<std::function<void()>>([this, alive, request] {
                   // A request still queued when the API stopped is dropped.
                   if (alive.lock()) {
                       dispatch(request);
                   }
               }));
}

std::shared_ptr<ClientCommandApi::RequestSlot>
ClientCommandApi::takeRequestSlot(const std::shared_ptr<LoginState>& state, std::size_t bytes)
{
    std::unique_lock<std::mutex> lock(backlog_->mutex);
    // One request always fits, whatever its size.
    backlog_->changed.wait(lock, [&] {
        return backlog_->stopping || state->closed || state->waitingRequests == 0 ||
               (state->waitingRequests < kMaxRequestsWaiting && state->waitingBytes + bytes <= kMaxBytesWaiting);
    });
    if (backlog_->stopping || state->closed) {
        return nullptr;
    }
    ++state->waitingRequests;
    state->waitingBytes += bytes;
    lock.unlock();
    return std::make_shared<RequestSlot>(backlog_, state, bytes);
}

bool ClientCommandApi::takeAccountPlace(LoginState& state, const std::string& userName)
{
    const std::string account = kova::lowerCase(userName);
    std::lock_guard<std::mutex> lock(placesMutex_);
    std::size_t& places = accountPlaces_[account];
    if (places >= kMaxConnectionsPerAccount) {
        if (accountsLogged_.insert(account).second) {
            apiLog().warningf("API: account '%s' holds %zu authenticated connections; further ones are closed",
                              vms_common::logger::outsideValue(account).c_str(), places);
        }
        return false;
    }
    ++places;
    state.account = account;
    placeHosts_[state.connectionId] = state.host;
    return true;
}

void ClientCommandApi::releasePlaceLocked(LoginState& state)
{
    if (state.account.empty()) {
        return;
    }
    const auto found = accountPlaces_.find(state.account);
    if (found != accountPlaces_.end() && --found->second == 0) {
        accountPlaces_.erase(found);
        accountsLogged_.erase(state.account);
    }
    state.account.clear();
    placeHosts_.erase(state.connectionId);
}

void ClientCommandApi::answerActionSource(const std::string& macroName, const std::string& text)
{
    const std::optional<int32_t> connection = vms_common::kova_core_client::ApiActionSource::connectionOf(macroName);
    if (!connection) {
        return;
    }
    std::string host;
    {
        std::lock_guard<std::mutex> lock(placesMutex_);
        const auto found = placeHosts_.find(*connection);
        if (found == placeHosts_.end()) {
            // Gone meanwhile: nobody to tell.
            return;
        }
        host = found->second;
    }
    sendText(text, *connection, host);
}

void ClientCommandApi::answerAndClose(TBeastTcpClient* client, LoginState& state,
                                      const vms_common::network::AuthenticationResponse& response)
{
    TNVPacket answer(0);
    vms_common::network::nv::writePayload(response, answer);
    answer.finish();
    TKovaTcpServer::SendPacketTo(client, &answer);
    state.closed = true;
    server_->removeClient(client);
}

void ClientCommandApi::refuseAuthentication(TBeastTcpClient* client, const std::string& userName)
{
    auto state = std::static_pointer_cast<LoginState>(client->context());
    vms_common::network::AuthenticationResponse response;
    TNVPacket answer(0);
    vms_common::network::nv::writePayload(response, answer);
    answer.finish();
    TKovaTcpServer::SendPacketTo(client, &answer);
    const int failures = ++state->failures;
    if (failureLog_->admit(client->host())) {
        apiLog().warningf("API: authentication %d of '%s' from host '%s' failed", failures,
                          vms_common::logger::outsideValue(userName).c_str(), client->host().c_str());
    }
    logHeldBack(false);
    if (failures >= kMaxFailedAuthentications) {
        // Before the removal: the requests the peer sent after this one are already on their way here.
        state->closed = true;
        server_->removeClient(client);
    }
}

void ClientCommandApi::authenticate(TBeastTcpClient* client, const TNVPacket& packet)
{
    auto state = std::static_pointer_cast<LoginState>(client->context());
    vms_common::network::AuthenticationRequest request;
    if (packet.findItem(kApiOldFieldUser) != nullptr) {
        // The form a peer sends to a server before 2.6 (our greeting's version decides which it sends).
        packet.getString(kApiOldFieldUser, request.username);
        packet.getString(kApiOldFieldHashedPassword, request.hashedPassword);
    } else {
        vms_common::network::nv::readPayload(request, packet);
    }
    std::optional<vms_common::network::AuthenticationResponse> verified;
    if (!request.username.empty() && !request.hashedPassword.empty()) {
        const std::string host = client->host();
        // Checked only in its turn and while the address is not held back; else answered unchecked.
        const ApiAuthenticationThrottle::Turn turn = throttle_->beginCheck(host);
        if (turn == ApiAuthenticationThrottle::Turn::Busy) {
            // No verdict on the password: the peer is told to come again, and nothing counts against it.
            crypto::wipe(request.hashedPassword);
            sendText(kApiBusy, client->id(), host);
            return;
        }
        if (turn != ApiAuthenticationThrottle::Turn::Given) {
            crypto::wipe(request.hashedPassword);
            refuseAuthentication(client, request.username);
            // The address is held back (or the API stops): its connection goes as its new ones would.
            if (!state->closed) {
                state->closed = true;
                server_->removeClient(client);
            }
            return;
        }
        verified = verifyPeer ? verifyPeer(request.username, request.hashedPassword)
                              : apiDefaultVerify(request.username, request.hashedPassword);
        const auto hold = throttle_->endCheck(host, verified && verified->success);
        if (hold) {
            apiLog().warningf("API: host %s failed to authenticate %d times within a minute; its connections are "
                              "refused for %lld s",
                              host.c_str(), kMaxFailedAuthentications,
                              static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(*hold).count()));
        }
    }
    crypto::wipe(request.hashedPassword);
    vms_common::network::AuthenticationResponse response;
    if (!verified || !verified->success) {
        refuseAuthentication(client, request.username);
        return;
    }
    // A connection that authenticates again keeps its place (and its account's).
    if (!state->authenticated) {
        if (!takeAccountPlace(*state, request.username)) {
            sendText(kApiAccountFull, client->id(), client->host());
            answerAndClose(client, *state, response);
            return;
        }
        if (!server_->markAuthenticated(client)) {
            // The authenticated connections of its address or in all are at their limit (logged there).
            {
                std::lock_guard<std::mutex> lock(placesMutex_);
                releasePlaceLocked(*state);
            }
            answerAndClose(client, *state, response);
            return;
        }
    }
    state->administrator = verified->isAdmin;
    state->authenticated = true;
    response.success = true;
    response.isAdmin = verified->isAdmin;
    std::string user;
    {
        std::lock_guard<std::mutex> lock(userMutex_);
        response.userId = userId_;
        response.username = userName_;
        user = userName_;
    }
    TNVPacket answer(0);
    vms_common::network::nv::writePayload(response, answer);
    answer.finish();
    TKovaTcpServer::SendPacketTo(client, &answer);
    if (!user.empty()) {
        TNVPacket loggedIn(0);
        monitor_messages::writeBare(loggedIn, monitor_messages::kCmdUserLoggedIn);
        TKovaTcpServer::SendPacketTo(client, &loggedIn);
    }
}

void ClientCommandApi::answerLoginStatus(TBeastTcpClient* client, const TNVPacket& packet)
{
    auto state = std::static_pointer_cast<LoginState>(client->context());
    vms_common::failover::ClientLoginStatusRequest request;
    vms_common::network::nv::readPayload(request, packet);
    vms_common::failover::ClientLoginStatusResponse response;
    response.id = request.id;
    // Who is logged in here is told only to an authenticated peer.
    if (state->authenticated) {
        std::lock_guard<std::mutex> lock(userMutex_);
        response.username = userName_;
        response.host = userServerHost_;
        response.ssoEnabled = domainJoined();
    }
    TNVPacket answer(0);
    vms_common::network::nv::writePayload(response, answer);
    answer.finish();
    TKovaTcpServer::SendPacketTo(client, &answer);
}

void ClientCommandApi::answerAuthorization(TBeastTcpClient* client)
{
    auto state = std::static_pointer_cast<LoginState>(client->context());
    vms_common::network::AuthorizationResponse response;
    if (state->authenticated) {
        std::lock_guard<std::mutex> lock(userMutex_);
        response.success = true;
        response.username = userName_;
        response.userId = userId_;
    }
    TNVPacket answer(0);
    vms_common::network::nv::writePayload(response, answer);
    answer.finish();
    TKovaTcpServer::SendPacketTo(client, &answer);
}

void ClientCommandApi::dispatch(const std::shared_ptr<ApiRequest>& request)
{
    if (!request || !request->packet) {
        return;
    }
    const auto handler = handlers_.find(request->packet->commandId());
    if (handler == handlers_.end()) {
        return;
    }
    // What the message readers drop is logged as the peer's, bounded.
    const std::string host = request->host;
    const monitor_messages::MalformedReportScope malformed(
        [this, host](uint32_t command, const char* reason) { reportMalformed(host, command, reason); });
    if (!handler->second(*request)) {
        sendText(request->replyText, request->connectionId, request->host);
    }
}

bool ClientCommandApi::wallReady(ApiRequest& request) const
{
    if (!wallMode()) {
        request.replyText = "Error: No videowall";
        return false;
    }
    if (userName().empty()) {
        request.replyText = "Error: No userlogin";
        return false;
    }
    if (setupMode_) {
        request.replyText = "Error: Client in setup mode";
        return false;
    }
    return true;
}

bool ClientCommandApi::showLayoutOnMonitor(ApiRequest& request)
{
    if (!wallReady(request)) {
        return false;
    }
    const std::optional<monitor_messages::ShowLayout> show = monitor_messages::readShowLayout(*request.packet);
    if (!show || show->layoutText.empty() || show->monitorName.empty()) {
        request.replyText = "Error: Unknown error occurred";
        return false;
    }
    TKovaMonitor* monitor = monitors != nullptr ? monitors->locals().findByName(show->monitorName) : nullptr;
    if (monitor == nullptr) {
        request.replyText = "Error: Monitor not found";
        return false;
    }
    // An enciphered text is deciphered; a plain one is taken as it is; one that does not decipher is none.
    const std::optional<std::string> text = vms_common::kova_core::decipherFromPeer(show->layoutText, "show layout");
    if (!text) {
        request.replyText = "Error: Unknown error occurred";
        return false;
    }
    monitors->selectMonitor(monitor->tag());
    if (layouts != nullptr) {
        layouts->showReceivedLayout(*text);
    }
    return true;
}

bool ClientCommandApi::layoutStateRequest(ApiRequest& request)
{
    if (!wallReady(request)) {
        return false;
    }
    const std::string name = monitor_messages::readFirstText(*request.packet).value_or("");
    TKovaMonitor* monitor = monitors != nullptr ? monitors->locals().findByName(name) : nullptr;
    if (monitor == nullptr) {
        request.replyText = "Error: Monitor not found";
        return false;
    }
    if (monitor->layout() == nullptr) {
        request.replyText = "Error: No layout active on monitor";
        return false;
    }
    TNVPacket packet(0);
    writeLayoutState(monitor, packet);
    sendTo(request.connectionId, packet);
    return true;
}

bool ClientCommandApi::monitorInformationRequest(ApiRequest& request)
{
    if (!wallReady(request)) {
        return false;
    }
    const std::string name = monitor_messages::readFirstText(*request.packet).value_or("");
    if (name.empty()) {
        request.replyText = "Error: Unknown error occurred";
        return false;
    }
    TKovaMonitor* monitor = monitors != nullptr ? monitors->locals().findByName(name) : nullptr;
    if (monitor == nullptr) {
        request.replyText = "Error: Monitor not found";
        return false;
    }
    TNVPacket packet(0);
    if (monitor->peer().writeMonitorInfo(packet, 0)) {
        sendTo(request.connectionId, packet);
    }
    return true;
}

bool ClientCommandApi::macroAction(ApiRequest& request)
{
    vms_common::kova_core::TAction action;
    std::string rejection;
    if (!action.readFrom(*request.packet, &rejection)) {
        // Dropped whole, its lines bounded per peer; no answer, as for any malformed message.
        reportMalformed(request.host, request.packet->commandId(), rejection.c_str());
        return true;
    }
    // Nobody at the desk: nothing runs on this client's behalf.
    if (userName().empty()) {
        request.replyText = "Error: No userlogin";
        return false;
    }
    // A web request goes to an address and with credentials of the peer's choosing: an administrator's.
    if (apiIsWebRequestAction(action.text) && !request.administrator) {
        request.replyText = "Error: Unauthorized";
        return false;
    }
    if (executeApiAction && !executeApiAction(action, vms_common::kova_core_client::ApiActionSource::ofConnection(
                                                          request.connectionId, request.account))) {
        // The macro engine logged the refusal (a line a second at most).
        request.replyText = kApiActionRefused;
        return false;
    }
    return true;
}

bool ClientCommandApi::executeLoginCommand(ApiRequest& request)
{
    // Logging this client in elsewhere is an administrator's command.
    if (!request.administrator) {
        request.replyText = "Error: Unauthorized";
        return false;
    }
    vms_common::network::LoginCommand command;
    vms_common::network::nv::readPayload(command, *request.packet);
    apiLog().debugf("%s %s", "executeLoginCommand", vms_common::logger::outsideValue(command.host).c_str());
    acknowledging_ = request.connectionId;
    acknowledged_ = false;
    if (onLoginCommand) {
        onLoginCommand(command, static_cast<uint32_t>(request.connectionId));
    }
    if (!acknowledged_) {
        TNVPacket packet(0);
        monitor_messages::writeLoginResult(packet, true);
        sendTo(request.connectionId, packet);
    }
    acknowledging_ = -1;
    crypto::wipe(command.token);
    return true;
}

bool ClientCommandApi::executeLogoutCommand(ApiRequest& request)
{
    if (!request.administrator) {
        request.replyText = "Error: Unauthorized";
        return false;
    }
    const std::string text = monitor_messages::readFirstText(*request.packet).value_or("");
    apiLog().debugf("%s %s", "executeLogoutCommand", vms_common::logger::outsideValue(text).c_str());
    if (onLogoutCommand) {
        onLogoutCommand();
    }
    return true;
}
