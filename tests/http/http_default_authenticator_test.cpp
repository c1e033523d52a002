// The password login against the aiohttp stand-in of the authentication service over TLS (a throw-away
// authority trusted through SSL_CERT_FILE), its default ports in a network namespace of its own, and the
// record of the current login.
#include "common/http/auth/http_default_authenticator.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/http/http_freed_memory_scan.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::HttpStandin;
using vexor::test::ScopedEnv;
using vms_common::network::AuthenticationResponse;
using vms_common::network::DefaultAuthenticator;

constexpr const char* kLoginBasicPath = "/authentication/v1/basic";

// A complete reply: all six fields, each of the type the login demands. The user name is "Jane"
// while most tests log in as "jane", which lets a test tell the server's spelling from the typed
// one.
const char* const kLoginAllSix = R"({"success": true, "userId": "u1", "foreignKey": "f1", "username": "Jane",
                                "isAdmin": true, "firstLogin": false})";

// A throw-away authority and a server certificate for 127.0.0.1 and localhost, trusted through
// SSL_CERT_FILE for the fixture's lifetime, and the stand-in serving HTTPS with it.
class DefaultLogin_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        ASSERT_TRUE(vexor::test::makeTestCertificates(dir_.path(), "IP:127.0.0.1,DNS:localhost"));
        trust_ = std::make_unique<ScopedEnv>("SSL_CERT_FILE", dir_.file("ca.pem").c_str());
        HttpStandin::Options options;
        options.certificate = dir_.file("server.pem");
        options.key = dir_.file("server.key");
        standin_ = std::make_unique<HttpStandin>(options);
        ASSERT_TRUE(standin_->ok()) << "the aiohttp stand-in did not start";
    }

    DefaultAuthenticator login(const std::string& user, const std::string& password, const std::string& hashed,
                               int connectionType = 2)
    {
        return DefaultAuthenticator(user, password, hashed, connectionType, "https", standin_->port());
    }

    vexor::test::TempDir dir_;
    std::unique_ptr<ScopedEnv> trust_;
    std::unique_ptr<HttpStandin> standin_;
};

// ---- The request body, byte for byte

struct LoginBodyCase {
    const char* name;
    std::string user;
    std::string password;
    // An empty password or hash means that its key must be missing from the body, whereas an empty
    // user name is still sent as an empty text.
    std::string hashed;
    std::string body;
};

// Without this function gtest prints a parameter as the raw bytes of the struct, which says
// nothing about the row that failed.
void PrintTo(const LoginBodyCase& c, std::ostream* out)
{
    *out << c.name;
}

// The fixture is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DefaultLoginBody_peer : public DefaultLogin_peer, public ::testing::WithParamInterface<LoginBodyCase> {};

// Compares the body as text and not as parsed JSON, so a change of key order, indentation or
// escaping fails as well.
TEST_P(DefaultLoginBody_peer, SentExactly)
{
    const LoginBodyCase& c = GetParam();
    ASSERT_TRUE(standin_->script(kLoginBasicPath, 200, kLoginAllSix));
    DefaultAuthenticator method = login(c.user, c.password, c.hashed);
    ASSERT_TRUE(method.authenticate("127.0.0.1").has_value());
    const auto requests = standin_->requests();
    // Exactly one request: the login does not first ask without credentials and wait for a
    // challenge.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, kLoginBasicPath);
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    // The credentials travel in the body alone.
    EXPECT_EQ(requests[0].header("Authorization"), "");
    EXPECT_EQ(requests[0].body, c.body);
}

// The expected texts have their keys in alphabetical order, an indentation of two spaces and no
// line break at the end. With a typed password and no hash, for instance, the object holds just
// "password" and "username".
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultLoginBody_peer,
    ::testing::Values(
        LoginBodyCase{"both_passwords", "u", "p", "h",
                      "{\n  \"hashedpassword\": \"h\",\n  \"password\": \"p\",\n  \"username\": \"u\"\n}"},
        LoginBodyCase{"typed_password", "jane", "secret", "",
                      "{\n  \"password\": \"secret\",\n  \"username\": \"jane\"\n}"},
        LoginBodyCase{"hashed_password", "jane", "", "ab12",
                      "{\n  \"hashedpassword\": \"ab12\",\n  \"username\": \"jane\"\n}"},
        LoginBodyCase{"no_password", "jane", "", "", "{\n  \"username\": \"jane\"\n}"},
        LoginBodyCase{"empty_user_name", "", "p", "", "{\n  \"password\": \"p\",\n  \"username\": \"\"\n}"},
        // Non-ASCII stays as it is; quotes, backslashes and controls are escaped as JSON requires.
        LoginBodyCase{"escapes_only_what_json_needs", "J\xC3\xBCrgen", "a\"b\\c\n", "",
                      "{\n  \"password\": \"a\\\"b\\\\c\\n\",\n  \"username\": \"J\xC3\xBCrgen\"\n}"}),
    [](const ::testing::TestParamInfo<LoginBodyCase>& info) { return std::string(info.param.name); });

// ---- The reply

struct LoginReplyCase {
    const char* name;
    int status;
    std::string body;
    // False means an empty optional. A server that replies "success": false with all six fields
    // has answered, so that row has present true and success false.
    bool present;
    // Read only when an answer is present; the other rows carry false as a filler.
    bool success;
};

// Same purpose as for the body rows: a failure shows the row's name instead of bytes.
void PrintTo(const LoginReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

class DefaultLoginReply_parser_peer : public DefaultLogin_peer, public ::testing::WithParamInterface<LoginReplyCase> {};

// Whatever the server sends, a reply that cannot be used must come back as an empty optional.
TEST_P(DefaultLoginReply_parser_peer, Mapping)
{
    const LoginReplyCase& c = GetParam();
    ASSERT_TRUE(standin_->script(kLoginBasicPath, c.status, c.body));
    DefaultAuthenticator method = login("jane", "typed", "");
    std::optional<AuthenticationResponse> answer;
    // A parse error must not escape to the caller as an exception. The variable is declared
    // outside because the macro wraps the statement in a block of its own.
    ASSERT_NO_THROW(answer = method.authenticate("127.0.0.1"));
    // Fatal, so the block below compares the success flag only where an answer was also expected.
    ASSERT_EQ(answer.has_value(), c.present);
    if (answer) {
        EXPECT_EQ(answer->success, c.success);
    }
}

// An answer needs a 2xx status and a body that is one JSON object with all six fields of the right
// type. Nothing is converted: the text "true" is not a boolean and the number 7 is not a user id.
// The complete reply fails as soon as the status is 500, the object sits inside an array, or " x"
// follows it. The 100000 nested arrays are well-formed JSON, so that row also shows that depth
// alone brings down neither the parser nor the test.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultLoginReply_parser_peer,
    ::testing::Values(
        LoginReplyCase{"all_six", 200, kLoginAllSix, true, true},
        LoginReplyCase{"any_2xx_counts", 201, kLoginAllSix, true, true},
        LoginReplyCase{"refused_is_present", 200,
                       R"({"success": false, "userId": "", "foreignKey": "", "username": "", "isAdmin": false,
                      "firstLogin": false})",
                       true, false},
        LoginReplyCase{"server_error_with_json", 500, kLoginAllSix, false, false},
        LoginReplyCase{"unauthorized", 401, kLoginAllSix, false, false},
        LoginReplyCase{"first_login_missing", 200,
                       R"({"success": true, "userId": "u1", "foreignKey": "f1", "username": "Jane", "isAdmin": true})",
                       false, false},
        LoginReplyCase{"array", 200, "[" + std::string(kLoginAllSix) + "]", false, false},
        LoginReplyCase{"empty_body", 200, "", false, false},
        LoginReplyCase{"not_json", 200, "<html>welcome</html>", false, false},
        LoginReplyCase{"trailing_garbage", 200, std::string(kLoginAllSix) + " x", false, false},
        LoginReplyCase{"success_as_text", 200,
                       R"({"success": "true", "userId": "u1", "foreignKey": "f1", "username": "Jane", "isAdmin": true,
                      "firstLogin": false})",
                       false, false},
        LoginReplyCase{"user_id_as_number", 200,
                       R"({"success": true, "userId": 7, "foreignKey": "f1", "username": "Jane", "isAdmin": true,
                      "firstLogin": false})",
                       false, false},
        LoginReplyCase{"first_login_null", 200,
                       R"({"success": true, "userId": "u1", "foreignKey": "f1", "username": "Jane", "isAdmin": true,
                      "firstLogin": null})",
                       false, false},
        LoginReplyCase{"nested_100000_deep", 200, std::string(100000, '[') + std::string(100000, ']'), false, false}),
    [](const ::testing::TestParamInfo<LoginReplyCase>& info) { return std::string(info.param.name); });

// Shows where each field of the answer comes from: six from the reply, the password from the login
// object, the host from the argument and the port from the object.
TEST_F(DefaultLogin_peer, AnswerFieldsComeFromReplyObjectAndArgument)
{
    // The token and the old passwords are present in this reply so that the empty fields checked
    // below prove they are ignored, and the unknown "extra" shows that additional keys do not
    // spoil the answer.
    ASSERT_TRUE(standin_->script(kLoginBasicPath, 200,
                                 R"({"success": true, "userId": "u1", "foreignKey": "f1", "username": "Jane",
                                     "isAdmin": true, "firstLogin": true, "token": "ignored",
                                     "oldPasswords": ["x"], "extra": {"a": 1}})"));
    // The connection type 0 differs from the helper's default 2, so the getter has to return what
    // was passed in.
    DefaultAuthenticator method = login("jane", "typed", "hash", 0);
    EXPECT_EQ(method.connectionType(), 0);
    EXPECT_FALSE(method.unixSocketAuthorization());
    const auto answer = method.authenticate("127.0.0.1");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->success);
    EXPECT_EQ(answer->userId, "u1");
    EXPECT_EQ(answer->foreignKey, "f1");
    EXPECT_EQ(answer->username, "Jane") << "as the server returns it, not as typed";
    EXPECT_TRUE(answer->isAdmin);
    EXPECT_TRUE(answer->firstLogin);
    EXPECT_EQ(answer->password, "typed");
    EXPECT_TRUE(answer->oldPasswords.empty());
    EXPECT_TRUE(answer->token.empty());
    EXPECT_EQ(answer->host, "127.0.0.1");
    EXPECT_EQ(answer->port, standin_->port());

    // The object is unchanged by a call and may run again.
    ASSERT_TRUE(method.authenticate("localhost"));
    // Two calls make two requests: an earlier answer is not handed out again.
    EXPECT_EQ(standin_->requests().size(), 2u);
}

TEST_F(DefaultLogin_peer, TextThatIsNotUtf8IsNeverSent)
{
    ASSERT_TRUE(standin_->script(kLoginBasicPath, 200, kLoginAllSix));
    // Three ways to break UTF-8: a byte that occurs in no character, a lead byte whose
    // continuation is missing at the end, and the three-byte form of a surrogate, which UTF-8
    // excludes.
    for (const std::string& bad : {std::string("\xFF"), std::string("ab\xC3"), std::string("\xED\xA0\x80")}) {
        EXPECT_FALSE(login(bad, "p", "").authenticate("127.0.0.1")) << "user name";
        EXPECT_FALSE(login("u", bad, "").authenticate("127.0.0.1")) << "password";
        EXPECT_FALSE(login("u", "", bad).authenticate("127.0.0.1")) << "hashed password";
    }
    // Checked once after the loop, it covers all nine attempts: three bad texts in each of three
    // places.
    EXPECT_TRUE(standin_->requests().empty());
}

// A 6 MB answer of arrays nested 3 million deep is refused before it is parsed: the client's peak resident size
// rises by little more than the body's own copies (parsing it would build some 190 MiB).
TEST_F(DefaultLogin_peer, ASixMegabyteNestOfArraysIsRefusedWithoutGrowingTheClient)
{
    // 3145728 opening and as many closing brackets, 6 MiB together. They balance, so the nest is
    // well-formed JSON and cannot be refused as a syntax error.
    constexpr std::size_t kHalf = 3 * 1024 * 1024;
    ASSERT_TRUE(standin_->script(kLoginBasicPath, 200, std::string(kHalf, '[') + std::string(kHalf, ']')));
    DefaultAuthenticator method = login("jane", "typed", "");
    // Created after the script is in place, so that the large strings built for it are not part of
    // the growth measured over the login.
    const vexor::test::PeakResidentGrowth growth;
    ASSERT_TRUE(growth.valid());
    EXPECT_FALSE(method.authenticate("127.0.0.1").has_value());
    // 40 MiB leaves room for about six copies of the 6 MiB body and stays far below what a parsed
    // tree would take.
    EXPECT_LT(growth.kib(), 40 * 1024) << "KiB";
}

// Both ends of the waiting time are checked: the call must give up by itself, and must not give up
// at once.
TEST_F(DefaultLogin_peer, StalledServerGivesNoAnswerAfterFiveSeconds)
{
    ASSERT_TRUE(standin_->script(kLoginBasicPath, 200, kLoginAllSix, "{}", 8000));
    DefaultAuthenticator method = login("jane", "typed", "");
    // The steady clock is used because a change of the system time during the wait would falsify
    // the measurement.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(method.authenticate("127.0.0.1"));
    const auto took = std::chrono::steady_clock::now() - started;
    // Slightly under five seconds to allow for timer rounding. A call that failed immediately, for
    // example on a refused connection, would not pass.
    EXPECT_GE(took, 4900ms);
    EXPECT_LT(took, 7500ms);
}

// The threads share one object without a lock of their own, so authenticate has to cope with
// overlapping calls.
TEST_F(DefaultLogin_peer, ConcurrentCallsOnOneObject)
{
    ASSERT_TRUE(standin_->script(kLoginBasicPath, 200, kLoginAllSix));
    DefaultAuthenticator method = login("jane", "typed", "hash");
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    for (int i = 0; i < 4; ++i) {
        // The lambda refers to locals of the test; that is sound because all threads are joined
        // before those go out of scope.
        threads.emplace_back([&] {
            for (int k = 0; k < 5; ++k) {
                const auto answer = method.authenticate("127.0.0.1");
                // The password is compared as well, to show that one call does not wipe or alter
                // the text that the other calls still need.
                if (answer && answer->success && answer->password == "typed") {
                    ++answered;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 4 threads with 5 calls each; one missing or wrong answer leaves the count below 20.
    EXPECT_EQ(answered.load(), 20);
}

// Nothing the login held or made keeps a password in memory that goes back to the heap: the object's own
// texts (short ones inside the string, long ones on the heap), the JSON values and the body text.
TEST_F(DefaultLogin_peer, PasswordsAreZeroedBeforeRelease)
{
    ASSERT_TRUE(standin_->script(kLoginBasicPath, 200, kLoginAllSix));
    // A login and the text to look for in released memory, which is the password or the hash,
    // whichever the row uses.
    struct Secret {
        const char* name;
        std::string password;
        std::string hashed;
        std::string pattern;
    };
    // 128 characters, the same length as a real hash from crypto::hashPassword.
    const std::string longHash(128, 'c');
    for (const Secret& s :
         {Secret{"short_typed", "Zq9#kP", "", "Zq9#kP"},
          Secret{"long_typed", "correct horse battery staple 4471", "", "correct horse battery staple 4471"},
          Secret{"hashed", "", longHash, longHash}}) {
        // The scan has to begin before the login object exists and is read after the inner block,
        // so that it covers everything released in between. The row's own strings stay alive
        // throughout and do not count.
        vexor::test::FreedMemoryScan scan(s.pattern);
        {
            // Allocated on the heap on purpose: a short password lies inside the string object
            // itself, and thus inside the login object, whose memory is scanned only if it is
            // returned to the heap.
            auto method = std::make_unique<DefaultAuthenticator>(std::string("jane"), std::string(s.password),
                                                                 std::string(s.hashed), 2, "https", standin_->port());
            // The answer carries the typed password too, so it must also end inside this block.
            auto answer = method->authenticate("127.0.0.1");
            EXPECT_TRUE(answer) << s.name;
        }
        EXPECT_EQ(scan.hits(), 0) << s.name;
    }
}

// The authority is trusted here and only the name is wrong, which separates this check from the
// one for an unknown authority.
TEST_F(DefaultLogin_peer, CertificateForAnotherNameGivesNoAnswer)
{
    vexor::test::TempDir other;
    ASSERT_TRUE(vexor::test::makeTestCertificates(other.path(), "DNS:other.example"));
    // Replaces the fixture's setting until the end of the test; the scope then restores it.
    ScopedEnv trust("SSL_CERT_FILE", other.file("ca.pem").c_str());
    HttpStandin::Options options;
    options.certificate = other.file("server.pem");
    options.key = other.file("server.key");
    HttpStandin misnamed(options);
    ASSERT_TRUE(misnamed.ok());
    ASSERT_TRUE(misnamed.script(kLoginBasicPath, 200, kLoginAllSix));
    EXPECT_FALSE(DefaultAuthenticator("jane", "typed", "", 2, "https", misnamed.port()).authenticate("127.0.0.1"));
    EXPECT_TRUE(misnamed.requests().empty()) << "the password must not reach a server that failed the check";
}

TEST_F(DefaultLogin_peer, UntrustedAuthorityGivesNoAnswer)
{
    ASSERT_TRUE(standin_->script(kLoginBasicPath, 200, kLoginAllSix));
    vexor::test::TempDir other;
    ASSERT_TRUE(vexor::test::makeTestCertificates(other.path(), "IP:127.0.0.1"));
    ScopedEnv trust("SSL_CERT_FILE", other.file("ca.pem").c_str());
    EXPECT_FALSE(login("jane", "typed", "").authenticate("127.0.0.1"));
    // An empty list shows that the login broke off during the handshake, before the body with the
    // password was sent.
    EXPECT_TRUE(standin_->requests().empty());
}

// The stand-in's accounts: a login goes through only with an account's user name and its password, typed
// or as the double hash the client computes; every other login is refused with 401 (no answer).
TEST_F(DefaultLogin_peer, StandinAccountsAnswerOnlyTheirOwnPassword)
{
    HttpStandin::Options options;
    options.certificate = dir_.file("server.pem");
    options.key = dir_.file("server.key");
    options.accounts = {{"demo", "demo", R"({"success": true, "userId": "uid-demo", "foreignKey": "",
                                           "username": "demo", "isAdmin": false, "firstLogin": false})"},
                        {"jane", "s3cret", kLoginAllSix}};
    HttpStandin accounts(options);
    ASSERT_TRUE(accounts.ok());
    struct AccountCase {
        const char* name;
        std::string user;
        std::string password;
        std::string hashed;
        std::string userId;  // "" when refused
    };
    const std::string demoHash = crypto::hashPassword("demo");
    ASSERT_EQ(demoHash.size(), 128u);
    // When both forms are given, both must be right: the correct password with the hash of "other"
    // is refused. The password of another account does not help either, and user names are
    // compared with regard to case.
    const AccountCase cases[] = {
        {"typed_password", "demo", "demo", "", "uid-demo"},
        {"hashed_password", "demo", "", demoHash, "uid-demo"},
        {"both_right", "demo", "demo", demoHash, "uid-demo"},
        {"second_account", "jane", "s3cret", "", "u1"},
        {"wrong_password", "demo", "dem0", "", ""},
        {"another_accounts_password", "demo", "s3cret", "", ""},
        {"wrong_hash", "demo", "", crypto::hashPassword("other"), ""},
        {"typed_right_hash_wrong", "demo", "demo", crypto::hashPassword("other"), ""},
        {"no_password", "demo", "", "", ""},
        {"unknown_user", "root", "demo", "", ""},
        {"user_name_case", "Demo", "demo", "", ""},
    };
    for (const AccountCase& c : cases) {
        const auto answer =
            DefaultAuthenticator(c.user, c.password, c.hashed, 2, "https", accounts.port()).authenticate("127.0.0.1");
        if (c.userId.empty()) {
            // No answer is expected here, rather than an answer whose success is false, because a
            // 401 is not turned into one.
            EXPECT_FALSE(answer.has_value()) << c.name;
        } else {
            ASSERT_TRUE(answer.has_value()) << c.name;
            EXPECT_TRUE(answer->success) << c.name;
            EXPECT_EQ(answer->userId, c.userId) << c.name;
        }
    }
    // The password never went on the stand-in's command line.
    const std::string commandLine = vexor::test::readFile("/proc/" + std::to_string(accounts.pid()) + "/cmdline");
    EXPECT_EQ(commandLine.find("s3cret"), std::string::npos);
}

TEST(DefaultLogin, NoServerGivesNoAnswer)
{
    const uint16_t closed = vexor::test::freeLoopbackPort();
    EXPECT_FALSE(DefaultAuthenticator("jane", "typed", "", 2, "https", closed).authenticate("127.0.0.1"));
    EXPECT_FALSE(DefaultAuthenticator("jane", "typed", "", 2, "http", closed).authenticate("127.0.0.1"));
}

// The default scheme and ports need the fixed ports 443 and 10000: the stand-in and the login run in a
// network namespace of their own.
TEST(DefaultLogin_peer_netns, DefaultPortsAndPlainSwitch)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    vexor::test::TempDir dir;
    ASSERT_TRUE(vexor::test::makeTestCertificates(dir.path(), "IP:127.0.0.1,DNS:localhost"));
    // The steps inside add their results to a text that is compared as a whole afterwards, so one
    // comparison shows all five settings.
    const auto run = vexor::test::runInNetworkNamespace(
        [&]() -> std::string {
            ScopedEnv trust("SSL_CERT_FILE", dir.file("ca.pem").c_str());
            std::string report;
            // One run per switch setting: the stand-in on the port the login must choose.
            struct Setting {
                const char* disableTls;
                const char* bypassProxy;
                uint16_t port;
            };
            // The two switches are independent: the bypass moves the port from 443 to 10000, the
            // other changes https to http and leaves the port alone. The order of the rows
            // matters, because the warning is expected in the first plain run and not in the
            // second.
            for (const Setting& s :
                 {Setting{nullptr, nullptr, 443}, Setting{nullptr, "true", 10000}, Setting{"TRUE", "yes", 443},
                  Setting{"true", nullptr, 443}, Setting{"true", "true", 10000}}) {
                ScopedEnv tls("VEXOR_DISABLE_TLS", s.disableTls);
                ScopedEnv proxy("VEXOR_BYPASS_HTTP_PROXY", s.bypassProxy);
                HttpStandin::Options options;
                options.port = s.port;
                const bool plain = s.disableTls != nullptr && std::string(s.disableTls) == "true";
                if (!plain) {
                    options.certificate = dir.file("server.pem");
                    options.key = dir.file("server.key");
                }
                HttpStandin standin(options);
                if (!standin.ok() || !standin.script(kLoginBasicPath, 200, kLoginAllSix)) {
                    // This text replaces the report, so the comparison fails with the reason in
                    // view.
                    return "stand-in did not start on " + std::to_string(s.port);
                }
                // A new capture for each setting, so " warned" tells about this run alone.
                vexor::test::ScopedLogCapture log;
                // The short constructor leaves scheme and port to the defaults under test. The
                // variables are set before it runs, so it makes no difference here whether they
                // are read on construction or on the call.
                DefaultAuthenticator method("jane", "typed", "", 2);
                const auto answer = method.authenticate("127.0.0.1");
                const auto requests = standin.requests();
                // One entry per run, such as "443 https answered port 443 requests 1;". Without an
                // answer the port is given as 0.
                report += std::to_string(s.port) + (plain ? " http " : " https ") +
                          (answer && answer->success ? "answered" : "no answer") + " port " +
                          std::to_string(answer ? answer->port : 0) + " requests " + std::to_string(requests.size()) +
                          (log->contains("warning", "VEXOR_DISABLE_TLS") ? " warned" : "") + ";";
            }
            return report;
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // The switches take only the exact text "true"; the plain switch is warned about once per process.
    EXPECT_EQ(run.text, "443 https answered port 443 requests 1;"
                        "10000 https answered port 10000 requests 1;"
                        "443 https answered port 443 requests 1;"
                        "443 http answered port 443 requests 1 warned;"
                        "10000 http answered port 10000 requests 1;");
}

// ---- The record of the current login

class LoginTestKeys {
public:
    // Writes a key file with fixed contents and makes the crypto functions use it for the lifetime
    // of the object. The folder must outlive the object, so the test declares it first.
    explicit LoginTestKeys(const std::string& path)
    {
        crypto::KeyFileContent content;
        crypto::Secrets secrets;
        secrets.block = std::string(48, 'b');
        secrets.key = std::string(32, 'k');
        secrets.iv = std::string(16, 'i');
        secrets.aad = std::string(128, 'a');
        content.local = secrets;
        // The stream is a temporary and is closed at the end of this statement, so the file is
        // complete before its path is handed over.
        std::ofstream(path) << crypto::keyFileText(content);
        crypto::setKeyFilePath(path);
    }
    // Takes the path back, so that later tests do not look for a key file in a folder that is
    // gone.
    ~LoginTestKeys() { crypto::setKeyFilePath(""); }
};

// Gives every field a value other than its reset value first; a field that reset forgot would
// otherwise go unnoticed.
TEST(CurrentLogin, ResetEmptiesEveryField)
{
    vexor::test::TempDir dir;
    LoginTestKeys keys(dir.file("vexor.keys"));
    CurrentLogin login;
    // Long enough to lie on the heap rather than inside the string object, where the scan for
    // released memory can find it.
    const std::string token(64, 't');
    login.update([&](CurrentLogin::Record& record) {
        record.host = "user-server";
        record.port = 443;
        record.userId = "u1";
        record.userName = "jane";
        // A failed encryption leaves an empty credential here, which the check after the update
        // turns into a failure of the test.
        record.credential = crypto::encrypt("typed").value_or("");
        record.isAdmin = true;
        record.foreignKey = "f1";
        record.oldPasswords = {"a", "b"};
        record.loginKind = 4;
        record.token = token;
    });
    ASSERT_EQ(crypto::decrypt(login.get().credential), "typed");

    // Begins after the copy returned by get() above has been released, so that copy's token cannot
    // be counted as a hit against reset.
    vexor::test::FreedMemoryScan scan(token);
    login.reset();
    const CurrentLogin::Record record = login.get();
    EXPECT_EQ(scan.hits(), 0) << "the token is overwritten before it is released";
    EXPECT_EQ(record.host, "");
    EXPECT_EQ(record.port, 0);
    EXPECT_EQ(record.userId, "");
    EXPECT_EQ(record.userName, "");
    EXPECT_FALSE(record.isAdmin);
    EXPECT_EQ(record.foreignKey, "");
    EXPECT_TRUE(record.oldPasswords.empty());
    // The login kind goes back to 1, not to 0.
    EXPECT_EQ(record.loginKind, 1);
    EXPECT_EQ(record.token, "");
    // After a reset the credential is still something that can be decrypted, and it decrypts to an
    // empty text. The optional tells that apart from a failed decryption.
    const auto plain = crypto::tryDecrypt(record.credential);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, "");
}

TEST(CurrentLogin, OneRecordPerProcessReadUnderItsLock)
{
    CurrentLogin& login = CurrentLogin::instance();
    EXPECT_EQ(&login, &CurrentLogin::instance());
    // The record is shared by the whole process, so the test resets it at the start and at the
    // end, to depend on no other test and leave nothing for the next.
    login.reset();
    EXPECT_EQ(login.get().loginKind, 1);
    // Readers and writers on several threads see whole steps only.
    std::atomic<bool> torn{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            // Both fields change within one update, so a reader must find them equal: both "41" or
            // both "42", or both empty after a reset, but not a mixture.
            login.update([&](CurrentLogin::Record& record) {
                record.userName = std::to_string(i);
                record.userId = std::to_string(i);
            });
            // Mixes 20 resets into the 2000 updates, so that the reader can also meet a reset in
            // progress.
            if (i % 100 == 0) {
                login.reset();
            }
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // Works on a copy of the record; comparing the two fields through separate get() calls
        // could see two different updates and report a mixture that is none.
        const CurrentLogin::Record record = login.get();
        if (record.userName != record.userId) {
            torn = true;
        }
    }
    writer.join();
    EXPECT_FALSE(torn.load());
    login.reset();
}

}  // namespace
