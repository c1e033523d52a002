// The user-server connection: construction, login and logout, the REST checks of the user server.
#include "common/server_link/userserver/user_server_connection.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "common/base/files/file_functions.h"
#include "common/base/text/text_json_bounds.h"
#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_request.h"
#include "common/http/client/http_url_builder.h"
#include "common/marshalling/json/marshalling_json.h"
#include "common/network/auth/auth_server_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/utils/network_utils.h"
#include "common/system/logger/log_entry.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core_client {

namespace {

// Both times are in milliseconds. configure hands them to the client, so they hold for either
// constructor.
constexpr int32_t userServerConnectTimeoutMs = 5000;
constexpr uint32_t userServerKeepAliveMs = 5000;
constexpr int32_t userServerClientType = 2;
// The client version a local-socket client announces.
constexpr const char* userServerLocalVersion = "2.7.9.2";

// What the user server may make the link hold, all in this one place.
network::ReceiveLimits userServerReceiveLimits()
{
    network::ReceiveLimits limits;
    // The largest packets the user server sends are a map image (one raw item, which the codec takes up to
    // 9,999,999 bytes) and the operator's settings texts (layouts, monitors, macros: kilobytes to a few
    // MiB). 16 MiB holds either with room to spare.
    limits.maxPacketBytes = 16u * 1024u * 1024u;
    // Read but not yet handled: a few MiB; beyond it TCP holds the user server back.
    limits.backlogBytes = 4u * 1024u * 1024u;
    // A second bound beside backlogBytes: 4 MiB over 4096 packets is 1024 bytes each, so with
    // smaller packets on average this count is the tighter limit, and with larger ones the bytes
    // are.
    limits.backlogPackets = 4096;
    // The user server sends texts, signals and actions at human pace: 200,000 packets a second for seconds
    // on end is no user server.
    limits.floodPacketsPerSecond = 200000;
    return limits;
}

// The audit channel's fields are separated by ";" and end with a line break: neither may come from a
// name or host.
std::string userServerAuditField(std::string text)
{
    // Each separator becomes one space, so the length stays the same: "a;b" followed by a line
    // feed comes out as "a b ". The text is taken by value, so the caller's string is unchanged.
    for (char& c : text) {
        if (c == ';' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

}  // namespace

// Leaves the connection configured but not started, with no login steps. init starts it, and
// authorize later sets the login step and connects again.
TCtrlUserServerConnection::TCtrlUserServerConnection()
    : packetFactory(16), client(std::make_unique<network::NVMessageClient>(false))
{
    configure();
    client->setLoginSteps(0);
    client->setConnectionType(userServerClientType);
}

TCtrlUserServerConnection::TCtrlUserServerConnection(const kova_core_types::ClientInfo& info,
                                                     const std::string& socketPath)
    : clientId(info.clientId), clientName(info.clientName), packetFactory(16),
      client(std::make_unique<network::NVMessageClient>(false))
{
    configure();
    client->setVersion(userServerLocalVersion);
    // Both parts of the identity are needed. With id 7 and an empty name, for example, the object
    // ends up like a default-constructed one, apart from the announced version, and waits for init
    // to connect.
    if (clientId == 0 || clientName.empty()) {
        client->setLoginSteps(0);
        client->setConnectionType(userServerClientType);
        return;
    }
    client->setLoginSteps(network::NVMessageClient::Authentication | network::NVMessageClient::Authorization);
    client->setTransport(network::LocalSocketTransport, true,
                         socketPath.empty() ? kova::GetTempDirectory() + network::kClientSocketName : socketPath);
    client->setAuthenticator(std::make_unique<network::UnixSocketAuthenticator>(userServerClientType));
    client->setUniqueId(clientId);
    client->setDescription(clientName);
    // The handler captures its own copy of the name, because clientName is a public field that can
    // change while the connection reports its state from another thread.
    const std::string name = clientName;
    client->connectionStateHandler = [name](bool up) {
        Debug entry(0);
        entry.cmd(name).add("connected", up);
    };
    // The handlers must be in place before connect: NoWait returns at once, and packets may then
    // arrive on the receiving thread while this constructor is still finishing.
    installPacketHandler();
    client->connect(network::NVMessageClient::NoWait);
}

void TCtrlUserServerConnection::configure()
{
    // Pairs of command id and slot, with row n holding slot n, so a slot number is also its index
    // in userTexts. The last two rows, slots 12 and 13, have command id 0, so this table ties no
    // command to them. The loop below runs to the size of userTexts, so the table must grow
    // together with that array.
    const std::pair<uint32_t, int32_t> table[14] = {
        {0x401100F9, 0},  {0x4011010C, 1},  {0x40110102, 2}, {0x40110105, 3}, {0x4011010B, 4},
        {0x40110113, 5},  {0x40110115, 6},  {0x4011011F, 7}, {0x400102B9, 8}, {0x400102C5, 9},
        {0x40110107, 10}, {0x401100FB, 11}, {0, 12},         {0, 13},
    };
    for (size_t index = 0; index < userTexts.size(); ++index) {
        userTexts[index].commandId = table[index].first;
        userTexts[index].slot = table[index].second;
    }
    client->setName("UserServerClient");
    client->setConnectTimeoutMs(userServerConnectTimeoutMs);
    client->setKeepAliveInterval(userServerKeepAliveMs);
    client->setKeepAlive(true);
    client->setReceiveLimits(userServerReceiveLimits());
}

void TCtrlUserServerConnection::installPacketHandler()
{
    client->packetHandler = [this](network::TNVPacket* packet) {
        if (packet == nullptr) {
            return;
        }
        // The two commands compared here stop at this point; every other packet goes to
        // handlePacket on the receiving thread.
        const uint32_t command = packet->commandId();
        if (command != 0x10020001 && command != network::kCmdGreeting) {
            handlePacket(*packet);
        }
    };
    // Runs for accepted and refused authorizations alike, but only a refusal is logged. The user
    // name and error come from the server, so each is cut to 200 bytes and stripped of separators
    // first. onAuthorization is looked up at the time of the call and may be empty.
    client->authorizationHandler = [this](const network::AuthorizationResponse& response) {
        if (!response.success) {
            logger::Logger::instance().warningf("UserServerClient: the user server refused the user %s: %s",
                                                userServerAuditField(response.username.substr(0, 200)).c_str(),
                                                userServerAuditField(response.error.substr(0, 200)).c_str());
        }
        if (onAuthorization) {
            onAuthorization(response);
        }
    };
}

TCtrlUserServerConnection::~TCtrlUserServerConnection()
{
    // The receiving thread calls into this object: it ends first.
    client->stop();
    // Cleared after stop, so the handler is not replaced while the receiving thread could still be
    // calling it.
    client->packetHandler = nullptr;
}

// clientId and clientName are read here, so set them before the call. The macro client is kept as
// a bare pointer and must outlive its use by this object.
void TCtrlUserServerConnection::init(IMacroApiClient* macro)
{
    macroClient = macro;
    client->setUniqueId(clientId);
    client->setDescription(clientName);
    installPacketHandler();
    // Without a login step the connection never reaches the logged-in state: waiting for it would only
    // hold the UI thread for the whole connect timeout. The login comes with authorize.
    client->connect(network::NVMessageClient::NoWait);
}

// Uses only the host of the request. An empty result means the authenticator gave no response, and
// then no duration is logged. A refused login is returned to the caller but not stored, so an
// earlier stored response stays in place.
std::optional<network::AuthenticationResponse>
TCtrlUserServerConnection::authenticate(network::IServerAuthenticator& authenticator,
                                        const network::AuthenticationRequest& request)
{
    const auto started = std::chrono::steady_clock::now();
    std::optional<network::AuthenticationResponse> response = authenticator.authenticate(request.host);
    if (!response) {
        return response;
    }
    {
        // Counted in nanoseconds and divided by 1000, so the logged value is in whole
        // microseconds, rounded down: 1,999 ns is logged as 1.
        const auto elapsed = std::chrono::steady_clock::now() - started;
        Info entry(0);
        entry.cmd("TCtrlUserServerConnection::authenticate")
            .add("duration (us)",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000));
    }
    if (response->success) {
        userServerClientLoginResult(*response);
    }
    return response;
}

void TCtrlUserServerConnection::userServerClientLoginResult(const network::AuthenticationResponse& response)
{
    logger::Logger::instance().debugf("%s received username %s", "userServerClientLoginResult",
                                      response.username.c_str());
    {
        // The lock ends with this block, so the two requests below are sent without holding
        // loginMutex_. The response is stored whatever its outcome, but the requests follow only a
        // success.
        std::lock_guard<std::mutex> lock(loginMutex_);
        loginResponse_ = response;
    }
    if (response.success) {
        requestOsdStyles();
        requestOnScreenMessages();
    }
}

// Returns a copy made under the lock, so the caller can go on reading it while logout resets the
// stored response on another thread.
network::AuthenticationResponse TCtrlUserServerConnection::loginResponse() const
{
    std::lock_guard<std::mutex> lock(loginMutex_);
    return loginResponse_;
}

// Host, port, request and login step are set before connect, which uses them for the new login.
// Because of NoWait the result tells only how starting the connection went; the server's verdict
// arrives later through onAuthorization.
bool TCtrlUserServerConnection::authorize(const std::string& host, uint16_t port,
                                          const network::AuthorizationRequest& request)
{
    client->setHost(host, "");
    client->setPort(port);
    client->setAuthorizationRequest(request);
    client->setLoginSteps(network::NVMessageClient::Authorization);
    return client->connect(network::NVMessageClient::NoWait);
}

void TCtrlUserServerConnection::logout()
{
    // The old response is copied and reset in one locked step, so the audit line can still name
    // the operator while other threads already see an empty login. A second logout in a row logs
    // empty names.
    network::AuthenticationResponse previous;
    {
        std::lock_guard<std::mutex> lock(loginMutex_);
        previous = loginResponse_;
        loginResponse_ = network::AuthenticationResponse();
    }
    logger::Logger::instance().userf("UserLogout;Operator;OperatorName=%s,Host=%s;",
                                     userServerAuditField(previous.username).c_str(),
                                     userServerAuditField(previous.host).c_str());
    // The order matters. Dropping the login steps keeps a later connect from logging in by itself,
    // waiting lets queued packets such as just-saved settings go out before the link closes, and
    // the texts are emptied last because one arriving earlier could refill a slot.
    client->setLoginSteps(0);
    client->waitUntilSent();
    client->disconnect(true);
    clearUserTexts();
}

void TCtrlUserServerConnection::clearUserTexts()
{
    // Exclusive lock, since readers share textLock. Only the texts are emptied: command ids and
    // slots stay for the next session, and no listener is told.
    std::unique_lock<std::shared_mutex> writer(textLock);
    for (UserText& entry : userTexts) {
        entry.text.clear();
        entry.text.shrink_to_fit();
    }
}

void TCtrlUserServerConnection::setFallbackProvider(const FallbackProvider& provider)
{
    // Shares loginMutex_ with the login response. A new fallback counts from the next time
    // identityProvider copies it.
    std::lock_guard<std::mutex> lock(loginMutex_);
    fallback_ = provider;
}

void TCtrlUserServerConnection::stop()
{
    client->stop();
}

void TCtrlUserServerConnection::send(network::TNVPacket& packet)
{
    client->send(packet);
}

int TCtrlUserServerConnection::httpGetStatus(const std::string& host, const std::string& path, std::string* body,
                                             network::tls::CertificateFault* certificate) const
{
    using namespace vms_common::http::client;
    const std::string url =
        UrlBuilder().setScheme(network::httpScheme()).setHost(host).setPort(network::httpsPort()).setPath(path).str();
    Request request(url, false);
    Response response;
    CurlClient curl(false);
    curl.execute(request, response);
    // The body is handed over whatever the status, so an error page lands here too and callers
    // must check the status before using it.
    if (body != nullptr) {
        body->assign(response.body.begin(), response.body.end());
    }
    if (certificate != nullptr) {
        *certificate = response.certificateFault;
    }
    return response.status;
}

bool TCtrlUserServerConnection::isUserServerAvailable(const std::string& host,
                                                      network::tls::CertificateFault& certificate)
{
    const int status = httpGetStatus(host, "/usermanagement/v1/info", nullptr, &certificate);
    // HTTP has no status 0, so 0 means no reply came, and 502 is a gateway that got no valid
    // answer from the server behind it. Any other status, even 401, 404 or 500, counts as
    // available.
    return status != 0 && status != 502;
}

user_management_client::IdentityProvider TCtrlUserServerConnection::identityProvider(const std::string& host)
{
    std::string body;
    const int status = httpGetStatus(host, "/usermanagement/v1/providers", &body);
    FallbackProvider fallback;
    {
        // Copied after the HTTP request, so the lock is not held during network traffic. The
        // defaults are then filled into the copy, leaving the stored fallback as it was set: an
        // empty host becomes the host asked about, port 0 the https port.
        std::lock_guard<std::mutex> lock(loginMutex_);
        fallback = fallback_;
    }
    if (fallback.host.empty()) {
        fallback.host = host;
    }
    if (fallback.port == 0) {
        fallback.port = network::httpsPort();
    }
    return providerFromReply(status, body, fallback);
}

user_management_client::IdentityProvider
TCtrlUserServerConnection::providerFromReply(int status, const std::string& body, const FallbackProvider& fallback)
{
    // Integer division accepts 200 to 299. The bounds check comes before parsing so that an
    // oversized reply is not built into a document. With exceptions turned off, malformed text
    // gives a discarded value that is neither array nor object, so a 204 with no body ends at the
    // built-in provider.
    if (status / 100 == 2 && vexor::text::jsonWithinBounds(body, vexor::text::kReplyJsonBounds)) {
        const nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
        const nlohmann::json* items = nullptr;
        if (document.is_array()) {
            items = &document;
        } else if (document.is_object()) {
            const auto found = document.find("items");
            if (found != document.end() && found->is_array()) {
                items = &*found;
            }
        }
        // Only the first element is considered: an empty list, or one such as [1, {...}], falls
        // through to the built-in provider. items points into document, so it must be used within
        // this block.
        if (items != nullptr && !items->empty() && items->front().is_object()) {
            return marshalling::json::deserialize<user_management_client::IdentityProvider>(items->front());
        }
    }
    // The built-in provider: never plain http.
    const auto address = [&fallback](const char* path) {
        return http::client::UrlBuilder()
            .setScheme("https")
            .setHost(fallback.host)
            .setPort(fallback.port)
            .setPath(path)
            .str();
    };
    user_management_client::IdentityProvider provider;
    provider.enabled.vexor = true;
    provider.tokenUri = address("/auth/realms/vexor/protocol/openid-connect/token");
    provider.queryUri = address("/auth/admin/realms/vexor/users");
    provider.clientId = fallback.clientId;
    // A fixed loopback address on the operator's own machine, unlike the two addresses above,
    // which follow the fallback's host and port.
    provider.oidc.redirectUri = "http://127.0.0.1:10003/authorized";
    return provider;
}

}  // namespace vms_common::kova_core_client
