// The dialog in which an administrator chooses how users sign in: the system's own accounts, a Keycloak
// server (token and user-query endpoints, client id and secret) or an OpenID Connect provider (authority,
// client id, the browser path other clients use, the fixed redirect URI, and the endpoints its discovery
// document names). It edits a copy of the caller's record; the caller's record takes the copy only when
// the dialog is accepted:
//
//   IdentityProviderDialog dialog(provider, offeredTypes);      // both outlive the dialog
//   if (dialog.exec() == QDialog::Accepted) { patch(provider); }
//
// Only the types offered ("keycloak", "oidc") are shown beside own accounts. The discovery is a blocking GET
// of at most 3 s on the UI thread. The browser path is kept as text: this client never starts it, and a path
// that does not exist here is only noted. UI thread only.
#pragma once

#include "client/widgets/fields/validator_kinds.h"
#include "common/http/user_management/user_management_records.h"

#include <QDialog>

#include <string>
#include <vector>

class QPushButton;
class QToolButton;
class Ui_IdentityProviderDialog;

class IdentityProviderDialog : public QDialog {
    Q_OBJECT

public:
    IdentityProviderDialog(vms_common::user_management_client::IdentityProvider& record,
                           const std::vector<std::string>& types);
    ~IdentityProviderDialog() override;
    IdentityProviderDialog(const IdentityProviderDialog&) = delete;
    IdentityProviderDialog& operator=(const IdentityProviderDialog&) = delete;

    // Copies the form into the edited copy, hands it to the caller's record and accepts.
    void accept() override;
    // Reads the provider's discovery document and shows its endpoints, or the failure.
    void discover(const std::string& authorityUri);

    // What the dialog would hand over now (discovered endpoints included).
    const vms_common::user_management_client::IdentityProvider& edited() const { return edited_; }
    QPushButton* okButton() const;
    QToolButton* revealButton() const { return reveal_; }

protected:
    // Discovers the endpoints of a record that uses OpenID Connect.
    void showEvent(QShowEvent* event) override;

private:
    void fitToChosenPage();
    void checkBrowserPath();
    // OK waits only for a working discovery, and only while OpenID Connect is chosen.
    void updateOk();

    Ui_IdentityProviderDialog* ui;
    vms_common::user_management_client::IdentityProvider& record_;  // Not owned.
    vms_common::user_management_client::IdentityProvider edited_;
    ValidatorLineEdit authorityValidator;
    QToolButton* reveal_ = nullptr;  // Owned by the form.
    bool discoveryFailed_ = false;
};
