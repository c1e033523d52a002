// The password login: one POST of the user name and password (typed, hashed, or both) as JSON to
// "/authentication/v1/basic" of the host's authentication service. Used by the login window, the
// automatic login, every recording-server connection and the backup and restore tasks.
//
//   DefaultAuthenticator method(userName, typedPassword, "", 2);   // https and 443 unless switched
//   std::optional<AuthenticationResponse> answer = method.authenticate(host);
//   if (answer && answer->success) { ... logged in ... }
//
// Empty when no usable answer came: no reply within 5 s, a status other than 2xx, a certificate that
// does not verify, a body that is not a JSON object with the six members of their types, or a text that
// cannot be sent (not UTF-8). A present answer with success false is the server's refusal.
//
// The two password texts are overwritten when the object goes, and so is every copy the exchange makes
// (request body, JSON values). Nothing is logged. The object does not change after construction, so
// several threads may run authenticate at once.
#pragma once

#include "common/network/auth/auth_server_authenticator.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vms_common::network {

class DefaultAuthenticator : public IServerAuthenticator {
public:
    DefaultAuthenticator(std::string userName, std::string password, std::string hashedPassword, int connectionType,
                         std::string_view scheme, uint16_t port);
    // Scheme "https" and port 443, or "http" under VEXOR_DISABLE_TLS=true (warned once) and 10000 under
    // VEXOR_BYPASS_HTTP_PROXY=true; read once, here.
    DefaultAuthenticator(const std::string& userName, const std::string& password, const std::string& hashedPassword,
                         int connectionType);
    ~DefaultAuthenticator() override;
    DefaultAuthenticator(const DefaultAuthenticator&) = delete;
    DefaultAuthenticator& operator=(const DefaultAuthenticator&) = delete;

    std::optional<AuthenticationResponse> authenticate(const std::string& host) override;
    // The same, and the HTTP status of the reply (0 when none came): an empty answer with 401 or 403 is the
    // server refusing the user name or password, any other an answer that did not come or could not be read.
    std::optional<AuthenticationResponse> authenticate(const std::string& host, int& status);
    int connectionType() const override { return connectionType_; }
    bool unixSocketAuthorization() const override { return false; }

private:
    std::string userName_;
    std::string password_;  // secret
    std::string hashedPassword_;  // secret
    int connectionType_;
    std::string scheme_;
    uint16_t port_;
};

}  // namespace vms_common::network
