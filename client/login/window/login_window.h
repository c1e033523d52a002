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
// whose host checks block for one request. The enterprise login runs its authorization-code flow inside the
// click, keeping events flowing through the flow's abort question. On a screen too low for the whole form
// (a 200 % scale on a small monitor) the space above the form shrinks and then the logo gives way, so the
// login pages stay whole.
//
// UI thread only.
#pragma once

#include "client/login/records/login_records.h"

#include <QMetaObject>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class DragEventFilter;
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
    // Loads the settings page.
    void setSettings(const LoginWindowSettings& settings);
    // The host and first-user fields as UTF-8.
    std::string host() const;
    std::string username() const;
    std::string password() const;
    int mode() const { return mode_; }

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
    bool verifyHost(const std::string& host);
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
    // Full screen on the target screen, with the form fitted to it.
    void showFullScreenOnTarget();
    vms_common::network::AuthenticationRequest firstUserRequest(const QString& username, const QString& password) const;

    Ui::LoginWindow* ui_;  // Owned; the widgets are children of the window.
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
};
