// The login controller's way to the user server: authenticate the operator over REST, authorize the
// NVPacket connection, log out, and the two checks of the user server's REST service.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/http/user_management/user_management_records.h"
#include "common/network/tls/tls_trust.h"

namespace vms_common::network {
class IServerAuthenticator;
class AuthenticationRequest;
class AuthenticationResponse;
class AuthorizationRequest;
}  // namespace vms_common::network

namespace vms_common::kova_core_client {

class IAuthService {
public:
    virtual ~IAuthService() = default;

    // The authenticator's answer (none when it gave none).
    virtual std::optional<network::AuthenticationResponse>
    authenticate(network::IServerAuthenticator& authenticator, const network::AuthenticationRequest& request) = 0;
    // Connects with the authorization step only; does not wait.
    virtual bool authorize(const std::string& host, uint16_t port, const network::AuthorizationRequest& request) = 0;
    virtual void logout() = 0;
    // Blocks for the duration of one HTTP request. certificate says what was wrong with the server's
    // certificate when the request failed on it, else None.
    virtual bool isUserServerAvailable(const std::string& host, network::tls::CertificateFault& certificate) = 0;
    virtual user_management_client::IdentityProvider identityProvider(const std::string& host) = 0;
};

}  // namespace vms_common::kova_core_client
