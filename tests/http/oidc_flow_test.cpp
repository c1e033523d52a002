// The enterprise login end to end, each case in a network namespace of its own (the redirect port 10003
// is fixed): a stand-in provider (tests/peers/oidc_provider_standin.py) that checks the PKCE proof, and a
// stand-in browser that follows the URL the page's script navigates to. A login and the logout also run
// outside a namespace on a free port, which is the form the thread sanitizer can run: a threaded
// sanitized process cannot enter a new namespace.
#include "common/http/oidc/oidc_authorization_code_flow.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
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

// For states no event announces (a file another process writes or removes): checks every 20 ms.
bool oidcPollUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        ::poll(nullptr, 0, 20);
    }
    return true;
}

void PrintTo(const OidcFlowCase& c, std::ostream* out)
{
    *out << c.name;
}

// Runs one login with the redirect on the port; the result and what the provider saw, as JSON text.
std::string oidcRunLogin(const OidcFlowCase& c, uint16_t redirectPort = AuthorizationCodeFlow::kRedirectPort)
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
        address.sin_port = htons(redirectPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(holder, 4) != 0) {
            return "could not hold the port";
        }
    }
    nlohmann::json out;
    {
        Provider settings;
        settings.redirectUri = "http://127.0.0.1:" + std::to_string(redirectPort) + "/authorized";
        settings.clientId = "vexor client";
        settings.pathToBrowser = "/usr/bin/false";
        settings.configuration.authorizationEndpoint = base + "/authorize";
        settings.configuration.tokenEndpoint = base + "/token";
        settings.configuration.endSessionEndpoint = base + "/end_session";
        const std::string browser =
            c.browser.empty() ? vexor::test::peersDir() + "/oidc_browser_standin.py" : c.browser;
        AuthorizationCodeFlow flow(std::move(settings), browser, redirectPort);
        if (!c.holdPort) {
            // Other paths get no answer: the connection ends without one.
            int status = 0;
            std::string body;
            out["favicon_answered"] =
                vexor::test::plainHttpExchange(redirectPort, "GET", "/favicon.ico", "", status, body);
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
        address.sin_port = htons(redirectPort);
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

// Checks the outcome of oidcRunLogin against the case.
void oidcCheckLogin(const OidcFlowCase& c, const std::string& text, uint16_t redirectPort)
{
    const nlohmann::json out = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(out.is_discarded()) << text;
    const nlohmann::json& result = out["result"];
    if (!c.holdPort) {
        EXPECT_EQ(out["favicon_answered"], false);
        EXPECT_EQ(out["port_free"], true);
    }
    if (!c.error.empty()) {
        EXPECT_EQ(result, (nlohmann::json{{"error", c.error}})) << text;
        return;
    }
    EXPECT_EQ(
        result,
        (nlohmann::json{{"id_token", "the-id-token"}, {"access_token", "the-access-token"}, {"token_type", "Bearer"}}))
        << text;
    const std::string raw = out["log"]["authorize"]["raw"];
    const std::string challenge = out["log"]["authorize"]["query"]["code_challenge"];
    EXPECT_EQ(raw, "client_id=vexor%20client&response_type=code"
                   "&redirect_uri=http%3A%2F%2F127.0.0.1%3A" +
                       std::to_string(redirectPort) +
                       "%2Fauthorized&scope=openid%20profile%20email"
                       "&code_challenge=" +
                       challenge + "&code_challenge_method=S256&response_mode=query");
    EXPECT_EQ(challenge.size(), 43u);
    const nlohmann::json& token = out["log"]["token"];
    EXPECT_EQ(token["content_type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(token["form"]["code"], "c0de&=+x");
    EXPECT_EQ(token["form"]["client_id"], "vexor client");
    EXPECT_EQ(token["form"]["redirect_uri"], "http://127.0.0.1:" + std::to_string(redirectPort) + "/authorized");
    EXPECT_EQ(token["form"]["scope"], "openid profile email");
    EXPECT_EQ(token["form"]["code_verifier"].get<std::string>().size(), 128u);
}

class OidcFlow_peer_netns : public ::testing::TestWithParam<OidcFlowCase> {};

TEST_P(OidcFlow_peer_netns, Login)
{
    const OidcFlowCase& c = GetParam();
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace([&] { return oidcRunLogin(c); }, 90s);
    VEXOR_REQUIRE_NAMESPACE(run);
    oidcCheckLogin(c, run.text, AuthorizationCodeFlow::kRedirectPort);
}

TEST(OidcFlow_peer, LoginWithTheRedirectOnAnotherPort)
{
    const uint16_t port = vexor::test::freeLoopbackPort();
    const OidcFlowCase c{"Success", {}, "", false, false, ""};
    oidcCheckLogin(c, oidcRunLogin(c, port), port);
}

TEST(OidcFlow_peer, LogoutPageIsPrivateAndRemovedOnceRead)
{
    vexor::test::PeerProcess provider("/usr/bin/python3", {vexor::test::peersDir() + "/oidc_provider_standin.py"});
    const std::string line = provider.waitForLine("PORT ", 20s);
    ASSERT_FALSE(line.empty()) << provider.output();
    const uint16_t port = static_cast<uint16_t>(std::stoi(line.substr(5)));
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    // The browser is the stand-in behind a wrapper that tells it where to note what it did.
    vexor::test::TempDir dir;
    const std::string browserLog = dir.file("browser.log");
    const std::string browser = dir.file("browser.sh");
    vexor::test::writeFile(browser, "#!/bin/sh\nVEXOR_BROWSER_LOG='" + browserLog + "' exec /usr/bin/python3 '" +
                                        vexor::test::peersDir() + "/oidc_browser_standin.py' \"$@\"\n");
    ASSERT_EQ(::chmod(browser.c_str(), 0700), 0);
    {
        Provider settings;
        settings.clientId = "vexor client";
        settings.configuration.endSessionEndpoint = base + "/end_session";
        AuthorizationCodeFlow flow(std::move(settings), browser, vexor::test::freeLoopbackPort());
        flow.logout("id'token<1>");
    }
    // The flow is gone before the browser is done: the page outlives it until read.
    std::string noted;
    ASSERT_TRUE(oidcPollUntil(
        [&] {
            noted = vexor::test::readFile(browserLog);
            return !noted.empty();
        },
        20s));
    const nlohmann::json record = nlohmann::json::parse(noted, nullptr, false);
    ASSERT_FALSE(record.is_discarded()) << noted;
    EXPECT_EQ(record["mode"], "600");
    EXPECT_EQ(record["folder_mode"], "700");
    EXPECT_EQ(record["status"], 200);
    EXPECT_EQ(record["url"], base + "/end_session?client_id=vexor%20client&id_token_hint=id%27token%3C1%3E");
    const std::string page = record["page"];
    EXPECT_EQ(page.find("token"), std::string::npos);
    EXPECT_TRUE(oidcPollUntil([&] { return ::access(page.c_str(), F_OK) != 0; }, 5s)) << page;
    const std::string folder = page.substr(0, page.rfind('/'));
    EXPECT_TRUE(oidcPollUntil([&] { return ::access(folder.c_str(), F_OK) != 0; }, 5s)) << folder;
    int status = 0;
    std::string log;
    vexor::test::plainHttpExchange(port, "GET", "/_log", "", status, log);
    EXPECT_EQ(nlohmann::json::parse(log, nullptr, false)["end_session"]["query"]["id_token_hint"], "id'token<1>");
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
