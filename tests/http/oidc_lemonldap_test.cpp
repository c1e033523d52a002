// The enterprise login's flow against a real OpenID Connect provider, Debian's LemonLDAP::NG
// (tests/peers/lemonldap_provider.h), each case in a network namespace of its own (the redirect port 10003 is
// fixed): the flow's browser logs in at the portal's form (tests/peers/oidc_portal_browser.py) and the flow
// exchanges the code with its PKCE verifier for the provider's RS256-signed ID token. That token, or a token
// made from it, then goes to the sites' authentication service (tests/peers/http_standin.py with
// --oidc-issuer), whose check takes the provider's own tokens only (tests/peers/oidc_token_check.py).
#include "common/base/text/text_conversions.h"
#include "common/http/oidc/oidc_authorization_code_flow.h"
#include "common/http/oidc/oidc_texts.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/lemonldap_provider.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/oidc_portal_browser.h"
#include "tests/peers/peer_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::LemonldapProvider;
using vms_common::oidc::AuthorizationCodeFlow;

// One id serves as the client registered at the provider, the client the flow logs in as, the
// expected `aud` claim and the default client of the site's check, so those four agree unless a
// case overrides the last.
constexpr char kLemonldapClientId[] = "vexor-client";

// Encodes in two steps: the bytes become standard base64 first, and that text is then turned into
// the URL form a JWT part uses.
std::string lemonldapBase64Url(const std::string& bytes)
{
    return vms_common::core::base64UrlEncode(vms_common::core::base64Encode(bytes));
}

// Undoes the URL form in place, which is why the text is taken by value, and then decodes it as
// standard base64. Text that does not decode gives an empty string, on which the JSON parse of
// `headerJson` and `payloadJson` throws.
std::string lemonldapFromBase64Url(std::string text)
{
    for (char& c : text) {
        c = c == '-' ? '+' : (c == '_' ? '/' : c);
    }
    // Restores the padding that JWT parts leave out: a length of 6 gives (4 - 2) % 4 = 2 signs.
    // The outer remainder matters for a length of 8, where 4 - 0 would otherwise append four.
    text.append((4 - text.size() % 4) % 4, '=');
    return vms_common::core::base64DecodeExact(text).value_or(std::string());
}

// The three parts of a JWT.
struct LemonldapJwt {
    std::string header;
    std::string payload;
    std::string signature;

    // Cuts at the first two dots without checking that they exist, so the caller must pass a token
    // of three parts. For "a.b.c" the dots are at 1 and 3, which gives "a", then one character
    // from 2, "b", then the rest from 4, "c".
    static LemonldapJwt of(const std::string& token)
    {
        const size_t first = token.find('.');
        const size_t second = token.find('.', first + 1);
        return {token.substr(0, first), token.substr(first + 1, second - first - 1), token.substr(second + 1)};
    }
    // Joins the parts as they stand, so a case that changes one part sends the others byte for
    // byte as the provider issued them. An empty signature still leaves its dot:
    // "header.payload.".
    std::string text() const { return header + "." + payload + "." + signature; }
    nlohmann::json headerJson() const { return nlohmann::json::parse(lemonldapFromBase64Url(header)); }
    nlohmann::json payloadJson() const { return nlohmann::json::parse(lemonldapFromBase64Url(payload)); }
};

// The signing input signed RS256 with a key of the test's own, by openssl.
std::string lemonldapSignWithOwnKey(const std::string& input, const vexor::test::TempDir& folder)
{
    const std::string openssl = vexor::test::findProgram("openssl");
    const std::string key = folder.file("own.key");
    // The file must hold exactly the signing input, with no newline added, because the signature
    // covers every byte of it.
    vexor::test::writeFile(folder.file("input"), input);
    // The key has to exist before the second command can sign with it, and the `||` skips signing
    // when key generation fails. A failure of either gives an empty string.
    if (vexor::test::runQuietly(openssl, {"genpkey", "-quiet", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                                          "-out", key}) != 0 ||
        vexor::test::runQuietly(
            openssl, {"dgst", "-sha256", "-sign", key, "-out", folder.file("signature"), folder.file("input")}) != 0) {
        return std::string();
    }
    // openssl writes the signature as raw bytes, while a JWT carries it as base64url text.
    return lemonldapBase64Url(vexor::test::readFile(folder.file("signature")));
}

// The cases fill this by position and leave out trailing members that keep their defaults. One
// that sets only `clockAhead` must therefore still spell out `clientId` and `siteUser`.
struct LemonldapTokenCase {
    const char* name;
    // Turns the provider's ID token into the one sent.
    std::function<std::string(const std::string&, const vexor::test::TempDir&)> made;
    int status;  // of the token login
    // Compared as exact text. The refusals all share status 401, so the reason is what shows that
    // the intended check refused the token.
    std::string reason;  // of the verdict
    // Goes to the site's check alone. The flow logs in as `kLemonldapClientId` whatever stands
    // here, so another value makes a genuine token one for the wrong client.
    std::string clientId = kLemonldapClientId;  // the one the site's check is for
    bool siteUser = true;  // the site has a user for the provider's subject
    int clockAhead = 0;  // seconds the check's clock runs ahead
};

// GoogleTest finds this by argument-dependent lookup and names the case in its messages, instead
// of dumping the bytes of the struct.
void PrintTo(const LemonldapTokenCase& c, std::ostream* out)
{
    *out << c.name;
}

// For the cases where the site's settings differ and not the token; it has the parameters of
// `made`, so the folder goes unused.
std::string lemonldapSame(const std::string& token, const vexor::test::TempDir&)
{
    return token;
}

// One case: the provider, a login through the flow, then the token made from the ID token at the site's check.
std::string lemonldapRun(const LemonldapTokenCase& c)
{
    // Declared first so that it is destroyed last: the provider works in this folder, and the seed
    // and the signing files are written here too.
    vexor::test::TempDir folder;
    LemonldapProvider provider(folder.path(), {kLemonldapClientId, "http://127.0.0.1:10003/authorized", 3600});
    if (!provider.ok()) {
        // The run hands back only text, so a failed start travels as an "error" member, which the
        // test asserts is absent.
        return nlohmann::json{{"error", provider.error()}}.dump();
    }
    nlohmann::json out;
    out["discovery"] = nlohmann::json::parse(provider.discovery(), nullptr, false);
    // The portal's user logs in through the browser of the tests.
    vexor::test::PortalBrowser browser(provider.authorityFile());
    vms_common::oidc::Provider settings;
    settings.clientId = kLemonldapClientId;
    const nlohmann::json& discovery = out["discovery"];
    // The endpoints come from the provider's discovery document, so the login goes where the
    // provider says it listens.
    settings.configuration.authorizationEndpoint = discovery.value("authorization_endpoint", "");
    settings.configuration.tokenEndpoint = discovery.value("token_endpoint", "");
    nlohmann::json result;
    {
        // OpenSSL takes its default trusted authorities from this variable. The flow has to be
        // built and run inside this scope to accept the certificate of the test provider, and the
        // setting ends with it.
        vexor::test::ScopedEnv trust("SSL_CERT_FILE", provider.authorityFile().c_str());
        AuthorizationCodeFlow flow(std::move(settings), browser.program());
        // Stays well below the 240 s limit of the namespace run, so a login that hangs still ends
        // with a result and the browser's notes to report.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        result = flow.authorize([&] { return std::chrono::steady_clock::now() > deadline; });
    }
    out["result"] = result;
    out["browser"] = browser.notes();
    // Without an ID token there is nothing to send to the site. The document goes back without an
    // "error" member, and the test's check for `id_token` then prints it whole, browser notes
    // included.
    if (!result.is_object() || !result.contains("id_token") || !result["id_token"].is_string()) {
        return out.dump();
    }
    const std::string token = result["id_token"];
    out["claims"] = LemonldapJwt::of(token).payloadJson();
    out["header"] = LemonldapJwt::of(token).headerJson();

    // The site's authentication service, with its users and the provider's record.
    nlohmann::json users = nlohmann::json::array();
    // `foreignKey` ties the site's user to the provider's subject. Leaving the user out makes a
    // token with a good signature fail at the user lookup.
    if (c.siteUser) {
        users.push_back(
            {{"id", "uid-e"}, {"username", "Doctor"}, {"foreignKey", vexor::test::kLemonldapUser}, {"isAdmin", false}});
    }
    const nlohmann::json seed = {
        {"collections",
         {{"/usermanagement/v1/users", {{"type", "user"}, {"items", users}}},
          {"/usermanagement/v1/providers", {{"type", "provider"}, {"items", nlohmann::json::array()}}}}}};
    vexor::test::writeFile(folder.file("seed.json"), seed.dump());
    vexor::test::HttpStandin::Options standinOptions;
    standinOptions.seed = folder.file("seed.json");
    standinOptions.arguments = {"--oidc-issuer", provider.issuer(), "--oidc-client-id",
                                c.clientId,      "--oidc-ca",       provider.authorityFile()};
    vexor::test::HttpStandin site(standinOptions);
    if (!site.ok()) {
        out["error"] = "the authentication service did not start";
        return out.dump();
    }
    int status = 0;
    std::string body;
    vexor::test::plainHttpExchange(site.port(), "GET", "/usermanagement/v1/providers", "", status, body);
    out["providers"] = nlohmann::json::parse(body, nullptr, false);
    // The clock moves only after the login, so the token was issued normally and is out of date
    // for the site alone: 7200 puts the check two hours ahead.
    if (c.clockAhead != 0) {
        site.otherClient("POST", "/_clock", nlohmann::json{{"offset", c.clockAhead}}.dump(), status, body);
    }
    const std::string sent = c.made(token, folder);
    out["sent"] = sent;
    vexor::test::plainHttpExchange(site.port(), "POST", "/authentication/v1/token",
                                   nlohmann::json{{"token", sent}}.dump(), status, body);
    out["status"] = status;
    // A refusal's answer is its reason as text.
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    out["answer"] = answer.is_discarded() ? nlohmann::json(body) : answer;
    // Read after the token login, since that request is what produces the verdict.
    site.otherClient("GET", "/_token_checks", "", status, body);
    out["verdicts"] = nlohmann::json::parse(body, nullptr, false);
    // Keeps only the token endpoint's requests, as method and status, so that the test can compare
    // the whole list and notice a repeated or refused exchange.
    out["tokenRequests"] = nlohmann::json::array();
    for (const LemonldapProvider::Answered& request : provider.requests()) {
        if (request.path == "/oauth2/token") {
            out["tokenRequests"].push_back(request.method + " " + std::to_string(request.status));
        }
    }
    return out.dump();
}

class OidcLemonldap_peer_netns : public ::testing::TestWithParam<LemonldapTokenCase> {
protected:
    void SetUp() override
    {
        // Checked in `SetUp`, because a skip or fatal failure there keeps the test body, with its
        // servers, from running.
        for (const char* program : {"/usr/sbin/nginx", "plackup", "openssl", "/usr/bin/python3"}) {
            VEXOR_REQUIRE_PROGRAM(found, program);
        }
    }
};

TEST_P(OidcLemonldap_peer_netns, ProvidersIdTokenAtTheSitesCheck)
{
    const LemonldapTokenCase& c = GetParam();
    const vexor::test::NamespaceRun run = vexor::test::runInNetworkNamespace([&c] { return lemonldapRun(c); }, 240s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json out = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_TRUE(out.is_object()) << run.text;
    ASSERT_FALSE(out.contains("error")) << out.dump(1);
    // The flow's exchange: one token request, answered with an RS256 token of the provider for the client.
    ASSERT_TRUE(out["result"].contains("id_token")) << out.dump(1);
    EXPECT_EQ(out["tokenRequests"], nlohmann::json::array({"POST 200"}));
    EXPECT_EQ(out["header"]["alg"], "RS256");
    EXPECT_EQ(out["claims"]["iss"], out["discovery"]["issuer"]);
    EXPECT_EQ(out["claims"]["sub"], vexor::test::kLemonldapUser);
    EXPECT_EQ(out["claims"]["aud"], nlohmann::json::array({kLemonldapClientId}));
    // The site offers the provider as its discovery document names it.
    const nlohmann::json& offered = out["providers"]["items"][0];
    EXPECT_EQ(offered["enabled"]["oidc"], true);
    EXPECT_EQ(offered["oidc"]["configuration"]["authorization_endpoint"], out["discovery"]["authorization_endpoint"]);
    EXPECT_EQ(offered["oidc"]["configuration"]["token_endpoint"], out["discovery"]["token_endpoint"]);

    EXPECT_EQ(out["status"], c.status) << out.dump(1);
    // Fatal, because the next check reads the first verdict; the single token login must leave
    // exactly one.
    ASSERT_EQ(out["verdicts"].size(), 1u) << out.dump(1);
    EXPECT_EQ(out["verdicts"][0]["reason"], c.reason) << out.dump(1);
    if (c.status == 200) {
        EXPECT_EQ(out["answer"]["userId"], "uid-e");
        EXPECT_EQ(out["answer"]["foreignKey"], vexor::test::kLemonldapUser);
        EXPECT_EQ(out["answer"]["token"], out["sent"]) << "the identity token is the login's token";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OidcLemonldap_peer_netns,
    ::testing::Values(
        LemonldapTokenCase{"Genuine", lemonldapSame, 200, "taken"},
        LemonldapTokenCase{"Expired", lemonldapSame, 401, "expired", kLemonldapClientId, true, 7200},
        LemonldapTokenCase{"ForAnotherClient", lemonldapSame, 401, "not for this client", "another-client"},
        LemonldapTokenCase{"NoUserOfTheSubject", lemonldapSame, 401, "no user for the subject", kLemonldapClientId,
                           false},
        // Another subject in the provider's signed token.
        LemonldapTokenCase{"PayloadChanged",
                           [](const std::string& token, const vexor::test::TempDir&) {
                               LemonldapJwt jwt = LemonldapJwt::of(token);
                               nlohmann::json claims = jwt.payloadJson();
                               claims["sub"] = "rtyler";
                               // Only the payload is replaced. The signature still belongs to the
                               // old one, so it no longer matches.
                               jwt.payload = lemonldapBase64Url(claims.dump());
                               return jwt.text();
                           },
                           401, "bad signature"},
        LemonldapTokenCase{"SignedWithAnotherKey",
                           [](const std::string& token, const vexor::test::TempDir& folder) {
                               LemonldapJwt jwt = LemonldapJwt::of(token);
                               // Header and payload stay the provider's, including the key the
                               // header names, so the signature is checked against a key that did
                               // not make it.
                               jwt.signature = lemonldapSignWithOwnKey(jwt.header + "." + jwt.payload, folder);
                               return jwt.text();
                           },
                           401, "bad signature"},
        LemonldapTokenCase{"Unsigned",
                           [](const std::string& token, const vexor::test::TempDir&) {
                               LemonldapJwt jwt = LemonldapJwt::of(token);
                               // The signature is emptied as well, yet the expected reason names
                               // the algorithm: the kind is refused before any signature is
                               // compared.
                               jwt.header = lemonldapBase64Url(R"({"alg":"none","typ":"JWT"})");
                               jwt.signature.clear();
                               return jwt.text();
                           },
                           401, "signature kind 'none' not taken"},
        LemonldapTokenCase{"UnknownKey",
                           [](const std::string& token, const vexor::test::TempDir&) {
                               LemonldapJwt jwt = LemonldapJwt::of(token);
                               nlohmann::json header = jwt.headerJson();
                               // Changing the header also breaks the signature, but the expected
                               // reason is the missing key, because the key has to be found before
                               // anything can be verified with it.
                               header["kid"] = "elsewhere";
                               jwt.header = lemonldapBase64Url(header.dump());
                               return jwt.text();
                           },
                           401, "no key 'elsewhere' in the provider's key set"},
        LemonldapTokenCase{"NotAJwt", [](const std::string&, const vexor::test::TempDir&) { return "x.y"; }, 401,
                           "not a JWT"}),
    [](const ::testing::TestParamInfo<LemonldapTokenCase>& info) { return std::string(info.param.name); });

}  // namespace
