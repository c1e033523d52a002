// The login method of recording-server connections after a single sign-on login to the client: the client
// holds no password then, so nothing is sent; the answer presents the user of the current login (CurrentLogin),
// and the recording server accepts or refuses the authorization that follows. It proves nothing by itself:
// nothing in the client may take its answer as a verified login.
//
//   std::unique_ptr<IServerAuthenticator> method = std::make_unique<SsoAuthenticator>();
//
// Not vms_common::network::SsoAuthenticator (the single sign-on login itself, over HTTP Negotiate). It fails
// closed: no answer when the current login is no single sign-on or names no user (after a logout). No
// state of its own; any thread.
#pragma once

#include "common/network/auth/auth_server_authenticator.h"

#include <optional>
#include <string>

class SsoAuthenticator : public vms_common::network::IServerAuthenticator {
public:
    // The login kind of a single sign-on in CurrentLogin.
    static constexpr int kSingleSignOnLogin = 2;

    ~SsoAuthenticator() override;

    // success, the user id and user name of the current login (read under its lock), every other member
    // empty or false; nothing when the login is not kind 2 or its user id or name is empty. The host and
    // the request play no part.
    std::optional<vms_common::network::AuthenticationResponse> authenticate(const std::string& host) override;
    int connectionType() const override { return 0; }
    bool unixSocketAuthorization() const override { return false; }
};
