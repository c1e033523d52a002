// The interactive enterprise login against an OpenID Connect provider: authorization code with PKCE
// (S256). The provider's page opens in a browser, the redirect with the code comes back to a small HTTP
// server of the flow's own on 127.0.0.1:10003 ("/authorized"), and the code is exchanged at the token
// endpoint:
//
//   AuthorizationCodeFlow flow(std::move(provider));
//   nlohmann::json result = flow.authorize([] { return userPressedCancel(); });   // listens meanwhile
//   if (result.contains("error")) { ... } else { use(result["id_token"]); }
//
// One flow serves one attempt. authorize blocks its caller in 20 ms slices, calling the abort predicate
// between them; the redirect and the token request run on the flow's own thread.
//
// Any local process or web page can send a request to the redirect port, so the port listens only while
// the attempt runs, and only the redirect that carries the attempt's random state is taken (once): any
// other request to "/authorized" is answered 400 and the attempt goes on waiting, until its time-out. The
// ID token of the answer must carry the attempt's random nonce. Nothing of the token endpoint's answer is
// logged but its status, length and content type.
#pragma once

#include "common/http/oidc/oidc_provider.h"
#include "common/network/http_server/http_server.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace vms_common::core {
class AsioThreadPool;
}

namespace vms_common::oidc {

class AuthorizationCodeFlow : public http::server::IRequestHandler {
public:
    static constexpr uint16_t kRedirectPort = 10003;
    // How long an attempt waits for the browser's redirect and the token.
    static constexpr std::chrono::milliseconds kAttemptTimeout{std::chrono::minutes(5)};

    // browserProgram is the client's own setting: empty opens URLs with "xdg-open"; a program given
    // receives one "--app=data:text/html,..." argument that opens the page in an application window.
    // The provider's browser path is never run. The redirect URI of the provider names the port, which is
    // kRedirectPort in every installation; tests that cannot have it pass another.
    explicit AuthorizationCodeFlow(Provider&& provider, std::string browserProgram = {},
                                   uint16_t redirectPort = kRedirectPort,
                                   std::chrono::milliseconds attemptTimeout = kAttemptTimeout);
    ~AuthorizationCodeFlow() override;

    AuthorizationCodeFlow(const AuthorizationCodeFlow&) = delete;
    AuthorizationCodeFlow& operator=(const AuthorizationCodeFlow&) = delete;

    // The token endpoint's answer, or {"error": text}. Throws std::future_error on a second call and
    // std::invalid_argument without a predicate. Beyond the documented texts, "Authentication timed out"
    // (no redirect of this attempt within its time-out) and "Invalid ID token" (none, or without this
    // attempt's nonce).
    nlohmann::json authorize(const std::function<bool()>& aborted);
    // Opens the provider's end-session page for the ID token; reports nothing. The browser gets the page
    // that leads there as a private file, removed as soon as the browser has read it (at the latest after
    // a minute).
    void logout(const std::string& idToken);

    void handleRequest(const uri::Request& request, http::server::ResponseHandle& handle) override;
    uint64_t bodyLimit() override { return 0; }
    std::ostream& errorStream() override;

private:
    // What the redirect needs of the running attempt. The verifier is a secret: wiped when released.
    struct Attempt {
        Attempt() = default;
        Attempt(const Attempt&) = default;
        Attempt& operator=(const Attempt&) = default;
        ~Attempt();

        std::string verifier;
        std::string state;
        std::string nonce;
    };

    void requestToken(const std::string& code, const Attempt& attempt);
    // Answers a request to "/authorized" that is not the attempt's redirect: 400, and the wait goes on.
    void refuseRedirect(http::server::ResponseHandle& handle, const char* why);
    // The "Authentication Failed!" page with the status.
    void answerFailure(http::server::ResponseHandle& handle, int status);
    // The first result wins; later ones are dropped.
    void setResult(nlohmann::json result);
    // Starts the browser on the URL; false with the error text when it could not be started.
    bool openBrowser(const std::string& url, bool detach, std::string& error);

    std::unique_ptr<core::AsioThreadPool> pool_;
    Provider provider_;
    const std::string browserProgram_;
    const uint16_t redirectPort_;
    const std::chrono::milliseconds attemptTimeout_;
    std::unique_ptr<http::server::Server> server_;
    std::promise<nlohmann::json> promise_;
    // The pool thread reads the attempt while authorize sets it up and ends it.
    std::mutex mutex_;
    // Guarded by mutex_.
    Attempt attempt_;
    bool attemptRunning_ = false;
    bool redirectTaken_ = false;
    bool resultSet_ = false;
    struct Browser;
    std::unique_ptr<Browser> browser_;
};

}  // namespace vms_common::oidc
