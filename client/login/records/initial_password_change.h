// The change of an initial password at a user's first login, which the user-management screens provide:
// the change-password dialog, which sends each new password the user confirms over the login controller's
// REST collection client and closes once the user server has taken one.
//
//   if (auto password = change->changePassword(response.userId, response.username, response.oldPasswords, 20)) {
//       ... log in again with *password ...
//   }
//
// UI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

class IInitialPasswordChange {
public:
    // The dialog's options for a first login: the first-login notice is shown; the current-password field,
    // the error label and the history check are left out; a new password equal to the current login's
    // password is refused.
    static constexpr int kFirstLoginOptions = 20;

    virtual ~IInitialPasswordChange() = default;

    // Runs the change-password dialog modally for the user. A new password that the user confirms is sent
    // as the change of the user's "password" field (request id 1) while the dialog waits, its button
    // disabled; a refusal is shown in the dialog with the server's reason and the user may choose another.
    // The password the server took (a secret: the caller wipes it), or nothing when the user cancelled. The
    // request asks the controller for its credentials when it runs.
    virtual std::optional<std::string> changePassword(const std::string& userId, const std::string& userName,
                                                      const std::vector<std::string>& oldPasswords, int options) = 0;
};
