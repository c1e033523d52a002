/*
 * Logs a user in through a browser with the OpenID Connect authorization code flow and PKCE, and
 * logs out the same way. On the caller's thread, authorize makes the attempt's secrets, opens a
 * loopback port, starts the browser and waits on a future. The redirect reaches handleRequest on
 * the pool's single thread, which checks the state, trades the code for tokens and fulfils the
 * promise through setResult; mutex_ guards what both threads share. An object serves one authorize
 * call. logout uses neither server nor promise, and a process-wide thread removes its page.
 */
#include "common/http/oidc/oidc_authorization_code_flow.h"

#include "common/base/text/text_conversions.h"
#include "common/base/text/text_json_bounds.h"
#include "common/http/client/http_curl_client.h"
#include "common/http/client/http_request.h"
#include "common/http/oidc/oidc_texts.h"
#include "common/network/server/server_ssl_context.h"
#include "common/network/uri/uri_request.h"
#include "common/platform/platform_files.h"
#include "common/platform/platform_folders.h"
#include "common/platform/platform_process.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/log_entry.h"

#include <boost/asio/io_context.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vms_common::oidc {

namespace {

const char* const kFlowDefaultBrowser = "xdg-open";
// authorize looks at the result, the abort predicate and the deadline once per slice, so an abort
// is noticed after about 20 ms.
constexpr std::chrono::milliseconds kFlowWaitSlice{20};
constexpr std::chrono::milliseconds kFlowListenLimit{2000};
constexpr std::chrono::seconds kFlowPageLifetime{60};
constexpr std::chrono::seconds kFlowPageExitGrace{2};

// The answer's Content-Type, as the last header line of that name gave it.
std::string flowContentType(const http::client::Response& response)
{
    std::string type;
    for (const auto& header : response.headers) {
        if (kova::sameText(header.first, "Content-Type")) {
            type = header.second;
        }
    }
    return type;
}

// authorize recognises a failed attempt by the "error" key, so failures have to keep this shape.
nlohmann::json flowError(const char* text)
{
    return nlohmann::json{{"error", text}};
}

// Writes the page to a new 0600 file in a fresh folder of the per-user runtime folder; its path, or "".
std::string flowWritePrivatePage(const std::string& page, std::string& folder)
{
    if (vexor::platform::makeTempFolder("vexor-logout-", folder) != 0) {
        return {};
    }
    const std::string path = folder + "/logout.html";
    // O_EXCL and O_NOFOLLOW make the open fail when the name is already taken, even by a link, so
    // the ID token is not written into a file someone else made. Each failure from here on removes
    // the folder itself, since the caller only sees "" and does no cleanup.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        vexor::platform::removeTree(folder);
        return {};
    }
    size_t written = 0;
    // write may take fewer bytes than asked: if the first call takes 600 of 1000, the next one
    // starts at offset 600 with 400 left.
    while (written < page.size()) {
        const ssize_t n = ::write(fd, page.data() + written, page.size() - written);
        if (n <= 0) {
            ::close(fd);
            vexor::platform::removeTree(folder);
            return {};
        }
        written += static_cast<size_t>(n);
    }
    ::close(fd);
    return path;
}

// Removes the logout pages, which hold an ID token, as soon as the browser has read them; one that is
// never read goes after kFlowPageLifetime. A flow made only for the logout is gone long before the
// browser reads its page, so the pages are watched by this process-wide thread. At the process's end it
// gives pages still unread kFlowPageExitGrace before it removes them.
class FlowPagePurger {
public:
    static FlowPagePurger& instance()
    {
        static FlowPagePurger purger;
        return purger;
    }

    // Before the browser starts: from here on the folder is the purger's to remove.
    void watch(const std::string& page, const std::string& folder)
    {
        // The lock covers both the registration and the entry in pending_. Should the thread learn
        // of a read in between, it has to wait for the lock before it looks the id up, and then
        // finds the entry.
        std::lock_guard<std::mutex> lock(mutex_);
        int id = -1;
        if (watch_.add(page, id) != 0) {
            // Counts down -1, -2 and so on, so that pages without a watch do not overwrite each
            // other in pending_.
            id = --unwatched_;  // removed by the time limit only
        }
        pending_[id] = Pending{folder, std::chrono::steady_clock::now() + kFlowPageLifetime};
        // The thread starts with the first page. For later pages the wake below makes it work out
        // its waiting time again.
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { run(); });
        }
        wake();
    }

    // The browser did not start: the page goes at once.
    void forget(const std::string& folder)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto entry = pending_.begin(); entry != pending_.end(); ++entry) {
            if (entry->second.folder == folder) {
                watch_.remove(entry->first);
                // erase invalidates the iterator, hence the break. The folder is removed after the
                // loop, so it goes even if the thread has already dropped the entry.
                pending_.erase(entry);
                break;
            }
        }
        vexor::platform::removeTree(folder);
    }

    ~FlowPagePurger()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            stopDeadline_ = std::chrono::steady_clock::now() + kFlowPageExitGrace;
            wake();
        }
        // The join comes first: afterwards no other thread uses pending_ or the pipe, so the
        // remaining folders are removed and the pipe is closed without the lock.
        if (thread_.joinable()) {
            thread_.join();
        }
        for (const auto& entry : pending_) {
            vexor::platform::removeTree(entry.second.folder);
        }
        if (wakeFds_[0] >= 0) {
            ::close(wakeFds_[0]);
            ::close(wakeFds_[1]);
        }
    }

private:
    struct Pending {
        std::string folder;
        std::chrono::steady_clock::time_point deadline;
    };

    FlowPagePurger()
    {
        // Non-blocking at both ends: the drain loop in run stops once the pipe is empty, and a
        // wake on a full pipe returns instead of stalling with mutex_ held. If there is no pipe,
        // the thread still comes round through its time-out.
        if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
            wakeFds_[0] = wakeFds_[1] = -1;
        }
    }

    // Under mutex_.
    void wake()
    {
        if (wakeFds_[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = ::write(wakeFds_[1], &byte, 1);
        }
    }

    void run()
    {
        std::vector<int> read;
        while (true) {
            int timeoutMs = 1000;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                const auto now = std::chrono::steady_clock::now();
                // While stopping, the thread leaves at once if no page is pending, and otherwise
                // once the grace is over; the destructor removes what is left.
                if (stopping_ && (pending_.empty() || now >= stopDeadline_)) {
                    return;
                }
                for (const auto& entry : pending_) {
                    const auto left =
                        std::chrono::duration_cast<std::chrono::milliseconds>(entry.second.deadline - now).count();
                    // Shortens the wait to the nearest deadline: 250 ms left gives 250, 59 s left
                    // stays at 1000, and a deadline already passed gives 0, not a negative number.
                    timeoutMs = static_cast<int>(std::max<long long>(0, std::min<long long>(timeoutMs, left)));
                }
            }
            read.clear();
            // Waits without mutex_, as watch and forget would otherwise be held up for the whole
            // time-out.
            watch_.wait(timeoutMs, wakeFds_[0], read);
            char drain[64];
            while (wakeFds_[0] >= 0 && ::read(wakeFds_[0], drain, sizeof drain) > 0) {}
            std::lock_guard<std::mutex> lock(mutex_);
            for (const int id : read) {
                const auto found = pending_.find(id);
                // The entry can be missing when forget took it out between the wait and the lock.
                if (found != pending_.end()) {
                    vexor::platform::removeTree(found->second.folder);
                    pending_.erase(found);
                }
            }
            const auto now = std::chrono::steady_clock::now();
            for (auto entry = pending_.begin(); entry != pending_.end();) {
                if (entry->second.deadline <= now) {
                    watch_.remove(entry->first);
                    vexor::platform::removeTree(entry->second.folder);
                    // erase returns the following entry, which keeps the iterator valid for the
                    // next round.
                    entry = pending_.erase(entry);
                } else {
                    ++entry;
                }
            }
        }
    }

    vexor::platform::FileReadWatch watch_;
    int wakeFds_[2] = {-1, -1};
    std::mutex mutex_;
    std::map<int, Pending> pending_;  // Guarded by mutex_.
    int unwatched_ = 0;  // Guarded by mutex_.
    bool stopping_ = false;  // Guarded by mutex_.
    std::chrono::steady_clock::time_point stopDeadline_;  // Guarded by mutex_.
    std::thread thread_;
};

}  // namespace

AuthorizationCodeFlow::Attempt::~Attempt()
{
    // This also runs for the copy handleRequest takes, so the verifier is overwritten there too
    // when the request is done.
    crypto::wipe(verifier);
}

struct AuthorizationCodeFlow::Browser {
    // -1 means no process; the kill and wait steps act only on a pid above 0.
    int pid = -1;
};

AuthorizationCodeFlow::AuthorizationCodeFlow(Provider&& provider, std::string browserProgram, uint16_t redirectPort,
                                             std::chrono::milliseconds attemptTimeout)
    : pool_(std::make_unique<core::AsioThreadPool>(1, "AuthorizationCodeFlow")), provider_(std::move(provider)),
      browserProgram_(std::move(browserProgram)), redirectPort_(redirectPort), attemptTimeout_(attemptTimeout)
{
    // Not listening yet: the port opens when the attempt starts, so that no request before it decides it.
    server_ = std::make_unique<http::server::Server>(pool_->ioContext().get_executor(), *this,
                                                     tcp::ssl::SslContextInitFields{});
}

AuthorizationCodeFlow::~AuthorizationCodeFlow()
{
    // The server runs on the pool's executor and calls back into this object, so it is stopped and
    // destroyed while both still exist. The pool goes last.
    server_->stop();
    server_.reset();
    if (browser_ && browser_->pid > 0) {
        vexor::platform::killProcess(browser_->pid);
        vexor::platform::waitForProcess(browser_->pid);
    }
    pool_.reset();
}

std::ostream& AuthorizationCodeFlow::errorStream()
{
    return std::cout;
}

bool AuthorizationCodeFlow::openBrowser(const std::string& url, bool detach, std::string& error)
{
    const bool configured = !browserProgram_.empty();
    const std::string program = vexor::platform::findProgramOnPath(configured ? browserProgram_ : kFlowDefaultBrowser);
    if (program.empty()) {
        Error entry(0);
        entry.message("Opening browser failed")
            .add("browser", configured ? browserProgram_ : kFlowDefaultBrowser)
            .add("reason", "file not exists");
        error = "Unable to open browser, file not exists";
        return false;
    }
    int errorNumber = 0;
    // A configured browser gets the URL wrapped by browserAppArgument; the default opener gets the
    // bare URL.
    const int pid = vexor::platform::spawnProcess(program, {configured ? browserAppArgument(url) : url}, &errorNumber);
    if (pid < 0) {
        Error entry(0);
        entry.message("Opening browser failed")
            .add("browser", program)
            .add("value", errorNumber)
            .add("message", std::strerror(errorNumber));
        error = "Unable to open browser";
        return false;
    }
    // A detached child is handed over for reaping and forgotten. Otherwise the pid is kept, so
    // that authorize or the destructor can end the process and collect it; until a child is
    // collected, the system does not give its pid to another process.
    if (detach) {
        vexor::platform::reapInBackground(pid);
    } else {
        browser_ = std::make_unique<Browser>();
        browser_->pid = pid;
    }
    return true;
}

nlohmann::json AuthorizationCodeFlow::authorize(const std::function<bool()>& aborted)
{
    // Checked before anything is started: calling an empty std::function would throw only later,
    // with the port and the browser already open.
    if (!aborted) {
        throw std::invalid_argument("authorize needs an abort predicate");
    }
    // A promise gives out its future once, so a second authorize on the same object throws
    // std::future_error here.
    std::future<nlohmann::json> future = promise_.get_future();
    nlohmann::json result;
    std::string url;
    {
        // The attempt's secrets are in place before anything can reach the redirect port.
        std::lock_guard<std::mutex> lock(mutex_);
        attempt_.verifier = makeCodeVerifier();
        attempt_.state = makeAttemptToken();
        attempt_.nonce = makeAttemptToken();
        attemptRunning_ = true;
        // The URL carries only the challenge made from the verifier. The verifier itself is sent
        // later, with the token request, and lets the provider tie the code to this attempt.
        url = authorizationUrl(provider_.configuration.authorizationEndpoint, provider_.clientId, provider_.redirectUri,
                               codeChallenge(attempt_.verifier), attempt_.state, attempt_.nonce);
    }
    server_->listen("127.0.0.1", redirectPort_, "");
    std::string error;
    // The listening socket opens on the flow's thread; another program holding the port would receive
    // the redirect instead, so the attempt ends here rather than wait for it.
    const auto listenDeadline = std::chrono::steady_clock::now() + kFlowListenLimit;
    // The future serves as a 20 ms sleep here, which makes about 100 looks at the socket within
    // the 2000 ms limit.
    while (!server_->isListening() && std::chrono::steady_clock::now() < listenDeadline) {
        if (future.wait_for(kFlowWaitSlice) == std::future_status::ready) {
            break;
        }
    }
    if (!server_->isListening()) {
        result = flowError("Unable to listen for the authentication response");
    } else if (!openBrowser(url, false, error)) {
        result = nlohmann::json{{"error", error}};
    } else {
        const auto deadline = std::chrono::steady_clock::now() + attemptTimeout_;
        while (true) {
            // The result is looked at before the abort and the deadline, so an answer that arrived
            // during the last slice still counts.
            if (future.wait_for(kFlowWaitSlice) == std::future_status::ready) {
                result = future.get();
                break;
            }
            if (aborted()) {
                result = flowError("User aborted authentication");
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                result = flowError("Authentication timed out");
                break;
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // From here on handleRequest refuses redirects. If a token request is already under way,
        // its outcome still goes into the promise but no longer changes result.
        attemptRunning_ = false;
    }
    // The port closes with the attempt; a token request still running ends first.
    server_->stop();
    if (result.is_object() && result.contains("error")) {
        Error entry(0);
        entry.cmd("Authorize failed")
            .add("browser", browserProgram_.empty() ? kFlowDefaultBrowser : browserProgram_)
            .add("message", result["error"].dump());
    }
    // The login window's process ends with the attempt, whether it succeeded or not. Resetting
    // browser_ keeps the destructor from killing a pid that has been collected.
    if (browser_ && browser_->pid > 0) {
        vexor::platform::killProcess(browser_->pid);
        vexor::platform::waitForProcess(browser_->pid);
        browser_.reset();
    }
    return result;
}

void AuthorizationCodeFlow::logout(const std::string& idToken)
{
    // The ID token goes to the browser in a private file, never on a command line others can read.
    const std::string url = logoutUrl(provider_.configuration.endSessionEndpoint, provider_.clientId, idToken);
    const std::string page = logoutPage(url);
    std::string folder;
    const std::string path = flowWritePrivatePage(page, folder);
    if (path.empty()) {
        return;
    }
    const bool configured = !browserProgram_.empty();
    const std::string program = vexor::platform::findProgramOnPath(configured ? browserProgram_ : kFlowDefaultBrowser);
    // The page is not being watched yet, so its folder has to be removed here.
    if (program.empty()) {
        vexor::platform::removeTree(folder);
        return;
    }
    FlowPagePurger& purger = FlowPagePurger::instance();
    // Watching starts before the browser does; a quick browser could otherwise read the page
    // unnoticed, and the file would stay for the full 60 seconds.
    purger.watch(path, folder);
    int errorNumber = 0;
    const int pid =
        vexor::platform::spawnProcess(program, {configured ? "--app=file://" + path : "file://" + path}, &errorNumber);
    if (pid > 0) {
        vexor::platform::reapInBackground(pid);
    } else {
        purger.forget(folder);
    }
}

void AuthorizationCodeFlow::setResult(nlohmann::json result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The first result wins, because a second set_value would throw. The mutex is not recursive,
    // so callers must not hold it.
    if (resultSet_) {
        return;
    }
    resultSet_ = true;
    promise_.set_value(std::move(result));
}

void AuthorizationCodeFlow::refuseRedirect(http::server::ResponseHandle& handle, const char* why)
{
    // handleRequest calls this with mutex_ held, so it must not call setResult. A refusal does not
    // end the attempt: authorize goes on waiting.
    Warning entry(0);
    entry.cmd("AuthorizationCodeFlow").message("request to the redirect refused").add("reason", why);
    answerFailure(handle, 400);
}

void AuthorizationCodeFlow::answerFailure(http::server::ResponseHandle& handle, int status)
{
    const std::string page = responsePage("Authentication Failed!");
    // The page is sent only when no answer has gone out and there is a handler to send it, but the
    // status is recorded either way.
    if (!handle.responded && handle.handler) {
        handle.body = page;
        handle.handler->send(status, page, "text/html", {}, false);
    }
    handle.status = status;
    handle.responded = true;
}

void AuthorizationCodeFlow::handleRequest(const uri::Request& request, http::server::ResponseHandle& handle)
{
    if (request.path != "/authorized") {
        return;
    }
    Attempt attempt;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Outside an attempt the state held here may be empty or used up, so this test comes
        // before the comparison.
        if (!attemptRunning_ || redirectTaken_) {
            // Only one redirect answers an attempt: a reload or a late copy changes nothing.
            refuseRedirect(handle, redirectTaken_ ? "the attempt's redirect came already" : "no attempt running");
            return;
        }
        const auto state = request.query.find("state");
        if (state == request.query.end() || !sameAttemptToken(state->second, attempt_.state)) {
            // Not the redirect of this attempt: a stray request, or a code injected by someone else.
            refuseRedirect(handle, "state does not match the attempt");
            return;
        }
        // Set only after the state matched, so a stray request with a wrong state does not use up
        // the attempt and the real redirect is still accepted.
        redirectTaken_ = true;
        // The copy lets the token request run without mutex_, which authorize needs in order to
        // end the attempt.
        attempt = attempt_;
    }
    const auto code = request.query.find("code");
    if (code != request.query.end()) {
        // The browser is answered first because the token exchange keeps this thread busy. Whether
        // the login succeeds is decided in requestToken alone.
        if (!handle.responded && handle.handler) {
            handle.handler->send(200, responsePage("Authentication Successful!"), "text/html", {}, false);
        }
        handle.status = 200;
        handle.responded = true;
        requestToken(code->second, attempt);
        return;
    }
    // A redirect with the right state but no code, as when the provider reports an error, ends the
    // attempt at once instead of letting it run into the time-out.
    setResult(flowError("Invalid authentication response: missing 'code' argument"));
    answerFailure(handle, 404);
}

void AuthorizationCodeFlow::requestToken(const std::string& code, const Attempt& attempt)
{
    http::client::Request request(provider_.configuration.tokenEndpoint);
    request.method = http::client::Request::Post;
    // The redirect URI must be the one used in the authorization URL, and the verifier the one
    // behind its challenge, or the provider rejects the code.
    request.setBody(tokenRequestBody(provider_.clientId, code, provider_.redirectUri, attempt.verifier));
    request.setContentType("application/x-www-form-urlencoded");
    http::client::Response response;
    {
        http::client::CurlClient client(false);
        client.execute(request, response);
    }
    if (response.status != 200) {
        Error entry(0);
        entry.cmd("AuthorizationCodeFlow").message("token response is invalid").add("status", response.status);
        setResult(flowError("Token retrieval failed"));
        return;
    }
    // The bounds are checked on the raw bytes before parsing, so an oversized answer is never
    // built into a document. It becomes a discarded value, just as bad JSON does, and both take
    // the same error path.
    nlohmann::json document =
        vexor::text::jsonWithinBounds(
            std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()),
            vexor::text::kReplyJsonBounds)
            ? nlohmann::json::parse(response.body.begin(), response.body.end(), nullptr, false)
            : nlohmann::json(nlohmann::json::value_t::discarded);
    if (document.is_discarded()) {
        // The answer holds the tokens whatever its form (some providers send a form body): only what
        // describes it goes into the log.
        Error entry(0);
        entry.cmd("AuthorizationCodeFlow")
            .message("token response is invalid")
            .add("status", response.status)
            .add("length", static_cast<uint64_t>(response.body.size()))
            .add("content type", flowContentType(response));
        setResult(flowError("json parse error"));
        return;
    }
    // An array or a plain value has no members to find, so end() stands in and the nonce stays
    // unset. A missing id_token or one that is not a string is rejected below in the same way.
    const auto idToken = document.is_object() ? document.find("id_token") : document.end();
    const std::optional<std::string> nonce =
        idToken != document.end() && idToken->is_string() ? idTokenNonce(idToken->get<std::string>()) : std::nullopt;
    if (!nonce || !sameAttemptToken(*nonce, attempt.nonce)) {
        // An ID token of another login (replayed, or issued for another attempt) must not log anyone in.
        Error entry(0);
        entry.cmd("AuthorizationCodeFlow")
            .message("token response is invalid")
            .add("reason", nonce ? "the ID token's nonce is not the attempt's" : "no ID token with a nonce");
        setResult(flowError("Invalid ID token"));
        return;
    }
    Info entry(0);
    entry.cmd("AuthorizationCodeFlow").message("token response valid");
    // The whole token answer becomes authorize's result, moved rather than copied, so the document
    // is not to be used after this.
    setResult(std::move(document));
}

}  // namespace vms_common::oidc
