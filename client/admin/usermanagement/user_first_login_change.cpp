#include "client/admin/usermanagement/user_first_login_change.h"

#include "client/admin/usermanagement/password_history_service.h"
#include "client/admin/usermanagement/user_password_dialog.h"
#include "client/admin/usermanagement/user_service.h"

#include <QCoreApplication>

namespace {

// The request id of the first-login change: the login controller's answer counts on it.
constexpr uint64_t kFirstLoginRequestId = 1;

}  // namespace

FirstLoginPasswordChange::FirstLoginPasswordChange(vms_common::rest_collection::Client& client)
    : passwordHistory_(std::make_shared<PasswordHistoryService>(client, this)),
      users_(std::make_shared<UserService>(client, passwordHistory_, this))
{
}

FirstLoginPasswordChange::~FirstLoginPasswordChange()
{
    // Functions still queued hold the services only weakly.
    QCoreApplication::removePostedEvents(this);
}

std::optional<std::string> FirstLoginPasswordChange::changePassword(const std::string& userId,
                                                                    const std::string& userName,
                                                                    const std::vector<std::string>& oldPasswords,
                                                                    int options)
{
    UserPasswordDlg dialog(userName, oldPasswords, options);
    const std::weak_ptr<UserService> users = users_;
    dialog.setSubmit([users, userId](const std::string& password, UserPasswordDlg::Answer answer) {
        const std::shared_ptr<UserService> service = users.lock();
        if (!service) {
            answer(false, QString());
            return;
        }
        service->setPassword(userId, password, "password", kFirstLoginRequestId, false, std::string(),
                             std::move(answer));
    });
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.newPassword();
}
