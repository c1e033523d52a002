// The login controller against a scripted user-server link: the first login decision, the completions of
// window, automatic and single sign-on logins, the first-login password change, logout and the settings.
// Completions come back through a poster that runs them on the UI thread, as the main controller does.
#include "client/login/controller/ctrl_login.h"

#include "client/login/domain/domain_login.h"
#include "common/http/login/enterprise_host.h"
#include "common/http/login/http_current_login.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/network/payload/payload_login_records.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/os/os_utilities.h"
#include "tests/common/recording_log_sink.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/login/login_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

#include <memory>
#include <string>
#include <vector>

namespace {

using login_test::acceptedAnswer;
using login_test::ScriptedAuthService;
using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::network::AuthenticationRequest;
using vms_common::network::AuthenticationResponse;
using namespace std::chrono_literals;

// Handed to the controller at construction; the authorization of the user-server link has to carry
// this same number back.
constexpr int kCtrlTestCommandPort = 51410;

// What one window login reported.
struct CtrlTestOutcome {
    // Set by the success callback alone, so an outcome whose wait ran out still reads as not
    // succeeded.
    bool succeeded = false;
    // -1 stands for "no error callback yet". Zero cannot do that job, because a first login that
    // ends without a changed password reports error 0.
    int error = -1;
    AuthenticationResponse response;
    // Error 0 counts as finished: with `error > 0` the wait for a cancelled password change would
    // run into its time limit.
    bool done() const { return succeeded || error >= 0; }
};

// Each test gets its own controller, scripted service and remembered login, while the login record
// and the client environment are singletons shared by the process. Logins run off the UI thread
// and their completions are posted back, so a test has to pump events, through runUntil, before it
// can see a result.
class CtrlLoginTest : public login_test::WithApp, public ::testing::Test {
protected:
    // The record is emptied before the controller exists, so that neither the controller nor the
    // test sees a login left by an earlier test.
    CtrlLoginTest()
    {
        CurrentLogin::instance().reset();
        makeController();
    }
    // The controller goes first, while the service, the poster and the results it refers to are
    // still alive; destroying it also finishes a login that is still queued. The record is emptied
    // after that, for the next test.
    ~CtrlLoginTest() override
    {
        ctrl.reset();
        CurrentLogin::instance().reset();
    }

    // The controller receives plain pointers to members of the fixture and a callback that
    // captures it, so it must not outlive them. Result codes are appended in the order they
    // arrive, which lets tests compare whole sequences such as {1, 2}.
    void makeController()
    {
        ctrl = std::make_unique<CtrlLogin>(kCtrlTestCommandPort, &userServer, &remembered,
                                           [this](int code) { results.push_back(code); });
    }

    // A window login with the request; waits for its callback.
    CtrlTestOutcome windowLogin(const AuthenticationRequest& request)
    {
        // Shared with both callbacks: if the wait below gives up, a late callback still writes
        // into a live object instead of a dead stack frame.
        auto outcome = std::make_shared<CtrlTestOutcome>();
        ctrl->authenticate(
            request,
            [outcome](const AuthenticationResponse& response) {
                outcome->succeeded = true;
                outcome->response = response;
            },
            [outcome](LoginErrorType error) { outcome->error = static_cast<int>(error); });
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value. After a timeout the caller gets error -1, which matches none of the codes the
        // tests expect.
        EXPECT_TRUE(login_test::runUntil([&] { return outcome->done(); })) << "no callback";
        return *outcome;
    }

    // The request carries no token; a test that wants a token login adds one afterwards. The
    // default host is the one that reappears in the audit line and in the login record.
    static AuthenticationRequest passwordRequest(const std::string& user, const std::string& password,
                                                 const std::string& host = "user-server")
    {
        return AuthenticationRequest(host, user, password, 2, 2);
    }

    // Waits until the window is shown by a completion.
    bool waitForWindow()
    {
        return login_test::runUntil([this] { return ctrl->window().isVisible(); });
    }
    // Looks through the whole history, so a code that was reported earlier satisfies it at once.
    // Use it for a code the test has not seen yet.
    bool waitForResult(int code)
    {
        return login_test::runUntil(
            [this, code] { return std::find(results.begin(), results.end(), code) != results.end(); });
    }

    // Declared before the key file, which is built from it; members are destroyed in reverse
    // order, so the folder also outlasts the file.
    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    login_test::LoginOptions options;
    // Tests start outside a domain. Those that need a joined computer put a second DomainConfig on
    // the stack, which holds for the rest of that test.
    login_test::DomainConfig domain{false};
    // Counts completions as posted and as run, which lets the late-completion tests tell "not
    // delivered yet" from "delivered without effect". It stands before the controller because the
    // controller's destruction can still post one.
    login_test::UiPoster poster;
    ScriptedAuthService userServer;
    login_test::RecordingRememberedLogin remembered;
    // Codes the controller reported, oldest first: 1 once a login is accepted, 2 when a login ends
    // by logout, restart or a refused authorization.
    std::vector<int> results;
    // Last member on purpose: it is built after everything it points to and would be destroyed
    // before it, even without the explicit reset in the destructor.
    std::unique_ptr<CtrlLogin> ctrl;
};

// ---- The first login decision

struct StartCase {
    // Becomes part of the gtest test name, so it may hold only letters, digits and underscores and
    // must differ from the other cases.
    const char* name;
    // "system" is the special value: with it, startLogin neither shows the window nor logs in,
    // whatever the options say.
    std::string rememberedUser;
    // Outranks single sign-on and automatic login; the window then opens in mode 2 with the user
    // name left empty.
    bool dualLogin;
    // Single sign-on needs this and the option together; with one of the two missing, the cases
    // expect the ordinary window.
    bool joined;
    bool sso;
    // Comes after single sign-on: with both possible, the first login has to be of kind "sso".
    bool autoSignin;
    // Empty means none was given. Otherwise it replaces the remembered host, both in the window
    // and in an automatic login.
    std::string commandLineHost;
    // Expected: "none", "window <mode> <host> <user>", or a login "<kind> <host>".
    std::string expected;
};

// A suite of its own, so that the cases are instantiated for this one test while the plain tests
// stay on the base fixture.
class CtrlLoginStart : public CtrlLoginTest, public ::testing::WithParamInterface<StartCase> {};

// Sets up one combination, calls startLogin and squeezes what happened into a single string. The
// order the cases pin down is: the "system" user, dual login, single sign-on, automatic login, and
// last the plain window.
TEST_P(CtrlLoginStart, PrecedenceOfTheFirstLogin)
{
    const StartCase& c = GetParam();
    login_test::DomainConfig joinedDomain(c.joined);
    remembered.host = "remembered-host";
    remembered.username = c.rememberedUser;
    remembered.password = "secret";
    options.set(ClientOption::EnableDualLogin, c.dualLogin);
    options.set(ClientOption::EnableSSO, c.sso);
    options.set(ClientOption::AutoAdminLogon, c.autoSignin);
    ClientEnvironment::instance().host = c.commandLineHost;
    // No login is answered, since the test asks only which login is tried first and where; the
    // record and the link stay out of it.
    userServer.answer = [](const ScriptedAuthService::Login&) { return std::nullopt; };

    ctrl->startLogin();
    std::string outcome = "none";
    // A failed login would also show the window in the end, but its completion is posted and no
    // events have run since startLogin. A window visible here was therefore opened by the decision
    // itself.
    if (ctrl->window().isVisible()) {
        // The user name is appended even when it is empty, which is why the dual login cases
        // expect a trailing space: "window 2 remembered-host " is mode 2, that host and no name.
        outcome = "window " + std::to_string(ctrl->window().mode()) + " " + ctrl->window().host() + " " +
                  ctrl->window().username();
    } else if (c.expected != "none") {
        // The login is made on the worker, so it may not have reached the service yet when
        // startLogin returns.
        ASSERT_TRUE(userServer.waitForLogins(1));
        const auto login = userServer.logins().front();
        outcome = login.kind + " " + login.host;
    }
    EXPECT_EQ(outcome, c.expected);
    // Looking at the logins straight away would prove little, because a wrongly queued one might
    // not have started.
    if (c.expected == "none") {
        ctrl.reset();  // runs any queued job to its end
        EXPECT_TRUE(userServer.logins().empty());
    }
    // Left for the host check are the joined cases without dual login and without "system". One of
    // them is the automatic login with "cmd-host": it logs in there, yet the domain was asked with
    // "remembered-host".
    if (!c.joined || c.dualLogin || c.rememberedUser == "system") {
        return;
    }
    // The domain state was asked with the remembered host, whatever the command line says.
    EXPECT_EQ(domainLoginHost(), "remembered-host");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CtrlLoginStart,
    ::testing::Values(
        StartCase{"SystemWaitsForARemoteLogin", "system", true, true, true, true, "", "none"},
        StartCase{"DualLoginOverEverything", "op", true, true, true, true, "", "window 2 remembered-host "},
        StartCase{"DualLoginWithCommandLineHost", "op", true, false, false, false, "cmd-host", "window 2 cmd-host "},
        StartCase{"SingleSignOnOverAutomatic", "op", false, true, true, true, "", "sso remembered-host"},
        StartCase{"SingleSignOnNeedsTheDomain", "op", false, false, true, false, "", "window 0 remembered-host op"},
        StartCase{"SingleSignOnNeedsTheOption", "op", false, true, false, false, "", "window 0 remembered-host op"},
        StartCase{"AutomaticLogin", "op", false, false, false, true, "", "password remembered-host"},
        StartCase{"CommandLineHostForTheAutomaticLogin", "op", false, true, false, true, "cmd-host",
                  "password cmd-host"},
        StartCase{"CommandLineHostInTheWindow", "op", false, false, false, false, "cmd-host", "window 0 cmd-host op"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// The stored enterprise host has to beat both other sources. Remembered and command line host are
// filled with different names, so the one that wins can be told apart.
TEST_F(CtrlLoginTest, EnterpriseHostFileFixesTheHostAndIgnoresTheCommandLine)
{
    // storeEnterpriseHost takes no argument; the host to store reaches it through the current
    // login record.
    CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.host = "enterprise-host"; });
    ASSERT_TRUE(storeEnterpriseHost());
    // Emptied again so that "enterprise-host" can come only from what was stored, not from the
    // record that was used to store it.
    CurrentLogin::instance().reset();
    remembered.host = "remembered-host";
    remembered.username = "op";
    ClientEnvironment::instance().host = "cmd-host";

    const LoginWindowSettings settings = ctrl->loginSettings();
    EXPECT_EQ(settings.preferredHost, "enterprise-host");
    EXPECT_TRUE(settings.hostFixed);
    // Blanked although the environment still holds "cmd-host": with a fixed host, the window is
    // not even told about the other one.
    EXPECT_EQ(settings.commandLineHost, "");
    ctrl->startLogin();
    ASSERT_TRUE(ctrl->window().isVisible());
    EXPECT_EQ(ctrl->window().host(), "enterprise-host");
}

// Goes through the sources of the settings one by one. The options left unset here, single sign-on
// and automatic login, have to come out false.
TEST_F(CtrlLoginTest, SettingsRecordFromTheRememberedLoginAndTheOptions)
{
    // The default host stays unset at first, so that the fallback to the last user server shows;
    // it is filled in at the end and then takes over.
    remembered.userServer = "last-server";
    remembered.username = "op";
    remembered.password = "pw";
    options.set(ClientOption::EnableVideoWall, true);
    options.set(ClientOption::EnableDualLogin, true);
    ClientEnvironment::instance().host = "cmd-host";

    LoginWindowSettings settings = ctrl->loginSettings();
    // Without a remembered default host, the last user server.
    EXPECT_EQ(settings.preferredHost, "last-server");
    EXPECT_EQ(settings.preferredUsername, "op");
    EXPECT_EQ(settings.preferredPassword, "pw");
    EXPECT_TRUE(settings.videowall);
    EXPECT_TRUE(settings.dualLogin);
    EXPECT_FALSE(settings.sso);
    EXPECT_FALSE(settings.autoSignin);
    EXPECT_FALSE(settings.hostFixed);
    EXPECT_EQ(settings.commandLineHost, "cmd-host");
    EXPECT_EQ(settings.screenIndex, -1) << "no monitor index while the main controller gave none";
    // The index is given as a function, not as a number. The next loginSettings call already
    // reflects it, without a new controller.
    ctrl->setStartupMonitorIndex([] { return 1; });
    EXPECT_EQ(ctrl->loginSettings().screenIndex, 1);
    remembered.host = "default-host";
    // The settings are put together afresh for each call, so a change of the remembered login
    // shows without any reload.
    EXPECT_EQ(ctrl->loginSettings().preferredHost, "default-host");
}

// Saving spreads one settings record over three places: the remembered login, the client options
// with their file, and the autostart entry. Two fields do not go through as given: the user
// "system" is stored as empty, and dual login is left out.
TEST_F(CtrlLoginTest, SavingTheSettingsPage)
{
    LoginWindowSettings settings;
    settings.preferredHost = "10.0.0.5";
    settings.preferredUsername = "system";
    settings.preferredPassword = "pw";
    settings.videowall = true;
    settings.autoSignin = true;
    settings.sso = false;
    settings.autoStart = true;
    settings.dualLogin = true;  // not stored
    ctrl->saveLoginSettings(settings);

    EXPECT_EQ(remembered.host, "10.0.0.5");
    EXPECT_EQ(remembered.username, "") << "the remote-login user is never remembered";
    EXPECT_EQ(remembered.password, "pw");
    EXPECT_EQ(remembered.saves, 1);
    const auto& stored = ClientEnvironment::instance().options;
    EXPECT_TRUE(stored.getBool(ClientOption::EnableVideoWall));
    EXPECT_TRUE(stored.getBool(ClientOption::AutoAdminLogon));
    EXPECT_FALSE(stored.getBool(ClientOption::EnableSSO));
    EXPECT_FALSE(stored.getBool(ClientOption::EnableDualLogin));
    // Read back from disk, because the checks above would also pass if the options had changed in
    // memory only.
    const std::string file = vexor::test::readFile(stored.fileName());
    EXPECT_NE(file.find("[AutoAdminLogon]"), std::string::npos) << "the options file was written";
    EXPECT_TRUE(vms_common::kova_core_client::isAutostartEnabled(ClientEnvironment::instance().displayName));
    // The second save checks the other direction and also removes the autostart entry that the
    // first one made, so the test leaves none behind under the display name.
    settings.autoStart = false;
    ctrl->saveLoginSettings(settings);
    EXPECT_FALSE(vms_common::kova_core_client::isAutostartEnabled(ClientEnvironment::instance().displayName));
}

// ---- Window logins

struct CompletionCase {
    // The gtest name of the case, with the same limits on its characters as in the start cases.
    const char* name;
    std::string user;
    std::string password;
    bool answered;  // the link gave an answer (a refusal)
    // 1 when a complete user and password got no answer, 2 for a refusal. No answer also gives 2
    // when the user or the password was empty. The user "system" gets 1 with a password and 2
    // without one.
    int error;
    // False for the user "system", which the controller turns down on its own: the service must
    // see no login at all.
    bool requestMade;
};

class CtrlLoginErrors : public CtrlLoginTest, public ::testing::WithParamInterface<CompletionCase> {};

// Runs one window login for each combination of input and answer, then checks the code, the number
// of requests and that the record is untouched.
TEST_P(CtrlLoginErrors, PasswordCompletionReportsTheFailure)
{
    const CompletionCase& c = GetParam();
    // The return type is spelled out because the two branches return different types. An empty
    // optional plays a host that did not answer, a default response a server that refused.
    userServer.answer = [&c](const ScriptedAuthService::Login&) -> std::optional<AuthenticationResponse> {
        if (!c.answered) {
            return std::nullopt;
        }
        return AuthenticationResponse();  // success false
    };
    const CtrlTestOutcome outcome = windowLogin(passwordRequest(c.user, c.password));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(userServer.logins().size(), c.requestMade ? 1u : 0u);
    EXPECT_EQ(CurrentLogin::instance().get().userId, "") << "a failed login leaves the record alone";
}

INSTANTIATE_TEST_SUITE_P(Cases, CtrlLoginErrors,
                         ::testing::Values(CompletionCase{"NoAnswerEmptyUser", "", "pw", false, 2, true},
                                           CompletionCase{"NoAnswerBothGiven", "op", "pw", false, 1, true},
                                           CompletionCase{"NoAnswerEmptyPassword", "op", "", false, 2, true},
                                           CompletionCase{"NoAnswerNothingGiven", "", "", false, 2, true},
                                           CompletionCase{"Refused", "op", "pw", true, 2, true},
                                           CompletionCase{"SystemWithPassword", "system", "pw", true, 1, false},
                                           CompletionCase{"SystemWithoutPassword", "system", "", true, 2, false}),
                         [](const ::testing::TestParamInfo<CompletionCase>& info) {
                             return std::string(info.param.name);
                         });

// A login that did not get the user in is in the audit trail: the accepted login's line with "UserLoginFailed",
// the name as typed, its separators and line breaks blanked so that it stays one field of one line; an
// accepted login writes no such line.
TEST_F(CtrlLoginTest, AFailedLoginIsAuditedWithTheNameKeptToOneField)
{
    // Held by the test as well as by the logger, so the recorded lines can still be read after the
    // sink has been removed.
    const auto sink = std::make_shared<vexor::test::RecordingLogSink>();
    vms_common::logger::Logger::instance().addSink(sink);
    userServer.answer = [](const ScriptedAuthService::Login&) -> std::optional<AuthenticationResponse> {
        return AuthenticationResponse();  // success false
    };
    // The semicolon separates the fields of an audit line. Each semicolon, carriage return and
    // line feed becomes one blank, so "Line\r\nroot" turns into "Line  root" with two blanks, and
    // the typed name cannot pass for further fields or a second line.
    EXPECT_FALSE(windowLogin(passwordRequest("op;Forged;Line\r\nroot", "wrong")).succeeded);
    userServer.answer = [](const ScriptedAuthService::Login&) -> std::optional<AuthenticationResponse> {
        return std::nullopt;  // no answer
    };
    // A host that does not answer is audited like a refusal, with the host that was tried.
    EXPECT_FALSE(windowLogin(passwordRequest("guard", "pw", "unreachable")).succeeded);
    userServer.answer = [](const ScriptedAuthService::Login& login) -> std::optional<AuthenticationResponse> {
        return acceptedAnswer("uid-7", "demo", login.host);
    };
    // Adds nothing to the expected list, which holds exactly the two failed logins.
    EXPECT_TRUE(windowLogin(passwordRequest("demo", "demo")).succeeded);
    // The logger is shared by the process, so the sink has to go before the test ends. The checks
    // above are EXPECTs for that reason too: a failing ASSERT would return before this line.
    vms_common::logger::Logger::instance().removeSink(sink);
    EXPECT_EQ(sink->texts("user"),
              (std::vector<std::string>{
                  "op Forged Line  root;UserLoginFailed;Operator;OperatorUid=op Forged Line  root,Host=user-server;",
                  "guard;UserLoginFailed;Operator;OperatorUid=guard,Host=unreachable;"}));
}

// Follows a window login through both of its steps. authenticate makes the login and fills the
// record; loginSucceeded, which the window calls on acceptance, then authorizes the link, hides
// the window and reports 1.
TEST_F(CtrlLoginTest, WindowPasswordLoginFillsTheRecordAndConnects)
{
    userServer.answer = [](const ScriptedAuthService::Login& login) -> std::optional<AuthenticationResponse> {
        return acceptedAnswer("uid-7", "Operator", login.host);
    };
    const CtrlTestOutcome outcome = windowLogin(passwordRequest("op", "pa55", "user-server"));
    ASSERT_TRUE(outcome.succeeded);
    ASSERT_EQ(userServer.logins().size(), 1u);
    EXPECT_EQ(userServer.logins()[0].kind, "password");
    EXPECT_EQ(userServer.logins()[0].connectionType, 2);

    // A copy of the record, taken before the second step, so the checks below describe what
    // authenticate alone has done.
    const CurrentLogin::Record record = CurrentLogin::instance().get();
    EXPECT_EQ(record.host, "user-server");
    EXPECT_EQ(record.port, 443);
    EXPECT_EQ(record.userId, "uid-7");
    // The name from the server's answer, not the typed "op"; the authorization further down uses
    // it as well.
    EXPECT_EQ(record.userName, "Operator");
    EXPECT_EQ(record.foreignKey, "fk-uid-7");
    EXPECT_EQ(record.oldPasswords, (std::vector<std::string>{"old-1", "old-2"}));
    EXPECT_FALSE(record.isAdmin);
    // The two checks belong together: the stored credential is not the clear password, and
    // decrypting it gives the password back.
    EXPECT_NE(record.credential, "pa55");
    EXPECT_EQ(crypto::decrypt(record.credential), "pa55");
    EXPECT_EQ(record.loginKind, 0) << "a password answer without a token";
    EXPECT_EQ(record.token, "");

    // The window accepts: the link is authorized with the window's host and the command port.
    ctrl->window().showLogin(LoginCredentials("https", "typed-host", "op", "pa55", ""), LoginWindow::kManual);
    // Exactly one authorization afterwards also shows that authenticate had not already made one.
    ctrl->loginSucceeded(outcome.response);
    ASSERT_EQ(userServer.authorizations().size(), 1u);
    const auto authorization = userServer.authorizations()[0];
    // A window login connects to the host in the window, not to the "user-server" of the response.
    // An automatic login does the opposite and takes the response's host.
    EXPECT_EQ(authorization.host, "typed-host");
    EXPECT_EQ(authorization.port, kCtrlTestCommandPort);
    EXPECT_EQ(authorization.request.userId, "uid-7");
    EXPECT_EQ(authorization.request.username, "Operator");
    EXPECT_EQ(authorization.request.connectionType, 2);
    EXPECT_EQ(authorization.request.description, "UserServerClient");
    EXPECT_FALSE(authorization.request.unixSocketAuthorization);
    EXPECT_FALSE(ctrl->window().isVisible());
    EXPECT_EQ(results, std::vector<int>{1});
}

// The user server refused the user-server link after the login: the login is undone (logout, code 2) and
// the window says why on the first-user page, with the user name as it was typed.
TEST_F(CtrlLoginTest, ARefusedAuthorizationUndoesTheLoginAndSaysWhy)
{
    userServer.answer = [](const ScriptedAuthService::Login& login) -> std::optional<AuthenticationResponse> {
        return acceptedAnswer("uid-admin", "demo-admin", login.host, true);
    };
    ctrl->window().showLogin(LoginCredentials("https", "127.0.0.1", "demo-admin", "demo-admin", ""),
                             LoginWindow::kManual);
    const CtrlTestOutcome outcome = windowLogin(passwordRequest("demo-admin", "demo-admin", "127.0.0.1"));
    ASSERT_TRUE(outcome.succeeded);
    // Reports 1 before the user server has answered the authorization. A refusal therefore arrives
    // after the login was announced and has to undo it.
    ctrl->loginSucceeded(outcome.response);
    ASSERT_EQ(results, std::vector<int>{1});

    // Refusals are matched by user id. One for another user must neither log out the current user
    // nor report a code.
    vms_common::network::AuthorizationResponse someoneElse;
    someoneElse.userId = "uid-other";
    someoneElse.error = "access denied";
    ctrl->authorizationRefused(someoneElse);
    EXPECT_EQ(results, std::vector<int>{1}) << "another user's answer is not this login's";
    EXPECT_EQ(CurrentLogin::instance().get().userId, "uid-admin");

    vms_common::network::AuthorizationResponse refused;
    refused.userId = "uid-admin";
    refused.username = "demo-admin";
    refused.error = "access denied";
    ctrl->authorizationRefused(refused);
    // The history keeps the 1 from before; the refusal adds exactly one 2.
    EXPECT_EQ(results, (std::vector<int>{1, 2})) << "the main controller undoes the login";
    EXPECT_EQ(CurrentLogin::instance().get().userId, "");
    LoginWindow& window = ctrl->window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.username(), "demo-admin");
    EXPECT_EQ(window.password(), "");
    // Found by its Qt object name, so the label must keep the name "first_user_error" for this
    // check to work.
    auto* error = window.findChild<QLabel*>("first_user_error");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisibleTo(&window));
    // Two lines: a fixed sentence, then the error text as the server sent it.
    EXPECT_EQ(error->text().toStdString(), "The user server did not let this user in.\naccess denied");

    // Once logged out, a late refusal changes nothing more.
    ctrl->authorizationRefused(refused);
    // The record's user id is empty by now, so the very refusal that worked above has to leave the
    // results at {1, 2}.
    EXPECT_EQ(results, (std::vector<int>{1, 2}));
}

// The host check runs on the worker: the UI thread goes on while the host has not answered.
TEST_F(CtrlLoginTest, AHostCheckRunsOffTheUiThread)
{
    // Switched on so that the result can be seen to carry the provider's own data and not just a
    // default.
    userServer.provider.enabled.oidc = true;
    // Keeps the scripted host from answering until release. Without it the worker could be done
    // before the checks on the UI thread were made.
    userServer.hold();
    std::optional<HostCheckResult> result;
    ctrl->checkHost("slow-host", [&result](const HostCheckResult& answer) { result = answer; });
    EXPECT_FALSE(result.has_value()) << "returned at once";
    int ticks = 0;
    // The timer fires only while the event loop runs. Five ticks of 10 ms with the host still held
    // show that the UI thread is not waiting for it.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    ASSERT_TRUE(login_test::runUntil([&ticks] { return ticks >= 5; }, 10000ms)) << "the UI thread went on";
    EXPECT_FALSE(result.has_value());
    // Must come before the next wait, which could not be met while the host is held.
    userServer.release();
    ASSERT_TRUE(login_test::runUntil([&result] { return result.has_value(); }));
    EXPECT_TRUE(result->answers);
    EXPECT_TRUE(result->provider.enabled.oidc);
    EXPECT_EQ(userServer.checkedHosts(), std::vector<std::string>{"slow-host"});
    EXPECT_EQ(userServer.providerHosts(), std::vector<std::string>{"slow-host"});

    userServer.hostAvailable = false;
    // Without this the next wait would end at once on the answer of the first check.
    result.reset();
    ctrl->checkHost("no-host", [&result](const HostCheckResult& answer) { result = answer; });
    ASSERT_TRUE(login_test::runUntil([&result] { return result.has_value(); }));
    EXPECT_FALSE(result->answers);
    // The one entry is from "slow-host"; the check of "no-host" added none.
    EXPECT_EQ(userServer.providerHosts().size(), 1U) << "no provider asked of a host that does not answer";
}

// Fills in user, password and token together; the token has to decide the kind of login.
TEST_F(CtrlLoginTest, TokenWinsOverUserAndPassword)
{
    userServer.answer = [](const ScriptedAuthService::Login& login) -> std::optional<AuthenticationResponse> {
        AuthenticationResponse answer = acceptedAnswer("uid-t", "Token User", login.host);
        answer.token = "server-token";
        return answer;
    };
    AuthenticationRequest request = passwordRequest("op", "pw");
    // The request carries the token in this field. Being filled is enough to make the login a
    // "token" one, although "op" and "pw" are there too.
    request.hashedPassword = "id-token";
    const CtrlTestOutcome outcome = windowLogin(request);
    ASSERT_TRUE(outcome.succeeded);
    ASSERT_EQ(userServer.logins().size(), 1u);
    EXPECT_EQ(userServer.logins()[0].kind, "token");
    const CurrentLogin::Record record = CurrentLogin::instance().get();
    EXPECT_EQ(record.loginKind, 4);
    // A window login keeps the token from the server's answer. An automatic token login keeps the
    // one it was started with.
    EXPECT_EQ(record.token, "server-token");
}

// Logs in twice with the same controller and two hosts, so a host kept over from the first login
// would show up in the second.
TEST_F(CtrlLoginTest, SingleSignOnGoesToTheHostOfEachLogin)
{
    login_test::DomainConfig joinedDomain(true);
    options.set(ClientOption::EnableSSO, true);
    userServer.answer = [](const ScriptedAuthService::Login& login) -> std::optional<AuthenticationResponse> {
        return acceptedAnswer("uid-s", "Desktop User", login.host);
    };
    // A mark to recognize later: single sign-on has to leave a token already in the record as it
    // is.
    CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.token = "kept"; });
    for (const char* host : {"first-host", "second-host"}) {
        // User and password are given on purpose, to show that single sign-on ignores them; the
        // stored credential decrypts to an empty string.
        const CtrlTestOutcome outcome = windowLogin(passwordRequest("typed", "typed-pw", host));
        ASSERT_TRUE(outcome.succeeded) << host;
    }
    const auto logins = userServer.logins();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].kind, "sso");
    EXPECT_EQ(logins[0].host, "first-host");
    EXPECT_EQ(logins[1].kind, "sso");
    EXPECT_EQ(logins[1].host, "second-host");
    const CurrentLogin::Record record = CurrentLogin::instance().get();
    EXPECT_EQ(record.loginKind, 2);
    EXPECT_EQ(crypto::decrypt(record.credential), "") << "the typed password plays no part";
    EXPECT_EQ(record.token, "kept") << "a single sign-on does not touch the token";
}

// Everything single sign-on needs is in place, the domain as well as the option, so dual login
// alone is what keeps this a password login.
TEST_F(CtrlLoginTest, DualLoginKeepsTypedUsersOnAJoinedComputer)
{
    // A single sign-on would log the desktop account in as first and as second user alike.
    login_test::DomainConfig joinedDomain(true);
    options.set(ClientOption::EnableSSO, true);
    options.set(ClientOption::EnableDualLogin, true);
    userServer.answer = [](const ScriptedAuthService::Login& login) -> std::optional<AuthenticationResponse> {
        return acceptedAnswer("uid-d", "Dual", login.host);
    };
    ASSERT_TRUE(windowLogin(passwordRequest("first", "pw")).succeeded);
    EXPECT_EQ(userServer.logins().at(0).kind, "password");
}

// The codes follow the answer alone: none gives 1, a refusal gives 2. A password login with the
// same empty user and password reports 2 in both cases, because there the missing input counts.
TEST_F(CtrlLoginTest, SingleSignOnWithoutAnswerIsAnInvalidHost)
{
    login_test::DomainConfig joinedDomain(true);
    options.set(ClientOption::EnableSSO, true);
    userServer.answer = [](const ScriptedAuthService::Login&) { return std::nullopt; };
    EXPECT_EQ(windowLogin(passwordRequest("", "")).error, 1);
    userServer.answer = [](const ScriptedAuthService::Login&) { return AuthenticationResponse(); };
    EXPECT_EQ(windowLogin(passwordRequest("", "")).error, 2);
}

// ---- First login: the initial password must be changed, and the login is not accepted either way

class CtrlLoginFirstLogin : public CtrlLoginTest {
protected:
    // Scripts the server and the password change together, so that each test only has to choose
    // what the user does in the dialog and whether the server keeps asking.
    CtrlLoginFirstLogin()
    {
        // The first login asks for a new password; the login after the change does not, unless told.
        userServer.answer = [this](const ScriptedAuthService::Login& login) -> std::optional<AuthenticationResponse> {
            AuthenticationResponse answer = acceptedAnswer("uid-new", "Newcomer", login.host);
            // The first answer counts up to 1 and asks for a change. The second counts up to 2, so
            // it asks only if stillFirst is set.
            answer.firstLogin = ++answered == 1 || stillFirst;
            return answer;
        };
        // Lets the change ask the controller for its connection at the moment it is sent, which is
        // how the tests see the user and password it runs with.
        change->requestConnection = [this] { return ctrl->connectionInfo(); };
        // Takes its notes while the dialog is open. Afterwards the record holds either the new
        // password or nothing, so the state in between could no longer be checked.
        change->duringDialog = [this] {
            const CurrentLogin::Record record = CurrentLogin::instance().get();
            dialogSaw = record.userName + " " + crypto::decrypt(record.credential);
            dialogRequestUser = ctrl->connectionInfo().rest.user;
        };
    }
    // Shared with the controller once a test passes it on. Left without a new password, it plays a
    // user who cancels the dialog.
    std::shared_ptr<login_test::RecordingPasswordChange> change =
        std::make_shared<login_test::RecordingPasswordChange>();
    std::string dialogSaw;
    std::string dialogRequestUser;
    // Atomic, like stillFirst, because the scripted answer runs on the worker while the test sets
    // and reads things on the UI thread.
    std::atomic<int> answered{0};
    std::atomic<bool> stillFirst{false};
};

// The whole path: the login with "initial" is answered with a change request, the dialog opens,
// the change is sent as "Newcomer" with "initial", and a second login with "brand-new" is the one
// the window hears about.
TEST_F(CtrlLoginFirstLogin, AChangeTheServerTookLogsInWithTheNewPassword)
{
    ctrl->setInitialPasswordChange(change);
    change->newPassword = "brand-new";
    const CtrlTestOutcome outcome = windowLogin(passwordRequest("newcomer", "initial"));
    EXPECT_TRUE(outcome.succeeded) << "error " << outcome.error;
    EXPECT_EQ(outcome.response.username, "Newcomer");
    ASSERT_EQ(change->askedUsers, std::vector<std::string>{"Newcomer"});
    EXPECT_EQ(change->askedOptions, std::vector<int>{20});
    EXPECT_EQ(dialogSaw, "Newcomer initial") << "the dialog compares against the current login";
    EXPECT_EQ(dialogRequestUser, "Newcomer") << "the change's requests run with the refused login's credentials";
    ASSERT_EQ(change->sent.size(), 1u);
    EXPECT_EQ(change->sent[0].userId, "uid-new");
    EXPECT_EQ(change->sent[0].requestUser, "Newcomer");
    EXPECT_EQ(change->sent[0].requestPassword, "initial");
    // Two logins: the refused first one and the one with the new password, which is now the login.
    EXPECT_EQ(userServer.logins().size(), 2u);
    const CurrentLogin::Record record = CurrentLogin::instance().get();
    EXPECT_EQ(record.userName, "Newcomer");
    EXPECT_EQ(crypto::decrypt(record.credential), "brand-new");
}

// No new password is set, so the dialog ends as cancelled. The login closes with error 0, nothing
// is sent, no second login is tried and the record is emptied again.
TEST_F(CtrlLoginFirstLogin, ACancelledChangeEndsTheLoginUnaccepted)
{
    ctrl->setInitialPasswordChange(change);
    const CtrlTestOutcome outcome = windowLogin(passwordRequest("newcomer", "initial"));
    EXPECT_EQ(outcome.error, 0);
    EXPECT_TRUE(change->sent.empty());
    EXPECT_EQ(userServer.logins().size(), 1u);
    EXPECT_EQ(CurrentLogin::instance().get().userName, "");
    EXPECT_EQ(ctrl->connectionInfo().rest.user, "") << "the refused login's credentials are gone with the dialog";
}

// The controller was given no password change at all; that has to end just like a cancelled one,
// with error 0 and an empty record.
TEST_F(CtrlLoginFirstLogin, WithoutAPasswordChangeTheLoginEndsUnaccepted)
{
    const CtrlTestOutcome outcome = windowLogin(passwordRequest("newcomer", "initial"));
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(CurrentLogin::instance().get().userName, "");
}

// The second answer asks for a change too. The controller must stop there instead of opening the
// dialog again, which could go on without end. Error 4 sets this apart from the 0 of a cancelled
// change, as the password has already been changed.
TEST_F(CtrlLoginFirstLogin, AServerThatStillAsksAfterTheChangeGetsNoSecondDialog)
{
    ctrl->setInitialPasswordChange(change);
    change->newPassword = "brand-new";
    stillFirst = true;
    const CtrlTestOutcome outcome = windowLogin(passwordRequest("newcomer", "initial"));
    EXPECT_EQ(outcome.error, 4) << "the window shows the login page for the new password";
    EXPECT_EQ(change->askedUsers.size(), 1u);
    EXPECT_EQ(userServer.logins().size(), 2u);
    EXPECT_EQ(CurrentLogin::instance().get().userName, "");
}

// No window takes part here, so after the second login the controller itself goes on to authorize
// the link and to report the result.
TEST_F(CtrlLoginFirstLogin, AnAutomaticLoginGoesOnWithTheNewPassword)
{
    ctrl->setInitialPasswordChange(change);
    change->newPassword = "brand-new";
    ctrl->autoLogin(LoginCredentials("https", "auto-host", "newcomer", "initial", ""));
    ASSERT_TRUE(waitForResult(CtrlLogin::kLoggedIn));
    EXPECT_EQ(change->sent.size(), 1u);
    EXPECT_EQ(userServer.logins().size(), 2u);
    ASSERT_EQ(userServer.authorizations().size(), 1u);
    EXPECT_EQ(userServer.authorizations()[0].request.userId, "uid-new");
    EXPECT_EQ(crypto::decrypt(CurrentLogin::instance().get().credential), "brand-new");
    EXPECT_FALSE(ctrl->window().isVisible());
}

// The window comes up in manual mode, unlike after a refused automatic login, which brings it up
// in the retry mode.
TEST_F(CtrlLoginFirstLogin, ACancelledChangeOfAnAutomaticLoginShowsTheWindow)
{
    ctrl->setInitialPasswordChange(change);
    ctrl->autoLogin(LoginCredentials("https", "auto-host", "newcomer", "initial", ""));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(ctrl->window().mode(), LoginWindow::kManual);
    EXPECT_EQ(ctrl->window().password(), "initial") << "the credentials of the automatic login";
    EXPECT_EQ(CurrentLogin::instance().get().userName, "") << "a cancelled change does not leave the login in place";
    EXPECT_TRUE(userServer.authorizations().empty());
    // Neither 1 nor 2 is reported: to the main controller, no login has begun or ended.
    EXPECT_TRUE(results.empty());
}

// ---- Automatic and single sign-on logins

TEST_F(CtrlLoginTest, AutomaticPasswordLoginConnectsWithAnEmptyDescription)
{
    // The answer names a different host from the one asked, so the authorization shows which of
    // the two it was made with.
    userServer.answer = [](const ScriptedAuthService::Login& login) -> std::optional<AuthenticationResponse> {
        return acceptedAnswer("uid-a", "Auto", "answered-" + login.host);
    };
    // There are no callbacks to wait for; an automatic login shows its end through the results or,
    // if it fails, through the window.
    ctrl->autoLogin(LoginCredentials("https", "auto-host", "op", "clear-pw", ""));
    ASSERT_TRUE(waitForResult(1));
    ASSERT_EQ(userServer.logins().size(), 1u);
    EXPECT_EQ(userServer.logins()[0].kind, "password");
    EXPECT_EQ(userServer.logins()[0].host, "auto-host");
    const CurrentLogin::Record record = CurrentLogin::instance().get();
    // 1 for an automatic password login, where the same login through the window leaves 0.
    EXPECT_EQ(record.loginKind, 1);
    EXPECT_EQ(crypto::decrypt(record.credential), "clear-pw") << "the clear password, kept encrypted";
    ASSERT_EQ(userServer.authorizations().size(), 1u);
    EXPECT_EQ(userServer.authorizations()[0].host, "answered-auto-host") << "the response's host";
    // Empty here, whereas window and single sign-on logins describe themselves as
    // "UserServerClient".
    EXPECT_EQ(userServer.authorizations()[0].request.description, "");
    EXPECT_FALSE(ctrl->window().isVisible());
}

// Credentials without a host fall back to the window's host, and the token in them makes it a
// token login.
TEST_F(CtrlLoginTest, AutomaticTokenLoginWithoutHostUsesTheWindowsHost)
{
    userServer.answer = [](const ScriptedAuthService::Login& login) -> std::optional<AuthenticationResponse> {
        AuthenticationResponse answer = acceptedAnswer("uid-t", "Token", login.host);
        answer.token = "server-token";
        return answer;
    };
    // Gives the window a host to fall back on. Hiding it does not clear that host, and the login
    // can then run without a visible window.
    ctrl->window().showLogin(LoginCredentials("https", "window-host", "", "", ""), LoginWindow::kManual);
    ctrl->window().hide();
    ctrl->autoLogin(LoginCredentials("https", "", "", "", "command-token"));
    ASSERT_TRUE(waitForResult(1));
    EXPECT_EQ(userServer.logins()[0].kind, "token");
    EXPECT_EQ(userServer.logins()[0].host, "window-host");
    const CurrentLogin::Record record = CurrentLogin::instance().get();
    EXPECT_EQ(record.loginKind, 4);
    EXPECT_EQ(record.token, "command-token") << "the credentials' token, not the answer's";
}

// Covers both ways to fail, one for each kind: the automatic login is refused, the single sign-on
// gets no answer.
TEST_F(CtrlLoginTest, FailedAutomaticAndSingleSignOnLoginsShowTheWindowInMode1)
{
    userServer.answer = [](const ScriptedAuthService::Login&) { return AuthenticationResponse(); };
    ctrl->autoLogin(LoginCredentials("https", "auto-host", "op", "pw", ""));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(ctrl->window().mode(), LoginWindow::kAutomaticRetry);
    EXPECT_EQ(ctrl->window().host(), "auto-host");
    EXPECT_EQ(ctrl->window().username(), "op");
    EXPECT_TRUE(results.empty());

    // Otherwise the next wait would find the window still open from the first failure and end
    // before the second completion had run.
    ctrl->window().hide();
    userServer.answer = [](const ScriptedAuthService::Login&) { return std::nullopt; };
    ctrl->ssoLogin(LoginCredentials("https", "sso-host", "desktop", "", ""));
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(ctrl->window().mode(), LoginWindow::kAutomaticRetry);
    EXPECT_EQ(ctrl->window().host(), "sso-host");
}

// The single sign-on of the start, without a window: like an automatic login it authorizes by
// itself, but under the description of a window login.
TEST_F(CtrlLoginTest, SingleSignOnConnectsAsTheUserServerClient)
{
    userServer.answer = [](const ScriptedAuthService::Login& login) -> std::optional<AuthenticationResponse> {
        return acceptedAnswer("uid-s", "Desktop", login.host);
    };
    ctrl->ssoLogin(LoginCredentials("https", "sso-host", kova::userName(), "", ""));
    ASSERT_TRUE(waitForResult(1));
    EXPECT_EQ(userServer.logins()[0].kind, "sso");
    EXPECT_EQ(userServer.logins()[0].connectionType, 2);
    EXPECT_EQ(CurrentLogin::instance().get().loginKind, 2);
    ASSERT_EQ(userServer.authorizations().size(), 1u);
    EXPECT_EQ(userServer.authorizations()[0].host, "sso-host");
    EXPECT_EQ(userServer.authorizations()[0].request.description, "UserServerClient");
}

// ---- Logout and late completions

TEST_F(CtrlLoginTest, LogoutAfterAPasswordLoginAsksNoProvider)
{
    // A user without a token, the state a password login leaves. With no token, logout has no
    // reason to ask a provider.
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.host = "user-server";
        record.userName = "op";
        record.userId = "u";
    });
    ctrl->logout();
    EXPECT_TRUE(userServer.providerHosts().empty());
    EXPECT_EQ(CurrentLogin::instance().get().userName, "");
    // Logout leaves kind 1 behind, while showing the login again sets 0.
    EXPECT_EQ(CurrentLogin::instance().get().loginKind, 1);
    EXPECT_EQ(results, std::vector<int>{2});
}

// The host comes from the login record, so it has to be read before logout empties that record.
TEST_F(CtrlLoginTest, LogoutWithATokenAsksTheProviderOfTheLoginsHost)
{
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.host = "token-server";
        record.token = "t";
        record.loginKind = 4;
    });
    ctrl->logout();  // the provider's oidc flag is off: nothing is opened
    EXPECT_EQ(userServer.providerHosts(), std::vector<std::string>{"token-server"});
    EXPECT_EQ(CurrentLogin::instance().get().token, "");
    EXPECT_EQ(results, std::vector<int>{2});
}

// Puts two logins on their way, one from the window and one automatic, and logs out while the
// first is held in the service. Both still finish there, but their completions must not bring the
// user back.
TEST_F(CtrlLoginTest, ALoginQueuedBeforeALogoutCompletesIntoNothing)
{
    userServer.answer = [](const ScriptedAuthService::Login& login) -> std::optional<AuthenticationResponse> {
        return acceptedAnswer("uid-late", "Late", login.host);
    };
    userServer.hold();
    auto outcome = std::make_shared<CtrlTestOutcome>();
    ctrl->window().showLogin(LoginCredentials("https", "h", "op", "pw", ""), LoginWindow::kManual);
    ctrl->authenticate(
        passwordRequest("op", "pw"), [outcome](const AuthenticationResponse&) { outcome->succeeded = true; },
        [outcome](LoginErrorType error) { outcome->error = static_cast<int>(error); });
    ctrl->autoLogin(LoginCredentials("https", "auto-host", "op", "pw", ""));
    // Makes sure the first login has really reached the service, so that the logout overtakes a
    // running login and not just a waiting one.
    ASSERT_TRUE(userServer.waitForLogins(1));
    ctrl->logout();
    userServer.release();
    // Waits for both completions to have run. The checks below say that nothing happened, which
    // would mean nothing if the completions were still waiting.
    ASSERT_TRUE(login_test::runUntil([this] { return poster.ran() == 2; }));
    EXPECT_FALSE(outcome->done()) << "neither callback runs for a login the logout overtook";
    EXPECT_EQ(CurrentLogin::instance().get().userId, "") << "the logout stays in force";
    EXPECT_TRUE(userServer.authorizations().empty());
    EXPECT_EQ(results, std::vector<int>{2});
}

// The completion is posted while the controller is being destroyed and runs when it no longer
// exists; it must then touch neither the callbacks nor the record.
TEST_F(CtrlLoginTest, CompletionsAfterTheControllerIsGoneAreDropped)
{
    userServer.answer = [](const ScriptedAuthService::Login& login) -> std::optional<AuthenticationResponse> {
        return acceptedAnswer("uid-gone", "Gone", login.host);
    };
    auto outcome = std::make_shared<CtrlTestOutcome>();
    userServer.hold();
    ctrl->authenticate(
        passwordRequest("op", "pw"), [outcome](const AuthenticationResponse&) { outcome->succeeded = true; },
        [outcome](LoginErrorType error) { outcome->error = static_cast<int>(error); });
    ASSERT_TRUE(userServer.waitForLogins(1));
    // Has to come before the reset, which waits for the running job: with the service still held,
    // that job could not end.
    userServer.release();
    ctrl.reset();  // runs the queued job to its end; its completion is posted
    EXPECT_EQ(poster.posted(), 1);
    // Events are processed only now, after the destruction, so this is the moment at which the
    // completion meets the missing controller.
    ASSERT_TRUE(login_test::runUntil([this] { return poster.ran() == 1; }));
    EXPECT_FALSE(outcome->done());
    EXPECT_EQ(CurrentLogin::instance().get().userId, "");
}

// With no poster there is no way back to the UI thread. The login is still made, but its
// completion is given up and not run on the worker instead.
TEST_F(CtrlLoginTest, WithoutAPosterTheCompletionIsDropped)
{
    setMessagePoster(nullptr);
    userServer.answer = [](const ScriptedAuthService::Login& login) -> std::optional<AuthenticationResponse> {
        return acceptedAnswer("u", "n", login.host);
    };
    ctrl->autoLogin(LoginCredentials("https", "h", "op", "pw", ""));
    ctrl.reset();
    // Gives a completion that was queued after all the chance to run, so that the checks below
    // would notice it.
    QCoreApplication::processEvents();
    EXPECT_EQ(userServer.logins().size(), 1u);
    EXPECT_EQ(CurrentLogin::instance().get().userId, "");
    EXPECT_TRUE(results.empty());
    // Puts the fixture's poster back, so that the test is torn down in the state in which it was
    // set up.
    setMessagePoster(&poster);
}

// ---- Showing the login again

TEST_F(CtrlLoginTest, ShowLoginAgainChangesOnlyTheTokenAndTheKind)
{
    // The window must be filled from the remembered login, so the current record gets different
    // values to tell the two apart.
    remembered.host = "remembered-host";
    remembered.username = "op";
    remembered.password = "pw";
    options.set(ClientOption::EnableDualLogin, true);
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.host = "h";
        record.userName = "still";
        record.token = "t";
        record.loginKind = 4;
    });
    ctrl->showLoginAgain();
    const CurrentLogin::Record record = CurrentLogin::instance().get();
    EXPECT_EQ(record.token, "");
    EXPECT_EQ(record.loginKind, 0);
    // User and host stay in the record, unlike after a logout, which empties the user name.
    EXPECT_EQ(record.userName, "still");
    EXPECT_EQ(record.host, "h");
    ASSERT_TRUE(ctrl->window().isVisible());
    EXPECT_EQ(ctrl->window().mode(), LoginWindow::kDualLogin);
    EXPECT_EQ(ctrl->window().host(), "remembered-host");
    // Here the dual login window keeps the remembered user, while startLogin opens it with an
    // empty name.
    EXPECT_EQ(ctrl->window().username(), "op");
    EXPECT_EQ(ctrl->window().password(), "pw");
    EXPECT_TRUE(userServer.logins().empty()) << "no automatic login here";
}

// Restarting reports the logout and then makes the first login decision again, where the user
// "system" outranks the automatic login that is switched on.
TEST_F(CtrlLoginTest, RestartWithTheRemoteLoginUserShowsNothing)
{
    remembered.username = "system";
    options.set(ClientOption::AutoAdminLogon, true);
    CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.userName = "op"; });
    ctrl->restartLogin();
    EXPECT_EQ(results, std::vector<int>{2});
    EXPECT_FALSE(ctrl->window().isVisible());
    // Lets a login that was queued by mistake finish first, so that the empty list really means
    // none was made.
    ctrl.reset();
    EXPECT_TRUE(userServer.logins().empty());
}

// Covers what the REST client asks of the controller: a log level, a way to run work on the UI
// thread and the connection data of the current login.
TEST_F(CtrlLoginTest, ConnectionHandlerOfTheRestClient)
{
    EXPECT_EQ(ctrl->logLevel(), 5);
    bool ran = false;
    ctrl->post([&ran] { ran = true; });
    EXPECT_FALSE(ran) << "posted, not run at once";
    ASSERT_TRUE(login_test::runUntil([&ran] { return ran; }));
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.userName = "op";
        // Encrypted, as a login would store it; connectionInfo has to hand out the clear "pw".
        // Should the encryption fail, the credential is empty and the password check below fails.
        record.credential = crypto::encrypt("pw").value_or("");
        record.host = "h";
    });
    const auto info = ctrl->connectionInfo();
    EXPECT_EQ(info.rest.host, "h");
    EXPECT_EQ(info.rest.user, "op");
    EXPECT_EQ(info.rest.password, "pw");
}

}  // namespace
