// How the provider requests read the provider's answers, apart from the transfers: the discovery
// document, the token endpoint's answer and the login page's form. Internal to the oidc area, its
// tests and fuzz targets.
#pragma once

#include "common/http/oidc/oidc_provider.h"

#include <string>

namespace vms_common::oidc::details {

// The discovery answer into configuration (only on success); the message, "" on success.
bool readDiscoveryAnswer(int status, const std::string& body, Configuration& configuration, std::string& message);
// true and the access token from a 200 answer whose body is an object with a string "access_token".
bool readTokenAnswer(int status, const std::string& body, std::string& token);
// The ACTION of the page's first FORM element after the XML repairs; "" when there is none.
std::string pageFormAction(const std::string& page);
// The name=value part of a Set-Cookie value, blanks around it removed.
std::string cookiePair(const std::string& setCookie);
// scheme://host:port with the scheme and host in lower case and the scheme's default port filled in;
// "" for a text that is no absolute http(s) URL.
std::string urlOrigin(const std::string& url);

}  // namespace vms_common::oidc::details
