// The non-interactive requests to an OpenID Connect identity provider: discovery of its endpoints from
// the authority URI, and access tokens by the client-credentials grant, the password grant or a walk
// through the provider's login pages that authenticates with a Negotiate (Kerberos) ticket.
//
//   Client client("");                                    // discovery needs no token endpoint
//   Configuration found;
//   DiscoveryResult result = client.discover("https://idp.example/realms/site", found);
//   if (!result.success) { show(result.message); }        // "status error: 404", "json parse error"
//
//   Client tokens(found.tokenEndpoint);
//   tokens.clientToken(id, secret, [](bool ok, const std::string& token) { ... });   // on the worker
//
// Form values are sent application/x-www-form-urlencoded. The login walk stays on the token endpoint's
// origin (scheme, host, port): it follows at most kMaxRedirects redirects there, sends back only the
// name=value part of each cookie, and posts the ticket only to a form action there.
//
// Callbacks run on the client's worker thread. The destructor stops the worker first: callbacks of
// requests still running do not run, so a Client may go while requests are out. It must not be
// destroyed from one of its own callbacks.
#pragma once

#include "common/http/oidc/oidc_provider.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::http::client {
class CurlClient;
class Request;
class Response;
}  // namespace vms_common::http::client

namespace vms_common::oidc {

// Pairs name=value joined by "&", both percent-encoded. Secrets pass through it, so the text is wiped
// when the builder goes.
class FormBody {
public:
    FormBody() = default;
    FormBody(const FormBody&) = delete;
    FormBody& operator=(const FormBody&) = delete;
    ~FormBody();

    FormBody& add(const std::string& name, const std::string& value);
    FormBody& username(const std::string& value) { return add("username", value); }
    FormBody& password(const std::string& value) { return add("password", value); }
    FormBody& grantType(const std::string& value) { return add("grant_type", value); }
    FormBody& clientId(const std::string& value) { return add("client_id", value); }
    FormBody& clientSecret(const std::string& value) { return add("client_secret", value); }

    const std::string& str() const { return text_; }

private:
    int count_ = 0;
    std::string text_;
};

class Client {
public:
    struct DiscoveryResult {
        bool success = false;
        std::string message;  // empty on success
    };
    // success, and the access token ("" on failure).
    using TokenCallback = std::function<void(bool, const std::string&)>;

    static constexpr int kMaxRedirects = 10;

    explicit Client(std::string tokenUrl);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // GET <authority>/.well-known/openid-configuration on the calling thread. On success all four
    // endpoint texts of configuration are replaced (a member the document lacks gives ""); on failure
    // configuration is left as it was.
    DiscoveryResult discover(const std::string& authorityUri, Configuration& configuration);
    // Client-credentials grant; returns at once.
    void clientToken(const std::string& clientId, const std::string& clientSecret, TokenCallback callback);
    // Password grant for client "admin-cli"; returns at once.
    void passwordToken(const std::string& userName, const std::string& password, TokenCallback callback);
    // Continues the login walk from a response of the provider (the caller made the first request):
    // redirects are followed, a login page's FORM is posted with "Negotiate <ticket>", and the token
    // endpoint's answer goes to the callback. Returns at once.
    void responseHandler(const std::string& ticket, TokenCallback callback, const http::client::Response& response);
    // Runs the request on the worker; the function gets its response there. It cannot be cancelled.
    void execute(std::unique_ptr<http::client::Request> request,
                 std::function<void(const http::client::Response&)> function);

    const std::string& tokenUrl() const { return tokenUrl_; }

private:
    void walkStep(const std::string& ticket, const TokenCallback& callback, const http::client::Response& response,
                  int redirects);
    void postForm(const std::string& body, TokenCallback callback);
    void handleTokenResponse(const http::client::Response& response, const TokenCallback& callback);

    const std::string tokenUrl_;
    // Last, so that it goes first: its destructor joins the worker before anything its callbacks use.
    std::unique_ptr<http::client::CurlClient> curlClient_;
};

using DiscoveryResult = Client::DiscoveryResult;
using TokenCallback = Client::TokenCallback;

// Makes a login page loadable as XML: "/" before the ">" of the named (void) elements' tags. The scan is
// deliberately simple: a name is also found later in the tag, inside attribute values.
std::string closeVoidElements(const std::string& text, const std::vector<std::string>& names);
// Makes a login page loadable as XML: attribute names without a value get ="1" (not one standing
// directly before ">").
std::string quoteBareAttributes(const std::string& text);

}  // namespace vms_common::oidc
