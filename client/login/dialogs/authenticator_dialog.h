// Asks for the name and password of a user account and has the authentication service of a recording
// server check them: the client-connection tab of a server's settings confirms the server's client
// connection with it.
//
//   AuthenticatorDialog dialog(server.host, server.port);
//   if (dialog.exec() == QDialog::Accepted) { tab.setLoggedIn(dialog.userId(), dialog.username()); }
//
// OK posts {"password", "username"} (indented JSON, the password as typed) to
// httpScheme()://host:httpsPort()/authentication/v1/basic and accepts the dialog when the answer is status
// 200 with the five members of their types and "success" true; every other outcome shows "Invalid
// credentials" under the password for 5 seconds and keeps the dialog open. The port given is kept but not
// used: the service listens on the HTTPS port of the host.
//
// The request runs on the UI thread, which it holds for at most 3 seconds. Frameless, dragged by its title
// bar. UI thread only.
#pragma once

#include "client/widgets/fields/validator_kinds.h"

#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class AuthenticatorDialog;
}

namespace vms_common::network {
class AuthenticationResponse;
}

class AuthenticatorDialog : public QDialog {
    Q_OBJECT

public:
    AuthenticatorDialog(std::string host, unsigned short port);
    ~AuthenticatorDialog() override;

    // Disables OK and puts the focus on the user name, then runs the dialog modally: Accepted after a
    // successful check, Rejected after Cancel or Escape.
    int exec() override;

    // Of the last answer: the user's id and name as the service returned them ("" before any).
    std::string userId() const;
    std::string username() const;
    unsigned short port() const { return port_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void authenticate();
    void updateOkButton();

    Ui::AuthenticatorDialog* ui_;  // Owned; the widgets are children of the dialog.
    std::string host_;
    unsigned short port_;
    ValidatorLineEdit usernameField_;
    ValidatorLineEdit passwordField_;
    std::unique_ptr<vms_common::network::AuthenticationResponse> response_;
};
