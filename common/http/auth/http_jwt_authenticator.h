// The token login: a POST of {"token": ...} to "/authentication/v1/token". The answer is always present;
// its success says whether the login holds (a failed exchange or an answer of the wrong form gives the
// default answer, success false). A successful answer carries a new token.
//
//   JwtAuthenticator method(token);   // https and 443 unless switched
//   AuthenticationResponse answer = *method.authenticate(host);
//
// The token is overwritten when the object goes. One thread uses an object.
#pragma once

#include "common/network/auth/auth_server_authenticator.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vms_common::network {

class JwtAuthenticator : public IServerAuthenticator {
public:
    JwtAuthenticator(std::string token, std::string_view scheme, uint16_t port);
    // Scheme and port from the environment switches (httpScheme, httpsPort).
    explicit JwtAuthenticator(const std::string& token);
    ~JwtAuthenticator() override;
    JwtAuthenticator(const JwtAuthenticator&) = delete;
    JwtAuthenticator& operator=(const JwtAuthenticator&) = delete;

    std::optional<AuthenticationResponse> authenticate(const std::string& host) override;
    int connectionType() const override { return 0; }

private:
    std::string token_;
    std::string scheme_;
    int port_;
};

}  // namespace vms_common::network
