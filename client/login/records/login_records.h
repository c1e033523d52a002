// What the login window and its controller exchange: the numbered login failures, the settings record of
// the window's settings page and the window's six requests to its controller.
#pragma once

#include "common/http/user_management/user_management_records.h"
#include "common/network/tls/tls_trust.h"

#include <functional>
#include <string>

namespace vms_common::network {
class AuthenticationRequest;
class AuthenticationResponse;
}  // namespace vms_common::network

// Why a login did not complete, as the window shows it (texts in the context "LoginWindow"; 0 and 4 hide
// the error label). A refused authorization shows the server's reason below its text.
enum class LoginErrorType : int {
    None = 0,
    InvalidHost = 1,  // "The host you entered is invalid."
    InvalidCredentials = 2,  // "The credentials you entered are invalid."
    SameUser = 3,  // "The second user can not be the same as the first."
    PasswordChanged = 4,  // the initial password was changed: log in again with the new one
    EnterpriseAuthenticationFailed = 5,  // "Enterprise authentication failed"
    DualLoginRequired = 6,  // "Dual login required for previous user."
    AuthorizationRefused = 7,  // "The user server did not let this user in."
    CertificateExpired = 8,  // "The user server's certificate has expired."
    CertificateNotYetValid = 9,  // "The user server's certificate is not valid yet."
    CertificateRefused = 10,  // "The user server's certificate is not trusted."
};

// The untranslated text of a failure; nullptr for the values without one (0, 4 and any other value).
const char* loginErrorSourceText(int type);

// The login window's settings page, built afresh by the controller each time it is needed.
struct LoginWindowSettings {
    std::string preferredHost;  // the enterprise host, else the remembered "DefaultHost" or "UserServerAddress"
    std::string preferredUsername;  // remembered "DefaultUsername"
    std::string preferredPassword;  // remembered "DefaultPassword"; secret
    bool videowall = false;  // option EnableVideoWall
    bool autoStart = false;  // the desktop session starts the program
    bool autoSignin = false;  // option AutoAdminLogon
    bool sso = false;  // option EnableSSO
    bool dualLogin = false;  // option EnableDualLogin; read only
    int screenIndex = -1;  // the screen to centre on, -1 for none; read only
    bool hostFixed = false;  // the enterprise host file gave the host; read only
    std::string commandLineHost;  // the "host=" argument when no enterprise host is fixed; read only

    LoginWindowSettings() = default;
    LoginWindowSettings(const LoginWindowSettings& other) = default;
    LoginWindowSettings& operator=(const LoginWindowSettings& other);
    ~LoginWindowSettings();
};

// What a host check found: whether the host answers as a user server and, when it does, its identity
// provider (or a default one).
struct HostCheckResult {
    bool answers = false;
    vms_common::user_management_client::IdentityProvider provider;
    // When the host gave no answer because its certificate was refused: what was wrong with it.
    vms_common::network::tls::CertificateFault certificate = vms_common::network::tls::CertificateFault::None;
};

// The login window's controller, as the window sees it. Every call comes on the UI thread.
class ILoginWindowHandler {
public:
    using SuccessCallback = std::function<void(const vms_common::network::AuthenticationResponse&)>;
    using ErrorCallback = std::function<void(LoginErrorType)>;
    using HostCheckCallback = std::function<void(const HostCheckResult&)>;

    virtual ~ILoginWindowHandler() = default;

    // Starts a login and returns at once; later at most one callback runs, on the UI thread.
    virtual void authenticate(const vms_common::network::AuthenticationRequest& request, SuccessCallback onSuccess,
                              ErrorCallback onError) = 0;
    // The window accepted the response (after its own dual-login checks): the controller completes the
    // login and hides the window.
    virtual void loginSucceeded(const vms_common::network::AuthenticationResponse& response) = 0;
    // The operator asked to close the window.
    virtual void loginWindowClosed() = 0;
    virtual void saveLoginSettings(const LoginWindowSettings& settings) = 0;
    // Asks whether the host answers as a user server and, when it does, for its identity provider; returns at
    // once (a silent host must not hold the window). The callback runs later on the UI thread, at most once.
    virtual void checkHost(const std::string& host, HostCheckCallback done) = 0;
};
