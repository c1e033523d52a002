// The modal dialog in which an administrator enters a new monitored server: host, user name and password
// (the port is shown, fixed at 51410). OK is enabled only while all three are given (not blank) and no
// monitored server has that host on that port already:
//
//   SetupFailoverServersAdd dialog([&](const std::string& host, int port) { return !known(host, port); });
//   if (dialog.exec() == QDialog::Accepted) post(dialog.host(), dialog.port(), ...);
//
// The texts come back as typed (not trimmed). A dialog with the window manager's title bar. UI thread only.
#pragma once

#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/fields/validator_kinds.h"
#include "client/widgets/fields/validator_password.h"

#include <QDialog>

#include <functional>
#include <string>

class QPushButton;
class Ui_SetupFailoverServersAdd;

class SetupFailoverServersAdd : public FunctionEventReceiver<QDialog> {
    Q_OBJECT

public:
    using UniqueHostPort = std::function<bool(const std::string&, int)>;

    explicit SetupFailoverServersAdd(const UniqueHostPort& uniqueHostPort);
    ~SetupFailoverServersAdd() override;

    std::string host() const;
    int port() const;
    std::string username() const;
    std::string password() const;

    Ui_SetupFailoverServersAdd* form() const { return form_; }
    QPushButton* okButton() const;

private:
    void hostEdited(const QString& text);
    void givenEdited(ValidatorWidget& field, bool& flag, const QString& text);
    void updateOk();

    Ui_SetupFailoverServersAdd* form_;  // Owned; its widgets are the dialog's children.
    UniqueHostPort uniqueHostPort_;
    ValidatorLineEdit host_;
    ValidatorSpinBox port_;
    ValidatorLineEdit username_;
    ValidatorPassword password_;
    bool hostGiven_ = false;
    bool usernameGiven_ = false;
    bool passwordGiven_ = false;
};
