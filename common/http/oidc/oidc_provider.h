// The settings of an OpenID Connect identity provider as the identity-provider records carry them: the
// provider's endpoints (Configuration, filled by discovery) and the provider itself (Provider). Both
// present their members to a marshalling visitor, without a type name (no beginObject/endObject); the
// redirect URI is local and never marshalled.
#pragma once

#include "common/marshalling/visitors/marshalling_visitor.h"

#include <string>

namespace vms_common::oidc {

class Configuration {
public:
    // "authorization_endpoint", "token_endpoint", "end_session_endpoint", "userinfo_endpoint".
    void accept(marshalling::IVisitor& visitor);

    std::string authorizationEndpoint;  // base of the authorization URL
    std::string tokenEndpoint;  // where the code is exchanged for tokens
    std::string endSessionEndpoint;  // base of the logout URL
    std::string userinfoEndpoint;  // kept, not used by the login
};

class Provider {
public:
    // "pathToBrowser", "authorityUri", "clientId", then "configuration" as a nested object.
    void accept(marshalling::IVisitor& visitor);

    // Sent as redirect_uri; not marshalled: a provider read from a server gets the flow's local redirect
    // listener (AuthorizationCodeFlow::kRedirectPort).
    std::string redirectUri = "http://127.0.0.1:10003/authorized";
    std::string pathToBrowser;  // shown only: a browser path from a server is never started
    std::string authorityUri;
    std::string clientId;
    Configuration configuration;
};

}  // namespace vms_common::oidc
