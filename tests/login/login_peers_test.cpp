// Logins end to end against real peers, each run in a network namespace of its own (the user server's
// HTTPS port 443 and the enterprise login's redirect port 10003 are fixed): the aiohttp stand-in of the
// authentication and user-management service over TLS with a throw-away authority trusted through
// SSL_CERT_FILE, the recording-server stand-in playing the user server's NVPacket side behind socat's TLS
// listener, the OpenID Connect provider and browser stand-ins, and an MIT Kerberos realm for the single
// sign-on. The login controller and its window run on the forked test's own event loop.
#include "client/login/controller/ctrl_login.h"

#include "client/admin/usermanagement/user_first_login_change.h"
#include "client/login/domain/domain_login.h"
#include "common/http/login/http_current_login.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/payload/payload_members.h"
#include "common/server_link/userserver/user_server_connection.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/os/os_utilities.h"
#include "tests/common/scoped_env.h"
#include "tests/common/ui_timer_gaps.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/login/login_test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/peer_process.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::HttpStandin;
using vexor::test::NvRecordingServer;
using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;

// The user server of a test: its REST side (the stand-in at 443) and its NVPacket side (the recording-server
// stand-in behind a TLS front on a port of its own, which the controller takes as its command port).
struct LoginPeerSite {
    LoginPeerSite(const vexor::test::TempDir& certificates, std::vector<NvRecordingServer::Account> accounts,
                  HttpStandin::Options standinOptions = {})
        : trust("SSL_CERT_FILE", certificates.file("ca.pem").c_str()), noPlain("VEXOR_DISABLE_TLS", nullptr),
          noBypass("VEXOR_BYPASS_HTTP_PROXY", nullptr), server(options(std::move(accounts)))
    {
        // Port, certificate and key are overwritten whatever the caller passed. Its other options,
        // such as accounts, keytab and environment, go through unchanged, so a test sets just what
        // it needs beyond TLS.
        standinOptions.port = 443;
        standinOptions.certificate = certificates.file("server.pem");
        standinOptions.key = certificates.file("server.key");
        standin = std::make_unique<HttpStandin>(standinOptions);
        if (!standin->ok()) {
            error = "the REST stand-in did not start";
            return;
        }
        // Default replies for the host check. The empty provider list suits the tests without an
        // enterprise login; the enterprise test scripts the providers path again with one entry
        // before it shows the window.
        standin->script("/usermanagement/v1/info", 200, "{}");
        standin->script("/usermanagement/v1/providers", 200, R"({"count": 0, "items": []})");
        // The port is picked before socat starts, because it goes into both socat's listen address
        // and the wait below. The tests then hand it to the controller as its command port.
        commandPort = vexor::test::freeLoopbackPort();
        // Both address families: the controller may name the user server "localhost".
        const std::string listen = "OPENSSL-LISTEN:" + std::to_string(commandPort) +
                                   ",pf=ip6,reuseaddr,fork,verify=0,cert=" + certificates.file("server.pem") +
                                   ",key=" + certificates.file("server.key");
        // The front ends TLS and passes the plain bytes on to the NVPacket server's own port. With
        // fork each connection gets its own child, so the listener survives a connection that ends
        // and a reconnect finds it again. With verify=0 the client is not asked for a certificate,
        // and socat's own log goes to /dev/null.
        front = std::make_unique<vexor::test::PeerProcess>(
            vexor::test::findProgram("socat"),
            std::vector<std::string>{"-lf", "/dev/null", listen,
                                     "TCP:127.0.0.1:" + std::to_string(server.commandPort())});
        // Starting the process does not mean that it listens yet. Without this wait the first
        // connection of the link could be refused, and a test would then measure the start of
        // socat instead of the login.
        if (!vexor::test::waitForLoopbackPort(commandPort, 10s)) {
            error = "the TLS front did not listen";
            return;
        }
        // The pause and the client's identity are set before init, so that whatever init starts
        // already finds them.
        link.connection().setReconnectPause(50);
        link.clientId = 77;
        link.clientName = "VexorClient";
        link.init(nullptr);
        ok = true;
    }
    // The body of a destructor runs before its members go, so the link is stopped while the TLS
    // front and both servers still exist.
    ~LoginPeerSite() { link.stop(); }

    // Static because the constructor calls it in its initializer list, where most members do not
    // exist yet. It wraps the accounts so that the server can be built in one expression.
    static NvRecordingServer::Options options(std::vector<NvRecordingServer::Account> accounts)
    {
        NvRecordingServer::Options result;
        result.accounts = std::move(accounts);
        return result;
    }

    // The authorization the user server received, as JSON.
    nlohmann::json authorization()
    {
        // Waits up to 15 seconds, so a test can ask right after the login reported its result,
        // even if the packet is still on its way. If none comes, the report holds a JSON null in
        // place of the object.
        const auto packet = server.waitForPacket(vms_common::network::kCmdAuthorizationRequest, 15s);
        if (!packet) {
            return nullptr;
        }
        vms_common::network::AuthorizationRequest request;
        vms_common::network::nv::readPayload(request, packet->packet());
        return {{"command", packet->command},         {"userId", request.userId},
                {"username", request.username},       {"connectionType", request.connectionType},
                {"description", request.description}, {"unixSocket", request.unixSocketAuthorization}};
    }
    // The bodies of the requests to the path, as received.
    std::vector<std::string> bodies(const std::string& path)
    {
        // Bodies are kept in the order of arrival and repeated requests are kept too, so the size
        // counts the requests made to the path. The tests use that to show that a login was sent
        // once, or twice after a password change. An unused path gives an empty list.
        std::vector<std::string> found;
        for (const auto& request : standin->requests()) {
            if (request.path == path) {
                found.push_back(request.body);
            }
        }
        return found;
    }

    // Members are built in this order and destroyed in reverse, whatever the order of the
    // initializer list. The three environment settings come first, so they are in place before the
    // servers and the link are made and stay until those are gone. Moving them below the link
    // would let it start with other settings.
    vexor::test::ScopedEnv trust;
    vexor::test::ScopedEnv noPlain;
    vexor::test::ScopedEnv noBypass;
    NvRecordingServer server;
    std::unique_ptr<HttpStandin> standin;
    std::unique_ptr<vexor::test::PeerProcess> front;
    uint16_t commandPort = 0;
    // Declared after the servers and the front, so it is destroyed before them. The controllers of
    // the tests hold its address and have to be gone before the site is.
    vms_common::kova_core_client::TCtrlUserServerConnection link;
    bool ok = false;
    // Says which step failed; read only when ok is false.
    std::string error;
};

nlohmann::json loginPeerRecord()
{
    // The login happens in the forked process, whose CurrentLogin the parent does not see. This
    // has to be called there, and its JSON travels back in the report. The credential is reported
    // twice: decrypted, to compare it with the typed password, and as a flag telling whether the
    // stored form carries the encryption prefix.
    const CurrentLogin::Record record = CurrentLogin::instance().get();
    return {{"host", record.host},
            {"port", record.port},
            {"userId", record.userId},
            {"userName", record.userName},
            {"isAdmin", record.isAdmin},
            {"foreignKey", record.foreignKey},
            {"oldPasswords", record.oldPasswords},
            {"password", crypto::decrypt(record.credential)},
            {"encrypted", crypto::hasEncryptedPrefix(record.credential)},
            {"loginKind", record.loginKind},
            {"token", record.token}};
}

// The answer carries the old password "o1" on purpose: the window login expects an empty list in
// the record, which would prove nothing if the service had sent none.
const char* const kLoginPeerAnswer = R"({"success": true, "userId": "uid-1", "foreignKey": "fk-1",
    "username": "Operator One", "isAdmin": false, "firstLogin": false, "oldPasswords": ["o1"]})";

// Next on the host page, then the wait for the first-user page (the host check runs off the UI thread).
bool loginPeerPastTheHostPage(LoginWindow& window)
{
    // The host must already have been given through showLogin, as nothing is typed here. Widgets
    // are found by their object names, so renaming one in the window breaks these tests. False
    // after 15 seconds means that the page did not come, and the callers turn it into an "error"
    // report.
    window.findChild<QPushButton*>("checkHost")->click();
    QWidget* firstLogin = window.findChild<QWidget*>("firstLogin");
    return login_test::runUntil([firstLogin] { return firstLogin->isVisible(); }, 15s);
}

// The members are made in the parent and reach the forked body as copies. A test can therefore
// prepare options or the remembered login before the run, but what the body changes in them does
// not come back: the report text is the one way out. Expectations are for that reason checked in
// the parent, after the run.
class LoginPeers_peer_netns : public login_test::WithApp, public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"/usr/bin/python3", "openssl", "socat"}) {
            if (vexor::test::findProgram(program).empty()) {
                if (vexor::test::runningInCi()) {
                    FAIL() << "required program missing: " << program;
                }
                GTEST_SKIP() << "program not installed: " << program;
            }
        }
        ASSERT_TRUE(vexor::test::makeTestCertificates(certificates.path(), "IP:127.0.0.1,DNS:localhost"));
        // The record is a singleton of the process and the forked body inherits it, so a login
        // left by an earlier test would otherwise show up in this one's report.
        CurrentLogin::instance().reset();
    }
    void TearDown() override { CurrentLogin::instance().reset(); }

    // Runs the body with a controller on the site; the body's report, or why it did not run.
    nlohmann::json run(const std::function<nlohmann::json(LoginPeerSite&, CtrlLogin&, std::vector<int>&)>& body,
                       std::vector<NvRecordingServer::Account> accounts, HttpStandin::Options standinOptions = {})
    {
        // The body's JSON is dumped in the forked process and parsed again here. A body that
        // returns {"done": true} after one login comes back as {"done": true, "results": [1]}.
        // Failures come back as an object with the key "error" or "namespace", which
        // LOGIN_PEER_REQUIRE tells apart.
        const auto result = vexor::test::runInNetworkNamespace(
            [&]() -> std::string {
                // Built before the controller and so destroyed after it, as the controller keeps a
                // pointer to the site's link.
                LoginPeerSite site(certificates, std::move(accounts), standinOptions);
                if (!site.ok) {
                    return nlohmann::json{{"error", site.error}}.dump();
                }
                std::vector<int> results;
                // The callback writes into results, so that list is declared first and outlives
                // the controller. The controller sits in a unique_ptr so that it can be ended
                // below at a chosen moment rather than at the end of the scope.
                auto ctrl = std::make_unique<CtrlLogin>(site.commandPort, &site.link, &remembered,
                                                        [&results](int code) { results.push_back(code); });
                nlohmann::json report = body(site, *ctrl, results);
                ctrl.reset();
                // Filled in after the controller is gone, so codes delivered during its
                // destruction count as well. This replaces a "results" entry the body may have
                // made: the wrong-password test stores the list while the error is shown, but the
                // parent sees the final one.
                report["results"] = results;
                return report.dump();
            },
            180s);
        // A body that broke down is an error and fails the test. A namespace that could not be
        // made is a matter of the machine, and gets its own key so that VEXOR_REQUIRE_NAMESPACE
        // can decide what it means.
        if (!result.made) {
            return nlohmann::json{{result.bodyFailed ? "error" : "namespace", result.text}};
        }
        // Parsed without exceptions: text that is not JSON gives a discarded value, and the raw
        // text then becomes the error message instead of being lost.
        const nlohmann::json report = nlohmann::json::parse(result.text, nullptr, false);
        return report.is_discarded() ? nlohmann::json{{"error", result.text}} : report;
    }

    vexor::test::TempDir certificates;
    vexor::test::TempDir keyFolder;
    // Takes keyFolder, so it has to stay declared below it; it is also destroyed first, while the
    // folder still exists.
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    login_test::LoginOptions options;
    login_test::DomainConfig domain{false};
    login_test::UiPoster poster;
    login_test::RecordingRememberedLogin remembered;
};

// Expands to an if statement followed by an assertion, so it belongs on a line of its own in a
// test body, not under an unbraced if. The assertion returns from the test, which lets the lines
// after it read the report's keys without checking for an error again. The argument is evaluated
// several times and should be a plain variable.
#define LOGIN_PEER_REQUIRE(report)                                                                                     \
    if ((report).contains("namespace")) {                                                                              \
        vexor::test::NamespaceRun failed;                                                                              \
        failed.text = (report)["namespace"];                                                                           \
        VEXOR_REQUIRE_NAMESPACE(failed);                                                                               \
    }                                                                                                                  \
    ASSERT_FALSE((report).contains("error")) << (report).dump()

// The full way of a password login typed into the window: host page, credentials page, the
// service's answer, then the authorization on the NVPacket link. The user id "uid-1" has to agree
// between the scripted answer and the server's account list, as the link is authorized with what
// the service returned.
TEST_F(LoginPeers_peer_netns, WindowLoginConnectsTheUserServerLink)
{
    const nlohmann::json report = run(
        [](LoginPeerSite& site, CtrlLogin& ctrl, std::vector<int>& results) {
            site.standin->script("/authentication/v1/basic", 200, kLoginPeerAnswer);
            LoginWindow& window = ctrl.window();
            window.showLogin(LoginCredentials("https", "127.0.0.1", "", "", ""), LoginWindow::kManual);
            if (!loginPeerPastTheHostPage(window)) {
                return nlohmann::json{{"error", "the host check did not end"}};
            }
            window.findChild<QLineEdit*>("username")->setText("op");
            window.findChild<QLineEdit*>("password")->setText("s3cret");
            window.findChild<QPushButton*>("first_user_authenticate")->click();
            // runUntil keeps the event loop going, which the controller needs to make progress.
            // The first code of the callback ends the wait, and the parent then checks that this
            // code is 1.
            const bool done = login_test::runUntil([&results] { return !results.empty(); }, 15s);
            return nlohmann::json{{"done", done},
                                  {"record", loginPeerRecord()},
                                  {"authorization", site.authorization()},
                                  {"bodies", site.bodies("/authentication/v1/basic")},
                                  {"visible", window.isVisible()}};
        },
        {{"Operator One", "", "", "uid-1", false}});
    LOGIN_PEER_REQUIRE(report);
    ASSERT_TRUE(report["done"].get<bool>()) << report.dump();
    EXPECT_EQ(report["results"], nlohmann::json::array({1}));
    EXPECT_FALSE(report["visible"].get<bool>());
    // Compared as exact text, so the indentation and key order of the body are pinned too, and the
    // one-element array shows that a single login request was made.
    EXPECT_EQ(report["bodies"], nlohmann::json::array({"{\n  \"password\": \"s3cret\",\n  \"username\": \"op\"\n}"}))
        << "the window's login sends the password as typed, over TLS";
    const nlohmann::json& authorization = report["authorization"];
    // The literal value is checked although the packet was picked by its constant: a change of the
    // constant on both sides of the test would otherwise go unnoticed.
    EXPECT_EQ(authorization["command"], 0x400200DB);
    EXPECT_EQ(authorization["userId"], "uid-1");
    EXPECT_EQ(authorization["username"], "Operator One");
    EXPECT_EQ(authorization["connectionType"], 2);
    EXPECT_EQ(authorization["description"], "UserServerClient");
    EXPECT_FALSE(authorization["unixSocket"].get<bool>());
    const nlohmann::json& record = report["record"];
    EXPECT_EQ(record["host"], "127.0.0.1");
    // The credentials given to the window name a scheme and a host but no port, so the 443 in the
    // record was filled in by the client.
    EXPECT_EQ(record["port"], 443);
    EXPECT_EQ(record["userId"], "uid-1");
    EXPECT_EQ(record["userName"], "Operator One");
    EXPECT_EQ(record["foreignKey"], "fk-1");
    EXPECT_EQ(record["oldPasswords"], nlohmann::json::array()) << "the password login's answer carries none";
    EXPECT_FALSE(record["isAdmin"].get<bool>());
    EXPECT_TRUE(record["encrypted"].get<bool>());
    EXPECT_EQ(record["password"], "s3cret");
    EXPECT_EQ(record["loginKind"], 0) << "a password answer without a token";
    EXPECT_EQ(record["token"], "");
}

// The double SHA-512 of the password as openssl computes it: hex of SHA-512 over the raw SHA-512.
std::string loginPeerOpensslHash(const std::string& openssl, const std::string& password,
                                 const vexor::test::TempDir& folder)
{
    // The first digest is written as 64 raw bytes and the second is taken over those bytes.
    // Without -binary the second step would hash the hexadecimal text of the first and give
    // another value. The input has to hold the password alone, since even a trailing newline
    // changes the result.
    const std::string input = folder.file("password.txt");
    const std::string raw = folder.file("first.bin");
    const std::string hex = folder.file("second.txt");
    vexor::test::writeFile(input, password);
    // The second command reads the first one's output, and the short circuit keeps it from running
    // when that failed. An empty string reports either failure, which the caller's length check
    // catches.
    if (vexor::test::runQuietly(openssl, {"dgst", "-sha512", "-binary", "-out", raw, input}) != 0 ||
        vexor::test::runQuietly(openssl, {"dgst", "-sha512", "-r", "-out", hex, raw}) != 0) {
        return "";
    }
    const std::string line = vexor::test::readFile(hex);
    // With -r openssl prints the digest, a space and the file name, so the text before the first
    // space is the hash.
    return line.substr(0, line.find(' '));
}

// The expected hash comes from the openssl program and not from the client's own crypto code, so a
// mistake there cannot cancel itself out in the comparison.
TEST_F(LoginPeers_peer_netns, AutomaticLoginSendsOnlyTheDoubleHash)
{
    vexor::test::TempDir scratch;
    const std::string expected = loginPeerOpensslHash(vexor::test::findProgram("openssl"), "s3cret", scratch);
    // SHA-512 gives 64 bytes, which is 128 hexadecimal digits. An empty result from a failed
    // openssl run stops the test here, before it could be taken for a hash.
    ASSERT_EQ(expected.size(), 128u);
    const nlohmann::json report = run(
        [](LoginPeerSite& site, CtrlLogin& ctrl, std::vector<int>& results) {
            site.standin->script("/authentication/v1/basic", 200, kLoginPeerAnswer);
            // Unlike the window tests, no page is filled in and no button is clicked: host, user
            // name and password go to the controller in one call.
            ctrl.autoLogin(LoginCredentials("https", "127.0.0.1", "op", "s3cret", ""));
            const bool done = login_test::runUntil([&results] { return !results.empty(); }, 15s);
            return nlohmann::json{{"done", done},
                                  {"record", loginPeerRecord()},
                                  {"authorization", site.authorization()},
                                  {"bodies", site.bodies("/authentication/v1/basic")}};
        },
        {{"Operator One", "", "", "uid-1", false}});
    LOGIN_PEER_REQUIRE(report);
    ASSERT_TRUE(report["done"].get<bool>()) << report.dump();
    ASSERT_EQ(report["bodies"].size(), 1u);
    const nlohmann::json body = nlohmann::json::parse(report["bodies"][0].get<std::string>());
    // Parsed first, so layout and key order do not matter here. Comparing the whole object also
    // rules out extra members, such as a "password" beside the hash.
    EXPECT_EQ(body, (nlohmann::json{{"username", "op"}, {"hashedpassword", expected}}));
    // Searches the raw text as well, which would catch the clear password inside any key or value.
    EXPECT_EQ(report["bodies"][0].get<std::string>().find("s3cret"), std::string::npos);
    EXPECT_EQ(report["authorization"]["description"], "") << "the automatic login's authorization";
    EXPECT_EQ(report["authorization"]["userId"], "uid-1");
    // The tests tell the ways of logging in by this number: 0 for the password typed in the
    // window, 1 for this automatic login, 2 for the single sign-on and 4 for a token.
    EXPECT_EQ(report["record"]["loginKind"], 1);
    EXPECT_EQ(report["record"]["password"], "s3cret") << "the clear password, kept encrypted";
}

TEST_F(LoginPeers_peer_netns, TokenLoginKeepsItsToken)
{
    const nlohmann::json report = run(
        [](LoginPeerSite& site, CtrlLogin& ctrl, std::vector<int>& results) {
            // The answer's token differs from the one sent, so the record shows which of the two
            // was kept. Here it is the sent "command-token", while the enterprise login below ends
            // with the token from the service's answer.
            site.standin->script("/authentication/v1/token", 200,
                                 R"({"success": true, "userId": "uid-1", "foreignKey": "fk-1",
                                     "username": "Operator One", "isAdmin": true, "firstLogin": false,
                                     "token": "fresh-token"})");
            ctrl.autoLogin(LoginCredentials("https", "127.0.0.1", "", "", "command-token"));
            const bool done = login_test::runUntil([&results] { return !results.empty(); }, 15s);
            return nlohmann::json{{"done", done},
                                  {"record", loginPeerRecord()},
                                  {"authorization", site.authorization()},
                                  {"bodies", site.bodies("/authentication/v1/token")}};
        },
        {{"Operator One", "", "", "uid-1", true}});
    LOGIN_PEER_REQUIRE(report);
    ASSERT_TRUE(report["done"].get<bool>()) << report.dump();
    EXPECT_EQ(report["bodies"], nlohmann::json::array({"{\n  \"token\": \"command-token\"\n}"}));
    EXPECT_EQ(report["record"]["loginKind"], 4);
    EXPECT_EQ(report["record"]["token"], "command-token");
    EXPECT_EQ(report["record"]["port"], 443);
    EXPECT_TRUE(report["record"]["isAdmin"].get<bool>());
    EXPECT_EQ(report["authorization"]["userId"], "uid-1");
}

// The browser stand-in behind a wrapper that tells it where to note what it did.
std::string loginPeerBrowser(const vexor::test::TempDir& folder)
{
    const std::string browser = folder.file("browser.sh");
    vexor::test::writeFile(browser, "#!/bin/sh\nVEXOR_BROWSER_LOG='" + folder.file("browser.log") +
                                        "' exec /usr/bin/python3 '" + vexor::test::peersDir() +
                                        "/oidc_browser_standin.py' \"$@\"\n");
    ::chmod(browser.c_str(), 0700);
    return browser;
}

// Three tokens are kept apart here. The provider issues an ID token, which the client sends to the
// user server's token login; that answers with "server-token", which goes into the record; and the
// logout hands the same "server-token" to the provider's end-session page.
TEST_F(LoginPeers_peer_netns, EnterpriseLoginAndTheEndOfItsSession)
{
    vexor::test::TempDir browserFolder;
    // Set before the fork, so the controller in the forked body sees it. The provider's own
    // pathToBrowser is /usr/bin/false, which fails at once, so a completed login shows that this
    // option's browser was the one used.
    options.setText(ClientOption::EnterpriseLoginBrowser, loginPeerBrowser(browserFolder));
    const nlohmann::json report = run(
        [&browserFolder](LoginPeerSite& site, CtrlLogin& ctrl, std::vector<int>& results) {
            vexor::test::PeerProcess provider("/usr/bin/python3",
                                              {vexor::test::peersDir() + "/oidc_provider_standin.py"});
            // The provider chooses its port itself and prints it: from "PORT 40123" the
            // five-character prefix is cut off below, which leaves "40123" for the base address.
            // Every endpoint of the provider has to be built from that base, so the provider
            // starts before the window is shown.
            const std::string line = provider.waitForLine("PORT ", 20s);
            if (line.empty()) {
                return nlohmann::json{{"error", "provider did not start"}};
            }
            const std::string base = "http://127.0.0.1:" + line.substr(5);
            const nlohmann::json identityProvider = {
                {"id", "1"},
                {"type", "oidc"},
                {"enabled", {{"vexor", false}, {"keycloak", false}, {"oidc", true}}},
                {"tokenUri", base + "/token"},
                {"queryUri", base + "/users"},
                {"clientId", "vexor client"},
                {"clientSecret", "s"},
                {"oidc",
                 {{"pathToBrowser", "/usr/bin/false"},
                  {"authorityUri", base},
                  {"clientId", "vexor client"},
                  {"configuration",
                   {{"authorization_endpoint", base + "/authorize"},
                    {"token_endpoint", base + "/token"},
                    {"end_session_endpoint", base + "/end_session"},
                    {"userinfo_endpoint", base + "/userinfo"}}}}}};
            // The inner braces around identityProvider make an array of one, in agreement with the
            // count. Both replies are scripted before the host check starts, as the window offers
            // the enterprise login according to the providers of the host.
            site.standin->script("/usermanagement/v1/providers", 200,
                                 nlohmann::json{{"count", 1}, {"items", {identityProvider}}}.dump());
            site.standin->script("/authentication/v1/token", 200,
                                 R"({"success": true, "userId": "uid-e", "foreignKey": "fk-e",
                                     "username": "Enterprise User", "isAdmin": false, "firstLogin": false,
                                     "token": "server-token"})");
            LoginWindow& window = ctrl.window();
            window.showLogin(LoginCredentials("https", "127.0.0.1", "", "", ""), LoginWindow::kManual);
            if (!loginPeerPastTheHostPage(window)) {
                return nlohmann::json{{"error", "the host check did not end"}};
            }
            // Asks whether the widget would show once the window does, so the answer does not
            // depend on the state of the window itself.
            const bool offered = window.findChild<QWidget*>("enterprise_sso")->isVisibleTo(&window);
            window.findChild<QPushButton*>("enterpriseSsoLogin")->click();
            const bool done = login_test::runUntil([&results] { return !results.empty(); }, 30s);
            // Collected before the logout, which clears the current login. The record read again
            // afterwards, as "afterLogout", has to be empty.
            nlohmann::json result = {{"offered", offered},
                                     {"done", done},
                                     {"record", loginPeerRecord()},
                                     {"authorization", site.authorization()},
                                     {"tokenBodies", site.bodies("/authentication/v1/token")}};
            ctrl.logout();
            // The browser opens the end-session page on its own time.
            std::string noted;
            // The result of the wait is not used: on a time-out noted keeps what was last read,
            // and the parent's expectation prints it.
            login_test::runUntil(
                [&] {
                    noted = vexor::test::readFile(browserFolder.file("browser.log"));
                    return noted.find("end_session") != std::string::npos;
                },
                20s);
            result["browser"] = noted;
            int status = 0;
            std::string log;
            // Asks the provider over plain HTTP what it has seen. This comes after the browser
            // noted the end-session page, and it has to happen inside the body, because the
            // provider ends with this scope.
            vexor::test::plainHttpExchange(static_cast<uint16_t>(std::stoi(line.substr(5))), "GET", "/_log", "", status,
                                           log);
            result["providerLog"] = nlohmann::json::parse(log, nullptr, false);
            result["afterLogout"] = loginPeerRecord();
            return result;
        },
        {{"Enterprise User", "", "", "uid-e", false}});
    LOGIN_PEER_REQUIRE(report);
    EXPECT_TRUE(report["offered"].get<bool>()) << "the host's provider offers the enterprise login";
    ASSERT_TRUE(report["done"].get<bool>()) << report.dump();
    ASSERT_EQ(report["tokenBodies"].size(), 1u);
    const nlohmann::json tokenBody = nlohmann::json::parse(report["tokenBodies"][0].get<std::string>());
    EXPECT_EQ(tokenBody["token"], report["providerLog"]["issued_id_token"]) << "the provider's ID token";
    EXPECT_EQ(report["record"]["loginKind"], 4);
    EXPECT_EQ(report["record"]["token"], "server-token");
    EXPECT_EQ(report["authorization"]["description"], "UserServerClient");
    // 1 is the login and 2 the logout, in that order.
    EXPECT_EQ(report["results"], nlohmann::json::array({1, 2}));
    // The browser went to the provider's end-session page with the client id and the token as hint.
    EXPECT_NE(report["browser"].get<std::string>().find("/end_session?client_id=vexor%20client&id_token_hint="
                                                        "server-token"),
              std::string::npos)
        << report["browser"];
    // The browser's note shows the address it was given, this the query that reached the provider,
    // so the hint is checked at both ends.
    EXPECT_EQ(report["providerLog"]["end_session"]["query"]["id_token_hint"], "server-token");
    EXPECT_EQ(report["afterLogout"]["userId"], "");
    EXPECT_EQ(report["afterLogout"]["token"], "");
}

// The report of a single sign-on made by the first login decision inside a Kerberos realm of its own.
std::string loginPeerSsoRun(const vexor::test::TempDir& certificates, const vexor::test::TempDir& realmFolder,
                            const std::string& keyFile, IRememberedLogin& remembered)
{
    vexor::test::KerberosRealm realm(realmFolder.path());
    if (!realm.ok()) {
        return nlohmann::json{{"error", realm.error()}}.dump();
    }
    // The client side sees the realm's configuration (the domain membership) and the user's ticket.
    std::vector<std::unique_ptr<vexor::test::ScopedEnv>> environment;
    // The settings are held by pointer, so a growing vector moves the pointers and not the
    // settings themselves. They stay in force until this function returns, after the controller
    // and the site are gone.
    for (const auto& [name, value] : realm.clientEnvironment()) {
        environment.push_back(std::make_unique<vexor::test::ScopedEnv>(name.c_str(), value.c_str()));
    }
    // Has to follow the new environment and precede startLogin. The membership is asked once and
    // then remembered, and the forked process inherits an answer from earlier tests, so without
    // this the realm's configuration might not be read at all.
    forgetDomainLogin();
    // The service gets its own half of the realm: the keytab for the tickets, the configuration
    // through its environment, and the same key file as the client, so that it can decrypt the
    // account name the client encrypts. The site adds port and certificate to these options later.
    HttpStandin::Options standinOptions;
    standinOptions.keytab = realm.serviceKeytab();
    standinOptions.keyfile = keyFile;
    standinOptions.environment = {"KRB5_CONFIG=" + realm.config()};
    // The account is the desktop user under the id "7", as this is the user whom the single
    // sign-on has to bring to the NVPacket link.
    LoginPeerSite site(certificates, {{kova::userName(), "", "", "7", false}}, standinOptions);
    if (!site.ok) {
        return nlohmann::json{{"error", site.error}}.dump();
    }
    std::vector<int> results;
    CtrlLogin ctrl(site.commandPort, &site.link, &remembered, [&results](int code) { results.push_back(code); });
    ctrl.startLogin();
    const bool done = login_test::runUntil([&results] { return !results.empty(); }, 20s);
    std::string negotiate;
    // "Negotiate " with its space is ten characters, so the cut keeps the scheme and leaves the
    // ticket out of the report. If the path is asked more than once, the last request counts; with
    // no request at all the text stays empty.
    for (const auto& request : site.standin->requests()) {
        if (request.path == "/authentication/v1/sso") {
            negotiate = request.header("Authorization").substr(0, 10);
        }
    }
    return nlohmann::json{{"done", done},
                          {"joined", domainJoined()},
                          {"results", results},
                          {"record", loginPeerRecord()},
                          {"authorization", site.authorization()},
                          {"negotiate", negotiate},
                          {"windowShown", ctrl.window().isVisible()}}
        .dump();
}

// Calls runInNetworkNamespace itself instead of the fixture's run, because the realm and its
// environment have to exist before the site is built, and because the login starts with startLogin
// rather than with a filled-in window.
TEST_F(LoginPeers_peer_netns, SingleSignOnThroughAKerberosRealm)
{
    for (const char* program : {"/usr/sbin/krb5kdc", "/usr/sbin/kdb5_util", "/usr/sbin/kadmin.local", "kinit"}) {
        VEXOR_REQUIRE_PROGRAM(found, program);
    }
    options.set(ClientOption::EnableSSO, true);
    options.set(ClientOption::AutoAdminLogon, true);  // the single sign-on wins
    // A complete remembered login makes the automatic password login possible too, so the expected
    // loginKind 2 shows a real choice. Of these values the record keeps the host "localhost"; its
    // password stays empty.
    remembered.host = "localhost";
    remembered.username = "op";
    remembered.password = "pw";
    vexor::test::TempDir realmFolder;
    const auto run = vexor::test::runInNetworkNamespace(
        [&] { return loginPeerSsoRun(certificates, realmFolder, keys.path(), remembered); }, 180s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    // Covers text that is not JSON as well, since a discarded value is not an object.
    ASSERT_TRUE(report.is_object()) << run.text;
    ASSERT_FALSE(report.contains("error")) << run.text;
    EXPECT_TRUE(report["joined"].get<bool>()) << "the realm's configuration names a default realm";
    ASSERT_TRUE(report["done"].get<bool>()) << run.text;
    EXPECT_EQ(report["results"], nlohmann::json::array({1}));
    EXPECT_EQ(report["negotiate"], "Negotiate ") << "the desktop session's Kerberos ticket";
    const nlohmann::json& record = report["record"];
    EXPECT_EQ(record["loginKind"], 2);
    EXPECT_EQ(record["userId"], "7");
    EXPECT_EQ(record["userName"], kova::userName()) << "the desktop account, as the service decrypted it";
    // The foreign key is the Kerberos principal, user@REALM, while the user name is the desktop
    // account.
    EXPECT_EQ(record["foreignKey"],
              std::string(vexor::test::KerberosRealm::kUser) + "@" + vexor::test::KerberosRealm::kRealm);
    EXPECT_EQ(record["host"], "localhost");
    EXPECT_EQ(record["password"], "");
    EXPECT_EQ(report["authorization"]["description"], "UserServerClient");
    EXPECT_EQ(report["authorization"]["userId"], "7");
    EXPECT_FALSE(report["windowShown"].get<bool>());
}

// ---- What the user is told, and a window that never waits on a peer

// A wrong password, refused by the password login with 401: the window says the credentials are wrong (not
// that the host is invalid), keeps the user name and has the focus in the password, so the right one is
// typed over the wrong one at once and the login goes on.
TEST_F(LoginPeers_peer_netns, AWrongPasswordIsSaidAsSuchAndTheUserTypesOn)
{
    HttpStandin::Options standinOptions;
    standinOptions.accounts = {{"op", "s3cret", kLoginPeerAnswer}};
    const nlohmann::json report = run(
        [](LoginPeerSite&, CtrlLogin& ctrl, std::vector<int>& results) {
            LoginWindow& window = ctrl.window();
            window.showLogin(LoginCredentials("https", "127.0.0.1", "op", "wrong", ""), LoginWindow::kManual);
            // A widget gets the keyboard focus only in an active window, so without this the focus
            // check below could fail for a reason that has nothing to do with the login.
            window.activateWindow();
            if (!loginPeerPastTheHostPage(window)) {
                return nlohmann::json{{"error", "the host check did not end"}};
            }
            window.findChild<QPushButton*>("first_user_authenticate")->click();
            auto* error = window.findChild<QLabel*>("first_user_error");
            auto* password = window.findChild<QLineEdit*>("password");
            const bool told = login_test::runUntil([error] { return error->isVisible(); }, 15s);
            nlohmann::json result = {{"told", told},
                                     {"shownError", error->text().toStdString()},
                                     {"user", window.username()},
                                     {"results", results}};
            // The focus may arrive a little after the error is shown, so it is awaited, and the
            // flag is then read from the widget itself.
            login_test::runUntil([password] { return password->hasFocus(); }, 5s);
            result["passwordFocused"] = password->hasFocus();
            // Typed as key strokes without clearing the field first. If the old text were neither
            // selected nor emptied, the field would hold a mix such as "wrongs3cret" and the login
            // would fail, so the final "done" also proves that typing replaces it.
            QTest::keyClicks(password, QStringLiteral("s3cret"));
            QTest::keyClick(password, Qt::Key_Return);
            result["done"] = login_test::runUntil([&results] { return !results.empty(); }, 15s);
            return result;
        },
        {{"Operator One", "", "", "uid-1", false}}, standinOptions);
    LOGIN_PEER_REQUIRE(report);
    ASSERT_TRUE(report["told"].get<bool>()) << report.dump();
    EXPECT_EQ(report["shownError"], "The credentials you entered are invalid.");
    EXPECT_EQ(report["user"], "op");
    EXPECT_TRUE(report["passwordFocused"].get<bool>());
    EXPECT_TRUE(report["done"].get<bool>()) << "the password typed at once logs in";
    EXPECT_EQ(report["results"], nlohmann::json::array({1}));
}

// A host that takes the connection and never answers (port 443 of the namespace): the window's host check
// keeps the UI thread free (a 50 ms timer's gaps take no more than 100 ms of its CPU and sleep for much less
// than the request's time on the UI thread), and the host is said to be invalid once the check gives up. The
// same request made on the UI thread, which holds it for the whole request time-out, is measured beside it.
TEST_F(LoginPeers_peer_netns, ASilentHostLeavesTheWindowResponsive)
{
    // Two measurements with the same silent peer: first the request made directly on the UI
    // thread, as the yardstick, then the window's own check. Both run in one process, so the
    // limits can be set against each other instead of against a fixed time-out.
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const auto run = vexor::test::runInNetworkNamespace(
        [this]() -> std::string {
            vexor::test::PeerProcess silent("/usr/bin/python3",
                                            {vexor::test::peersDir() + "/silent_tcp_peer.py", "--port", "443"});
            // The port line tells that the peer is up. A check made earlier would be refused at
            // once and would not hang as the test needs.
            if (silent.waitForLine("PORT ", 20s).empty()) {
                return nlohmann::json{{"error", "the silent peer did not start"}}.dump();
            }
            vexor::test::ScopedEnv noBypass("VEXOR_BYPASS_HTTP_PROXY", nullptr);
            vms_common::kova_core_client::TCtrlUserServerConnection link;
            // No login completes here, so the callback drops its codes and the link is not
            // initialised.
            CtrlLogin ctrl(51410, &link, &remembered, [](int) {});
            LoginWindow& window = ctrl.window();
            window.showLogin(LoginCredentials("https", "127.0.0.1", "", "", ""), LoginWindow::kManual);
            QElapsedTimer took;
            // On the UI thread, as the window asked before.
            const vexor::test::UiTimerGaps onTheUiThread = vexor::test::measureUiTimerGaps(
                [&link] {
                    // The call blocks until the request gives up, so the end condition passed
                    // along with it can be true from the start.
                    vms_common::network::tls::CertificateFault certificate{};
                    link.isUserServerAvailable("127.0.0.1", certificate);
                },
                [] { return true; });
            // Started after the first measurement, so checkMs covers the window's check alone.
            took.start();
            // The end condition relies on checkingHost being true as soon as the click returns. If
            // the window set it later, the measurement could end before the check had begun.
            const vexor::test::UiTimerGaps withTheWindow =
                vexor::test::measureUiTimerGaps([&window] { window.findChild<QPushButton*>("checkHost")->click(); },
                                                [&window] { return !window.checkingHost(); });
            const int64_t checkMs = took.elapsed();
            auto* error = window.findChild<QLabel*>("host_error");
            return nlohmann::json{{"onTheUiThreadMs", onTheUiThread.longestAsleepMs},
                                  {"withTheWindowCpuMs", withTheWindow.longestCpuMs},
                                  {"withTheWindowAsleepMs", withTheWindow.longestAsleepMs},
                                  {"withTheWindowClockMs", withTheWindow.longestMs},
                                  {"checkMs", checkMs},
                                  {"shownError", error->isVisible() ? error->text().toStdString() : ""},
                                  {"page", window.findChild<QWidget*>("hostPage")->isVisible()}}
                .dump();
        },
        180s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_FALSE(report.is_discarded() || report.contains("error")) << run.text;
    // The window's gaps: the UI thread's own CPU time within one, and its sleep there, which a wait for the
    // peer would make as long as the request's on the UI thread.
    std::printf(
        "longest gap of the UI thread's 50 ms timer: %lld ms asleep with the request on the UI thread, %lld ms by "
        "the clock (%lld ms of its CPU, %lld ms asleep) with the window's check (which took %lld ms)\n",
        static_cast<long long>(report["onTheUiThreadMs"].get<int64_t>()),
        static_cast<long long>(report["withTheWindowClockMs"].get<int64_t>()),
        static_cast<long long>(report["withTheWindowCpuMs"].get<int64_t>()),
        static_cast<long long>(report["withTheWindowAsleepMs"].get<int64_t>()),
        static_cast<long long>(report["checkMs"].get<int64_t>()));
    // The two lower bounds guard the test itself. A peer that refused or answered at once would
    // make every gap short, and the upper limits would then pass without showing anything.
    EXPECT_GE(report["onTheUiThreadMs"].get<int64_t>(), 2000) << "the peer hung the request";
    EXPECT_GE(report["checkMs"].get<int64_t>(), 2000) << "the check waited for the silent peer";
    // CPU time is used instead of the clock, so a busy machine that takes the thread off the
    // processor does not fail the test.
    EXPECT_LE(report["withTheWindowCpuMs"].get<int64_t>(), 100) << "the UI thread's own work held it";
    // A relative limit: if the direct request held the thread for 5000 ms, the window's longest
    // sleep has to stay below 2500 ms. This holds whatever the request's time-out is.
    EXPECT_LT(report["withTheWindowAsleepMs"].get<int64_t>(), report["onTheUiThreadMs"].get<int64_t>() / 2)
        << "the UI thread waited";
    EXPECT_EQ(report["shownError"], "The host you entered is invalid.");
    EXPECT_TRUE(report["page"].get<bool>());
}

// The user server refuses the user-server link ("access denied") after the password login took the user:
// the main controller's binding hands the refusal to the controller, which logs out (2) and shows the
// first-user page with the user name and the server's reason; the link is disconnected.
TEST_F(LoginPeers_peer_netns, ARefusedAuthorizationReturnsToTheWindowWithTheReason)
{
    const nlohmann::json report = run(
        [](LoginPeerSite& site, CtrlLogin& ctrl, std::vector<int>& results) {
            // The service accepts a user "uid-admin" whom the NVPacket server's account list
            // lacks, as that holds "uid-1" alone. The password login therefore succeeds and the
            // authorization after it is refused.
            site.standin->script("/authentication/v1/basic", 200,
                                 R"({"success": true, "userId": "uid-admin", "foreignKey": "",
                                     "username": "demo-admin", "isAdmin": true, "firstLogin": false})");
            // As the main controller binds it: the refusal goes to the UI thread.
            site.link.onAuthorization = [&ctrl](const vms_common::network::AuthorizationResponse& answer) {
                if (answer.success) {
                    return;
                }
                // The answer is a reference belonging to the caller, while the queued call runs
                // later, so a copy is made and shared with the lambda. The application object as
                // context makes it run on the thread that object lives in.
                auto refusal = std::make_shared<vms_common::network::AuthorizationResponse>(answer);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [&ctrl, refusal] { ctrl.authorizationRefused(*refusal); },
                    Qt::QueuedConnection);
            };
            LoginWindow& window = ctrl.window();
            window.showLogin(LoginCredentials("https", "127.0.0.1", "demo-admin", "demo-admin", ""),
                             LoginWindow::kManual);
            if (!loginPeerPastTheHostPage(window)) {
                return nlohmann::json{{"error", "the host check did not end"}};
            }
            window.findChild<QPushButton*>("first_user_authenticate")->click();
            // Waits for two codes, since the first one is the successful password login and would
            // end the wait before the refusal arrives.
            const bool refused = login_test::runUntil([&results] { return results.size() >= 2; }, 30s);
            auto* error = window.findChild<QLabel*>("first_user_error");
            nlohmann::json result = {{"refused", refused},
                                     {"results", results},
                                     {"visible", window.isVisible()},
                                     {"firstUserPage", window.findChild<QWidget*>("firstLogin")->isVisible()},
                                     {"shownError", error->isVisible() ? error->text().toStdString() : ""},
                                     {"user", window.username()},
                                     {"password", window.password()},
                                     {"record", loginPeerRecord()},
                                     {"authorization", site.authorization()}};
            // The handler refers to the controller, which run destroys right after this body
            // returns while the link lives on with the site. It has to be taken off before that.
            site.link.onAuthorization = nullptr;
            return result;
        },
        {{"Operator One", "", "", "uid-1", false}});
    LOGIN_PEER_REQUIRE(report);
    ASSERT_TRUE(report["refused"].get<bool>()) << report.dump();
    EXPECT_EQ(report["authorization"]["username"], "demo-admin");
    EXPECT_EQ(report["results"], nlohmann::json::array({1, 2})) << "logged in, then out again";
    EXPECT_TRUE(report["visible"].get<bool>());
    EXPECT_TRUE(report["firstUserPage"].get<bool>());
    // The window's own sentence and the server's reason are joined by a line break.
    EXPECT_EQ(report["shownError"], "The user server did not let this user in.\naccess denied");
    EXPECT_EQ(report["user"], "demo-admin");
    // The password was filled in through showLogin, so an empty field shows that the refusal
    // cleared it, while the user name stayed.
    EXPECT_EQ(report["password"], "");
    EXPECT_EQ(report["record"]["userId"], "") << "nothing is left half logged in";
}

// A user whose account carries the first-login flag: the password change opens, refuses a password the
// rules refuse in their words, sends a good one to the user server, and the login goes on with it.
TEST_F(LoginPeers_peer_netns, AFirstLoginChangesThePasswordAndGoesOn)
{
    // The id "uid-guard" ties the parts of this test together: the login's answer, the seeded
    // user, the path of the password change and the account of the NVPacket server. Changing it in
    // one place breaks the flow at that step.
    HttpStandin::Options standinOptions;
    standinOptions.accounts = {{"guard", "Initial-pw-1!",
                                R"({"success": true, "userId": "uid-guard", "foreignKey": "", "username": "guard",
                                    "isAdmin": false, "firstLogin": true})"}};
    const nlohmann::json report = run(
        [](LoginPeerSite& site, CtrlLogin& ctrl, std::vector<int>& results) {
            nlohmann::json seed;
            seed["collections"]["/usermanagement/v1/users"] = {{"type", "user"},
                                                               {"items",
                                                                {{{"id", "uid-guard"},
                                                                  {"username", "guard"},
                                                                  {"foreignKey", ""},
                                                                  {"name", "Guard"},
                                                                  {"email", ""},
                                                                  {"isAdmin", false},
                                                                  {"firstLogin", true}}}}};
            if (!site.standin->seed(seed.dump())) {
                return nlohmann::json{{"error", "the collections were not seeded"}};
            }
            // Has to be set before the login, as the controller turns to it when an answer carries
            // the first-login flag. It shares the controller's own REST client.
            ctrl.setInitialPasswordChange(std::make_shared<FirstLoginPasswordChange>(ctrl.restClient()));
            nlohmann::json result;
            // The dialog, as the user meets it.
            QTimer answerer;
            bool answered = false;
            // A timer plays the user, because it fires in whichever event loop is running,
            // including that of a modal dialog, while the code below is still waiting for the
            // login's result.
            QObject::connect(&answerer, &QTimer::timeout, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                if (answered || dialog == nullptr || dialog->objectName() != "UserPasswordDlg") {
                    return;
                }
                // Set before anything is typed: the waits below process events, so the timer fires
                // again during them, and without the flag each tick would start filling in the
                // same dialog anew.
                answered = true;
                auto* password = dialog->findChild<QLineEdit*>("password");
                auto* confirm = dialog->findChild<QLineEdit*>("passwordConfirm");
                auto* rules = dialog->findChild<QLabel*>("passwordErr");
                // Five characters break the rule of at least twelve, so the rules text appears.
                // The password typed after it has sixteen, with upper and lower case, digits and
                // signs.
                password->setText("short");
                login_test::runUntil([rules] { return rules->isVisible(); }, 5s);
                result["rules"] = rules->text().toStdString();
                password->setText("Gu4rd!Passw0rd-1");
                confirm->setText("Gu4rd!Passw0rd-1");
                auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
                // A click on a disabled button does nothing, so the test waits until the dialog
                // has accepted both fields.
                login_test::runUntil([box] { return box->button(QDialogButtonBox::Ok)->isEnabled(); }, 5s);
                box->button(QDialogButtonBox::Ok)->click();
            });
            // Runs before the login is started, so the dialog is met whenever it opens.
            answerer.start(20);
            LoginWindow& window = ctrl.window();
            window.showLogin(LoginCredentials("https", "127.0.0.1", "guard", "Initial-pw-1!", ""),
                             LoginWindow::kManual);
            if (!loginPeerPastTheHostPage(window)) {
                return nlohmann::json{{"error", "the host check did not end"}};
            }
            window.findChild<QPushButton*>("first_user_authenticate")->click();
            // Longer than in the other tests, as it spans the first login, the dialog, the
            // password change and the second login.
            result["done"] = login_test::runUntil([&results] { return !results.empty(); }, 60s);
            result["asked"] = answered;
            result["logins"] = site.bodies("/authentication/v1/basic");
            result["changes"] = site.bodies("/usermanagement/v1/users/uid-guard/password");
            result["record"] = loginPeerRecord();
            result["authorization"] = site.authorization();
            return result;
        },
        {{"guard", "", "", "uid-guard", false}}, standinOptions);
    LOGIN_PEER_REQUIRE(report);
    // Checked first, because without the dialog the later failures would merely be consequences.
    ASSERT_TRUE(report["asked"].get<bool>()) << "the password change never opened: " << report.dump();
    EXPECT_NE(report["rules"].get<std::string>().find("Password must be at least 12 characters"), std::string::npos)
        << report["rules"];
    ASSERT_TRUE(report["done"].get<bool>()) << report.dump();
    ASSERT_EQ(report["changes"].size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(report["changes"][0].get<std::string>()),
              (nlohmann::json{{"password", "Gu4rd!Passw0rd-1"}}));
    // The first body carries the initial password and the second the new one, so the client logs
    // in again by itself after the change. The single result code below shows that the first,
    // incomplete login was not reported as a login.
    ASSERT_EQ(report["logins"].size(), 2u) << "the first login, then the login with the new password";
    EXPECT_EQ(nlohmann::json::parse(report["logins"][1].get<std::string>())["password"], "Gu4rd!Passw0rd-1");
    EXPECT_EQ(report["results"], nlohmann::json::array({1}));
    EXPECT_EQ(report["authorization"]["userId"], "uid-guard");
    // The record has to hold the new password, since the old one no longer belongs to the login
    // that went through.
    EXPECT_EQ(report["record"]["password"], "Gu4rd!Passw0rd-1");
}

}  // namespace
