// The enterprise logins of the demonstration site: an OpenID Connect provider whose ID tokens the site's
// authentication service takes (tests/peers/http_standin.py with --oidc-issuer, its check in
// tests/peers/oidc_token_check.py), the identity provider record the client's login window offers, and the
// provider's user who is an operator of the site (the user's foreign key is the provider's subject).
//
//   DemoEnterprise enterprise{issuer, "vexor-client", providerAuthority, "dwho"};
//   standinArguments += demoEnterpriseArguments(enterprise);
//   seed = demoEnterpriseSeed(seed, enterprise);
//   site.control("token-clock 7200");     // the check's clock two hours ahead: the tokens of now are expired
//   site.control("token-checks");         // "OK [{"verdict": "refused", "reason": "expired", "sub": ""}, ...]"
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace vexor::test {
class HttpStandin;
}

namespace vexor::demo {

struct DemoEnterprise {
    std::string issuer;  // empty: no enterprise logins
    std::string clientId;
    std::string authority;  // the authority of the provider's certificate (PEM file)
    std::string user;  // the provider's subject, and the site's operator of that name
};

// The authentication service's arguments for the provider.
std::vector<std::string> demoEnterpriseArguments(const DemoEnterprise& enterprise);
// The user-management seed (JSON text) with the provider's user among the users and the operators.
std::string demoEnterpriseSeed(const std::string& seed, const DemoEnterprise& enterprise);
// The control commands "token-clock <seconds>" and "token-checks"; false for other commands.
bool demoEnterpriseControl(vexor::test::HttpStandin& standin, const std::string& command, std::istringstream& words,
                           std::string& reply);

}  // namespace vexor::demo
