#include "common/http/oidc/oidc_texts.h"

#include "common/base/text/text_conversions.h"
#include "common/http/client/http_request.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <stdexcept>

namespace vms_common::oidc {

namespace {

const char* const kOidcScope = "openid profile email";

void oidcSodiumReady()
{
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
    unsigned char bytes[64];
    randombytes_buf(bytes, sizeof bytes);
    static const char kHex[] = "0123456789abcdef";
    std::string verifier;
    verifier.reserve(128);
    for (unsigned char byte : bytes) {
        verifier.push_back(kHex[byte >> 4]);
        verifier.push_back(kHex[byte & 0x0f]);
    }
    sodium_memzero(bytes, sizeof bytes);
    return verifier;
}

std::string codeChallenge(const std::string& verifier)
{
    oidcSodiumReady();
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    return core::base64UrlEncode(core::base64Encode(hash, sizeof hash));
}

std::string authorizationUrl(const std::string& authorizationEndpoint, const std::string& clientId,
                             const std::string& redirectUri, const std::string& challenge)
{
    return authorizationEndpoint + "?client_id=" + oidcEncode(clientId) + "&response_type=code" +
           "&redirect_uri=" + oidcEncode(redirectUri) + "&scope=" + oidcEncode(kOidcScope) +
           "&code_challenge=" + challenge + "&code_challenge_method=S256" + "&response_mode=query";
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
