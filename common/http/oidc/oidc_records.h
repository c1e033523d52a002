// The settings of an OpenID Connect identity provider and its endpoint set, as the identity-provider
// screens edit them and the enterprise login uses them.
#pragma once

#include <string>

namespace vms_common::oidc {

struct Configuration {
    std::string authorizationEndpoint;  // "authorization_endpoint"
    std::string tokenEndpoint;  // "token_endpoint"
    std::string endSessionEndpoint;  // "end_session_endpoint"
    std::string userinfoEndpoint;  // "userinfo_endpoint"
};

struct Provider {
    std::string redirectUri;  // sent as redirect_uri; not stored with the provider's settings
    std::string pathToBrowser;  // received from the server: shown, never run
    std::string authorityUri;
    std::string clientId;
    Configuration configuration;
};

}  // namespace vms_common::oidc
