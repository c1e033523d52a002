// The texts of the enterprise login: verifier and challenge (RFC 7636's own example), the attempt's state
// and nonce, the authorization, logout and token texts with every outside value encoded, the nonce read
// from an ID token, the answer page, and the browser argument whose script gets back exactly the URL it was
// given, whatever characters the URL holds.
#include "common/http/oidc/oidc_texts.h"

#include "common/base/text/text_conversions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>

namespace {

using namespace vms_common::oidc;

TEST(OidcTexts, VerifiersAreFreshLowerCaseHex)
{
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const std::string verifier = makeCodeVerifier();
        ASSERT_EQ(verifier.size(), 128u);
        EXPECT_EQ(verifier.find_first_not_of("0123456789abcdef"), std::string::npos) << verifier;
        seen.insert(verifier);
        EXPECT_EQ(codeChallenge(verifier).size(), 43u);
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST(OidcTexts, AttemptTokensAreFreshBase64Url)
{
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const std::string token = makeAttemptToken();
        ASSERT_EQ(token.size(), 43u);
        EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos)
            << token;
        seen.insert(token);
        EXPECT_TRUE(sameAttemptToken(token, token));
        EXPECT_FALSE(sameAttemptToken(token, token.substr(1)));
        EXPECT_FALSE(sameAttemptToken(token, token.substr(0, 42) + (token[42] == 'A' ? "B" : "A")));
    }
    EXPECT_EQ(seen.size(), 8u);
    EXPECT_FALSE(sameAttemptToken("", "")) << "no state is no match";
}

// An ID token: header, payload and signature, each base64url, joined by dots.
std::string oidcTestIdToken(const std::string& payload)
{
    return "eyJhbGciOiJub25lIn0." + vms_common::core::base64UrlEncode(vms_common::core::base64Encode(payload)) +
           ".c2ln";
}

TEST(OidcTexts_parser, NonceOfAnIdToken)
{
    const struct {
        std::string token;
        std::optional<std::string> nonce;
    } cases[] = {
        {oidcTestIdToken(R"({"sub":"op","nonce":"n-1"})"), std::string("n-1")},
        {oidcTestIdToken(R"({"nonce":"\u00e4\/?"})"), std::string("\xc3\xa4/?")},
        {oidcTestIdToken(R"({"sub":"op"})"), std::nullopt},
        {oidcTestIdToken(R"({"nonce":5})"), std::nullopt},
        {oidcTestIdToken(R"(["nonce"])"), std::nullopt},
        {oidcTestIdToken("not json"), std::nullopt},
        {oidcTestIdToken(""), std::nullopt},
        {"the-id-token", std::nullopt},
        {oidcTestIdToken(R"({"nonce":"n"})") + ".extra", std::nullopt},
        {"a.$$$$.c", std::nullopt},
        {"a.eyJub25jZSI6Im4ifQ==.c", std::string("n")},  // padded, which a JWT is not: still read
        {"a.eyJub25jZSI6Im4ifQ.c", std::string("n")},
        {"a.eyJub25jZSI6Im4ifQX.c", std::nullopt},  // a length no base64 text has
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idTokenNonce(c.token), c.nonce) << c.token;
    }
}

TEST(OidcTexts, ChallengeOfTheRfcExample)
{
    EXPECT_EQ(codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(OidcTexts, AuthorizationUrlInItsOrderWithEncodedValues)
{
    EXPECT_EQ(authorizationUrl("https://idp.example/auth", "vexor-client", "http://127.0.0.1:10003/authorized", "CH",
                               "S-1_x", "N-2_y"),
              "https://idp.example/auth?client_id=vexor-client&response_type=code"
              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A10003%2Fauthorized&scope=openid%20profile%20email"
              "&code_challenge=CH&code_challenge_method=S256&response_mode=query&state=S-1_x&nonce=N-2_y");
    // A client id cannot add parameters of its own.
    EXPECT_EQ(authorizationUrl("E", "a&scope=x", "r", "C", "s&x", "n"),
              "E?client_id=a%26scope%3Dx&response_type=code&redirect_uri=r&scope=openid%20profile%20email"
              "&code_challenge=C&code_challenge_method=S256&response_mode=query&state=s%26x&nonce=n");
}

TEST(OidcTexts, LogoutUrlAndTokenBodyEncodeTheirValues)
{
    EXPECT_EQ(logoutUrl("https://idp/end", "C", "T.x&y"), "https://idp/end?client_id=C&id_token_hint=T.x%26y");
    EXPECT_EQ(tokenRequestBody("client 1", "co&de=", "http://127.0.0.1:10003/authorized", "v"),
              "client_id=client%201&grant_type=authorization_code&code=co%26de%3D"
              "&redirect_uri=http%3A%2F%2F127.0.0.1%3A10003%2Fauthorized&code_verifier=v"
              "&scope=openid%20profile%20email");
}

TEST(OidcTexts, ResponsePage)
{
    EXPECT_EQ(responsePage("Authentication Successful!"),
              "<html><head><title>Authentication Response</title><script>function closeWindow(){ "
              "setTimeout(window.close, 5000); }</script></head><body onload=\"closeWindow();\"><p><h2>"
              "Authentication Successful!</h2><br />You can close this window.</body></html>");
}

// What the browser's script gets: the data URL's content percent-decoded, then the JSON string.
std::string oidcUrlSeenByTheScript(const std::string& argument)
{
    const std::string prefix = "--app=data:text/html,";
    EXPECT_EQ(argument.rfind(prefix, 0), 0u);
    EXPECT_EQ(argument.find('#'), std::string::npos);
    std::string page;
    for (size_t i = prefix.size(); i < argument.size(); ++i) {
        if (argument[i] == '%') {
            page.push_back(static_cast<char>(std::stoi(argument.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            page.push_back(argument[i]);
        }
    }
    const std::string head = "<html><body><script>window.moveTo(580,240);window.resizeTo(800,600);window.location=";
    const std::string tail = ";</script></body></html>";
    EXPECT_EQ(page.rfind(head, 0), 0u) << page;
    EXPECT_EQ(page.substr(page.size() - tail.size()), tail) << page;
    const std::string script = page.substr(head.size(), page.size() - head.size() - tail.size());
    // Nothing in the script can close the script element.
    EXPECT_EQ(script.find("</"), std::string::npos) << script;
    return nlohmann::json::parse(script).get<std::string>();
}

TEST(OidcTexts, BrowserArgumentCarriesTheUrlUnchanged)
{
    for (const std::string& url :
         {std::string("https://idp.example/auth?client_id=c&redirect_uri=http%3A%2F%2F127.0.0.1%3A10003"),
          std::string("https://idp/a?x=';alert(1)//&y=\"</script><script>alert(2)</script>#frag"),
          std::string("https://idp/\\u0027\xc3\xa9\n")}) {
        EXPECT_EQ(oidcUrlSeenByTheScript(browserAppArgument(url)), url);
    }
}

// The logout page holds the provider's end-session URL in its script: an endpoint with a closing tag in it
// cannot end the script element and add one of its own.
TEST(OidcTexts, LogoutPageCarriesTheUrlUnchanged)
{
    const std::string head = "<html><body><script>window.location=";
    const std::string tail = ";</script></body></html>";
    for (const std::string& url : {logoutUrl("https://idp/end", "C", "T"),
                                   logoutUrl("https://idp/end\"</script><script>alert(1)</script>", "C", "T</script>"),
                                   std::string("https://idp/a?x=';alert(1)//</SCRIPT>\xc3\xa9\n")}) {
        const std::string page = logoutPage(url);
        ASSERT_EQ(page.rfind(head, 0), 0u) << page;
        ASSERT_EQ(page.substr(page.size() - tail.size()), tail) << page;
        const std::string script = page.substr(head.size(), page.size() - head.size() - tail.size());
        EXPECT_EQ(script.find("</"), std::string::npos) << script;
        EXPECT_EQ(nlohmann::json::parse(script).get<std::string>(), url);
    }
}

}  // namespace
