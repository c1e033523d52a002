#include "tests/peers/demo_site/demo_site_enterprise.h"

#include "tests/peers/http_peers.h"

#include <nlohmann/json.hpp>

namespace vexor::demo {

std::vector<std::string> demoEnterpriseArguments(const DemoEnterprise& enterprise)
{
    if (enterprise.issuer.empty()) {
        return {};
    }
    return {"--oidc-issuer",     enterprise.issuer, "--oidc-client-id",
            enterprise.clientId, "--oidc-ca",       enterprise.authority};
}

std::string demoEnterpriseSeed(const std::string& seed, const DemoEnterprise& enterprise)
{
    nlohmann::json document = nlohmann::json::parse(seed, nullptr, false);
    if (enterprise.issuer.empty() || enterprise.user.empty() || !document.is_object()) {
        return seed;
    }
    const std::string userId = "uid-" + enterprise.user;
    nlohmann::json& users = document["collections"]["/usermanagement/v1/users"]["items"];
    users.push_back({{"id", userId},
                     {"username", enterprise.user},
                     {"foreignKey", enterprise.user},
                     {"name", enterprise.user},
                     {"email", ""},
                     {"isAdmin", false},
                     {"firstLogin", false}});
    for (nlohmann::json& role : document["collections"]["/usermanagement/v1/roles"]["items"]) {
        if (role.value("id", "") == "role-operators") {
            role["users"].push_back({{"id", userId}, {"name", enterprise.user}});
        }
    }
    return document.dump();
}

bool demoEnterpriseControl(vexor::test::HttpStandin& standin, const std::string& command, std::istringstream& words,
                           std::string& reply)
{
    int status = 0;
    std::string body;
    if (command == "token-clock") {
        long long seconds = 0;
        if (!(words >> seconds)) {
            reply = "ERROR token-clock <seconds ahead>";
        } else if (!standin.otherClient("POST", "/_clock", nlohmann::json{{"offset", seconds}}.dump(), status, body) ||
                   status != 200) {
            reply = "ERROR the authentication service has no enterprise logins";
        } else {
            reply = "OK";
        }
        return true;
    }
    if (command == "token-checks") {
        const bool answered = standin.otherClient("GET", "/_token_checks", "", status, body) && status == 200;
        reply = answered ? "OK " + nlohmann::json::parse(body, nullptr, false)
                                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                         : "ERROR the authentication service has no enterprise logins";
        return true;
    }
    return false;
}

}  // namespace vexor::demo
