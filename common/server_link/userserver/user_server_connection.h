// The client's one connection to the user server, which holds the operators, their rights and their
// per-user settings texts. The login controller logs in through it (IAuthService); the user server then
// pushes the operator's texts, which are kept by slot, and finally "user data complete" (0x4011010A).
//
//   TCtrlUserServerConnection userServer;
//   userServer.onUserApplied = [] { postObject(112, ...apply the new user on the UI thread...); };
//   userServer.setUserTextListener(UserTextSlot::Layouts, [](const std::string& text) { ... });
//   userServer.init(&macroClient);
//   auto response = userServer.authenticate(authenticator, request);   // "AsioExecutor"
//   if (response && response->success) userServer.authorize(host, port, authorization);
//   ...
//   std::string layouts = userServer.userText(UserTextSlot::Layouts);  // UI thread
//
// Threads: handlePacket, the listeners, receivers, the macro client and the filters run on the
// connection's receiving thread. The texts are under textLock (readers shared), the listeners under
// listenerLock; a listener runs after textLock is released, with listenerLock held, so it must not set
// or remove listeners. The login response is under its own mutex (login and logout run on different
// threads). Senders may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "common/network/nvpacket/nvpacket_factory.h"
#include "common/network/payload/payload_login_records.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/userserver/auth_service.h"
#include "common/server_link/userserver/rest_data_filter.h"

namespace vms_common::network {
class NVMessageClient;
class TNVPacket;
}  // namespace vms_common::network
namespace vms_common::kova_core {
class TAction;
class TSignal;
}  // namespace vms_common::kova_core

namespace vms_common::kova_core_types {

// Who a client is to the user server it reaches over its local socket.
struct ClientInfo {
    uint64_t clientId = 0;
    std::string clientName;
};

}  // namespace vms_common::kova_core_types

namespace vms_common::kova_core_client {

class IMacroApiClient;

// Slots of the user texts.
enum UserTextSlot : int32_t {
    Layouts = 0,
    UserSettings = 1,
    MultiLayouts = 2,
    ServerList = 3,
    EncryptedSetting = 4,
    Monitors = 5,
    Unused = 6,
    VideoWall = 7,
    DeviceSequence = 8,
    SystemTab = 9,
    Rights = 10,
    ViewerText = 11,
    OsdStyles = 12,
    OnScreenMessages = 13,
};

struct UserText {
    uint32_t commandId = 0;
    int32_t slot = 0;
    std::string text;
};

class TCtrlUserServerConnection : public IAuthService {
public:
    // Built-in identity provider used when the user server offers none: its token and query addresses
    // are always https, at this host (empty: the host asked about), port (0: httpsPort) and client id.
    struct FallbackProvider {
        std::string host;
        uint16_t port = 0;
        std::string clientId = "vexor-app-client-credentials";
    };

    TCtrlUserServerConnection();
    // A client on the user server's own machine: with a client id and a name it logs in over the local
    // socket (socketPath; by default "vexorclient" in the per-user temporary folder) as the local
    // administrator, authorized by the socket, and starts connecting at once; its packets go to
    // handlePacket as after init. Without either it is the default connection. The client program uses
    // the default constructor.
    explicit TCtrlUserServerConnection(const kova_core_types::ClientInfo& info, const std::string& socketPath = "");
    ~TCtrlUserServerConnection() override;
    TCtrlUserServerConnection(const TCtrlUserServerConnection&) = delete;
    TCtrlUserServerConnection& operator=(const TCtrlUserServerConnection&) = delete;

    // Takes the macro client (not owned), hands the client identity to the connection, installs the
    // packet callback and starts the connection without waiting.
    void init(IMacroApiClient* macroClient);

    // ---- IAuthService
    std::optional<network::AuthenticationResponse> authenticate(network::IServerAuthenticator& authenticator,
                                                                const network::AuthenticationRequest& request) override;
    bool authorize(const std::string& host, uint16_t port, const network::AuthorizationRequest& request) override;
    void logout() override;
    bool isUserServerAvailable(const std::string& host, network::tls::CertificateFault& certificate) override;
    user_management_client::IdentityProvider identityProvider(const std::string& host) override;

    // Stores a successful login and asks for the OSD styles and on-screen messages.
    void userServerClientLoginResult(const network::AuthenticationResponse& response);
    network::AuthenticationResponse loginResponse() const;
    void setFallbackProvider(const FallbackProvider& provider);
    // The provider of a providers reply: the first of a collection ({"items": [...]} or an array) for a
    // 2xx status, else the built-in one at the fallback's host and port. Never throws.
    static user_management_client::IdentityProvider providerFromReply(int status, const std::string& body,
                                                                      const FallbackProvider& fallback);
    void stop();
    void send(network::TNVPacket& packet);
    network::NVMessageClient& connection() { return *client; }

    // ---- user texts
    std::string userText(int32_t slot) const;
    void setUserText(int32_t slot, const std::string& text);
    void setUserTextForCommand(uint32_t commandId, std::string text);
    // The rights record from the rights text (slot 10), the user settings (slot 1) and the admin flag.
    OperatorRights userRights() const;
    void setUserTextListener(int32_t slot, std::function<void(const std::string&)> listener);
    // Takes listenerLock: not from a listener.
    bool hasUserTextListener(int32_t slot);
    void removeUserTextListener(int32_t slot);
    void setMigrateTagsHandler(std::function<void(const std::string&, uint64_t)> handler);
    const std::function<void(const std::string&, uint64_t)>& migrateTagsHandler() const { return onMigrateTags; }
    // Takes ownership.
    void addRestDataFilter(std::unique_ptr<kova_core::rest::IRestDataFilter> filter);

    // ---- received packets (the receiving thread; public for the fuzz target)
    void handlePacket(network::TNVPacket& packet);
    void handleRestData(network::TNVPacket& packet);

    // ---- senders
    // The user's settings texts: true when the logged-in link took the text to send. The user server does
    // not answer them; while the link is not logged in (or refuses the packet) nothing is sent and the
    // answer is false, so the caller keeps the text as unsaved.
    bool storeLayouts(const std::string& text);
    bool storeMultiLayouts(const std::string& text);
    bool storeMonitors(const std::string& text);
    bool storeVideoWall(const std::string& text);
    void storeServerList(const std::string& text);
    void migrateLocalMonitors(const std::string& text);
    void checkLayoutName(const std::string& name);
    void requestMapImage(const std::string& name);
    // Nothing is sent for an image without bytes.
    void storeMapImage(const std::string& name, TRyxMemoryStream& image);
    void checkMacroName(const std::string& name);
    void sendAdminRequest();
    void requestViewerMacros();
    // The id is not sent.
    void storeViewerMacro(int32_t id, const std::string& text);
    void removeViewerMacro(int32_t id);
    void setViewerMacroProperty(int32_t id, const std::string& name, const std::string& value);
    void sendAction(kova_core::TAction& action);
    void sendSignal(kova_core::TSignal& signal);
    void requestOsdStyles();
    void requestOnScreenMessages();
    void storeOsdStyles(const std::string& xml);
    void storeOnScreenMessages(const std::string& xml);

    // ---- receivers (installed before init; run on the receiving thread)
    std::function<void(const std::string&, const uint8_t*, int32_t)> onMapImage;
    std::function<void(bool)> onLayoutNameChecked;
    std::function<void()> onUserApplied;
    std::function<void()> onLayoutsReceived;
    std::function<void(const std::string&)> onText;
    std::function<void(const kova_core::TSignal&)> onSignal;
    std::function<void(const kova_core::TAction&)> onAction;
    std::function<void(const network::ClientConnections&)> onClientConnections;
    // The user server's answer to the link's authorization, accepted or refused (its error then says why).
    std::function<void(const network::AuthorizationResponse&)> onAuthorization;

    // Client identity handed to the connection by init.
    uint64_t clientId = 0;
    std::string clientName;

private:
    void sendStoredText(uint32_t command, uint32_t field, const std::string& text);
    // A settings text (counted, field 0x40110014) for the logged-in link only; `what` names it in the log.
    bool storeUserText(uint32_t command, const char* what, const std::string& text);
    void sendRestRequest(int32_t method, const std::string& resource, const std::string* body);
    void callListener(int32_t slot, const std::string& text);
    // The settings both constructors make: texts, name, time-outs and keep-alive.
    void configure();
    // Received packets other than the greetings go to handlePacket.
    void installPacketHandler();
    int httpGetStatus(const std::string& host, const std::string& path, std::string* body,
                      network::tls::CertificateFault* certificate = nullptr) const;
    // Empties every slot: a user's texts (rights, settings, layouts) are never read in the next user's session,
    // which gets only what the server sends it.
    void clearUserTexts();

    network::NVPacketFactory packetFactory;
    mutable std::shared_mutex textLock;
    std::array<UserText, 14> userTexts;  // Guarded by textLock.
    std::vector<std::unique_ptr<kova_core::rest::IRestDataFilter>> restDataFilters;
    std::mutex listenerLock;
    std::map<int32_t, std::function<void(const std::string&)>> textListeners;  // Guarded by listenerLock.
    std::function<void(const std::string&, uint64_t)> onMigrateTags;
    const std::unique_ptr<network::NVMessageClient> client;
    IMacroApiClient* macroClient = nullptr;  // Not owned.
    mutable std::mutex loginMutex_;
    network::AuthenticationResponse loginResponse_;  // Guarded by loginMutex_.
    FallbackProvider fallback_;  // Guarded by loginMutex_.
};

}  // namespace vms_common::kova_core_client
