// The login window against a scripted handler: its pages, the three modes, Return and Enter, the two
// timers, the dual login, the settings page, the language and the placement. The form's widgets are
// reached by their object names, as the style sheet and the tests of the form do.
#include "client/login/window/login_window.h"

#include "client/login/domain/domain_login.h"
#include "client/login/records/login_credentials.h"
#include "client/login/window/login_enterprise_result.h"
#include "client/widgets/session/demonstration_site.h"
#include "common/http/login/http_current_login.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/os/os_utilities.h"
#include "tests/foundation/crypto_test_keys.h"
#include "tests/login/login_test_support.h"
#include "tests/peers/netns_runner.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::network::AuthenticationRequest;
using vms_common::network::AuthenticationResponse;

template <typename T>
T* windowChild(LoginWindow& window, const char* name)
{
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

class LoginWindowTest : public login_test::WithApp, public ::testing::Test {
protected:
    LoginWindowTest() { CurrentLogin::instance().reset(); }
    ~LoginWindowTest() override { CurrentLogin::instance().reset(); }

    template <typename T>
    T* child(const char* name)
    {
        return windowChild<T>(*window, name);
    }
    QWidget* loginPage() { return child<QStackedWidget>("loginStackedWidget")->currentWidget(); }
    std::string pageName() { return loginPage()->objectName().toStdString(); }
    QLabel* label(const char* name) { return child<QLabel>(name); }
    void type(const char* name, const QString& text) { child<QLineEdit>(name)->setText(text); }
    // A key press as the window system delivers it; true when something took it.
    bool press(const char* name, int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        return QApplication::sendEvent(child<QLineEdit>(name), &event) && event.isAccepted();
    }
    void click(const char* name) { child<QPushButton>(name)->click(); }
    void fire(const char* timer) { ASSERT_TRUE(QMetaObject::invokeMethod(child<QTimer>(timer), "timeout")); }
    QString shownError(const char* name)
    {
        QLabel* shown = label(name);
        return shown->isVisibleTo(window.get()) ? shown->text() : QString();
    }

    // The first-user page of the mode, for a host that answers.
    void toFirstUser(int mode, const std::string& user = "op", const std::string& password = "pw")
    {
        window->showLogin(LoginCredentials("https", "user-server", user, password, ""), mode);
        click("checkHost");
        ASSERT_EQ(pageName(), "firstLogin");
    }

    static AuthenticationResponse answer(const std::string& userId, const std::string& name, bool isAdmin = false)
    {
        AuthenticationResponse response = login_test::acceptedAnswer(userId, name, "user-server", isAdmin);
        response.port = 10000;
        return response;
    }

    vexor::test::TempDir keyFolder;
    vexor::test::ScopedTestKeyFile keys{keyFolder};
    login_test::LoginOptions options;
    login_test::DomainConfig domain{false};
    login_test::ScriptedWindowHandler handler;
    std::unique_ptr<LoginWindow> window = std::make_unique<LoginWindow>(&handler);
};

// ---- The form

TEST_F(LoginWindowTest, FormAsBuilt)
{
    EXPECT_EQ(window->objectName(), "LoginWindow");
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->isWindow());
    auto* central = child<QStackedWidget>("centralStackedWidget");
    auto* pages = child<QStackedWidget>("loginStackedWidget");
    ASSERT_EQ(central->count(), 2);
    EXPECT_EQ(central->widget(0)->objectName(), "pageLogin");
    EXPECT_EQ(central->widget(1)->objectName(), "pageSettings");
    EXPECT_EQ(central->currentIndex(), 0);
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->widget(0)->objectName(), "hostPage");
    EXPECT_EQ(pages->widget(1)->objectName(), "firstLogin");
    EXPECT_EQ(pages->widget(2)->objectName(), "secondLogin");
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(label("label_Or")->text(), "Or") << "untranslated until the first language change";
    EXPECT_EQ(label("host_error")->property("type").toString(), "error");
    EXPECT_EQ(label("first_user_error")->property("type").toString(), "error");
    EXPECT_EQ(label("second_user_error")->property("type").toString(), "error");
    EXPECT_TRUE(child<QPushButton>("checkHost")->isDefault());
    EXPECT_EQ(child<QPushButton>("close")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(child<QLineEdit>("password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(child<QLineEdit>("username")->echoMode(), QLineEdit::Normal);
    for (const char* name : {"host", "username", "password", "usernameAdmin", "passwordAdmin", "preferredHost",
                             "preferredUsername", "preferredPassword"}) {
        EXPECT_TRUE(child<QLineEdit>(name)->property("zadozaruv").toBool()) << name;
    }
    EXPECT_TRUE(child<QGroupBox>("loginOptions")->property("zadozaruv").toBool());
    EXPECT_TRUE(child<QRadioButton>("none")->isChecked());
    // Tab order from the host field on, as the form sets it (widgets that take no focus are skipped).
    QWidget* focus = child<QLineEdit>("host");
    std::vector<std::string> order;
    while (order.size() < 5) {
        focus = focus->nextInFocusChain();
        if (focus->focusPolicy() & Qt::TabFocus) {
            order.push_back(focus->objectName().toStdString());
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"checkHost", "username", "password", "first_user_authenticate",
                                               "usernameAdmin"}));
}

// A run started with "-demo" says so in the window's title, also after the language changed; a normal run
// keeps the form's title.
TEST_F(LoginWindowTest, TitleNamesTheDemonstrationSite)
{
    EXPECT_EQ(window->windowTitle(), "Vexor Client Login");
    setDemonstrationSite(true);
    const LoginWindow demo(&handler);
    LoginWindow changed(&handler);
    for (int i = 0; i < 2; ++i) {
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(&changed, &change);
    }
    setDemonstrationSite(false);
    EXPECT_EQ(demo.windowTitle(), QString::fromUtf8("Vexor Client Login \xE2\x80\x94 demonstration site"));
    EXPECT_EQ(changed.windowTitle(), QString::fromUtf8("Vexor Client Login \xE2\x80\x94 demonstration site"))
        << "each change starts from the form's own title";
    EXPECT_EQ(demonstrationSiteTitleSuffix(), "");
    EXPECT_EQ(window->windowTitle(), "Vexor Client Login");
}

TEST_F(LoginWindowTest, LanguageListSortedWithEnglishCurrent)
{
    auto* languages = child<QComboBox>("languages");
    std::vector<std::string> keys;
    for (int i = 0; i < languages->count(); ++i) {
        keys.push_back(languages->itemData(i).toString().toStdString());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Cesky", "Deutsch", "English", "Spanish", "Francais", "Italia",
                                              "Nederlands", "Polski", "Brasil", "Turkish", "Russian", "Arabic", "Thai",
                                              "Chinese", "Taiwan"}));
    EXPECT_EQ(languages->currentData().toString(), "English");
    EXPECT_EQ(languages->styleSheet(), "QComboBox QAbstractItemView::item { min-height: 35px; min-width: 50px; }");
    EXPECT_EQ(ClientEnvironment::instance().options.getString(ClientOption::DefaultLanguage), "")
        << "building the list changes no setting";
}

// ---- Host page

TEST_F(LoginWindowTest, HostPageNextReturnAndInvalidHost)
{
    handler.provider.enabled.oidc = true;
    window->showLogin(LoginCredentials("https", "typed-host", "", "", ""), LoginWindow::kManual);
    EXPECT_EQ(pageName(), "hostPage");
    handler.hostAnswers = false;
    click("checkHost");
    EXPECT_EQ(pageName(), "hostPage");
    EXPECT_EQ(shownError("host_error"), "The host you entered is invalid.");
    type("host", "other-host");
    EXPECT_EQ(shownError("host_error"), "") << "typing hides the error";

    handler.hostAnswers = true;
    EXPECT_TRUE(press("host", Qt::Key_Enter)) << "Return and Enter are the window's";
    EXPECT_EQ(pageName(), "firstLogin");
    EXPECT_EQ(label("host_info")->text(), "other-host");
    EXPECT_TRUE(child<QWidget>("enterprise_sso")->isVisibleTo(window.get()));
    EXPECT_EQ(handler.checkedHosts, (std::vector<std::string>{"typed-host", "other-host"}));

    click("back_to_host");
    EXPECT_EQ(pageName(), "hostPage");
    handler.provider.enabled.oidc = false;
    click("checkHost");
    EXPECT_FALSE(child<QWidget>("enterprise_sso")->isVisibleTo(window.get()));
}

// ---- First user, by mode

struct ModeCase {
    const char* name;
    int mode;
    bool isAdmin;
    bool secondPage;  // the first user needs a second one
};

class LoginWindowModes : public LoginWindowTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(LoginWindowModes, FirstUserAccepted)
{
    const ModeCase& c = GetParam();
    toFirstUser(c.mode);
    click("first_user_authenticate");
    ASSERT_EQ(handler.calls.size(), 1u);
    const AuthenticationRequest& request = handler.calls[0].request;
    EXPECT_EQ(request.host, "user-server");
    EXPECT_EQ(request.username, "op");
    EXPECT_EQ(request.password, "pw");
    EXPECT_EQ(request.connectionType, 2);
    EXPECT_EQ(request.loginKind, 2);
    EXPECT_FALSE(child<QWidget>("pageLogin")->isEnabled()) << "disabled while the request runs";
    handler.calls[0].onSuccess(answer("uid-1", "First", c.isAdmin));
    EXPECT_TRUE(child<QWidget>("pageLogin")->isEnabled());
    if (c.secondPage) {
        EXPECT_TRUE(handler.accepted.empty());
        EXPECT_EQ(pageName(), "secondLogin");
        EXPECT_EQ(label("firstUserInfo")->text(), "First on user-server");
        EXPECT_EQ(shownError("second_user_error"), "Dual login required for previous user.");
        EXPECT_TRUE(child<QTimer>("dualLoginTimer")->isActive());
        EXPECT_EQ(child<QTimer>("dualLoginTimer")->interval(), 30000);
    } else {
        ASSERT_EQ(handler.accepted.size(), 1u);
        EXPECT_EQ(handler.accepted[0].userId, "uid-1");
        EXPECT_NE(pageName(), "secondLogin");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginWindowModes,
                         ::testing::Values(ModeCase{"Manual", 0, false, false},
                                           ModeCase{"AutomaticRetry", 1, false, false},
                                           ModeCase{"Dual", 2, false, true},
                                           ModeCase{"DualAdministrator", 2, true, false}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(LoginWindowTest, ReturnOnADisabledNextDoesNothing)
{
    toFirstUser(LoginWindow::kManual, "op", "");
    // The button keeps the state it had until a field of the page is edited.
    type("password", "x");
    type("password", "");
    EXPECT_FALSE(child<QPushButton>("first_user_authenticate")->isEnabled()) << "user name without password";
    QSignalSpy returned(child<QLineEdit>("username"), &QLineEdit::returnPressed);
    EXPECT_TRUE(press("username", Qt::Key_Return));
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(returned.count(), 0) << "the key never reaches the line edit";
    type("password", "pw");
    EXPECT_TRUE(child<QPushButton>("first_user_authenticate")->isEnabled());
    EXPECT_TRUE(press("password", Qt::Key_Return));
    EXPECT_EQ(handler.calls.size(), 1u);
}

TEST_F(LoginWindowTest, FailuresShowOnTheVisiblePage)
{
    toFirstUser(LoginWindow::kManual);
    click("first_user_authenticate");
    handler.calls[0].onError(LoginErrorType::InvalidCredentials);
    EXPECT_EQ(shownError("first_user_error"), "The credentials you entered are invalid.");
    EXPECT_TRUE(child<QWidget>("pageLogin")->isEnabled());
    type("username", "op2");
    EXPECT_EQ(shownError("first_user_error"), "") << "editing hides it";
    click("first_user_authenticate");
    handler.calls[1].onError(LoginErrorType::PasswordChanged);
    EXPECT_EQ(shownError("first_user_error"), "") << "4 has no text";
}

// A host check does not hold the window: Next is disabled and the busy mark turns until the answer comes,
// and keys typed meanwhile go to the page that follows, as they would have with the page already there.
TEST_F(LoginWindowTest, AHostCheckHoldsNothingAndTheKeysTypedMeanwhileGoOn)
{
    handler.holdHostChecks = true;
    window->showLogin(LoginCredentials("https", "slow-host", "", "", ""), LoginWindow::kManual);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 10000));
    child<QLineEdit>("host")->setFocus();
    EXPECT_TRUE(press("host", Qt::Key_Return));
    ASSERT_EQ(handler.heldChecks.size(), 1U);
    EXPECT_TRUE(window->checkingHost());
    EXPECT_FALSE(child<QPushButton>("checkHost")->isEnabled());
    EXPECT_TRUE(child<QWidget>("hostBusy")->isVisible());
    EXPECT_EQ(pageName(), "hostPage");
    // The user types on at once: the user name, a Tab and the password.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("op"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("pw"));
    EXPECT_EQ(window->host(), "slow-host") << "nothing typed meanwhile lands in the host";
    click("checkHost");
    EXPECT_EQ(handler.heldChecks.size(), 1U) << "no second check while one runs";

    handler.answerHostCheck(true);
    EXPECT_EQ(pageName(), "firstLogin");
    EXPECT_FALSE(window->checkingHost());
    EXPECT_FALSE(child<QWidget>("hostBusy")->isVisible());
    EXPECT_TRUE(child<QPushButton>("checkHost")->isEnabled());
    ASSERT_TRUE(login_test::runUntil([this] { return window->password() == "pw"; }, 10000ms)) << window->password();
    EXPECT_EQ(window->username(), "op");
}

// An answer that comes after the window was shown again belongs to nothing on it.
TEST_F(LoginWindowTest, AnAnswerAfterTheWindowWasShownAgainIsDropped)
{
    handler.holdHostChecks = true;
    window->showLogin(LoginCredentials("https", "slow-host", "", "", ""), LoginWindow::kManual);
    click("checkHost");
    window->showLogin(LoginCredentials("https", "next-host", "", "", ""), LoginWindow::kManual);
    EXPECT_FALSE(window->checkingHost());
    EXPECT_TRUE(child<QPushButton>("checkHost")->isEnabled());
    handler.answerHostCheck(true);
    EXPECT_EQ(pageName(), "hostPage");
    EXPECT_EQ(label("host_info")->text().toStdString(), "") << "the late answer named no page";
}

// A wrong password: the window says so, keeps the user name, and the password is typed again at once.
TEST_F(LoginWindowTest, WrongCredentialsKeepTheUserAndPutTheFocusOnThePassword)
{
    toFirstUser(LoginWindow::kManual, "operator", "wrong-one");
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 10000));
    click("first_user_authenticate");
    EXPECT_TRUE(child<QWidget>("loginBusy")->isVisible()) << "the login's request runs";
    handler.calls[0].onError(LoginErrorType::InvalidCredentials);
    EXPECT_FALSE(child<QWidget>("loginBusy")->isVisible());
    EXPECT_EQ(shownError("first_user_error"), "The credentials you entered are invalid.");
    EXPECT_EQ(window->username(), "operator");
    ASSERT_TRUE(login_test::runUntil([this] { return child<QLineEdit>("password")->hasFocus(); }, 5000ms));
    QTest::keyClicks(child<QLineEdit>("password"), QStringLiteral("right-one"));
    EXPECT_EQ(window->password(), "right-one") << "typing replaces the wrong password";
}

// The user server refused the user-server link: the first-user page of the host with the user name kept,
// an empty password with the focus, and the server's reason.
TEST_F(LoginWindowTest, ARefusalShowsTheServersReasonOnTheFirstUserPage)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 10000));
    window->showRefusal(LoginCredentials("https", "127.0.0.1", "demo-admin", "", ""), "access denied");
    EXPECT_EQ(pageName(), "firstLogin");
    EXPECT_EQ(label("host_info")->text(), "127.0.0.1");
    EXPECT_EQ(window->username(), "demo-admin");
    EXPECT_EQ(window->password(), "");
    EXPECT_EQ(shownError("first_user_error"), "The user server did not let this user in.\naccess denied");
    EXPECT_TRUE(login_test::runUntil([this] { return child<QLineEdit>("password")->hasFocus(); }, 5000ms));
    // A reason is text, never markup; a long one is cut.
    window->showRefusal(LoginCredentials("https", "127.0.0.1", "demo-admin", "", ""),
                        "<b>bold</b>" + std::string(1000, 'x'));
    EXPECT_EQ(label("first_user_error")->textFormat(), Qt::PlainText);
    EXPECT_LE(shownError("first_user_error").size(), 260);
}

// ---- Second user

class LoginWindowDual : public LoginWindowTest {
protected:
    void SetUp() override
    {
        toFirstUser(LoginWindow::kDualLogin, "first", "first-pw");
        click("first_user_authenticate");
        // The controller records the first user before the window gets the answer.
        first = answer("uid-1", "First");
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.userId = "uid-1";
            record.userName = "First";
        });
        handler.calls[0].onSuccess(first);
        ASSERT_EQ(pageName(), "secondLogin");
    }
    void secondUser(const std::string& user, const std::string& password)
    {
        type("usernameAdmin", QString::fromStdString(user));
        type("passwordAdmin", QString::fromStdString(password));
        click("second_user_authenticate");
    }
    AuthenticationResponse first;
};

TEST_F(LoginWindowDual, ConfirmedByASecondUser)
{
    secondUser("second", "second-pw");
    const AuthenticationRequest& request = handler.calls.back().request;
    EXPECT_EQ(request.username, "second");
    EXPECT_EQ(request.password, "second-pw");
    // The controller has recorded the second user by now; the window puts the first one back.
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.userId = "uid-2";
        record.userName = "Second";
        record.loginKind = 0;
    });
    handler.calls.back().onSuccess(answer("uid-2", "Second"));
    ASSERT_EQ(handler.accepted.size(), 1u);
    EXPECT_EQ(handler.accepted[0].userId, "uid-1");
    const CurrentLogin::Record record = CurrentLogin::instance().get();
    EXPECT_EQ(record.userId, "uid-1");
    EXPECT_EQ(record.userName, "First");
    EXPECT_EQ(record.host, "user-server");
    EXPECT_EQ(record.port, 10000);
    EXPECT_EQ(record.foreignKey, "fk-uid-1");
    EXPECT_EQ(crypto::decrypt(record.credential), "first-pw");
    EXPECT_EQ(record.loginKind, 1);
    EXPECT_FALSE(child<QTimer>("dualLoginTimer")->isActive());
    EXPECT_EQ(child<QLineEdit>("usernameAdmin")->text(), "");
}

TEST_F(LoginWindowDual, TheSameUserCannotConfirm)
{
    secondUser("first", "first-pw");
    handler.calls.back().onSuccess(answer("uid-1", "First"));
    EXPECT_TRUE(handler.accepted.empty());
    EXPECT_EQ(pageName(), "secondLogin");
    EXPECT_EQ(shownError("second_user_error"), "The second user can not be the same as the first.");
    EXPECT_EQ(child<QLineEdit>("usernameAdmin")->text(), "");
    EXPECT_EQ(child<QLineEdit>("passwordAdmin")->text(), "");
    EXPECT_FALSE(child<QPushButton>("second_user_authenticate")->isEnabled());
    EXPECT_TRUE(child<QTimer>("dualLoginTimer")->isActive()) << "the time for a second user keeps running";
    EXPECT_EQ(CurrentLogin::instance().get().userId, "uid-1");
}

TEST_F(LoginWindowDual, ARefusedSecondUserStaysOnThePage)
{
    secondUser("second", "wrong");
    handler.calls.back().onSuccess(AuthenticationResponse());
    EXPECT_TRUE(handler.accepted.empty());
    EXPECT_EQ(pageName(), "secondLogin");
    EXPECT_EQ(shownError("second_user_error"), "The credentials you entered are invalid.");
    EXPECT_FALSE(child<QTimer>("dualLoginTimer")->isActive());
    EXPECT_FALSE(child<QPushButton>("second_user_authenticate")->isEnabled());
    type("usernameAdmin", "x");
    EXPECT_FALSE(child<QPushButton>("second_user_authenticate")->isEnabled()) << "until both fields have text";
    type("passwordAdmin", "y");
    EXPECT_TRUE(child<QPushButton>("second_user_authenticate")->isEnabled());
}

TEST_F(LoginWindowDual, TimeOutGoesBackToAnEmptyFirstUserPage)
{
    type("usernameAdmin", "late");
    fire("dualLoginTimer");
    EXPECT_EQ(pageName(), "firstLogin");
    for (const char* name : {"username", "password", "usernameAdmin", "passwordAdmin"}) {
        EXPECT_EQ(child<QLineEdit>(name)->text(), "") << name;
    }
    EXPECT_FALSE(child<QPushButton>("first_user_authenticate")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("second_user_authenticate")->isEnabled());
    EXPECT_FALSE(child<QTimer>("dualLoginTimer")->isActive());
    EXPECT_EQ(shownError("first_user_error"), "");
    // The first user was never confirmed: nobody counts as logged in.
    EXPECT_EQ(CurrentLogin::instance().get().userId, "");
}

TEST_F(LoginWindowDual, BackToTheFirstUserGivesTheDualLoginUp)
{
    EXPECT_TRUE(child<QTimer>("dualLoginTimer")->isActive());
    click("back_to_first_user");
    EXPECT_EQ(pageName(), "firstLogin");
    EXPECT_FALSE(child<QTimer>("dualLoginTimer")->isActive());
    EXPECT_EQ(CurrentLogin::instance().get().userId, "");
}

TEST_F(LoginWindowDual, EditingTheSecondUserRestartsItsTime)
{
    QTimer* timer = child<QTimer>("dualLoginTimer");
    timer->stop();
    type("usernameAdmin", "s");
    EXPECT_TRUE(timer->isActive());
}

// ---- Automatic retry (mode 1)

TEST_F(LoginWindowTest, AutomaticRetryEverySixSecondsUntilTheSettingsPage)
{
    handler.hostAnswers = false;
    window->showLogin(LoginCredentials("https", "silent-host", "op", "pw", ""), LoginWindow::kAutomaticRetry);
    QTimer* retry = child<QTimer>("retryTimer");
    EXPECT_TRUE(retry->isActive());
    EXPECT_EQ(retry->interval(), 6000);
    for (int attempt = 0; attempt < 3; ++attempt) {
        fire("retryTimer");
        EXPECT_EQ(shownError("host_error"), "The host you entered is invalid.") << attempt;
        EXPECT_TRUE(retry->isActive()) << attempt;
        EXPECT_TRUE(child<QWidget>("pageLogin")->isEnabled());
    }
    EXPECT_TRUE(handler.calls.empty());

    handler.hostAnswers = true;
    fire("retryTimer");
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_FALSE(retry->isActive()) << "stopped while the attempt runs";
    handler.calls[0].onError(LoginErrorType::InvalidCredentials);
    EXPECT_TRUE(retry->isActive()) << "a failed attempt tries again";
    click("gotoSettings");
    EXPECT_FALSE(retry->isActive());
    EXPECT_EQ(child<QStackedWidget>("centralStackedWidget")->currentWidget()->objectName(), "pageSettings");

    // Success ends the retries without a dual-login check.
    window->showLogin(LoginCredentials("https", "h", "op", "pw", ""), LoginWindow::kAutomaticRetry);
    fire("retryTimer");
    handler.calls.back().onSuccess(answer("uid", "Op"));
    EXPECT_EQ(handler.accepted.size(), 1u);
    EXPECT_FALSE(retry->isActive());
}

TEST_F(LoginWindowTest, SingleSignOnFillsTheDesktopUser)
{
    login_test::DomainConfig joined(true);
    LoginWindowSettings settings;
    settings.sso = true;
    window->setSettings(settings);
    window->showLogin(LoginCredentials("https", "h", "typed", "typed-pw", ""), LoginWindow::kManual);
    EXPECT_EQ(window->username(), kova::userName());
    EXPECT_EQ(window->password(), "");
    EXPECT_FALSE(child<QLineEdit>("username")->isEnabled());
    click("checkHost");
    type("username", QString::fromStdString(kova::userName()));  // an edit judges the button again
    EXPECT_TRUE(child<QPushButton>("first_user_authenticate")->isEnabled()) << "no password needed";
}

// ---- Settings page

TEST_F(LoginWindowTest, SettingsPageShowsTheRecord)
{
    LoginWindowSettings settings;
    settings.preferredHost = "10.1.2.3";
    settings.preferredUsername = "op";
    settings.preferredPassword = "pw";
    settings.videowall = true;
    settings.autoStart = true;
    settings.autoSignin = true;
    settings.hostFixed = true;
    window->setSettings(settings);
    EXPECT_EQ(child<QLineEdit>("preferredHost")->text(), "10.1.2.3");
    EXPECT_TRUE(child<QCheckBox>("videowall")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("autoStart")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("autoSignin")->isChecked());
    EXPECT_TRUE(child<QLineEdit>("host")->isReadOnly());

    // Under dual login nothing of the default login can be edited, and neither automatic nor single sign-on
    // applies.
    settings.dualLogin = true;
    settings.hostFixed = false;
    settings.sso = false;
    window->setSettings(settings);
    EXPECT_EQ(child<QLineEdit>("preferredHost")->text(), "");
    for (const char* name : {"preferredHost", "preferredUsername", "preferredPassword"}) {
        EXPECT_FALSE(child<QLineEdit>(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(child<QRadioButton>("sso")->isEnabled());
    EXPECT_FALSE(child<QRadioButton>("autoSignin")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("none")->isChecked());
    EXPECT_FALSE(child<QLineEdit>("host")->isReadOnly());
}

struct AutoSigninCase {
    const char* name;
    const char* host;
    const char* user;
    const char* password;
    bool allowed;
};

class LoginWindowAutoSignin : public LoginWindowTest, public ::testing::WithParamInterface<AutoSigninCase> {};

TEST_P(LoginWindowAutoSignin, OnlyForAnAddressOrThisMachine)
{
    const AutoSigninCase& c = GetParam();
    LoginWindowSettings settings;
    settings.autoSignin = true;
    settings.preferredHost = "127.0.0.1";
    settings.preferredUsername = "op";
    settings.preferredPassword = "pw";
    window->setSettings(settings);
    auto* autoSignin = child<QRadioButton>("autoSignin");
    ASSERT_TRUE(autoSignin->isChecked());
    type("preferredUsername", c.user);
    type("preferredPassword", c.password);
    type("preferredHost", c.host);
    EXPECT_EQ(autoSignin->isEnabled(), c.allowed);
    EXPECT_EQ(autoSignin->isChecked(), c.allowed) << "refused: also unchecked";
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginWindowAutoSignin,
                         ::testing::Values(AutoSigninCase{"Loopback", "localhost", "op", "pw", true},
                                           AutoSigninCase{"DottedAddress", "192.168.17.4", "op", "pw", true},
                                           AutoSigninCase{"HostName", "server.site", "op", "pw", false},
                                           AutoSigninCase{"AllZeros", "0.0.0.0", "op", "pw", false},
                                           AutoSigninCase{"Broadcast", "255.255.255.255", "op", "pw", false},
                                           AutoSigninCase{"ThreeParts", "10.0.1", "op", "pw", false},
                                           AutoSigninCase{"NoUser", "10.0.0.1", "", "pw", false},
                                           AutoSigninCase{"NoPassword", "10.0.0.1", "op", "", false}),
                         [](const ::testing::TestParamInfo<AutoSigninCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(LoginWindowTest, ApplyingTheSettingsPage)
{
    ClientEnvironment::instance().host = "cmd-host";
    window->showLogin(LoginCredentials("https", "old", "", "", ""), LoginWindow::kManual);
    click("gotoSettings");
    type("preferredHost", "10.0.0.9");
    type("preferredUsername", "op");
    type("preferredPassword", "pw");
    child<QCheckBox>("videowall")->setChecked(true);
    child<QRadioButton>("sso")->setChecked(true);
    click("applySettings");
    ASSERT_EQ(handler.saved.size(), 1u);
    const LoginWindowSettings& saved = handler.saved[0];
    EXPECT_EQ(saved.preferredHost, "10.0.0.9");
    EXPECT_EQ(saved.preferredUsername, "op");
    EXPECT_EQ(saved.preferredPassword, "pw");
    EXPECT_TRUE(saved.videowall);
    EXPECT_TRUE(saved.sso);
    EXPECT_FALSE(saved.autoSignin);
    EXPECT_FALSE(saved.dualLogin);
    EXPECT_EQ(saved.screenIndex, -1);
    EXPECT_EQ(saved.commandLineHost, "cmd-host");
    // The command-line host wins over the default host; the page checks it at once.
    EXPECT_EQ(window->host(), "cmd-host");
    EXPECT_EQ(handler.checkedHosts.back(), "cmd-host");
    EXPECT_EQ(child<QStackedWidget>("centralStackedWidget")->currentWidget()->objectName(), "pageLogin");
    EXPECT_EQ(pageName(), "firstLogin");
    EXPECT_EQ(window->username(), "op");

    ClientEnvironment::instance().host.clear();
    handler.hostAnswers = false;
    click("gotoSettings");
    click("applySettings");
    EXPECT_EQ(window->host(), "10.0.0.9");
    EXPECT_EQ(pageName(), "hostPage");
    EXPECT_EQ(shownError("host_error"), "The host you entered is invalid.");
}

// ---- Closing, enterprise results, language, placement

TEST_F(LoginWindowTest, ClosingAsksTheHandlerAndKeepsTheWindow)
{
    window->showLogin(LoginCredentials("https", "h", "", "", ""), LoginWindow::kManual);
    click("close");
    EXPECT_EQ(handler.closed, 0) << "the close request is posted";
    ASSERT_TRUE(login_test::runUntil([this] { return handler.closed == 1; }));
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_EQ(handler.closed, 2);
    EXPECT_TRUE(window->isVisible());
}

struct EnterpriseCase {
    const char* name;
    const char* result;
    bool login;
    bool failed;
    const char* detail;
};

class LoginEnterpriseResult : public ::testing::TestWithParam<EnterpriseCase> {};

TEST_P(LoginEnterpriseResult, ReadAsTheWindowShowsIt)
{
    const EnterpriseCase& c = GetParam();
    const EnterpriseLoginOutcome outcome = readEnterpriseLoginResult(nlohmann::json::parse(c.result));
    EXPECT_EQ(outcome.idToken.has_value(), c.login);
    EXPECT_EQ(outcome.failed, c.failed);
    EXPECT_EQ(outcome.detail, c.detail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginEnterpriseResult,
    ::testing::Values(EnterpriseCase{"Token", R"({"id_token": "t"})", true, false, ""},
                      EnterpriseCase{"Error", R"({"error": "User aborted authentication"})", false, true,
                                     "User aborted authentication"},
                      EnterpriseCase{"Both", R"({"id_token": "t", "error": "late"})", true, true, "late"},
                      EnterpriseCase{"Neither", R"({"access_token": "a"})", false, false, ""},
                      EnterpriseCase{"NotAnObject", R"(["id_token"])", false, false, ""},
                      EnterpriseCase{"TokenNotText", R"({"id_token": 5})", false, true, ""},
                      EnterpriseCase{"ErrorNotText", R"({"error": {"code": 1}})", false, true, ""},
                      EnterpriseCase{"NullToken", R"({"id_token": null})", false, true, ""}),
    [](const ::testing::TestParamInfo<EnterpriseCase>& info) { return std::string(info.param.name); });

// The enterprise flow waits on the UI thread and keeps events flowing meanwhile; its redirect listener takes
// the fixed port 10003, so the attempt runs in a network namespace of its own. The browser only notes its
// starts: the attempt waits until it is aborted.
class LoginWindowEnterprise_netns : public LoginWindowTest {};

TEST_F(LoginWindowEnterprise_netns, NoRetryAndNoSecondStartWhileTheFlowWaits)
{
    vexor::test::TempDir browserFolder;
    const std::string browser = browserFolder.file("browser.sh");
    vexor::test::writeFile(browser, "#!/bin/sh\necho \"$@\" >>'" + browserFolder.file("starts.log") + "'\n");
    ::chmod(browser.c_str(), 0700);
    options.setText(ClientOption::EnterpriseLoginBrowser, browser);
    handler.provider.enabled.oidc = true;
    handler.provider.oidc.clientId = "vexor client";
    handler.provider.oidc.configuration.authorizationEndpoint = "http://127.0.0.1:9/authorize";
    handler.provider.oidc.configuration.tokenEndpoint = "http://127.0.0.1:9/token";
    const auto run = vexor::test::runInNetworkNamespace(
        [this, &browserFolder] {
            nlohmann::json report;
            window->showLogin(LoginCredentials("https", "user-server", "op", "pw", ""), LoginWindow::kAutomaticRetry);
            if (pageName() == "hostPage") {
                click("checkHost");
            }
            // A failed automatic attempt: the next one is due in six seconds.
            fire("retryTimer");
            if (!handler.calls.empty()) {
                handler.calls.back().onError(LoginErrorType::InvalidCredentials);
            }
            report["page"] = pageName();
            report["retryBefore"] = child<QTimer>("retryTimer")->isActive();
            QPushButton* start = child<QPushButton>("enterpriseSsoLogin");
            QPushButton* abort = child<QPushButton>("authorizationCodeFlowAbort");
            // Runs inside the flow's wait, on its first round of events.
            QTimer::singleShot(0, window.get(), [&] {
                report["inFlow"] = !start->isEnabled();
                report["retryDuring"] = child<QTimer>("retryTimer")->isActive();
                // A start that reaches the window while its flow waits (the button's signal as such).
                QMetaObject::invokeMethod(start, "clicked", Q_ARG(bool, false));
                report["abortEnabled"] = abort->isEnabled();
                report["errorDuring"] = shownError("first_user_error").toStdString();
                QMetaObject::invokeMethod(abort, "clicked", Q_ARG(bool, false));
            });
            start->click();
            report["error"] = shownError("first_user_error").toStdString();
            report["calls"] = handler.calls.size();
            std::string starts;
            login_test::runUntil(
                [&] {
                    starts = vexor::test::readFile(browserFolder.file("starts.log"));
                    return !starts.empty();
                },
                10s);
            report["browserStarts"] = std::count(starts.begin(), starts.end(), '\n');
            return report.dump();
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    const nlohmann::json report = nlohmann::json::parse(run.text, nullptr, false);
    ASSERT_TRUE(report.is_object()) << run.text;
    ASSERT_EQ(report["page"], "firstLogin") << run.text;
    ASSERT_TRUE(report["retryBefore"].get<bool>()) << "the precondition: an automatic attempt is due";
    ASSERT_TRUE(report.value("inFlow", false)) << run.text;
    EXPECT_FALSE(report["retryDuring"].get<bool>()) << "no automatic attempt inside the flow";
    EXPECT_TRUE(report["abortEnabled"].get<bool>()) << "the second start left the first flow's Abort alone";
    EXPECT_EQ(report["errorDuring"], "") << "the second start was ignored, not run and failed";
    EXPECT_EQ(report["error"], "Enterprise authentication failed\nUser aborted authentication");
    EXPECT_EQ(report["calls"], 1) << "only the failed automatic attempt asked the handler";
    EXPECT_EQ(report["browserStarts"], 1);
}

TEST_F(LoginWindowTest, LanguageChangeRetranslates)
{
    const char* binary = std::getenv("VEXOR_BINARY_DIR");
    ClientEnvironment::instance().directories.translationsDirectory =
        std::string(binary ? binary : ".") + "/tests/login_translations/";
    auto* languages = child<QComboBox>("languages");
    languages->setCurrentIndex(languages->findData(QStringLiteral("Deutsch")));
    EXPECT_EQ(ClientEnvironment::instance().options.getString(ClientOption::DefaultLanguage), "Deutsch");
    // The application posts the language change to its windows.
    ASSERT_TRUE(login_test::runUntil([this] { return child<QPushButton>("checkHost")->text() == "Weiter"; }));
    EXPECT_EQ(window->windowTitle(), "Vexor-Anmeldung");
    QLabel* orLabel = label("label_Or");
    EXPECT_EQ(orLabel->text(), "Oder auch");
    EXPECT_EQ(orLabel->minimumWidth(), QFontMetrics(orLabel->font()).boundingRect("Oder auch").width());
    // The style type of the error labels selects their style: a catalogue that translates "error" (this one
    // does) must not change it.
    for (const char* name : {"host_error", "first_user_error", "second_user_error"}) {
        EXPECT_EQ(label(name)->property("type").toString(), "error") << name;
    }
    EXPECT_EQ(languages->itemData(0).toString(), "Cesky") << "the list keeps its order";

    languages->setCurrentIndex(languages->findData(QStringLiteral("English")));
    ASSERT_TRUE(login_test::runUntil([this] { return child<QPushButton>("checkHost")->text() == "Next"; }));
    EXPECT_EQ(orLabel->text(), "Or");
}

TEST_F(LoginWindowTest, StoredLanguageBecomesCurrentWithTheSettings)
{
    options.setText(ClientOption::DefaultLanguage, "Polski");
    window->setSettings(LoginWindowSettings());
    EXPECT_EQ(child<QComboBox>("languages")->currentData().toString(), "Polski");
}

TEST_F(LoginWindowTest, PlacementOnTheConfiguredScreen)
{
    LoginWindowSettings settings;
    settings.screenIndex = 7;  // beyond the last screen: left where it is
    window->setSettings(settings);
    window->showLogin(LoginCredentials("https", "h", "", "", ""), LoginWindow::kManual);
    EXPECT_TRUE(window->isFullScreen());
    auto* logo = window->findChild<QWidget*>("logo");
    ASSERT_NE(logo, nullptr);
    QMetaObject::invokeMethod(window.get(), "on_logo_doubleClicked", Q_ARG(QMouseEvent*, nullptr));
    EXPECT_FALSE(window->isFullScreen());
    // The minimum size hint, as far as the window's minimum size lets it be.
    const auto smallest = [this] { return window->minimumSizeHint().expandedTo(window->minimumSize()); };
    EXPECT_TRUE(login_test::runUntil([&] { return window->size() == smallest(); }))
        << window->width() << "x" << window->height();
    settings.screenIndex = 0;
    window->setSettings(settings);
    QMetaObject::invokeMethod(window.get(), "on_logo_doubleClicked", Q_ARG(QMouseEvent*, nullptr));
    EXPECT_TRUE(window->isFullScreen());
    QMetaObject::invokeMethod(window.get(), "on_logo_doubleClicked", Q_ARG(QMouseEvent*, nullptr));
    const QRect screen = QGuiApplication::screens().at(0)->geometry();
    const auto centred = [this, &screen] {
        return window->pos() == screen.topLeft() + QPoint((screen.width() - window->width()) / 2,
                                                          (screen.height() - window->height()) / 2);
    };
    EXPECT_TRUE(login_test::runUntil([&] { return window->size() == smallest() && centred(); }))
        << "a normal window is centred on the configured screen";
}

}  // namespace
