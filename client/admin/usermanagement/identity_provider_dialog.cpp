#include "client/admin/usermanagement/identity_provider_dialog.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/http/oidc/oidc_client.h"

#include "ui_identity_provider_dialog.h"

#include <QGridLayout>
#include <QLayout>
#include <QPushButton>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

QString providerDialogText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string providerDialogText(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

}  // namespace

IdentityProviderDialog::IdentityProviderDialog(vms_common::user_management_client::IdentityProvider& record,
                                               const std::vector<std::string>& types)
    : QDialog(nullptr), ui(new Ui_IdentityProviderDialog), record_(record), edited_(record)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(ui->laTitleBar, this);

    const bool oidcOffered = std::find(types.begin(), types.end(), "oidc") != types.end();
    const bool keycloakOffered = std::find(types.begin(), types.end(), "keycloak") != types.end();
    ui->providerTypeOidc->setVisible(oidcOffered);
    ui->providerTypeKeycloak->setVisible(keycloakOffered);
    if (edited_.enabled.oidc && !oidcOffered) {
        // The server no longer offers it; the copy says so until the dialog is accepted.
        edited_.enabled.vexor = true;
        edited_.enabled.oidc = false;
    }
    const std::pair<QRadioButton*, int> choices[] = {
        {ui->providerTypeNone, 0}, {ui->providerTypeKeycloak, 1}, {ui->providerTypeOidc, 2}};
    for (const auto& [button, page] : choices) {
        connect(button, &QRadioButton::toggled, this, [this, page = page](bool on) {
            if (on) {
                ui->pages->setCurrentIndex(page);
                updateOk();
            }
        });
    }
    connect(ui->pages, &QStackedWidget::currentChanged, this, [this] { fitToChosenPage(); });
    ui->providerTypeNone->setChecked(edited_.enabled.vexor);
    ui->providerTypeKeycloak->setChecked(edited_.enabled.keycloak);
    ui->providerTypeOidc->setChecked(edited_.enabled.oidc);

    ui->keycloakTokenUri->setText(providerDialogText(edited_.tokenUri));
    ui->keycloakQueryUri->setText(providerDialogText(edited_.queryUri));
    ui->keycloakClientId->setText(providerDialogText(edited_.clientId));
    ui->keycloakClientSecret->setText(providerDialogText(edited_.clientSecret));
    ui->oidcClientId->setText(providerDialogText(edited_.oidc.clientId));
    ui->oidcAuthorityUri->setText(providerDialogText(edited_.oidc.authorityUri));
    ui->oidcPathToBrowser->setText(providerDialogText(edited_.oidc.pathToBrowser));
    ui->oidcRedirectUri->setText(providerDialogText(edited_.oidc.redirectUri));

    // The secret stays masked until the operator asks to see it.
    ui->keycloakClientSecret->setEchoMode(QLineEdit::Password);
    reveal_ = new QToolButton(ui->frame_4);
    reveal_->setObjectName(QStringLiteral("keycloakClientSecretReveal"));
    reveal_->setCheckable(true);
    reveal_->setText(tr("Show"));
    reveal_->setFocusPolicy(Qt::NoFocus);
    ui->gridLayout_4->addWidget(reveal_, 0, 3);
    connect(reveal_, &QToolButton::toggled, this, [this](bool shown) {
        ui->keycloakClientSecret->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        reveal_->setText(shown ? tr("Hide") : tr("Show"));
    });

    authorityValidator =
        ValidatorLineEdit(ui->oidcAuthorityUri, ui->oidcAuthorityUriError, ui->oidcAuthorityUriOk, false, nullptr, 1);
    authorityValidator.onChanged([this](const QVariant&) { discover(ui->oidcAuthorityUri->text().toStdString()); });
    connect(ui->oidcPathToBrowser, &QLineEdit::editingFinished, this, [this] { checkBrowserPath(); });
    fitToChosenPage();
}

IdentityProviderDialog::~IdentityProviderDialog()
{
    delete ui;
}

QPushButton* IdentityProviderDialog::okButton() const
{
    return ui->buttonBox->button(QDialogButtonBox::Ok);
}

void IdentityProviderDialog::updateOk()
{
    okButton()->setEnabled(!(ui->providerTypeOidc->isChecked() && discoveryFailed_));
}

void IdentityProviderDialog::checkBrowserPath()
{
    // Kept for the clients that use it; a note, never a reason to refuse the settings.
    std::error_code error;
    const auto status = std::filesystem::status(ui->oidcPathToBrowser->text().toStdString(), error);
    ui->oidcPathToBrowserErr->setText(std::filesystem::exists(status) ? QString() : tr("File does not exist"));
}

void IdentityProviderDialog::discover(const std::string& authorityUri)
{
    vms_common::oidc::Client oidc("");
    vms_common::oidc::Configuration found;
    const vms_common::oidc::DiscoveryResult result = oidc.discover(authorityUri, found);
    authorityValidator.setOkay(result.success);
    discoveryFailed_ = !result.success;
    updateOk();
    if (!result.success) {
        authorityValidator.showError(result.message);
        return;
    }
    edited_.oidc.configuration = found;
    ui->authorizeEndpoint->setText(providerDialogText(found.authorizationEndpoint));
    ui->tokenEndpoint->setText(providerDialogText(found.tokenEndpoint));
}

void IdentityProviderDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (edited_.enabled.oidc && !edited_.oidc.authorityUri.empty()) {
        discover(edited_.oidc.authorityUri);
    }
}

void IdentityProviderDialog::accept()
{
    edited_.enabled.vexor = ui->providerTypeNone->isChecked();
    edited_.enabled.keycloak = ui->providerTypeKeycloak->isChecked();
    edited_.enabled.oidc = ui->providerTypeOidc->isChecked();
    // Both pages are kept, whichever is chosen.
    edited_.clientId = providerDialogText(ui->keycloakClientId);
    edited_.tokenUri = providerDialogText(ui->keycloakTokenUri);
    edited_.queryUri = providerDialogText(ui->keycloakQueryUri);
    edited_.clientSecret = providerDialogText(ui->keycloakClientSecret);
    edited_.oidc.clientId = providerDialogText(ui->oidcClientId);
    edited_.oidc.authorityUri = providerDialogText(ui->oidcAuthorityUri);
    edited_.oidc.pathToBrowser = providerDialogText(ui->oidcPathToBrowser);
    record_ = edited_;
    QDialog::accept();
}

void IdentityProviderDialog::fitToChosenPage()
{
    // The dialog keeps the form's width, which the addresses need, and is as high as the chosen provider's
    // settings need rather than the form's designed 727 pixels: the pages not shown take no room.
    for (int index = 0; index < ui->pages->count(); ++index) {
        const QSizePolicy::Policy policy =
            index == ui->pages->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        ui->pages->widget(index)->setSizePolicy(policy, policy);
    }
    // The layouts from the stack up to the dialog keep the sizes they worked out before: each looks again
    // now, so that the dialog's minimum and its size hint are the new page's.
    for (QWidget* at = ui->pages; at != nullptr; at = at == this ? nullptr : at->parentWidget()) {
        if (QLayout* atLayout = at->layout()) {
            atLayout->invalidate();
            atLayout->activate();
        }
    }
    resize(width(), sizeHint().height());
}
