#include "client/admin/usermanagement/user_profile_dialog.h"

#include "client/admin/usermanagement/password_history_service.h"
#include "client/admin/usermanagement/um_resources.h"
#include "client/admin/usermanagement/user_service.h"
#include "client/widgets/base/function_event.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/session/connection_settings.h"
#include "common/http/login/http_current_login.h"

#include "ui_user_profile_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>

namespace {

constexpr const char* kProfileContext = "UserProfileDlg";
constexpr const char* kProfileNotifications = "/usermanagement/v1/notifications";

// Every check box below the object shows its right, read only.
void profileShowRights(QObject& object, const UserProfileDlg::Rights& rights)
{
    for (QObject* child : object.children()) {
        if (!child->children().isEmpty()) {
            profileShowRights(*child, rights);
            continue;
        }
        auto* box = qobject_cast<QCheckBox*>(child);
        if (box == nullptr) {
            continue;
        }
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        const auto right = rights.find(box->objectName().toStdString());
        if (right != rights.end()) {
            box->setChecked(right->second);
        }
    }
}

}  // namespace

UserProfileDlg::UserProfileDlg(const Rights& rights, std::function<void()> logout, QWidget* parent)
    : FunctionEventReceiver(parent), ui(std::make_unique<Ui_UserProfileDlg>()), client_(*this),
      passwordHistory(std::make_shared<PasswordHistoryService>(client_, this)),
      userService(std::make_shared<UserService>(client_, passwordHistory, this)), logoutFunction(std::move(logout))
{
    connectionSource = [] { return currentConnectionSettings(); };
    umEnsureResources();
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    new DragEventFilter(ui->laTitleBar, this);
    ui->tabs->setCurrentIndex(0);
    connect(ui->close, &QPushButton::clicked, this, [this] {
        // Taken before close: the dialog may go once the modal loop returns.
        const bool logoutNow = logout_;
        const std::function<void()> logoutCall = logoutFunction;
        close();
        if (logoutNow && logoutCall) {
            logoutCall();
        }
    });
    const CurrentLogin::Record login = CurrentLogin::instance().get();
    ui->username->setText(QString::fromStdString(login.userName));
    passwordButton = ValidatorPushButton(ui->userResetPassword, ui->userResetPasswordError, ui->userResetPasswordOkay);
    passwordButton.stateCallback = [this](bool okay) {
        logout_ = okay;
        ui->close->setText(okay ? QCoreApplication::translate(kProfileContext, "Logout")
                                : QCoreApplication::translate(kProfileContext, "Close"));
    };
    if (!login.foreignKey.empty()) {
        ui->userResetPassword->setEnabled(false);
        ui->userResetPassword->setToolTip(QCoreApplication::translate(
            kProfileContext, "Password is managed by the identity provider.\nPlease contact your system "
                             "administrator how to reset your password."));
        passwordButton.showError(QCoreApplication::translate(kProfileContext, "Password can't be reset").toStdString());
    } else {
        ui->userResetPassword->setEnabled(true);
        userService->init(UserDetail{{}, &passwordButton, nullptr});
    }
    profileShowRights(*this, rights);
}

UserProfileDlg::~UserProfileDlg()
{
    // The client's reports must find the dialog whole: it stops before anything else goes.
    client_.disconnect();
}

void UserProfileDlg::post(std::function<void()> function)
{
    postFunction(this, std::move(function));
}

vms_common::rest_collection::ConnectionInfo UserProfileDlg::connectionInfo()
{
    return connectionSource ? connectionSource() : currentConnectionSettings();
}

void UserProfileDlg::showEvent(QShowEvent* event)
{
    passwordHistory->subscribe();
    userService->subscribe();
    client_.connect(kProfileNotifications);
    QDialog::showEvent(event);
}

void UserProfileDlg::hideEvent(QHideEvent* event)
{
    passwordHistory->unsubscribe();
    userService->unsubscribe();
    client_.disconnect();
    QDialog::hideEvent(event);
}
