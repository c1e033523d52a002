// The dialog of the password-reuse policy: whether reuse of earlier passwords is refused, and how many
// earlier passwords are remembered (1 to 99). It edits nothing itself; the caller reads the two values after
// acceptance:
//
//   PasswordHistoryDlg dialog(policy, nullptr);
//   if (dialog.exec() == QDialog::Accepted) { edited.enabled = dialog.isHistoryEnabled(); ... }
//
// Frameless, dragged by its title bar. UI thread only.
#pragma once

#include "common/http/user_management/user_management_records.h"

#include <QDialog>

class Ui_PasswordHistoryDlg;

class PasswordHistoryDlg : public QDialog {
    Q_OBJECT

public:
    PasswordHistoryDlg(const vms_common::user_management_client::PasswordHistory& policy, QWidget* parent);
    ~PasswordHistoryDlg() override;
    PasswordHistoryDlg(const PasswordHistoryDlg&) = delete;
    PasswordHistoryDlg& operator=(const PasswordHistoryDlg&) = delete;

    bool isHistoryEnabled() const;
    int reuseCount() const;
    Ui_PasswordHistoryDlg& form() const { return *form_; }

private:
    Ui_PasswordHistoryDlg* form_;
};
