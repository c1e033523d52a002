#include "common/http/auth/http_login_sso_authenticator.h"

#include "common/http/login/http_current_login.h"

SsoAuthenticator::~SsoAuthenticator() = default;

std::optional<vms_common::network::AuthenticationResponse> SsoAuthenticator::authenticate(const std::string& /*host*/)
{
    // One copy under the lock: kind, id and name of one and the same login.
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    if (login.loginKind != kSingleSignOnLogin || login.userId.empty() || login.userName.empty()) {
        return std::nullopt;
    }
    vms_common::network::AuthenticationResponse response;
    response.success = true;
    response.userId = login.userId;
    response.username = login.userName;
    return response;
}
