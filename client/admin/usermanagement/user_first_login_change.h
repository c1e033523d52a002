// The change of an initial password at a user's first login, for the login controller: the change-password
// dialog in its first-login form (options 20) and a user service over the controller's REST collection
// client, which sends each new password the user confirms as a PATCH of
// "/usermanagement/v1/users/<id>/password" (request id 1) while the dialog waits. The dialog closes when the
// server took the password and shows the server's reason when it refused it. The request takes the
// credentials the controller gives its client when it runs:
//
//   auto change = std::make_shared<FirstLoginPasswordChange>(login.restClient());
//   login.setInitialPasswordChange(change);
//
// UI thread only; the client must outlive this object.
#pragma once

#include "client/login/records/initial_password_change.h"
#include "client/widgets/base/function_event_receiver.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PasswordHistoryService;
class UserService;

namespace vms_common::rest_collection {
class Client;
}

class FirstLoginPasswordChange : public FunctionEventReceiver<QObject>, public IInitialPasswordChange {
public:
    // client: not owned, outlives this object (the login controller's).
    explicit FirstLoginPasswordChange(vms_common::rest_collection::Client& client);
    ~FirstLoginPasswordChange() override;
    FirstLoginPasswordChange(const FirstLoginPasswordChange&) = delete;
    FirstLoginPasswordChange& operator=(const FirstLoginPasswordChange&) = delete;

    std::optional<std::string> changePassword(const std::string& userId, const std::string& userName,
                                              const std::vector<std::string>& oldPasswords, int options) override;

    UserService& users() { return *users_; }

private:
    std::shared_ptr<PasswordHistoryService> passwordHistory_;
    std::shared_ptr<UserService> users_;
};
