// The dialog that shows an administrator the new password of a user whose password is being reset. The
// password comes from a source given at construction (the user service's, which asks the user server for a
// generated one); the administrator can ask for another, copy it and confirm with OK, after which the
// caller stores the shown password for the user:
//
//   ResetPasswordDlg dialog([&](auto done) { fetchGeneratedPassword(user, done); }, nullptr);
//   if (dialog.exec() == QDialog::Accepted) { setPassword(user, dialog.password()); }
//
// The source answers later (the server's request runs off the UI thread): meanwhile OK and the generate
// button are disabled and a busy mark turns; an answer to an earlier request than the last is dropped. An
// empty password (no answer, no site key, a text that did not decrypt) is never a password: OK stays
// disabled and the dialog says that none came. Frameless, fixed size, dragged by its title bar. UI thread
// only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class BusyMark;
class QPushButton;
class Ui_ResetPasswordDlg;

class ResetPasswordDlg : public QDialog {
public:
    // Asks for a generated password; done runs once on the UI thread with it ("" when none came).
    using Source = std::function<void(std::function<void(const std::string& password)> done)>;

    // source: may be empty (the label then stays empty and OK disabled). The first request goes out here.
    ResetPasswordDlg(Source source, QWidget* parent);
    // Wipes the kept password.
    ~ResetPasswordDlg() override;
    ResetPasswordDlg(const ResetPasswordDlg&) = delete;
    ResetPasswordDlg& operator=(const ResetPasswordDlg&) = delete;

    // The password shown (a secret); read after exec() returned 1.
    const std::string& password() const { return password_; }
    QPushButton* okButton() const;
    Ui_ResetPasswordDlg& form() const { return *form_; }
    // A request for a password runs.
    bool fetching() const { return fetching_; }

private:
    void refresh();
    void received(const std::string& password);
    void copy();

    Source source_;
    Ui_ResetPasswordDlg* form_;
    BusyMark* busy_;  // In the dialog's layout.
    std::string password_;
    bool fetching_ = false;
    // Counts requests: an answer carries the count of its start.
    uint64_t request_ = 0;
};
