// The first window an operator sees in client mode: a frameless, full-screen window that asks, page by
// page, for the user server's host, then for a user name and password or the host's enterprise login
// (OpenID Connect), and, under dual login, for a second user who confirms the first. A settings page edits
// the remembered default login, automatic sign-in, single sign-on, video-wall mode, start with the desktop
// session and the language of the program.
//
//   LoginWindow window(&ctrlLogin);        // the controller, the window's only ILoginWindowHandler
//   window.setSettings(ctrlLogin.loginSettings());
//   window.showLogin(credentials, 0);      // 0 manual, 1 automatic retry every 6 s, 2 dual login
//
// The window does no network work of its own: host checks, logins and the settings go through the handler,
// and none of them holds the window: while a host check or a login runs its button is disabled and a busy
// mark turns beside it; keys typed during a host check go to the page that follows it. The enterprise login
// runs its authorization-code flow inside the click, keeping events flowing through the flow's abort
// question. On a screen too low for the whole form (a 200 % scale on a small monitor) the space above the
// form shrinks and then the logo and the title shrink with the room, so the login pages stay whole.
//
// UI thread only.
#pragma once

#include "client/login/records/login_records.h"

#include <QMetaObject>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BusyMark;
class DragEventFilter;
class QKeyEvent;
class QMouseEvent;
class QScreen;
class QTimer;
struct LoginCredentials;

namespace Ui {
class LoginWindow;
}

namespace vms_common::network {
class AuthenticationResponse;
}

class LoginWindow : public QWidget {
    Q_OBJECT

public:
    // Window modes of showLogin.
    static constexpr int kManual = 0;
    static constexpr int kAutomaticRetry = 1;
    static constexpr int kDualLogin = 2;
    static constexpr int kRetryIntervalMs = 6000;

    // handler: not owned; it outlives the window.
    explicit LoginWindow(ILoginWindowHandler* handler);
    ~LoginWindow() override;

    // Shows the host page for the credentials' host, user name and password in the mode (shown full screen
    // when hidden).
    void showLogin(const LoginCredentials& credentials, int mode);
    // The user server refused the login of the credentials' user: the first-user page of their host with the
    // user name kept, the password empty and focused, and the refusal with the server's reason.
    void showRefusal(const LoginCredentials& credentials, const std::string& reason);
    // Loads the settings page.
    void setSettings(const LoginWindowSettings& settings);
    // The host and first-user fields as UTF-8.
    std::string host() const;
    std::string username() const;
    std::string password() const;
    int mode() const { return mode_; }
    // A host check runs (its answer not yet in).
    bool checkingHost() const { return hostCheckRunning_; }

public slots:
    // Bound by name to the logo's doubleClicked: full screen and a normal, draggable window take turns.
    void on_logo_doubleClicked(QMouseEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildLanguageList();
    void showError(LoginErrorType type, const std::string& detail);
    void startRequest();
    // The request of the page ended (answered, or its answer dropped).
    void endRequest();
    // Asks the handler about the host; then switches to the first-user page when it answers, and calls then
    // with the answer. A later check or showLogin drops the answer of an earlier one.
    // keepKeys: keys typed meanwhile are held and given to the page shown after it.
    void checkHostThen(const std::string& host, bool keepKeys, std::function<void(bool answers)> then);
    void endHostCheck();
    // The error of a host check that found no user server: what was wrong with its certificate, else
    // InvalidHost.
    LoginErrorType unansweredHostError() const;
    // The host page's check, from Next or Return: an invalid host is said on the page.
    void checkTypedHost();
    void updateButtons();
    void firstUserLogin();
    void acceptFirstUser(const vms_common::network::AuthenticationResponse& response);
    void secondUserLogin();
    void acceptSecondUser(const vms_common::network::AuthenticationResponse& response);
    void resetSecondUser();
    void resetToFirstUser();
    // A first user accepted under dual login who is not confirmed after all: the login record is emptied.
    void abandonDualLogin();
    void automaticAttempt();
    void enterpriseLogin();
    void runEnterpriseFlow();
    void setEnterpriseControlsEnabled(bool enabled);
    void updateAutoSignin(bool editable);
    void applySettings();
    void focusCredentials();
    // The computer is joined to the domain, single sign-on is chosen and no dual login is in force.
    bool singleSignOnApplies() const;
    // The first-user fields for the credentials, or for the desktop account when a single sign-on applies.
    void fillFirstUser(const std::string& host, const std::string& username, const std::string& password);
    void moveToScreen();
    // The screen the window is placed on: the configured one, else the one it is on.
    QScreen* targetScreen() const;
    void fitToScreen();
    // The logo (its @2x form on a screen of ratio 2) and the title at the scale, 1 as designed.
    void setBrandScale(qreal scale);
    // compact: only the pages shown take room in their stacks; else every page, as designed.
    void setCompactPages(bool compact);
    // Full screen on the target screen, with the form fitted to it.
    void showFullScreenOnTarget();
    vms_common::network::AuthenticationRequest firstUserRequest(const QString& username, const QString& password) const;

    Ui::LoginWindow* ui_;  // Owned; the widgets are children of the window.
    BusyMark* hostBusy_;  // In the host page's layout.
    BusyMark* loginBusy_;  // In the first-user page's layout.
    // Counts host checks: an answer carries the count of its start.
    uint64_t hostCheck_ = 0;
    bool hostCheckRunning_ = false;
    // What the last host check found wrong with the host's certificate.
    vms_common::network::tls::CertificateFault hostCertificate_ = vms_common::network::tls::CertificateFault::None;
    // Keys typed while a host check runs, given to the focused widget after it.
    std::vector<std::unique_ptr<QKeyEvent>> heldKeys_;
    bool holdingKeys_ = false;
    ILoginWindowHandler* handler_;  // Not owned.
    DragEventFilter* dragFilter_;  // Child of the window.
    QTimer* retryTimer_;  // Child of the window ("retryTimer").
    QTimer* dualLoginTimer_;  // Child of the window ("dualLoginTimer").
    std::vector<QMetaObject::Connection> settingConnections_;
    int screenIndex_ = -1;
    // The first user's accepted response, kept while the second user logs in.
    std::unique_ptr<vms_common::network::AuthenticationResponse> firstResponse_;
    vms_common::user_management_client::IdentityProvider identityProvider_;
    int mode_ = kManual;
    bool abortRequested_ = false;
    bool enterpriseRunning_ = false;
    int formTopMargin_ = 0;  // the form's own top margin, restored when the screen has room
    qreal brandScale_ = 0;  // the logo's and the title's scale now (0: not set yet)
    qreal brandRatio_ = 0;  // the pixel ratio the logo was drawn for
    bool compactPages_ = false;
};
