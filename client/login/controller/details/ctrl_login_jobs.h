// The login jobs of the login controller: what a job takes to the worker and what comes back with its
// completion. A job holds its own copies of the request or credentials; secrets are overwritten when it goes.
#pragma once

#include "client/login/controller/ctrl_login.h"
#include "common/network/payload/payload_login_records.h"

#include <memory>
#include <optional>

// A login from the window with a user name and password, or a token.
struct CtrlLogin::PasswordJob {
    vms_common::network::AuthenticationRequest request;
    SuccessCallback onSuccess;
    ErrorCallback onError;
    std::weak_ptr<IInitialPasswordChange> passwordChange;
    std::optional<vms_common::network::AuthenticationResponse> response;
    // The login right after a first login's change of password: a first login again is not asked again.
    bool afterChange = false;
};

// An automatic login with remembered or commanded credentials.
struct CtrlLogin::AutomaticJob {
    LoginCredentials credentials;
    // The window's host for a token login whose credentials name none; read on the UI thread.
    std::string windowHost;
    int loginKind = 1;  // 1 password, 4 token
    std::weak_ptr<IInitialPasswordChange> passwordChange;
    std::optional<vms_common::network::AuthenticationResponse> response;
    bool afterChange = false;
};

// A single sign-on with the desktop account; from the window it carries the window's callbacks.
struct CtrlLogin::SsoJob {
    LoginCredentials credentials;
    SuccessCallback onSuccess;
    ErrorCallback onError;
    std::optional<vms_common::network::AuthenticationResponse> response;
};
