// The dialogs of a server's external PostgreSQL database.
//
// DatabaseConfigDlg edits the connection options (host, port, user name, password) and, when asked to, tests
// them by opening a connection before it accepts; a failed test asks whether to save anyway. Ok is enabled
// only while host (trimmed), user name and password are all given.
//
//   DatabaseConfigDlg dialog(false, nullptr);
//   dialog.setOptions(server.databaseOptions);
//   if (dialog.exec() == QDialog::Accepted) send(dialog.options());
//
// DatabaseConfigNotificationDlg tells the operator that the database configuration needs attention and asks
// whether to configure it now (Yes accepts, No rejects).
//
// Both are frameless and dragged by their title bar. The connection test runs on the UI thread and blocks it
// for at most the connection's connect timeout. UI thread only.
#pragma once

#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/fields/validator_kinds.h"

#include <QDialog>

namespace Ui {
class DatabaseConfigDlg;
class DatabaseConfigNotificationDlg;
}  // namespace Ui

namespace vms_common::database::config {
class Notification;
class Options;
}  // namespace vms_common::database::config

class DatabaseConfigDlg : public FunctionEventReceiver<QDialog> {
    Q_OBJECT

public:
    // The application name the connection test gives the server.
    static constexpr const char* kApplicationName = "DatabaseConfigDlg";

    DatabaseConfigDlg(bool testOnAccept, QWidget* parent);
    // Overwrites the password the dialog still shows.
    ~DatabaseConfigDlg() override;

    void setOptions(const vms_common::database::config::Options& options);
    // Host trimmed; port, user name and password as entered.
    vms_common::database::config::Options options() const;

    bool testsOnAccept() const { return testOnAccept_; }

public slots:
    // Without the test, accepts at once; with it, accepts when a connection opens, else asks "Connecting
    // failed\nDo you want to save anyways?" (Yes accepts, No keeps the dialog open).
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void watchGiven(ValidatorLineEdit& field, bool& given, bool trimmed);
    void updateOk();

    Ui::DatabaseConfigDlg* ui_;  // Owned; the widgets are children of the dialog.
    ValidatorLineEdit host_;
    ValidatorSpinBox port_;
    ValidatorLineEdit username_;
    ValidatorLineEdit password_;
    bool hostGiven_ = false;
    bool usernameGiven_ = false;
    bool passwordGiven_ = false;
    bool testOnAccept_ = false;
};

class DatabaseConfigNotificationDlg : public QDialog {
    Q_OBJECT

public:
    // The title bar shows the notification's title, the message label its message, both as plain text.
    explicit DatabaseConfigNotificationDlg(const vms_common::database::config::Notification& notification,
                                           QWidget* parent = nullptr);
    ~DatabaseConfigNotificationDlg() override;

private:
    Ui::DatabaseConfigNotificationDlg* ui_;  // Owned; the widgets are children of the dialog.
};
