// The enterprise login end to end, each case in a network namespace of its own (the redirect port 10003
// is fixed): a stand-in provider (tests/peers/oidc_provider_standin.py) that checks the PKCE proof and
// puts the attempt's nonce into its ID token, and a stand-in browser that follows the URL the page's script
// navigates to, after sending the requests of other local programs to the redirect port when a case
// asks for them. A login and the logout also run outside a namespace on a free port, which is the form the
// thread sanitizer can run (a threaded sanitized process cannot enter a new namespace): so do the race of
// stray requests with authorize and the check of what reaches the log.
#include "common/http/oidc/oidc_authorization_code_flow.h"
#include "common/http/oidc/oidc_texts.h"
#include "tests/common/recording_log_sink.h"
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

#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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
    // Requests of other local programs to the redirect port before authorize (none may connect) ...
    std::vector<std::string> strayBefore = {};
    // ... and while the attempt waits (sent by the browser before it follows the login URL), with the
    // status each must get (0: no answer).
    std::vector<std::pair<std::string, int>> strayDuring = {};
    std::chrono::milliseconds attemptTimeout = AuthorizationCodeFlow::kAttemptTimeout;
    // A thread sends forged redirects to the port from before the flow exists until authorize returns.
    bool racer = false;
    int browserStatus = 0;  // the status of the browser's own redirect, when checked
};

// The code the stand-in provider gives out, as a redirect's query carries it.
const char* const kOidcCodeInQuery = "c0de%26%3D%2Bx";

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
        // The stand-in browser behind a wrapper that tells it where to note what it did and what to send
        // first.
        vexor::test::TempDir dir;
        const std::string browserLog = dir.file("browser.log");
        std::string browser = c.browser;
        if (browser.empty()) {
            nlohmann::json stray = nlohmann::json::array();
            for (const auto& [path, status] : c.strayDuring) {
                stray.push_back(path);
            }
            browser = dir.file("browser.sh");
            vexor::test::writeFile(browser, "#!/bin/sh\nVEXOR_BROWSER_LOG='" + browserLog + "' VEXOR_BROWSER_STRAY='" +
                                                stray.dump() + "' exec /usr/bin/python3 '" + vexor::test::peersDir() +
                                                "/oidc_browser_standin.py' \"$@\"\n");
            ::chmod(browser.c_str(), 0700);
        }
        std::atomic<bool> racing{c.racer};
        std::atomic<int> raced{0};
        std::atomic<int> racerStatus{0};
        std::thread racer;
        if (c.racer) {
            // Forged redirects with the provider's own code, as fast as they go, racing the attempt's set-up.
            racer = std::thread([&] {
                const std::string path = "/authorized?code=" + std::string(kOidcCodeInQuery) + "&state=forged";
                while (racing) {
                    int status = 0;
                    std::string body;
                    if (vexor::test::plainHttpExchange(redirectPort, "GET", path, "", status, body) && status != 400) {
                        racerStatus = status;
                    }
                    ++raced;
                }
            });
        }
        AuthorizationCodeFlow flow(std::move(settings), browser, redirectPort, c.attemptTimeout);
        // Nothing listens before the attempt: a stray request cannot decide it.
        out["stray_before"] = nlohmann::json::array();
        for (const std::string& path : c.strayBefore) {
            int status = 0;
            std::string body;
            out["stray_before"].push_back(
                vexor::test::plainHttpExchange(redirectPort, "GET", path, "", status, body) ? status : 0);
        }
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        out["result"] = flow.authorize([&] { return c.abortAtOnce || std::chrono::steady_clock::now() > deadline; });
        racing = false;
        if (racer.joinable()) {
            racer.join();
            out["raced"] = raced.load();
            out["racer_status"] = racerStatus.load();
        }
        // The browser's notes, one record a line: the stray requests' statuses, then what it followed (when
        // the flow's end did not stop it first).
        out["browser"] = nlohmann::json::object();
        std::istringstream noted(vexor::test::readFile(browserLog));
        for (std::string line; std::getline(noted, line);) {
            const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
            if (record.is_object()) {
                out["browser"].update(record);
            }
        }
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
        EXPECT_EQ(out["port_free"], true);
    }
    EXPECT_EQ(out["stray_before"], nlohmann::json(std::vector<int>(c.strayBefore.size(), 0))) << text;
    if (!c.strayDuring.empty()) {
        const nlohmann::json& stray = out["browser"]["stray"];
        ASSERT_EQ(stray.size(), c.strayDuring.size()) << text;
        for (size_t i = 0; i < stray.size(); ++i) {
            const int expected = c.strayDuring[i].second;
            EXPECT_EQ(stray[i]["status"].is_number() ? stray[i]["status"].get<int>() : 0, expected)
                << c.strayDuring[i].first << ": " << stray[i];
        }
    }
    if (c.racer) {
        EXPECT_EQ(out["racer_status"], 0) << "a forged redirect was answered other than 400: " << text;
        EXPECT_GT(out["raced"].get<int>(), 0);
    }
    const nlohmann::json& log = out["log"];
    if (c.browserStatus != 0) {
        EXPECT_EQ(out["browser"]["status"], c.browserStatus) << text;
    }
    if (!c.error.empty()) {
        EXPECT_EQ(result, (nlohmann::json{{"error", c.error}})) << text;
        return;
    }
    const std::string state = log["authorize"]["query"]["state"];
    const std::string nonce = log["authorize"]["query"]["nonce"];
    EXPECT_EQ(state.size(), 43u);
    EXPECT_EQ(nonce.size(), 43u);
    EXPECT_NE(state, nonce);
    ASSERT_TRUE(log["issued_id_token"].is_string()) << text;
    EXPECT_EQ(result, (nlohmann::json{{"id_token", log["issued_id_token"]},
                                      {"access_token", "the-access-token"},
                                      {"token_type", "Bearer"}}))
        << text;
    EXPECT_EQ(vms_common::oidc::idTokenNonce(result["id_token"]), nonce);
    const std::string raw = log["authorize"]["raw"];
    const std::string challenge = log["authorize"]["query"]["code_challenge"];
    EXPECT_EQ(raw, "client_id=vexor%20client&response_type=code"
                   "&redirect_uri=http%3A%2F%2F127.0.0.1%3A" +
                       std::to_string(redirectPort) +
                       "%2Fauthorized&scope=openid%20profile%20email"
                       "&code_challenge=" +
                       challenge + "&code_challenge_method=S256&response_mode=query&state=" + state +
                       "&nonce=" + nonce);
    EXPECT_EQ(challenge.size(), 43u);
    // One exchange, of the provider's own redirect, with the attempt's verifier: no stray code got there.
    EXPECT_EQ(log["token_count"], 1) << text;
    const nlohmann::json& token = log["token"];
    EXPECT_EQ(token["content_type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(token["form"]["code"], "c0de&=+x");
    EXPECT_EQ(token["form"]["client_id"], "vexor client");
    EXPECT_EQ(token["form"]["redirect_uri"], "http://127.0.0.1:" + std::to_string(redirectPort) + "/authorized");
    EXPECT_EQ(token["form"]["scope"], "openid profile email");
    EXPECT_EQ(token["form"]["code_verifier"].get<std::string>().size(), 128u);
}

// What the login gave: "token" for the provider's tokens, otherwise its error text ("unreadable" for an
// outcome that is not the runner's JSON).
std::string oidcLoginResult(const std::string& text)
{
    const nlohmann::json out = nlohmann::json::parse(text, nullptr, false);
    if (out.is_discarded() || !out.contains("result") || !out["result"].is_object()) {
        return "unreadable";
    }
    const nlohmann::json& result = out["result"];
    if (result.contains("error") && result["error"].is_string()) {
        return result["error"].get<std::string>();
    }
    return result.contains("id_token") && result.value("token_type", "") == "Bearer" ? "token" : "unreadable";
}

class OidcFlow_peer_netns : public ::testing::TestWithParam<OidcFlowCase> {};

TEST_P(OidcFlow_peer_netns, Login)
{
    const OidcFlowCase& c = GetParam();
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace([&] { return oidcRunLogin(c); }, 90s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(oidcLoginResult(run.text), c.error.empty() ? "token" : c.error);
    oidcCheckLogin(c, run.text, AuthorizationCodeFlow::kRedirectPort);
}

TEST(OidcFlow_peer, LoginWithTheRedirectOnAnotherPort)
{
    const uint16_t port = vexor::test::freeLoopbackPort();
    const OidcFlowCase c{"Success", {}, "", false, false, ""};
    const std::string text = oidcRunLogin(c, port);
    EXPECT_EQ(oidcLoginResult(text), "token");
    oidcCheckLogin(c, text, port);
}

// Forged redirects race the attempt from before the flow exists until authorize returns: none is taken,
// none reads the attempt half set up (the thread sanitizer's case), and the provider's own redirect wins.
TEST(OidcFlow_peer, StrayRequestsRacingAuthorize)
{
    const uint16_t port = vexor::test::freeLoopbackPort();
    OidcFlowCase c{"Racer", {"--no-pkce"}, "", false, false, ""};
    c.racer = true;
    const std::string text = oidcRunLogin(c, port);
    EXPECT_EQ(oidcLoginResult(text), "token") << "the provider's own redirect wins";
    oidcCheckLogin(c, text, port);
}

// A 200 token answer that is not JSON (a form body, as some providers send) holds the tokens: the log says
// what came, never what it said.
TEST(OidcFlow_peer, FormTokenAnswerDoesNotReachTheLog)
{
    const uint16_t port = vexor::test::freeLoopbackPort();
    const std::string body = "access_token=s3cr3t-access&id_token=s3cr3t-id&token_type=Bearer";
    const OidcFlowCase c{
        "FormAnswer",
        {"--token-status", "200", "--token-body", body, "--token-content-type", "application/x-www-form-urlencoded"},
        "",
        false,
        false,
        "json parse error"};
    vexor::test::ScopedLogCapture log;
    oidcCheckLogin(c, oidcRunLogin(c, port), port);
    bool described = false;
    for (const auto& line : log->lines()) {
        EXPECT_EQ(line.text.find("s3cr3t"), std::string::npos) << line.text;
        described = described || (line.text.find("token response is invalid") != std::string::npos &&
                                  line.text.find("application/x-www-form-urlencoded") != std::string::npos &&
                                  line.text.find(std::to_string(body.size())) != std::string::npos);
    }
    EXPECT_TRUE(described) << "status, length and content type are logged";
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

OidcFlowCase oidcStrayCase(const char* name, std::vector<std::string> before,
                           std::vector<std::pair<std::string, int>> during)
{
    // The provider does not insist on PKCE: a stray code exchanged without the attempt's verifier would
    // log someone in.
    OidcFlowCase c{name, {"--no-pkce"}, "", false, false, ""};
    c.strayBefore = std::move(before);
    c.strayDuring = std::move(during);
    return c;
}

OidcFlowCase oidcWrongStateCase()
{
    OidcFlowCase c{"WrongState", {"--wrong-state"}, "", false, false, "Authentication timed out"};
    // Long enough for the browser (a Python program) to start and follow the redirect on a loaded machine:
    // its refused redirect must reach the listener before the attempt ends.
    c.attemptTimeout = 8s;
    c.browserStatus = 400;
    return c;
}

const std::string kOidcInjected = std::string("/authorized?code=") + kOidcCodeInQuery;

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
        OidcFlowCase{"PortTaken", {}, "", true, false, "Unable to listen for the authentication response"},
        // Before the attempt nothing listens: neither an empty redirect nor an early code decides it.
        oidcStrayCase("StrayBeforeTheAttempt", {"/authorized", kOidcInjected, "/favicon.ico"}, {}),
        // While it waits, only the redirect with the attempt's state counts; other paths get no answer.
        oidcStrayCase("StrayDuringTheAttempt", {},
                      {{"/authorized", 400},
                       {"/authorized?error=access_denied", 400},
                       {"/authorized?code=x&state=", 400},
                       {"/favicon.ico", 0}}),
        oidcStrayCase("InjectedCode", {}, {{kOidcInjected, 400}, {kOidcInjected + "&state=forged", 400}}),
        // A redirect of the wrong state is refused and the attempt waits on, to its time-out.
        oidcWrongStateCase(),
        OidcFlowCase{"IdTokenOfAnotherNonce", {"--nonce-mismatch"}, "", false, false, "Invalid ID token"}),
    [](const ::testing::TestParamInfo<OidcFlowCase>& info) { return std::string(info.param.name); });

}  // namespace
