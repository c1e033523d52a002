// The login method of recording-server connections: for each login kind of the client, with and without the
// server entry's "LoginAs", the chosen method logs a real session in to the recording-server stand-in, whose
// authorization (0x400200DB) then names the right user with connection type 0. Password and token logins
// go through the authentication service's stand-in at the fixed HTTPS port, so the table runs in a network
// namespace of its own; the password's hash is compared with what openssl makes of it.
#include "common/http/auth/http_default_authenticator.h"
#include "common/http/auth/http_jwt_authenticator.h"
#include "common/http/auth/http_login_sso_authenticator.h"
#include "common/http/login/http_current_login.h"
#include "common/network/payload/payload_members.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_connection.h"
#include "common/server_link/server/server_login_choice.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/child_program.h"
#include "tests/common/scoped_env.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/server_link/client_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using vexor::test::NvRecordingServer;
using vms_common::kova_core_client::TKovaServer;
namespace network = vms_common::network;

// The stand-in's accounts: the password login's, the entry's LoginAs user, the single sign-on user and
// the token login's.
NvRecordingServer::Options loginChoiceServerOptions()
{
    NvRecordingServer::Options options;
    options.accounts = {{"op", crypto::hashPassword("secret"), "", "uid-1", false},
                        {"entry-user", "", "", "uid-9", false},
                        {"sso-user", "", "", "uid-sso", false},
                        {"token-user", "", "", "uid-t", false}};
    return options;
}

const char* loginChoiceKind(const network::IServerAuthenticator& method)
{
    if (dynamic_cast<const SsoAuthenticator*>(&method) != nullptr) {
        return "sso";
    }
    if (dynamic_cast<const network::JwtAuthenticator*>(&method) != nullptr) {
        return "jwt";
    }
    if (dynamic_cast<const network::FederatedAuthenticator*>(&method) != nullptr) {
        return "federated";
    }
    if (dynamic_cast<const network::DefaultAuthenticator*>(&method) != nullptr) {
        return "default";
    }
    return "other";
}

void loginChoiceSetLogin(int kind)
{
    CurrentLogin::instance().update([kind](CurrentLogin::Record& record) {
        record.loginKind = kind;
        record.userId = kind == 2 ? "uid-sso" : "uid-1";
        record.userName = kind == 2 ? "sso-user" : "op";
        record.credential = crypto::encrypt("secret").value_or("");
        record.token = kind == 4 ? "t0ken-4" : "";
    });
}

std::unique_ptr<TKovaServer> loginChoiceSession(NvRecordingServer& server, bool loginAs)
{
    auto session = vexor::test::makeLinkSession(server);
    TKovaServer::LoginAs entry;
    entry.active = loginAs;
    entry.port = 51410;
    entry.userId = "uid-9";
    entry.username = "entry-user";
    session->SetLoginAs(entry);
    return session;
}

// What openssl makes of the password: SHA-512 of the SHA-512 digest, in lower-case hex.
std::string loginChoiceOpensslHash(const vexor::test::TempDir& folder, const std::string& password)
{
    const std::string openssl = vexor::test::findProgram("openssl");
    vexor::test::writeFile(folder.file("password.txt"), password);
    if (vexor::test::runQuietly(openssl, {"dgst", "-sha512", "-binary", "-out", folder.file("digest.bin"),
                                          folder.file("password.txt")}) != 0) {
        return "openssl failed";
    }
    vexor::test::ChildProgram second(openssl, {openssl, "dgst", "-sha512", "-r", folder.file("digest.bin")}, {});
    if (!second.wait(30s).ended) {
        return "openssl hung";
    }
    return second.output().substr(0, second.output().find(' '));
}

TEST(ServerLoginChoice_peer_netns, EachLoginKindLogsInAsItsUser)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir folder;
    const std::string expectedHash = loginChoiceOpensslHash(folder, "secret");
    ASSERT_EQ(expectedHash.size(), 128U) << expectedHash;
    const auto run = vexor::test::runInNetworkNamespace(
        [&]() -> std::string {
            vexor::test::TempDir keyFolder;
            vexor::test::ScopedTestKeyFile keys(keyFolder);
            // The authentication service on the HTTPS port without the proxy (10000), plain HTTP as the
            // sessions of this run connect without TLS.
            vexor::test::ScopedEnv plain("VEXOR_DISABLE_TLS", "true");
            vexor::test::ScopedEnv direct("VEXOR_BYPASS_HTTP_PROXY", "true");
            vexor::test::HttpStandin::Options options;
            options.port = 10000;
            vexor::test::HttpStandin authentication(options);
            if (!authentication.ok()) {
                return "authentication stand-in did not start";
            }
            const auto answer = [](const char* id, const char* name) {
                return nlohmann::json{{"success", true},  {"userId", id},     {"foreignKey", ""},
                                      {"username", name}, {"isAdmin", false}, {"firstLogin", false}};
            };
            authentication.script("/authentication/v1/basic", 200, answer("uid-1", "op").dump());
            // A token login's answer carries the next token.
            nlohmann::json tokenAnswer = answer("uid-t", "token-user");
            tokenAnswer["token"] = "t0ken-5";
            authentication.script("/authentication/v1/token", 200, tokenAnswer.dump());
            std::ostringstream report;
            for (const int kind : {0, 1, 2, 4}) {
                for (const bool loginAs : {false, true}) {
                    NvRecordingServer server(loginChoiceServerOptions());
                    auto session = loginChoiceSession(server, loginAs);
                    loginChoiceSetLogin(kind);
                    std::unique_ptr<network::IServerAuthenticator> method = createServerAuthenticator(*session);
                    report << kind << (loginAs ? "+as" : "") << ":" << loginChoiceKind(*method) << ":"
                           << method->connectionType() << method->unixSocketAuthorization();
                    if (!session->Connection().Connect(std::move(method), network::NVMessageClient::LoggedIn)) {
                        report << ":no login;";
                        continue;
                    }
                    const auto packets = server.received(0x400200DB);
                    if (packets.empty()) {
                        report << ":no authorization;";
                        continue;
                    }
                    network::AuthorizationRequest request;
                    network::nv::readPayload(request, packets.back().packet());
                    report << ":" << request.userId << "/" << request.username << "/" << request.connectionType
                           << request.unixSocketAuthorization << ";";
                    session->Connection().Stop();
                }
            }
            for (const auto& request : authentication.requests()) {
                const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
                report << request.path << ":" << body.value("username", "") << body.value("token", "")
                       << (body.value("hashedpassword", "") == expectedHash ? ":hash" : ":other")
                       << (body.contains("password") ? ":plain" : "") << ";";
            }
            CurrentLogin::instance().reset();
            return report.str();
        },
        180s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "0:default:00:uid-1/op/00;"
                        "0+as:federated:00:uid-9/entry-user/00;"
                        "1:default:00:uid-1/op/00;"
                        "1+as:federated:00:uid-9/entry-user/00;"
                        "2:sso:00:uid-sso/sso-user/00;"
                        "2+as:sso:00:uid-sso/sso-user/00;"
                        "4:jwt:00:uid-t/token-user/00;"
                        "4+as:jwt:00:uid-t/token-user/00;"
                        "/authentication/v1/basic:op:hash;"
                        "/authentication/v1/basic:op:hash;"
                        "/authentication/v1/token:t0ken-4:other;"
                        "/authentication/v1/token:t0ken-4:other;");
}

TEST(ServerLoginChoice_peer, SingleSignOnAfterTheLogoutSendsNothing)
{
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys(keyFolder);
    NvRecordingServer server(loginChoiceServerOptions());
    auto session = loginChoiceSession(server, false);
    session->Connection().Client().setConnectTimeoutMs(3000);
    loginChoiceSetLogin(2);
    std::unique_ptr<network::IServerAuthenticator> method = createServerAuthenticator(*session);
    ASSERT_STREQ(loginChoiceKind(*method), "sso");
    CurrentLogin::instance().reset();
    EXPECT_FALSE(session->Connection().Connect(std::move(method), network::NVMessageClient::LoggedIn));
    EXPECT_TRUE(server.received(0x400200DB).empty()) << "no authorization on behalf of nobody";
    session->Connection().Stop();
}

TEST(SsoAuthenticator, AnswersOnlyForASingleSignOnLoginThatNamesItsUser)
{
    const struct {
        const char* name;
        int kind;
        const char* userId;
        const char* userName;
        bool answered;
    } cases[] = {
        {"single sign-on", 2, "uid-7", "jdoe", true}, {"password login", 1, "uid-7", "jdoe", false},
        {"token login", 4, "uid-7", "jdoe", false},   {"no user id", 2, "", "jdoe", false},
        {"no user name", 2, "uid-7", "", false},
    };
    SsoAuthenticator method;
    EXPECT_EQ(method.connectionType(), 0);
    EXPECT_FALSE(method.unixSocketAuthorization());
    for (const auto& c : cases) {
        CurrentLogin::instance().update([&](CurrentLogin::Record& record) {
            record.loginKind = c.kind;
            record.userId = c.userId;
            record.userName = c.userName;
            record.foreignKey = "kerberos:jdoe@REALM";
            record.isAdmin = true;
            record.oldPasswords = {"h1"};
        });
        const auto answer = method.authenticate("ignored.host");
        ASSERT_EQ(answer.has_value(), c.answered) << c.name;
        if (answer) {
            EXPECT_TRUE(answer->success);
            EXPECT_EQ(answer->userId, "uid-7");
            EXPECT_EQ(answer->username, "jdoe");
            EXPECT_EQ(answer->foreignKey, "") << "nothing else of the login";
            EXPECT_FALSE(answer->isAdmin);
            EXPECT_FALSE(answer->firstLogin);
            EXPECT_TRUE(answer->oldPasswords.empty());
            EXPECT_TRUE(answer->token.empty());
        }
    }
    CurrentLogin::instance().reset();
}

// The login is rewritten on another thread while methods are chosen: each choice belongs to one login
// (a token method only for the token login, a password method only for the password login).
TEST(ServerLoginChoice, ChoicesWhileTheLoginIsRewrittenStayWhole)
{
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys(keyFolder);
    NvRecordingServer server(loginChoiceServerOptions());
    auto session = loginChoiceSession(server, false);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            loginChoiceSetLogin(i % 2 == 0 ? 4 : 1);
        }
    });
    int tokens = 0;
    int passwords = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::unique_ptr<network::IServerAuthenticator> method = createServerAuthenticator(*session);
        const std::string kind = loginChoiceKind(*method);
        tokens += kind == "jwt" ? 1 : 0;
        passwords += kind == "default" ? 1 : 0;
        ASSERT_TRUE(kind == "jwt" || kind == "default") << kind;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(tokens + passwords, 2000);
    session->Connection().Stop();
    CurrentLogin::instance().reset();
}

}  // namespace
