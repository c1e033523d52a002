#include "common/server_link/server/server_login_choice.h"

#include "common/http/auth/http_default_authenticator.h"
#include "common/http/auth/http_jwt_authenticator.h"
#include "common/http/auth/http_login_sso_authenticator.h"
#include "common/http/login/http_current_login.h"
#include "common/server_link/server/kova_server.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"

namespace {

constexpr int kLoginChoiceSingleSignOn = 2;
constexpr int kLoginChoiceToken = 4;

}  // namespace

std::unique_ptr<vms_common::network::IServerAuthenticator>
createServerAuthenticator(const vms_common::kova_core_client::TKovaServer& server)
{
    namespace network = vms_common::network;
    // One copy of one login: kind, token, user and credential cannot come from two different logins.
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    if (login.loginKind == kLoginChoiceSingleSignOn) {
        return std::make_unique<SsoAuthenticator>();
    }
    if (login.loginKind == kLoginChoiceToken) {
        return std::make_unique<network::JwtAuthenticator>(login.token);
    }
    const vms_common::kova_core_client::TKovaServer::LoginAs entry = server.GetLoginAs();
    if (entry.active) {
        return std::make_unique<network::FederatedAuthenticator>(true, entry.host, entry.port, entry.userId,
                                                                 entry.username, 0);
    }
    std::string password = crypto::decrypt(login.credential);
    std::string hashed = crypto::hashPassword(password);
    crypto::wipe(password);
    auto method = std::make_unique<network::DefaultAuthenticator>(login.userName, "", hashed, 0);
    crypto::wipe(hashed);
    return method;
}
