// The provider requests against the stand-in provider (tests/peers/oidc_provider_standin.py): discovery,
// the client-credentials and password grants, the Negotiate login walk; and the text repairs that make a
// login page loadable as XML.
#include "common/http/client/http_request.h"
#include "common/http/oidc/details/oidc_client_answers.h"
#include "common/http/oidc/oidc_client.h"
#include "tests/common/recording_log_sink.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::http::client::Request;
using vms_common::http::client::Response;
using OidcClient = vms_common::oidc::Client;
using vms_common::oidc::Configuration;

struct OidcTokenOutcome {
    bool success = false;
    std::string token;
};

// One stand-in provider per test.
class OidcClient_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        provider_ = std::make_unique<vexor::test::PeerProcess>(
            "/usr/bin/python3", std::vector<std::string>{vexor::test::peersDir() + "/oidc_provider_standin.py"});
        const std::string line = provider_->waitForLine("PORT ", 20s);
        ASSERT_FALSE(line.empty()) << provider_->output();
        port_ = static_cast<uint16_t>(std::stoi(line.substr(5)));
        base_ = "http://127.0.0.1:" + std::to_string(port_);
    }

    nlohmann::json log()
    {
        int status = 0;
        std::string body;
        vexor::test::plainHttpExchange(port_, "GET", "/_log", "", status, body);
        return nlohmann::json::parse(body, nullptr, false);
    }

    // Runs the start request and hands its answer to the walk; the callback's outcome.
    OidcTokenOutcome walk(OidcClient& client, const std::string& path)
    {
        std::promise<OidcTokenOutcome> done;
        auto request = std::make_unique<Request>(base_ + path);
        client.execute(std::move(request), [&](const Response& response) {
            client.responseHandler(
                "ticket-1",
                [&](bool success, const std::string& token) {
                    done.set_value({success, token});
                },
                response);
        });
        std::future<OidcTokenOutcome> future = done.get_future();
        if (future.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "the walk did not end";
            return {};
        }
        return future.get();
    }

    std::unique_ptr<vexor::test::PeerProcess> provider_;
    uint16_t port_ = 0;
    std::string base_;
};

OidcTokenOutcome oidcWaitToken(const std::function<void(OidcClient::TokenCallback)>& start)
{
    std::promise<OidcTokenOutcome> done;
    start([&](bool success, const std::string& token) { done.set_value({success, token}); });
    std::future<OidcTokenOutcome> future = done.get_future();
    if (future.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "no token callback";
        return {};
    }
    return future.get();
}

TEST_F(OidcClient_peer, DiscoveryWithAndWithoutTheTrailingSlash)
{
    OidcClient client("");
    for (const std::string& authority : {base_ + "/realms/site", base_ + "/realms/site/"}) {
        Configuration found;
        const OidcClient::DiscoveryResult result = client.discover(authority, found);
        EXPECT_TRUE(result.success) << authority;
        EXPECT_EQ(result.message, "");
        EXPECT_EQ(found.authorizationEndpoint, base_ + "/realms/site/auth");
        EXPECT_EQ(found.tokenEndpoint, base_ + "/realms/site/token");
        EXPECT_EQ(found.endSessionEndpoint, base_ + "/realms/site/logout");
        EXPECT_EQ(found.userinfoEndpoint, base_ + "/realms/site/userinfo");
    }
    EXPECT_EQ(log()["paths"], (nlohmann::json{"/realms/site/.well-known/openid-configuration",
                                              "/realms/site/.well-known/openid-configuration"}));
}

TEST_F(OidcClient_peer, DiscoveryFailuresLeaveTheConfiguration)
{
    struct Row {
        std::string authority;
        std::string message;
    };
    const std::vector<Row> rows{
        {base_ + "/missing", "status error: 404"},
        {base_ + "/broken", "json parse error"},
        {"http://127.0.0.1:" + std::to_string(vexor::test::freeLoopbackPort()) + "/x", "status error: 0"}};
    OidcClient client("");
    for (const Row& row : rows) {
        Configuration kept;
        kept.authorizationEndpoint = "a";
        kept.tokenEndpoint = "t";
        kept.endSessionEndpoint = "e";
        kept.userinfoEndpoint = "u";
        const OidcClient::DiscoveryResult result = client.discover(row.authority, kept);
        EXPECT_FALSE(result.success) << row.authority;
        EXPECT_EQ(result.message, row.message) << row.authority;
        EXPECT_EQ(kept.authorizationEndpoint + kept.tokenEndpoint + kept.endSessionEndpoint + kept.userinfoEndpoint,
                  "ateu");
    }
    // A document without an end-session endpoint replaces all four texts.
    Configuration partial;
    partial.endSessionEndpoint = "old";
    EXPECT_TRUE(client.discover(base_ + "/partial", partial).success);
    EXPECT_EQ(partial.endSessionEndpoint, "");
    EXPECT_EQ(partial.tokenEndpoint, base_ + "/partial/token");
}

TEST_F(OidcClient_peer, GrantsSendEncodedFormBodies)
{
    OidcClient client(base_ + "/token");
    const OidcTokenOutcome clientGrant =
        oidcWaitToken([&](OidcClient::TokenCallback callback) { client.clientToken("cid", "s&=+% x", callback); });
    EXPECT_TRUE(clientGrant.success);
    EXPECT_EQ(clientGrant.token, "client-token");
    nlohmann::json seen = log()["token"];
    EXPECT_EQ(seen["raw"], "grant_type=client_credentials&client_id=cid&client_secret=s%26%3D%2B%25%20x");
    EXPECT_EQ(seen["content_type"], "application/x-www-form-urlencoded");

    const OidcTokenOutcome passwordGrant =
        oidcWaitToken([&](OidcClient::TokenCallback callback) { client.passwordToken("u&1", "p=+% 2", callback); });
    EXPECT_TRUE(passwordGrant.success);
    EXPECT_EQ(passwordGrant.token, "password-token");
    seen = log()["token"];
    EXPECT_EQ(seen["raw"], "username=u%261&password=p%3D%2B%25%202&grant_type=password&client_id=admin-cli");

    const OidcTokenOutcome refused =
        oidcWaitToken([&](OidcClient::TokenCallback callback) { client.clientToken("cid", "wrong", callback); });
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.token, "");
}

TEST_F(OidcClient_peer, TokenAnswerOfTheWrongTypeIsLogged)
{
    vexor::test::ScopedLogCapture capture;
    OidcClient numbers(base_ + "/token-number");
    const OidcTokenOutcome number =
        oidcWaitToken([&](OidcClient::TokenCallback callback) { numbers.clientToken("cid", "x", callback); });
    EXPECT_FALSE(number.success);
    EXPECT_TRUE(capture->contains("error", "Parsing the access token failed"));
    capture->clear();
    OidcClient unauthorized(base_ + "/token-401");
    const OidcTokenOutcome refused =
        oidcWaitToken([&](OidcClient::TokenCallback callback) { unauthorized.clientToken("cid", "x", callback); });
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.token, "");
    EXPECT_FALSE(capture->contains("Parsing the access token failed"));
}

TEST_F(OidcClient_peer, LoginWalkFollowsTheRedirectAndPostsTheForm)
{
    OidcClient client(base_ + "/token");
    const OidcTokenOutcome outcome = walk(client, "/walk/start");
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(outcome.token, "walk-token");
    const nlohmann::json steps = log()["walk"];
    ASSERT_EQ(steps.size(), 3u) << steps.dump();
    // Only the name=value part of each cookie of the answer at hand goes back.
    EXPECT_EQ(steps[1]["path"], "/walk/page");
    EXPECT_EQ(steps[1]["cookies"], (nlohmann::json{"session=abc", "AUTH_STATE=x1"}));
    EXPECT_EQ(steps[2]["method"], "POST");
    EXPECT_EQ(steps[2]["path"], "/walk/post?a=1&b=2");
    EXPECT_EQ(steps[2]["authorization"], "Negotiate ticket-1");
    EXPECT_EQ(steps[2]["content_type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(steps[2]["content_length"], "0");
    EXPECT_EQ(steps[2]["cookies"], (nlohmann::json{"page=p2"}));
}

TEST_F(OidcClient_peer, LoginWalkStaysWithTheProvider)
{
    vexor::test::ScopedLogCapture capture;
    OidcClient client(base_ + "/token");
    // Off the provider's origin: neither the redirect nor the ticket's post is made.
    for (const char* path : {"/walk/away", "/walk/action-away"}) {
        const OidcTokenOutcome outcome = walk(client, path);
        EXPECT_FALSE(outcome.success) << path;
        EXPECT_EQ(outcome.token, "");
    }
    nlohmann::json steps = log()["walk"];
    ASSERT_EQ(steps.size(), 2u) << steps.dump();
    EXPECT_TRUE(capture->contains("redirect away from the provider refused"));
    EXPECT_TRUE(capture->contains("form action away from the provider refused"));

    // A redirect loop ends after the tenth redirect followed.
    const OidcTokenOutcome loop = walk(client, "/walk/loop");
    EXPECT_FALSE(loop.success);
    steps = log()["walk"];
    EXPECT_EQ(steps.size(), 2u + 1u + OidcClient::kMaxRedirects) << steps.dump();
    EXPECT_TRUE(capture->contains("too many redirects"));
}

TEST(OidcClient_parser, TokenAnswers)
{
    struct Row {
        int status;
        std::string body;
        bool success;
        std::string token;
        bool logged;
    };
    const std::vector<Row> rows{
        {200, R"({"access_token":"t","token_type":"Bearer"})", true, "t", false},
        {200, R"({"access_token":5})", false, "", true},
        {200, R"({"access_token":null})", false, "", true},
        {200, R"({"token":"t"})", false, "", false},
        {200, R"(["access_token"])", false, "", false},
        {200, R"({"access_token":"t")", false, "", true},
        {200, "", false, "", true},
        {401, R"({"access_token":"t"})", false, "", false},
        {201, R"({"access_token":"t"})", false, "", false},
        // A form body, as some providers send, and JSON broken inside a token: the log line must quote
        // neither (a parse error's text once did).
        {200, "access_token=s3cr3t-access&id_token=s3cr3t-id", false, "", true},
        {200, R"({"access_token":"s3cr3t\q"})", false, "", true},
    };
    for (const Row& row : rows) {
        vexor::test::ScopedLogCapture capture;
        std::string token = "old";
        EXPECT_EQ(vms_common::oidc::details::readTokenAnswer(row.status, row.body, token), row.success) << row.body;
        EXPECT_EQ(token, row.token) << row.body;
        EXPECT_EQ(capture->contains("error", "Parsing the access token failed"), row.logged) << row.body;
        for (const auto& line : capture->lines()) {
            EXPECT_EQ(line.text.find("s3cr3t"), std::string::npos) << line.text;
        }
    }
}

TEST(OidcClient_parser, DiscoveryAnswersThatAreNoObject)
{
    // Valid JSON that is no object is no discovery document: a failure, and the endpoints stay.
    for (const std::string body : {"[]", R"(["authorization_endpoint"])", "5", R"("text")", "null", "true"}) {
        Configuration kept;
        kept.authorizationEndpoint = "a";
        kept.tokenEndpoint = "t";
        std::string message;
        EXPECT_FALSE(vms_common::oidc::details::readDiscoveryAnswer(200, body, kept, message)) << body;
        EXPECT_EQ(message, "json parse error") << body;
        EXPECT_EQ(kept.authorizationEndpoint + kept.tokenEndpoint, "at") << body;
    }
    Configuration found;
    std::string message = "old";
    EXPECT_TRUE(vms_common::oidc::details::readDiscoveryAnswer(200, R"({"token_endpoint":"x"})", found, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(found.tokenEndpoint, "x");
}

TEST(OidcClient_parser, FormBodyEncodesNamesAndValues)
{
    vms_common::oidc::FormBody body;
    body.add("a b", "1&c=2").clientId("").grantType("x+y%");
    EXPECT_EQ(body.str(), "a%20b=1%26c%3D2&client_id=&grant_type=x%2By%25");
}

TEST(OidcClient_parser, CloseVoidElements)
{
    const std::vector<std::string> names{"meta", "link"};
    struct Row {
        std::string in;
        std::string out;
    };
    const std::vector<Row> rows{
        {R"(<meta charset="utf-8">)", R"(<meta charset="utf-8"/>)"},
        {R"(<link href="x"/>)", R"(<link href="x"/>)"},
        // The name is found inside an attribute value too.
        {R"(<a class="link">t</a>)", R"(<a class="link"/>t</a>)"},
        {R"(<p>x</p><meta a="1"><br>)", R"(<p>x</p><meta a="1"/><br>)"},
        // The character after the name is taken unlooked at, here the ">" itself.
        {"<meta><b>", "<meta><b/>"},
        {"<meta", "<meta"},
        {"<me", "<me"},
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(vms_common::oidc::closeVoidElements(row.in, names), row.out) << row.in;
    }
    EXPECT_EQ(vms_common::oidc::closeVoidElements("<x y>", {""}), "<x y>");
}

TEST(OidcClient_parser, QuoteBareAttributes)
{
    struct Row {
        std::string in;
        std::string out;
    };
    const std::vector<Row> rows{
        {R"(<option selected value="1">)", R"(<option selected="1" value="1">)"},
        {"<input disabled>", "<input disabled>"},
        {R"(<input  disabled value="v">)", R"(<input ="1" disabled="1" value="v">)"},
        {R"(<input a="1" b c="2">)", R"(<input a="1" b="1" c="2">)"},
        // After a tag's ">" the next character is passed over: a "<" there begins nothing.
        {"<p><b x y>", "<p><b x y>"},
        {"<p> <b x y>", R"(<p> <b x="1" y>)"},
        {"</a x y>", "</a x y>"},
        {"<!-- a b -->", "<!-- a b -->"},
        {R"(<a x="unterminated)", R"(<a x="unterminated)"},
        {"<", "<"},
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(vms_common::oidc::quoteBareAttributes(row.in), row.out) << row.in;
    }
}

TEST(OidcClient_parser, FormActionOfTheRepairedPage)
{
    using vms_common::oidc::details::pageFormAction;
    EXPECT_EQ(
        pageFormAction(R"(<html><head><meta charset="utf-8"></head><body>)"
                       R"(<FORM ACTION="https://idp/x?a=1&amp;b=2"><input checked name="r"/></FORM></body></html>)"),
        "https://idp/x?a=1&b=2");
    // Names compare with case.
    EXPECT_EQ(pageFormAction(R"(<html><body><form action="https://idp/x"></form></body></html>)"), "");
    EXPECT_EQ(pageFormAction(R"(<html><body><FORM action="https://idp/x"></FORM></body></html>)"), "");
    EXPECT_EQ(pageFormAction(R"(<html><body><FORM ACTION=""></FORM></body></html>)"), "");
    EXPECT_EQ(pageFormAction("<html><body><FORM ACTION=\"a\"></body>"), "");
    // The first FORM in document order, parents before children.
    EXPECT_EQ(pageFormAction(R"(<r><a><FORM ACTION="1"/></a><FORM ACTION="2"/></r>)"), "1");
}

TEST(OidcClient_parser, Origins)
{
    using vms_common::oidc::details::urlOrigin;
    EXPECT_EQ(urlOrigin("https://IdP.example/realms/x/token"), "https://idp.example:443");
    EXPECT_EQ(urlOrigin("https://idp.example:443/a"), "https://idp.example:443");
    EXPECT_EQ(urlOrigin("http://127.0.0.1:8080"), "http://127.0.0.1:8080");
    EXPECT_EQ(urlOrigin("HTTP://h/"), "http://h:80");
    EXPECT_EQ(urlOrigin("https://idp.example@evil.example/"), "");
    EXPECT_EQ(urlOrigin("https://u:p@idp.example/"), "");
    EXPECT_EQ(urlOrigin("ftp://idp.example/"), "");
    EXPECT_EQ(urlOrigin("/relative/path"), "");
    EXPECT_EQ(urlOrigin(""), "");
    EXPECT_EQ(vms_common::oidc::details::cookiePair(" session=abc ; Path=/; HttpOnly"), "session=abc");
    EXPECT_EQ(vms_common::oidc::details::cookiePair("flag"), "flag");
}

}  // namespace
