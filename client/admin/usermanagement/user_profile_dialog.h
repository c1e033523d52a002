// The logged-in operator's profile: the user name, the own password change, and the rights as read-only
// check boxes. Opened modally from the about page with the rights map (right name to granted) and the
// function that logs out; after a password change the close button reads "Logout":
//
//   UserProfileDlg dialog(rights, [&] { session.logout(); });
//   dialog.exec();
//
// An account of an identity provider cannot change its password here. While shown the dialog keeps its own
// connection to the user-management service. UI thread only; the client's threads reach it through post.
#pragma once

#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/fields/validator_kinds.h"
#include "common/http/rest_collection/rest_collection_client.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

class PasswordHistoryService;
class Ui_UserProfileDlg;
class UserService;

class UserProfileDlg : public FunctionEventReceiver<QDialog>, public vms_common::rest_collection::IConnectionHandler {
public:
    using Rights = std::map<std::string, bool>;

    UserProfileDlg(const Rights& rights, std::function<void()> logout, QWidget* parent = nullptr);
    ~UserProfileDlg() override;
    UserProfileDlg(const UserProfileDlg&) = delete;
    UserProfileDlg& operator=(const UserProfileDlg&) = delete;

    // ---- IConnectionHandler
    // Any thread.
    void post(std::function<void()> function) override;
    vms_common::rest_collection::ConnectionInfo connectionInfo() override;
    void onConnected() override {}
    void onDisconnected(bool) override {}
    void onError(int, int, const std::string&) override {}

    Ui_UserProfileDlg& form() { return *ui; }
    vms_common::rest_collection::Client& client() { return client_; }
    UserService& users() { return *userService; }
    bool logoutMode() const { return logout_; }
    const ValidatorPushButton& passwordField() const { return passwordButton; }

    // Where the client connects: the current login's endpoints (tests point it elsewhere). Set before show.
    std::function<vms_common::rest_collection::ConnectionInfo()> connectionSource;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<Ui_UserProfileDlg> ui;
    // Declared before the services, so that it outlives them.
    vms_common::rest_collection::Client client_;
    std::shared_ptr<PasswordHistoryService> passwordHistory;
    std::shared_ptr<UserService> userService;
    ValidatorPushButton passwordButton;
    std::function<void()> logoutFunction;
    bool logout_ = false;
};
