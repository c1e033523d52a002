// The single sign-on login: a POST to "/authentication/v1/sso" authenticated by HTTP Negotiate with the
// session user's Kerberos ticket; the body names the user asked for, as JSON encrypted with the site key
// set ("application/vexor+enc"). The answer fills an AuthenticationResponse.
//
//   SsoAuthenticator method(userName, password, 2);        // https and 443 unless switched
//   std::optional<AuthenticationResponse> answer = method.authenticate(host);
//
// Empty when no usable answer came (no reply, a status other than 2xx, a body that is not the expected
// JSON, or no site key: then nothing is sent). The credential is never sent; it is copied into the
// answer's password and overwritten when the object goes. One thread uses an object.
#pragma once

#include "common/network/auth/auth_server_authenticator.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vms_common::network {

class SsoAuthenticator : public IServerAuthenticator {
public:
    SsoAuthenticator(std::string userName, std::string credential, int connectionType, std::string_view scheme,
                     uint16_t port);
    // Scheme and port from the environment switches (httpScheme, httpsPort).
    SsoAuthenticator(const std::string& userName, const std::string& credential, int connectionType);
    ~SsoAuthenticator() override;
    SsoAuthenticator(const SsoAuthenticator&) = delete;
    SsoAuthenticator& operator=(const SsoAuthenticator&) = delete;

    std::optional<AuthenticationResponse> authenticate(const std::string& host) override;
    int connectionType() const override { return connectionType_; }

private:
    std::string userName_;
    std::string credential_;
    int connectionType_;
    std::string scheme_;
    int port_;
};

}  // namespace vms_common::network
