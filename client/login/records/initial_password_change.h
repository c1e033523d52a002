// The change of an initial password at a user's first login, which the user-management screens provide:
// the change-password dialog and the user service that sends the new password over the login controller's
// REST collection client.
//
//   if (auto password = change->askNewPassword(response.username, response.oldPasswords, 20)) {
//       change->sendNewPassword(response.userId, *password);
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

    // Runs the change-password dialog modally for the user; the new password when the operator accepted it.
    virtual std::optional<std::string> askNewPassword(const std::string& userName,
                                                      const std::vector<std::string>& oldPasswords, int options) = 0;
    // Queues the change of the user's "password" field (request id 1) on the REST collection client and
    // returns; its outcome goes to the service, not to the caller. The request asks the controller for its
    // credentials when it runs.
    virtual void sendNewPassword(const std::string& userId, const std::string& newPassword) = 0;
};
