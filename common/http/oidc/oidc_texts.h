// The texts of the OpenID Connect authorization-code login with PKCE (S256): the code verifier and its
// challenge, the attempt's state and nonce, the authorization and logout URLs, the token request's form
// body, the nonce an ID token carries, the page the redirect is answered with and the browser argument
// that opens a URL in an application window.
//
//   const std::string verifier = makeCodeVerifier();        // 128 lower-case hex characters
//   const std::string state = makeAttemptToken(), nonce = makeAttemptToken();
//   const std::string url = authorizationUrl(endpoint, clientId, redirectUri, codeChallenge(verifier), state, nonce);
//
// Every value from outside is encoded for the place it goes: query and form values percent-encoded, the
// URL put into the browser page's script as a JSON string.
#pragma once

#include <optional>
#include <string>

namespace vms_common::oidc {

// 64 random bytes as 128 lower-case hexadecimal characters.
std::string makeCodeVerifier();
// base64url without padding of the SHA-256 hash of the verifier's characters (43 characters).
std::string codeChallenge(const std::string& verifier);

// 32 random bytes as base64url without padding (43 characters): an attempt's state or nonce.
std::string makeAttemptToken();
// Whether two tokens are equal, compared in a time that does not depend on where they differ.
bool sameAttemptToken(const std::string& a, const std::string& b);

// The state ties the redirect to this attempt (RFC 6749 section 10.12), the nonce the ID token (OpenID
// Connect Core section 3.1.2.1).
std::string authorizationUrl(const std::string& authorizationEndpoint, const std::string& clientId,
                             const std::string& redirectUri, const std::string& challenge, const std::string& state,
                             const std::string& nonce);
std::string logoutUrl(const std::string& endSessionEndpoint, const std::string& clientId, const std::string& idToken);
// application/x-www-form-urlencoded: every name and value percent-encoded.
std::string tokenRequestBody(const std::string& clientId, const std::string& code, const std::string& redirectUri,
                             const std::string& verifier);
// The "nonce" claim of an ID token (a JWT: header, payload and signature, base64url, joined by dots); none
// when the token is not of that form, its payload is no JSON object or the claim is not a text. The
// signature is not checked: the token comes straight from the token endpoint.
std::optional<std::string> idTokenNonce(const std::string& idToken);
// The HTML answer to the redirect; the message is one of the flow's own texts.
std::string responsePage(const std::string& message);
// The text as a string literal that may stand inside an HTML page's script element.
std::string scriptString(const std::string& text);
// The local page that sends the browser to the provider's logout URL.
std::string logoutPage(const std::string& url);
// "--app=data:text/html,..." with a script that places the window and navigates to the URL.
std::string browserAppArgument(const std::string& url);

}  // namespace vms_common::oidc
