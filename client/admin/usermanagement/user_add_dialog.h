// The dialog in which an administrator creates a user: a user name, checked as typed for the characters
// user names must not hold and for uniqueness among the loaded users (letters compared without regard to
// case), and a generated initial password that can be generated anew and copied to the clipboard. OK is
// enabled only while the name is accepted, and disabled at every show:
//
//   UserAddDlg dialog([&](const std::string& value, const std::string& field, bool caseSensitive) {
//       return users.isUnique(value, field, caseSensitive);
//   });
//   if (dialog.exec() == QDialog::Accepted) { post(dialog.userName(), dialog.password()); }
//
// Without parent, with the window manager's title bar. It sends nothing. UI thread only.
#pragma once

#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/fields/validator_password.h"

#include <QDialog>

#include <functional>
#include <string>

class QPushButton;
class Ui_UserAddDlg;

class UserAddDlg : public FunctionEventReceiver<QDialog> {
public:
    // (value, field name, case-sensitive) → whether the value may be used; asked with ("...", "username",
    // false).
    using UniqueCheck = std::function<bool(const std::string& value, const std::string& field, bool caseSensitive)>;

    explicit UserAddDlg(const UniqueCheck& isUnique);
    ~UserAddDlg() override;
    UserAddDlg(const UserAddDlg&) = delete;
    UserAddDlg& operator=(const UserAddDlg&) = delete;

    // The name as typed (UTF-8).
    std::string userName() const;
    // The generated password shown; a secret: the caller wipes its copy.
    std::string password() const;
    QPushButton* okButton() const;
    Ui_UserAddDlg& form() const { return *form_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void nameEdited();
    void generate();
    void copy();

    Ui_UserAddDlg* form_;
    UniqueCheck isUnique_;
    ValidatorUserName nameField_;
};
