// The login method of a connection: asked once the server has greeted, it answers with the user on whose
// behalf the connection then sends its authorization.
//
//   std::unique_ptr<IServerAuthenticator> method = std::make_unique<FederatedAuthenticator>(id, name);
//   std::optional<AuthenticationResponse> answer = method->authenticate(host);
//   if (answer && answer->success) { ... AuthorizationRequest with answer->userId, answer->username,
//                                        method->connectionType(), method->unixSocketAuthorization() }
//
// The connection owns its method and calls it synchronously; an empty answer means the login failed.
#pragma once

#include "common/network/payload/payload_login_records.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vms_common::network {

class IServerAuthenticator {
public:
    virtual ~IServerAuthenticator() = default;
    // Logs in at the host; empty when no login came about.
    virtual std::optional<AuthenticationResponse> authenticate(const std::string& host) = 0;
    // The connection type the authorization request carries.
    virtual int connectionType() const = 0;
    // Whether the server is asked to authorize the connection by its local socket.
    virtual bool unixSocketAuthorization() const { return false; }
};

// For a server entry marked "LoginAs" (and other federated servers): the user is already known, no request
// is made; the server accepts or refuses the authorization that follows.
class FederatedAuthenticator : public IServerAuthenticator {
public:
    // The server entry's login: its LoginAs flag, login host and port, the user it presents.
    FederatedAuthenticator(bool loginAs, std::string host, uint16_t port, std::string userId, std::string username,
                           int connectionType);
    // Not LoginAs, no host, port 0, connection type 0.
    FederatedAuthenticator(std::string userId, std::string username);

    // Always an accepted login with the user id and name given at construction, an empty foreign key and
    // nothing else; the host is ignored.
    std::optional<AuthenticationResponse> authenticate(const std::string& host) override;
    int connectionType() const override { return connectionType_; }

    bool loginAs() const { return loginAs_; }
    const std::string& host() const { return host_; }
    uint16_t port() const { return port_; }
    const std::string& userId() const { return userId_; }
    const std::string& username() const { return username_; }

private:
    bool loginAs_ = false;
    std::string host_;
    uint16_t port_ = 0;
    std::string userId_;
    std::string username_;
    int connectionType_ = 0;
};

// For the user server reached over a local socket: the local administrator, authorized by the socket.
class UnixSocketAuthenticator : public IServerAuthenticator {
public:
    explicit UnixSocketAuthenticator(int connectionType) : connectionType_(connectionType) {}

    // Always an accepted login of "Administrator" with administrator rights; the host is ignored.
    std::optional<AuthenticationResponse> authenticate(const std::string& host) override;
    int connectionType() const override { return connectionType_; }
    bool unixSocketAuthorization() const override { return true; }

private:
    int connectionType_;
};

}  // namespace vms_common::network
