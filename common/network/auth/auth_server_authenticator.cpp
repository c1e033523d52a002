#include "common/network/auth/auth_server_authenticator.h"

namespace vms_common::network {

FederatedAuthenticator::FederatedAuthenticator(std::string userId, std::string username)
    : userId_(std::move(userId)), username_(std::move(username))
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
