// The connection of a recording-server session: connect, greeting, state changes and stop.
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/kova_server_callbacks.h"
#include "common/server_link/server/kova_server_lists.h"

#include <set>

#include "common/link_records/status/server_status.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/server/kova_settings.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/details/kova_server_entry.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_dispatch.h"
#include "common/server_link/server/kova_server_image_request.h"
#include "common/server_link/server/kova_server_posts.h"
#include "common/system/asio/ryx_timer.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

namespace vms_common::kova_core_client {

namespace {

constexpr const char* connectionName = "ServerGetClient";

// What a recording server may make the link hold, all in this one place.
network::ReceiveLimits recordingServerReceiveLimits()
{
    network::ReceiveLimits limits;
    // The largest replies a recording server sends are a picture (an image reply, a database or map image:
    // one raw item, which the codec takes up to 9,999,999 bytes) and the device list (about 300 bytes a
    // camera: some 6 MiB for 20,000 cameras). 16 MiB holds either with room to spare and keeps a flood of
    // the largest packets within the client's memory budget.
    limits.maxPacketBytes = 16u * 1024u * 1024u;
    // Read but not yet dispatched: a few MiB holds any burst of signals or lists; beyond it the socket is
    // left unread and TCP holds the server back until the dispatch caught up.
    limits.backlogBytes = 4u * 1024u * 1024u;
    limits.backlogPackets = 4096;
    // A server sends a few packets a second for each camera (signals, ranges, pictures asked for); 200,000
    // a second for seconds on end is far beyond any site.
    limits.floodPacketsPerSecond = 200000;
    // A server answers every keep-alive: three intervals without a byte mean it is gone, even though its
    // TCP connection still stands.
    limits.silentKeepAlives = 3;
    return limits;
}

}  // namespace

KovaServerConnection::KovaServerConnection(TKovaServer& session)
    : session_(session), client_(std::make_unique<network::NVMessageClient>(true))
{
    client_->setName(connectionName);
    client_->setConnectionType(0);
    client_->setKeepAlive(true);
    client_->setReceiveLimits(recordingServerReceiveLimits());
}

KovaServerConnection::~KovaServerConnection()
{
    std::unique_ptr<kova::TRyxTimer> timer;
    {
        std::lock_guard<std::mutex> lock(retryMutex_);
        stopping_ = true;
        timer = std::move(retryTimer_);
    }
    timer.reset();  // waits for a retry in progress
}

void KovaServerConnection::InstallCallbacks()
{
    client_->packetHandler = [this](network::TNVPacket* packet) { session_.dispatch_->DispatchPacket(*packet); };
    client_->streamPacketHandler = [this](network::TNVPacket* packet) {
        session_.dispatch_->ProcessStreamPacket(*packet);
    };
    client_->connectionStateHandler = [this](bool up) { OnConnectionStateChanged(up); };
    client_->greetingHandler = [this](const std::string& text, const std::string& version, const std::string& extra) {
        OnGreeting(text, version, extra);
    };
    client_->noticeHandler = [this](int code, const std::string& text) { OnLoginRefused(code, text); };
    client_->networkErrorHandler = [this](int code) {
        if (session_.Callbacks().onConnectionEvent) {
            session_.Callbacks().onConnectionEvent(code, std::string());
        }
    };
    client_->authorizationHandler = [this](const network::AuthorizationResponse& response) {
        if (session_.Callbacks().onAuthorization) {
            session_.Callbacks().onAuthorization(response);
        }
    };
    client_->authenticationHandler = [this](const std::optional<network::AuthenticationResponse>& response) {
        if (session_.Callbacks().onAuthentication) {
            session_.Callbacks().onAuthentication(response);
        }
    };
}

void KovaServerConnection::prepareConnect()
{
    uint32_t commandPort = 0;
    uint32_t streamPort = 0;
    uint64_t clientId = 0;
    std::string clientName;
    {
        std::lock_guard<std::mutex> lock(session_.entryMutex_);
        commandPort = session_.entry_->commandPort;
        streamPort = session_.entry_->streamPort;
        clientId = session_.entry_->clientId;
        clientName = session_.entry_->clientName;
    }
    stopping_ = false;
    client_->setPort(static_cast<int32_t>(commandPort));
    client_->setStreamPort(static_cast<int32_t>(streamPort));
    client_->setUniqueId(clientId);
    client_->setDescription(clientName);
}

bool KovaServerConnection::Connect(std::unique_ptr<network::IServerAuthenticator> authenticator, int mode)
{
    cancelVersionRetry();
    session_.clientHandlerReady = false;
    prepareConnect();
    client_->setAuthenticator(std::move(authenticator));
    client_->setLoginSteps(network::NVMessageClient::Authentication | network::NVMessageClient::Authorization);
    return client_->connect(mode);
}

bool KovaServerConnection::ConnectWithCredentials(const std::string& username, const std::string& hashedPassword,
                                                  int clientType, int mode)
{
    cancelVersionRetry();
    prepareConnect();
    client_->setCredentials(username, hashedPassword);
    client_->setConnectionType(clientType);
    return client_->connect(mode);
}

void KovaServerConnection::Disconnect(int wait)
{
    cancelVersionRetry();
    client_->disconnect(wait != 0);
}

void KovaServerConnection::cancelVersionRetry()
{
    std::lock_guard<std::mutex> lock(retryMutex_);
    if (retryTimer_) {
        retryTimer_->setEnabled(false);
    }
}

void KovaServerConnection::RefuseForVersion()
{
    client_->disconnect(false);
    std::lock_guard<std::mutex> lock(retryMutex_);
    if (stopping_.load()) {
        return;
    }
    if (!retryTimer_) {
        retryTimer_ = std::make_unique<kova::TRyxTimer>();
        retryTimer_->setHandler([this] {
            logger::guardedCall("KovaServerConnection::retryAfterRefusal", [this] { retryAfterRefusal(); });
        });
    }
    const int32_t pause = versionRetryMs_.load();
    logger::Logger::instance().infof("%s: server version refused, connecting again in %d ms",
                                     session_.hostForLog().c_str(), pause);
    retryTimer_->setInterval(pause);
    retryTimer_->setEnabled(true);
}

void KovaServerConnection::retryAfterRefusal()
{
    std::lock_guard<std::mutex> lock(retryMutex_);
    if (stopping_.load() || !retryTimer_) {
        return;
    }
    // Once: a server refused again arms the timer again.
    retryTimer_->setEnabled(false);
    client_->connect(network::NVMessageClient::NoWait);
}

void KovaServerConnection::Stop()
{
    {
        std::lock_guard<std::mutex> lock(retryMutex_);
        stopping_ = true;
        if (retryTimer_) {
            retryTimer_->setEnabled(false);
        }
    }
    client_->stop();
    client_->connectionStateHandler = nullptr;
    client_->packetHandler = nullptr;
    client_->streamPacketHandler = nullptr;
}

bool KovaServerConnection::IsConnected() const
{
    return session_.connected.load();
}

bool KovaServerConnection::IsLoggedIn() const
{
    return client_->isLoggedIn();
}

void KovaServerConnection::LogoutAndClear()
{
    client_->sendSessionEnd();
    session_.Lists().devices->lock();
    session_.Lists().devices->clear();
    session_.Lists().devices->unlock();
    session_.clientHandlerReady = false;
}

void KovaServerConnection::SendPacket(network::TNVPacket* packet)
{
    if (packet != nullptr) {
        client_->send(*packet);
    }
}

void KovaServerConnection::OnGreeting(const std::string& /*itemText*/, const std::string& serverVersion,
                                      const std::string& greetingId)
{
    {
        std::lock_guard<std::mutex> lock(session_.Lists().textMutex_);
        session_.Lists().serverVersion_ = serverVersion;
        session_.Lists().greetingId_ = greetingId;
    }
    // Announced before the login runs, so it is the first packet after the greeting. Sorted, so that the
    // packet does not depend on the set's inner order.
    const kova::TSafeStringSet::Names names = kova_core::clientFeatureNames().snapshot();
    const std::set<std::string> sorted(names.begin(), names.end());
    network::NVPacketHandle packet = session_.packetFactory.create(0x40030126);
    for (const std::string& feature : sorted) {
        packet->addField(network::kNVTextFieldId, feature.c_str(), static_cast<int32_t>(feature.size() + 1),
                         network::NVKind::Field);
    }
    packet->finish();
    client_->sendNow(*packet);
}

void KovaServerConnection::OnLoginRefused(int code, const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(session_.Lists().textMutex_);
        session_.Lists().lastErrorText_ = text;
    }
    postMessage(kPostLoginRefused, reinterpret_cast<uint64_t>(&session_),
                static_cast<uint64_t>(static_cast<int64_t>(code)));
}

void KovaServerConnection::postStatus(int code, const char* statusName)
{
    const uint64_t id = session_.serverId.load();
    if (id != 0) {
        postObject(code, std::make_shared<status::Status>(std::to_string(id), statusName,
                                                          status::kServerConnectionStatusType));
    }
}

void KovaServerConnection::OnConnectionStateChanged(bool up)
{
    session_.connected = up;
    if (!up) {
        session_.imageRequest_->ForgetReplies();
    }
    if (up) {
        if (!wasConnected_.load() && lastConnect_.load() != 0) {
            session_.RaiseLocalSignal("ServerConnectionRestored");
        }
        lastConnect_ = kova::TDateTime::nowUtc().value();
        wasConnected_ = true;
        session_.forEachHandler(
            [this](IKovaServerPtrMessageHandler& handler) { handler.handleServerConnectionChange(&session_, true); });
        if (session_.Callbacks().onConnectionChanged) {
            session_.Callbacks().onConnectionChanged(&session_, true);
        }
        postStatus(kObjectServerOk, status::kStatusServerOk);
        return;
    }
    if (stopping_.load()) {
        postMessage(kPostConnectionChanged, reinterpret_cast<uint64_t>(&session_), 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(session_.Lists().systemStatusMutex_);
        session_.Lists().systemStatus_.clear();
    }
    session_.RaiseLocalSignal("ServerConnectionLost");
    postStatus(kObjectServerConnectionLost, status::kStatusServerConnectionLost);
    wasConnected_ = false;
    session_.forEachHandler(
        [this](IKovaServerPtrMessageHandler& handler) { handler.handleServerConnectionChange(&session_, false); });
    if (session_.Callbacks().onConnectionChanged) {
        session_.Callbacks().onConnectionChanged(&session_, false);
    }
    postMessage(kPostConnectionChanged, reinterpret_cast<uint64_t>(&session_), 0);
}

}  // namespace vms_common::kova_core_client
