// The token and single sign-on logins against the aiohttp stand-in, and single sign-on through a real
// Kerberos realm.
#include "common/http/auth/http_jwt_authenticator.h"
#include "common/http/auth/http_sso_authenticator.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using vexor::test::HttpStandin;
using vms_common::network::AuthenticationResponse;
using vms_common::network::JwtAuthenticator;
using vms_common::network::SsoAuthenticator;

#define REQUIRE_STANDIN(standin)                                                                                       \
    VEXOR_REQUIRE_PROGRAM(python_, "/usr/bin/python3");                                                                \
    ASSERT_TRUE((standin).ok()) << "the aiohttp stand-in did not start"

// Random secrets for both key sets in a key file of the test's own; the previous key file comes back
// with the object.
class TestKeyFile {
public:
    TestKeyFile(const std::string& path, bool withSite)
    {
        crypto::KeyFileContent content;
        content.local = randomSecrets();
        if (withSite) {
            content.site = randomSecrets();
        }
        std::ofstream(path) << crypto::keyFileText(content);
        crypto::setKeyFilePath(path);
    }
    ~TestKeyFile() { crypto::setKeyFilePath(""); }

private:
    static crypto::Secrets randomSecrets()
    {
        crypto::Secrets secrets;
        secrets.block = randomBytes(48);
        secrets.key = randomBytes(32);
        secrets.iv = randomBytes(16);
        secrets.aad = randomBytes(128);
        return secrets;
    }
    static std::string randomBytes(std::size_t count)
    {
        std::ifstream random("/dev/urandom", std::ios::binary);
        std::string bytes(count, '\0');
        random.read(&bytes[0], static_cast<std::streamsize>(count));
        return bytes;
    }
};

// ---- Token login

struct TokenCase {
    const char* name;
    int status;
    std::string body;
    bool success;
    std::string userId;
    bool filled;  // the answer was taken (host set), whatever its verdict
};

class JwtAuthenticatorReply_parser_peer : public ::testing::TestWithParam<TokenCase> {};

TEST_P(JwtAuthenticatorReply_parser_peer, Mapping)
{
    const TokenCase& c = GetParam();
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    ASSERT_TRUE(standin.script("/authentication/v1/token", c.status, c.body));
    JwtAuthenticator login("abc", "http", standin.port());
    std::optional<AuthenticationResponse> answer;
    ASSERT_NO_THROW(answer = login.authenticate("127.0.0.1"));
    ASSERT_TRUE(answer.has_value()) << "the token login always answers";
    EXPECT_EQ(answer->success, c.success);
    EXPECT_EQ(answer->userId, c.userId);
    EXPECT_EQ(answer->host, c.filled ? "127.0.0.1" : "");
    // A taken answer keeps the port the user server answered on, as the other login methods give it.
    EXPECT_EQ(answer->port, c.filled ? standin.port() : 0);
    EXPECT_TRUE(answer->password.empty());
}

const char* const kTokenReplyAll = R"({"success": true, "userId": "u1", "foreignKey": "f1", "username": "jane",
                                       "isAdmin": true, "firstLogin": false, "token": "new-token"})";

INSTANTIATE_TEST_SUITE_P(
    Cases, JwtAuthenticatorReply_parser_peer,
    ::testing::Values(
        TokenCase{"all_seven_members", 200, kTokenReplyAll, true, "u1", true},
        TokenCase{"created_counts_as_success", 201, kTokenReplyAll, true, "u1", true},
        TokenCase{"refused_by_server", 200,
                  R"({"success": false, "userId": "", "foreignKey": "", "username": "", "isAdmin": false,
                      "firstLogin": false, "token": ""})",
                  false, "", true},
        TokenCase{"first_login_missing", 200,
                  R"({"success": true, "userId": "u1", "foreignKey": "f1", "username": "jane", "isAdmin": true,
                      "token": "t"})",
                  false, "", false},
        TokenCase{"unauthorized", 401, kTokenReplyAll, false, "", false},
        TokenCase{"not_json", 200, "<html>oops</html>", false, "", false},
        TokenCase{"json_array", 200, "[1, 2]", false, "", false},
        TokenCase{"is_admin_as_text", 200,
                  R"({"success": true, "userId": "u1", "foreignKey": "f1", "username": "jane", "isAdmin": "true",
                      "firstLogin": false, "token": "t"})",
                  false, "", false},
        TokenCase{"user_id_as_number", 200,
                  R"({"success": true, "userId": 5, "foreignKey": "f1", "username": "jane", "isAdmin": true,
                      "firstLogin": false, "token": "t"})",
                  false, "", false},
        TokenCase{"deeply_nested", 200, std::string(100000, '[') + std::string(100000, ']'), false, "", false}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

TEST(JwtAuthenticator_peer, RequestAndSuccessfulAnswer)
{
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    ASSERT_TRUE(standin.script("/authentication/v1/token", 200, kTokenReplyAll));
    JwtAuthenticator login("abc", "http", standin.port());
    EXPECT_EQ(login.connectionType(), 0);
    const auto answer = login.authenticate("127.0.0.1");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->success);
    EXPECT_EQ(answer->foreignKey, "f1");
    EXPECT_EQ(answer->username, "jane");
    EXPECT_TRUE(answer->isAdmin);
    EXPECT_FALSE(answer->firstLogin);
    EXPECT_EQ(answer->token, "new-token");
    // The login record keeps where the user server answered, as the other login methods give it.
    EXPECT_EQ(answer->host, "127.0.0.1");
    EXPECT_EQ(answer->port, standin.port());

    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/authentication/v1/token");
    EXPECT_EQ(requests[0].body, "{\n  \"token\": \"abc\"\n}");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("Authorization"), "");
}

TEST(JwtAuthenticator_peer, NoServerAndDefaults)
{
    const uint16_t closedPort = vexor::test::freeLoopbackPort();
    JwtAuthenticator login("abc", "http", closedPort);
    const auto answer = login.authenticate("127.0.0.1");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->success);
    EXPECT_EQ(answer->host, "");

    vexor::test::ScopedEnv tls("VEXOR_DISABLE_TLS", "true");
    vexor::test::ScopedEnv proxy("VEXOR_BYPASS_HTTP_PROXY", "true");
    EXPECT_EQ(JwtAuthenticator("t").connectionType(), 0);
}

// ---- Single sign-on

struct SsoCase {
    const char* name;
    int status;
    std::string body;
    bool present;
};

class SsoAuthenticatorReply_parser_peer : public ::testing::TestWithParam<SsoCase> {};

TEST_P(SsoAuthenticatorReply_parser_peer, Mapping)
{
    const SsoCase& c = GetParam();
    vexor::test::TempDir dir;
    TestKeyFile keys(dir.file("vexor.keys"), true);
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    ASSERT_TRUE(standin.script("/authentication/v1/sso", c.status, c.body));
    SsoAuthenticator login("jdoe", "typed password", 2, "http", standin.port());
    std::optional<AuthenticationResponse> answer;
    ASSERT_NO_THROW(answer = login.authenticate("127.0.0.1"));
    ASSERT_EQ(answer.has_value(), c.present);
    if (answer) {
        EXPECT_FALSE(answer->success);
        EXPECT_EQ(answer->userId, "u9");
        EXPECT_EQ(answer->username, "server name");
        EXPECT_FALSE(answer->firstLogin) << "the answer's firstLogin is not read";
        EXPECT_EQ(answer->password, "typed password");
        EXPECT_EQ(answer->host, "127.0.0.1");
        EXPECT_EQ(answer->port, standin.port());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SsoAuthenticatorReply_parser_peer,
    ::testing::Values(SsoCase{"five_members_refused", 200,
                              R"({"success": false, "userId": "u9", "foreignKey": "k", "username": "server name",
                    "isAdmin": false, "firstLogin": true})",
                              true},
                      SsoCase{"unauthorized", 401, "{}", false}, SsoCase{"not_json", 200, "nope", false},
                      SsoCase{"json_array", 200, "[]", false},
                      SsoCase{"member_missing", 200,
                              R"({"success": true, "userId": "u9", "foreignKey": "k", "username": "x"})", false},
                      SsoCase{"user_id_as_number", 200,
                              R"({"success": true, "userId": 9, "foreignKey": "k", "username": "x", "isAdmin": false})",
                              false}),
    [](const ::testing::TestParamInfo<SsoCase>& info) { return std::string(info.param.name); });

TEST(SsoAuthenticator_peer, RequestHeadersAndEncryptedBody)
{
    vexor::test::TempDir dir;
    TestKeyFile keys(dir.file("vexor.keys"), true);
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    ASSERT_TRUE(standin.script("/authentication/v1/sso", 200,
                               R"({"success": true, "userId": "u", "foreignKey": "k", "username": "jdoe",
                                   "isAdmin": true})"));
    SsoAuthenticator login("jdoe", "pw", 2, "http", standin.port());
    EXPECT_EQ(login.connectionType(), 2);
    const auto answer = login.authenticate("127.0.0.1");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->success);
    EXPECT_TRUE(answer->isAdmin);

    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& headers = requests[0].headers;
    std::vector<std::string> order;
    for (const auto& pair : headers) {
        if (pair.first == "Content-Type" || pair.first == "Content-Length" || pair.first == "content-type") {
            order.push_back(pair.first + ": " + pair.second);
        }
    }
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], "Content-Type: application/json");
    EXPECT_EQ(order[1], "Content-Length: " + std::to_string(requests[0].body.size()));
    EXPECT_EQ(order[2], "content-type: application/vexor+enc");
    EXPECT_TRUE(crypto::hasEncryptedPrefix(requests[0].body));
    EXPECT_EQ(crypto::decrypt(requests[0].body, crypto::KeySet::site), "{\n  \"username\": \"jdoe\"\n}");
    EXPECT_EQ(requests[0].body.find("jdoe"), std::string::npos);
}

TEST(SsoAuthenticator_peer, WithoutSiteKeyNothingIsSent)
{
    vexor::test::TempDir dir;
    TestKeyFile keys(dir.file("vexor.keys"), false);
    auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    vms_common::logger::Logger::instance().addSink(sink);
    HttpStandin standin;
    REQUIRE_STANDIN(standin);
    SsoAuthenticator login("jdoe", "pw", 2, "http", standin.port());
    EXPECT_FALSE(login.authenticate("127.0.0.1"));
    vms_common::logger::Logger::instance().removeSink(sink);
    EXPECT_TRUE(sink->contains("no site key"));
    EXPECT_TRUE(standin.requests().empty());
}

TEST(SsoAuthenticator_peer, KerberosNegotiate)
{
    VEXOR_REQUIRE_PROGRAM(krb5kdc, "/usr/sbin/krb5kdc");
    VEXOR_REQUIRE_PROGRAM(kdb5Util, "/usr/sbin/kdb5_util");
    VEXOR_REQUIRE_PROGRAM(kadmin, "/usr/sbin/kadmin.local");
    VEXOR_REQUIRE_PROGRAM(kinit, "kinit");
    vexor::test::TempDir dir;
    vexor::test::KerberosRealm realm(dir.path());
    ASSERT_TRUE(realm.ok()) << realm.error();
    TestKeyFile keys(dir.file("vexor.keys"), true);

    HttpStandin::Options options;
    options.keytab = realm.serviceKeytab();
    options.keyfile = dir.file("vexor.keys");
    options.environment = {"KRB5_CONFIG=" + realm.config()};
    HttpStandin standin(options);
    REQUIRE_STANDIN(standin);

    std::vector<std::unique_ptr<vexor::test::ScopedEnv>> environment;
    for (const auto& [name, value] : realm.clientEnvironment()) {
        environment.push_back(std::make_unique<vexor::test::ScopedEnv>(name.c_str(), value.c_str()));
    }
    // The service principal is HTTP/localhost: the client names the host so.
    SsoAuthenticator login("jdoe", "pw", 2, "http", standin.port());
    const auto answer = login.authenticate("localhost");
    ASSERT_TRUE(answer) << "no usable answer";
    EXPECT_TRUE(answer->success);
    EXPECT_EQ(answer->foreignKey,
              std::string(vexor::test::KerberosRealm::kUser) + "@" + vexor::test::KerberosRealm::kRealm)
        << "the service saw the user's own Kerberos identity";
    EXPECT_EQ(answer->username, "jdoe") << "the service decrypted the body with the site set";
    EXPECT_EQ(answer->password, "pw");
    EXPECT_FALSE(answer->firstLogin);

    const auto requests = standin.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().header("Authorization").rfind("Negotiate ", 0), 0u);
}

}  // namespace
