// The dialog in which a user chooses a new password: at the first login (the login controller, options 20)
// and when the logged-in user changes the own password (the user service, options 14, plus 1 with the
// password-reuse policy on). It collects and checks; with a submit step it also sends the new password and
// closes only once the server took it:
//
//   UserPasswordDlg dialog(userName, oldPasswordHashes, UserPasswordDlg::kShowCurrent | ...);
//   dialog.setSubmit([&](const std::string& password, auto answer) { send...(password, answer); });
//   if (dialog.exec() == QDialog::Accepted) { std::string password = dialog.newPassword(); ...; wipe }
//
// While the submit step runs, OK and Cancel are disabled and a busy mark turns; a refusal is shown in the
// dialog (the server's reason) and the fields can be changed again.
//
// Checks, each as the text changes: the current password equals the current login's (compared in constant
// time; the deciphered copy is wiped); the new one keeps the password rules, shares no three characters
// with the user name, is not among the earlier passwords (with kCheckHistory) and differs from the current
// one (with kMustDiffer); the confirmation equals the new one. OK is enabled only while all three fields
// are accepted. Widgets change only in functions the dialog posts to itself. Frameless, without parent,
// dragged by its title bar. UI thread only.
#pragma once

#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/fields/validator_password.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class BusyMark;
class QLabel;
class QPushButton;
class Ui_UserPasswordDlg;

class UserPasswordDlg : public FunctionEventReceiver<QDialog> {
public:
    // The option bits.
    static constexpr int kCheckHistory = 1;  // the new password is compared with the earlier ones
    static constexpr int kShowCurrent = 2;  // the current password is asked for and checked
    static constexpr int kMustDiffer = 4;  // the new password must differ from the current one
    static constexpr int kRelogin = 8;  // "Please relogin after changing the password" is shown
    static constexpr int kFirstLogin = 16;  // "Please choose a new password" is shown

    // history: the hashes (crypto::hashPassword) of the user's earlier passwords.
    UserPasswordDlg(const std::string& userName, const std::vector<std::string>& history, int options);
    ~UserPasswordDlg() override;
    UserPasswordDlg(const UserPasswordDlg&) = delete;
    UserPasswordDlg& operator=(const UserPasswordDlg&) = delete;

    // answer(taken, reason): taken closes the dialog as accepted; a refusal shows the reason (in the user's
    // words) and keeps it open. Called once per submission, on the UI thread, later or at once.
    using Answer = std::function<void(bool taken, const QString& reason)>;
    using Submit = std::function<void(const std::string& newPassword, Answer answer)>;

    // With a submit step, OK sends the new password through it instead of accepting at once.
    void setSubmit(Submit submit);
    // The new password as typed (a secret: the caller wipes it); read after exec() returned 1.
    std::string newPassword() const;
    QPushButton* okButton() const;
    QPushButton* cancelButton() const;
    // The refusal of the last submission (hidden while none).
    QLabel* refusalLabel() const { return refusal_; }
    bool submitting() const { return submitting_; }
    // Ignored while a submission runs: the server's answer decides.
    void reject() override;
    Ui_UserPasswordDlg& form() const { return *form_; }
    ValidatorLineEdit& currentField() { return currentField_; }
    ValidatorPassword& passwordField() { return passwordField_; }
    ValidatorLineEdit& confirmField() { return confirmField_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reserveRuleRoom();
    // The checks run inside the fields' validation; each answers, and posts what is to be shown.
    bool isCurrentPassword(const std::string& text);
    bool differsFromCurrent(const std::string& text) const;
    bool matchesNewPassword(const std::string& text);
    // After a field's validation: its verdict becomes its flag, shown on its status label, and OK follows.
    void fieldValidated(ValidatorWidget& field, bool& flag);
    void updateOk();
    void submitNewPassword();
    void submissionAnswered(bool taken, const QString& reason);

    Ui_UserPasswordDlg* form_;
    ValidatorLineEdit currentField_;
    ValidatorPassword passwordField_;
    ValidatorLineEdit confirmField_;
    bool currentAccepted_ = false;
    bool passwordAccepted_ = false;
    bool confirmAccepted_ = false;
    bool mustDiffer_ = false;
    Submit submit_;
    QLabel* refusal_;  // In the form's layout.
    BusyMark* busy_;  // In the form's layout.
    bool submitting_ = false;
    // Counts submissions: an answer carries the count of its start.
    uint64_t submission_ = 0;
};
