// The enterprise login end to end, each case in a network namespace of its own (the redirect port 10003
// is fixed): a stand-in provider (tests/peers/oidc_provider_standin.py) that checks the PKCE proof, and a
// stand-in browser that follows the URL the page's script navigates to.
#include "common/http/oidc/oidc_authorization_code_flow.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::oidc::AuthorizationCodeFlow;
using vms_common::oidc::Provider;

struct OidcFlowCase {
    const char* name;
    std::vector<std::string> providerArguments;
    std::string browser;  // "" : the stand-in browser
    bool holdPort;  // another socket holds 10003 first
    bool abortAtOnce;
    std::string error;  // "" : the token document is expected
};

void PrintTo(const OidcFlowCase& c, std::ostream* out)
{
    *out << c.name;
}

// Runs one login inside the namespace; the result and what the provider saw, as JSON text.
std::string oidcRunLogin(const OidcFlowCase& c)
{
    std::vector<std::string> arguments{vexor::test::peersDir() + "/oidc_provider_standin.py"};
    arguments.insert(arguments.end(), c.providerArguments.begin(), c.providerArguments.end());
    vexor::test::PeerProcess provider("/usr/bin/python3", arguments);
    const std::string line = provider.waitForLine("PORT ", 20s);
    if (line.empty()) {
        return "provider did not start: " + provider.output();
    }
    const uint16_t port = static_cast<uint16_t>(std::stoi(line.substr(5)));
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    int holder = -1;
    if (c.holdPort) {
        holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(AuthorizationCodeFlow::kRedirectPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(holder, 4) != 0) {
            return "could not hold the port";
        }
    }
    nlohmann::json out;
    {
        Provider settings;
        settings.redirectUri = "http://127.0.0.1:10003/authorized";
        settings.clientId = "vexor client";
        settings.pathToBrowser = "/usr/bin/false";
        settings.configuration.authorizationEndpoint = base + "/authorize";
        settings.configuration.tokenEndpoint = base + "/token";
        settings.configuration.endSessionEndpoint = base + "/end_session";
        const std::string browser =
            c.browser.empty() ? vexor::test::peersDir() + "/oidc_browser_standin.py" : c.browser;
        AuthorizationCodeFlow flow(std::move(settings), browser);
        if (!c.holdPort) {
            // Other paths get no answer: the connection ends without one.
            int status = 0;
            std::string body;
            out["favicon_answered"] = vexor::test::plainHttpExchange(AuthorizationCodeFlow::kRedirectPort, "GET",
                                                                     "/favicon.ico", "", status, body);
        }
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        out["result"] = flow.authorize([&] { return c.abortAtOnce || std::chrono::steady_clock::now() > deadline; });
    }
    if (!c.holdPort) {
        // The flow's server is gone with it: a new listener can bind the port at once (address reuse
        // only lets it past connections still in TIME_WAIT, never past a listening socket).
        const int again = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int reuse = 1;
        ::setsockopt(again, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(AuthorizationCodeFlow::kRedirectPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        out["port_free"] = ::bind(again, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(again);
    }
    int status = 0;
    std::string log;
    vexor::test::plainHttpExchange(port, "GET", "/_log", "", status, log);
    out["log"] = nlohmann::json::parse(log, nullptr, false);
    if (holder >= 0) {
        ::close(holder);
    }
    return out.dump();
}

class OidcFlow_peer_netns : public ::testing::TestWithParam<OidcFlowCase> {};

TEST_P(OidcFlow_peer_netns, Login)
{
    const OidcFlowCase& c = GetParam();
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace([&] { return oidcRunLogin(c); }, 90s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json out = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_FALSE(out.is_discarded()) << run.text;
    const nlohmann::json& result = out["result"];
    if (!c.holdPort) {
        EXPECT_EQ(out["favicon_answered"], false);
        EXPECT_EQ(out["port_free"], true);
    }
    if (!c.error.empty()) {
        EXPECT_EQ(result, (nlohmann::json{{"error", c.error}})) << run.text;
        return;
    }
    EXPECT_EQ(
        result,
        (nlohmann::json{{"id_token", "the-id-token"}, {"access_token", "the-access-token"}, {"token_type", "Bearer"}}))
        << run.text;
    const std::string raw = out["log"]["authorize"]["raw"];
    const std::string challenge = out["log"]["authorize"]["query"]["code_challenge"];
    EXPECT_EQ(raw, "client_id=vexor%20client&response_type=code"
                   "&redirect_uri=http%3A%2F%2F127.0.0.1%3A10003%2Fauthorized&scope=openid%20profile%20email"
                   "&code_challenge=" +
                       challenge + "&code_challenge_method=S256&response_mode=query");
    EXPECT_EQ(challenge.size(), 43u);
    const nlohmann::json& token = out["log"]["token"];
    EXPECT_EQ(token["content_type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(token["form"]["code"], "c0de&=+x");
    EXPECT_EQ(token["form"]["client_id"], "vexor client");
    EXPECT_EQ(token["form"]["redirect_uri"], "http://127.0.0.1:10003/authorized");
    EXPECT_EQ(token["form"]["scope"], "openid profile email");
    EXPECT_EQ(token["form"]["code_verifier"].get<std::string>().size(), 128u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OidcFlow_peer_netns,
    ::testing::Values(
        OidcFlowCase{"Success", {}, "", false, false, ""},
        OidcFlowCase{
            "Denied", {"--deny"}, "", false, false, "Invalid authentication response: missing 'code' argument"},
        OidcFlowCase{"TokenRefused",
                     {"--token-status", "400", "--token-body", "{\"error\":\"x\"}"},
                     "",
                     false,
                     false,
                     "Token retrieval failed"},
        OidcFlowCase{
            "TokenNotJson", {"--token-status", "200", "--token-body", "<html>"}, "", false, false, "json parse error"},
        OidcFlowCase{"NoBrowser", {}, "/nonexistent/browser", false, false, "Unable to open browser, file not exists"},
        OidcFlowCase{"Aborted", {}, "/bin/true", false, true, "User aborted authentication"},
        OidcFlowCase{"PortTaken", {}, "", true, false, "Unable to listen for the authentication response"}),
    [](const ::testing::TestParamInfo<OidcFlowCase>& info) { return std::string(info.param.name); });

}  // namespace
