/*
 * Makes the random values of a login attempt and builds the URLs, form body and pages that carry
 * them. The verifier is kept back at first: authorizationUrl sends only its hash, and
 * tokenRequestBody later sends the verifier itself, so both must come from the same attempt and
 * use the same redirect URI. The nonce returns inside the ID token, where idTokenNonce reads it
 * for comparison. The functions keep no attempt data, so the caller holds these values between the
 * steps.
 */
#include "common/http/oidc/oidc_texts.h"

#include "common/base/text/text_conversions.h"
#include "common/http/client/http_request.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <stdexcept>

namespace vms_common::oidc {

namespace {

// Shared by the authorization URL and the token request, so both ask for the same scope. The
// blanks in it require encoding.
const char* const kOidcScope = "openid profile email";

void oidcSodiumReady()
{
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure. The static runs it once, even with several threads, and a failure is remembered:
    // later calls throw again without a new try.
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

std::string oidcEncode(const std::string& text)
{
    return http::client::urlEncode(text);
}

}  // namespace

std::string makeCodeVerifier()
{
    oidcSodiumReady();
    // 64 bytes give 128 characters, the longest verifier PKCE allows (43 to 128).
    unsigned char bytes[64];
    randombytes_buf(bytes, sizeof bytes);
    static const char kHex[] = "0123456789abcdef";
    std::string verifier;
    verifier.reserve(128);
    for (unsigned char byte : bytes) {
        // High half first: the byte 0xa7 becomes "a7".
        verifier.push_back(kHex[byte >> 4]);
        verifier.push_back(kHex[byte & 0x0f]);
    }
    // Unlike a plain memset, this is not optimised away. It clears the raw bytes only; the
    // returned string is the caller's to protect.
    sodium_memzero(bytes, sizeof bytes);
    return verifier;
}

std::string codeChallenge(const std::string& verifier)
{
    oidcSodiumReady();
    unsigned char hash[crypto_hash_sha256_BYTES];
    // The hash covers the hex text, not the 64 raw bytes, because the text is what the provider
    // receives and hashes for its check.
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    return core::base64UrlEncode(core::base64Encode(hash, sizeof hash));
}

std::string makeAttemptToken()
{
    oidcSodiumReady();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    std::string token = core::base64UrlEncode(core::base64Encode(bytes, sizeof bytes));
    sodium_memzero(bytes, sizeof bytes);
    return token;
}

bool sameAttemptToken(const std::string& a, const std::string& b)
{
    // The sizes are compared first because sodium_memcmp reads a.size() bytes from both. Two empty
    // tokens count as different, so a value that was never set matches nothing.
    return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string authorizationUrl(const std::string& authorizationEndpoint, const std::string& clientId,
                             const std::string& redirectUri, const std::string& challenge, const std::string& state,
                             const std::string& nonce)
{
    // The challenge goes in unencoded, as base64url has no character that needs escaping in a
    // query. The endpoint is expected to have no query of its own, since "?" is added here.
    return authorizationEndpoint + "?client_id=" + oidcEncode(clientId) + "&response_type=code" +
           "&redirect_uri=" + oidcEncode(redirectUri) + "&scope=" + oidcEncode(kOidcScope) +
           "&code_challenge=" + challenge + "&code_challenge_method=S256" + "&response_mode=query" +
           "&state=" + oidcEncode(state) + "&nonce=" + oidcEncode(nonce);
}

std::optional<std::string> idTokenNonce(const std::string& idToken)
{
    const std::size_t first = idToken.find('.');
    // When there is no first dot, first + 1 would wrap to 0 and search from the start, so npos is
    // passed on instead.
    const std::size_t second = first == std::string::npos ? first : idToken.find('.', first + 1);
    if (second == std::string::npos || idToken.find('.', second + 1) != std::string::npos) {
        return std::nullopt;
    }
    // base64url without padding back to the standard alphabet with it.
    std::string payload = idToken.substr(first + 1, second - first - 1);
    for (char& c : payload) {
        c = c == '-' ? '+' : (c == '_' ? '/' : c);
    }
    // Fills up to a multiple of four: 43 characters get one "=", and 40 get none thanks to the
    // outer % 4.
    payload.append((4 - payload.size() % 4) % 4, '=');
    const std::optional<std::string> bytes = core::base64DecodeExact(payload);
    if (!bytes || bytes->empty()) {
        return std::nullopt;
    }
    // With exceptions turned off, text that is no JSON gives a discarded value, which the object
    // check below also refuses.
    const nlohmann::json claims = nlohmann::json::parse(*bytes, nullptr, false);
    if (!claims.is_object()) {
        return std::nullopt;
    }
    const auto nonce = claims.find("nonce");
    if (nonce == claims.end() || !nonce->is_string()) {
        return std::nullopt;
    }
    return nonce->get<std::string>();
}

std::string logoutUrl(const std::string& endSessionEndpoint, const std::string& clientId, const std::string& idToken)
{
    return endSessionEndpoint + "?client_id=" + oidcEncode(clientId) + "&id_token_hint=" + oidcEncode(idToken);
}

std::string tokenRequestBody(const std::string& clientId, const std::string& code, const std::string& redirectUri,
                             const std::string& verifier)
{
    return "client_id=" + oidcEncode(clientId) + "&grant_type=authorization_code" + "&code=" + oidcEncode(code) +
           "&redirect_uri=" + oidcEncode(redirectUri) + "&code_verifier=" + oidcEncode(verifier) +
           "&scope=" + oidcEncode(kOidcScope);
}

std::string responsePage(const std::string& message)
{
    return "<html><head><title>Authentication Response</title><script>function closeWindow(){ "
           "setTimeout(window.close, 5000); }</script></head><body onload=\"closeWindow();\"><p><h2>" +
           message + "</h2><br />You can close this window.</body></html>";
}

std::string scriptString(const std::string& text)
{
    // A JSON string, so no character of the text can end the string or the script. "</" is written as
    // "<\/" so that the HTML parser cannot see a closing tag inside it.
    std::string quoted = nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    std::string safe;
    safe.reserve(quoted.size());
    for (size_t i = 0; i < quoted.size(); ++i) {
        // "</script>" becomes "<\/script>", which JavaScript reads as the same text.
        if (quoted[i] == '<' && i + 1 < quoted.size() && quoted[i + 1] == '/') {
            safe.append("<\\/");
            ++i;
        } else {
            safe.push_back(quoted[i]);
        }
    }
    return safe;
}

std::string logoutPage(const std::string& url)
{
    return "<html><body><script>window.location=" + scriptString(url) + ";</script></body></html>";
}

std::string browserAppArgument(const std::string& url)
{
    const std::string safe = scriptString(url);
    // The page travels as a data URL, whose content the browser percent-decodes and which a '#' would
    // end: both are escaped, so the script sees the URL exactly as built.
    const std::string page = "<html><body><script>window.moveTo(580,240);window.resizeTo(800,600);"
                             "window.location=" +
                             safe + ";</script></body></html>";
    std::string argument = "--app=data:text/html,";
    for (char c : page) {
        // A "%20" in the URL travels as "%2520" and is decoded back to "%20". Both characters are
        // handled in one pass, so the "%" of an added "%23" is not escaped again.
        if (c == '%') {
            argument.append("%25");
        } else if (c == '#') {
            argument.append("%23");
        } else {
            argument.push_back(c);
        }
    }
    return argument;
}

}  // namespace vms_common::oidc
