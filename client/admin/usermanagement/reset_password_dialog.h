// The dialog that shows an administrator the new password of a user whose password is being reset. The
// password comes from a source given at construction (the user service's, which asks the user server for a
// generated one); the administrator can ask for another, copy it and confirm with OK, after which the
// caller stores the shown password for the user:
//
//   ResetPasswordDlg dialog([&] { return fetchGeneratedPassword(user); }, nullptr);
//   if (dialog.exec() == QDialog::Accepted) { setPassword(user, dialog.password()); }
//
// An empty password (no answer, no site key, a text that did not decrypt) is never a password: OK stays
// disabled until a source call brings one. Frameless, fixed size, dragged by its title bar. The source is
// called synchronously, from the constructor and from the generate button. UI thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QPushButton;
class Ui_ResetPasswordDlg;

class ResetPasswordDlg : public QDialog {
public:
    using Source = std::function<std::string()>;

    // source: may be empty (the label then stays empty and OK disabled).
    ResetPasswordDlg(Source source, QWidget* parent);
    // Wipes the kept password.
    ~ResetPasswordDlg() override;
    ResetPasswordDlg(const ResetPasswordDlg&) = delete;
    ResetPasswordDlg& operator=(const ResetPasswordDlg&) = delete;

    // The password shown (a secret); read after exec() returned 1.
    const std::string& password() const { return password_; }
    QPushButton* okButton() const;
    Ui_ResetPasswordDlg& form() const { return *form_; }

private:
    void refresh();
    void copy();

    Source source_;
    Ui_ResetPasswordDlg* form_;
    std::string password_;
};
