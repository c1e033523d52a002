// Shared pieces of the login tests: the one application of the test process, a message poster that runs
// the login controller's posted completions on the UI thread, recording fakes of the narrow interfaces the
// main controller and the user-management screens implement, a scripted user-server link, the client
// options and Kerberos configurations of a test, and screenshots (the pixels are read with the widget
// tests' widgets_test::grabWindowPixels).
#pragma once

#include "client/login/records/initial_password_change.h"
#include "client/login/records/login_records.h"
#include "client/login/records/remembered_login.h"
#include "common/http/rest_collection/rest_collection_client.h"
#include "common/network/payload/payload_login_records.h"
#include "common/server_link/userserver/auth_service.h"
#include "common/system/messages/message_poster.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"

#include <QImage>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QApplication;
class QObject;

namespace login_test {

// The process's QApplication, created on first use (offscreen unless QT_QPA_PLATFORM says otherwise). The
// application's style sheet and fonts are the program's own (loaded once).
QApplication& app();
struct WithApp {
    WithApp() { app(); }
};

// Drops every font engine the process has made, so that the next texts are measured as in a freshly started
// client. Qt's FreeType engine reads a face's bitmap strike (Tahoma has one at 11 pixels, the forms' 8 points)
// through the face all engines of that file share, and leaves the face at the strike's metrics: an engine of
// another family name for the same face at the same size made right after it ("MS Shell Dlg 2", the
// application's font, then the style sheet's Tahoma) takes a line spacing of 11 pixels instead of 10. Which
// engine gets which depends on what the process measured first, so a screenshot taken after other cases
// would not be the client's.
void dropFontEngines();
// Constructed before the fixture's windows: they build their fonts as the client does at its start.
struct WithFreshFontEngines {
    WithFreshFontEngines() { dropFontEngines(); }
};

// Processes events until the predicate holds; false after the time-out.
bool runUntil(const std::function<bool()>& predicate,
              std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// Installed for its life: code 112 objects (function objects) run on the UI thread, as the main controller
// runs them; other posts are counted only.
//
// The function objects travel in a queue of the poster's own under its mutex, and a queued call only wakes
// the UI thread: Qt's lock over its posted-event list is invisible to the thread sanitizer, which would
// otherwise take every completion's reading of what the worker wrote for a race.
class UiPoster : public MessagePoster {
public:
    UiPoster();
    ~UiPoster() override;
    bool postMessage(int code, uint64_t first, uint64_t second, bool flag) override;
    bool postObject(int code, const std::shared_ptr<void>& object, bool flag) override;
    // Completions posted and run so far.
    int posted() const;
    int ran() const { return ran_; }
    // Runs the queued function objects; UI thread.
    void runQueued();

private:
    QObject* receiver_;
    mutable std::mutex mutex_;
    int posted_ = 0;  // Guarded by mutex_.
    std::deque<std::shared_ptr<std::function<void()>>> queued_;  // Guarded by mutex_.
    int ran_ = 0;  // UI thread.
};

// The user-server link as the controller uses it, scripted: logins answer through `answer` (by the login
// method's kind: "password", "token", "sso"), and every call is recorded. Calls may come from any thread.
class ScriptedAuthService : public vms_common::kova_core_client::IAuthService {
public:
    struct Login {
        std::string kind;  // "password", "token", "sso" or "other"
        std::string host;
        int connectionType = -1;
    };
    struct Authorization {
        std::string host;
        uint16_t port = 0;
        vms_common::network::AuthorizationRequest request;
    };
    using Answer = std::function<std::optional<vms_common::network::AuthenticationResponse>(const Login&)>;

    std::optional<vms_common::network::AuthenticationResponse>
    authenticate(vms_common::network::IServerAuthenticator& authenticator,
                 const vms_common::network::AuthenticationRequest& request) override;
    bool authorize(const std::string& host, uint16_t port,
                   const vms_common::network::AuthorizationRequest& request) override;
    void logout() override;
    bool isUserServerAvailable(const std::string& host,
                               vms_common::network::tls::CertificateFault& certificate) override;
    vms_common::user_management_client::IdentityProvider identityProvider(const std::string& host) override;

    // Holds every login and host check until release (for work that must stay queued on the worker).
    void hold();
    void release();
    // Waits until `count` logins have reached the service (held or not).
    bool waitForLogins(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    std::vector<Login> logins() const;
    std::vector<Authorization> authorizations() const;
    std::vector<std::string> providerHosts() const;
    // The hosts asked about, in order.
    std::vector<std::string> checkedHosts() const;

    Answer answer;  // set before use; empty gives no answer
    std::atomic<bool> hostAvailable{true};
    // What a check that finds no host says about its certificate.
    std::atomic<vms_common::network::tls::CertificateFault> hostCertificate{
        vms_common::network::tls::CertificateFault::None};
    vms_common::user_management_client::IdentityProvider provider;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;  // Guarded by mutex_.
    std::vector<Login> logins_;  // Guarded by mutex_.
    std::vector<Authorization> authorizations_;  // Guarded by mutex_.
    std::vector<std::string> providerHosts_;  // Guarded by mutex_.
    std::vector<std::string> checkedHosts_;  // Guarded by mutex_.
};

// A successful answer for the user.
vms_common::network::AuthenticationResponse acceptedAnswer(const std::string& userId, const std::string& username,
                                                           const std::string& host = "user-server",
                                                           bool isAdmin = false);

// The login window's handler, answering when the test says so.
class ScriptedWindowHandler : public ILoginWindowHandler {
public:
    struct Call {
        vms_common::network::AuthenticationRequest request;
        SuccessCallback onSuccess;
        ErrorCallback onError;
    };

    void authenticate(const vms_common::network::AuthenticationRequest& request, SuccessCallback onSuccess,
                      ErrorCallback onError) override
    {
        calls.push_back(Call{request, std::move(onSuccess), std::move(onError)});
    }
    void loginSucceeded(const vms_common::network::AuthenticationResponse& response) override
    {
        accepted.push_back(response);
    }
    void loginWindowClosed() override { ++closed; }
    void saveLoginSettings(const LoginWindowSettings& settings) override { saved.push_back(settings); }
    // Answers at once, unless holdHostChecks: then the answer waits in heldChecks for answerHostCheck.
    void checkHost(const std::string& host, HostCheckCallback done) override
    {
        checkedHosts.push_back(host);
        if (holdHostChecks) {
            heldChecks.push_back(std::move(done));
            return;
        }
        done(HostCheckResult{hostAnswers, provider});
    }
    // Answers the oldest held host check.
    void answerHostCheck(bool answers)
    {
        HostCheckCallback done = std::move(heldChecks.front());
        heldChecks.erase(heldChecks.begin());
        done(HostCheckResult{answers, provider});
    }

    std::vector<Call> calls;
    std::vector<vms_common::network::AuthenticationResponse> accepted;
    std::vector<LoginWindowSettings> saved;
    std::vector<std::string> checkedHosts;
    int closed = 0;
    bool hostAnswers = true;
    bool holdHostChecks = false;
    std::vector<HostCheckCallback> heldChecks;
    vms_common::user_management_client::IdentityProvider provider;
};

class RecordingRememberedLogin : public IRememberedLogin {
public:
    std::string defaultHost() const override { return host; }
    std::string defaultUsername() const override { return username; }
    std::string defaultPassword() const override { return password; }
    std::string userServerAddress() const override { return userServer; }
    void setDefaultHost(const std::string& value) override { host = value; }
    void setDefaultUsername(const std::string& value) override { username = value; }
    void setDefaultPassword(const std::string& value) override { password = value; }
    bool saveRemembered() override
    {
        ++saves;
        return true;
    }

    std::string host;
    std::string username;
    std::string password;
    std::string userServer;
    int saves = 0;
};

class RecordingPasswordChange : public IInitialPasswordChange {
public:
    struct Sent {
        std::string userId;
        std::string password;
        // The credentials the controller gives the request's own connection-info question.
        std::string requestUser;
        std::string requestPassword;
    };
    // Records the dialog, and a change the server took (the new password "sent") when it gives one.
    std::optional<std::string> changePassword(const std::string& userId, const std::string& userName,
                                              const std::vector<std::string>& oldPasswords, int options) override;

    // The password the server took in the dialog; nothing: cancelled.
    std::optional<std::string> newPassword;
    // Asked when the request runs, as the REST client asks its handler: the controller's connectionInfo.
    std::function<vms_common::rest_collection::ConnectionInfo()> requestConnection;
    // While the dialog is open (the login record as the dialog sees it).
    std::function<void()> duringDialog;
    std::vector<std::string> askedUsers;
    std::vector<int> askedOptions;
    std::vector<Sent> sent;
};

// The client options of one test, in a folder of its own, the login options back to their defaults; the
// machine's all-users folder (of the enterprise host file) is the test's own too.
class LoginOptions {
public:
    LoginOptions();
    ~LoginOptions();
    void set(int id, bool value);
    void setInt(int id, int value);
    void setText(int id, const std::string& value);
    std::string allUsersFolder() const { return folder_.file("allusers"); }

private:
    vexor::test::TempDir folder_;
};

// A Kerberos configuration of the test's own: with a default realm the computer counts as joined.
class DomainConfig {
public:
    explicit DomainConfig(bool joined);
    ~DomainConfig();

private:
    vexor::test::TempDir folder_;
    std::unique_ptr<vexor::test::ScopedEnv> env_;
};

// Saves the picture under <build>/screenshots/login/<name>.png; the path, or "" when it failed.
std::string saveScreenshot(const QImage& image, const std::string& name);

}  // namespace login_test
