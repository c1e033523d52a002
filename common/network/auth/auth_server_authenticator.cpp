#include "common/network/auth/auth_server_authenticator.h"

namespace vms_common::network {

FederatedAuthenticator::FederatedAuthenticator(bool loginAs, std::string host, uint16_t port, std::string userId,
                                               std::string username, int connectionType)
    : loginAs_(loginAs), host_(std::move(host)), port_(port), userId_(std::move(userId)),
      username_(std::move(username)), connectionType_(connectionType)
{
}

FederatedAuthenticator::FederatedAuthenticator(std::string userId, std::string username)
    : FederatedAuthenticator(false, std::string(), 0, std::move(userId), std::move(username), 0)
{
}

std::optional<AuthenticationResponse> FederatedAuthenticator::authenticate(const std::string& /*host*/)
{
    AuthenticationResponse response;
    response.success = true;
    response.userId = userId_;
    response.username = username_;
    return response;
}

std::optional<AuthenticationResponse> UnixSocketAuthenticator::authenticate(const std::string& /*host*/)
{
    AuthenticationResponse response;
    response.success = true;
    response.username = "Administrator";
    response.isAdmin = true;
    return response;
}

}  // namespace vms_common::network
