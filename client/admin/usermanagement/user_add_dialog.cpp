#include "client/admin/usermanagement/user_add_dialog.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/base/screen_centring.h"
#include "client/widgets/dialogs/discard_question.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/framed_title.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/passwords/password_rules.h"

#include "ui_user_add_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>

UserAddDlg::UserAddDlg(const UniqueCheck& isUnique)
    : FunctionEventReceiver(nullptr), form_(new Ui_UserAddDlg), isUnique_(isUnique)
{
    form_->setupUi(this);
    // Escape asks before typed edits are dropped.
    DiscardQuestion::watch(*this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A window manager's dialog with its own title bar, so that it can be moved and closed as any window; the
    // label names it where no frame is drawn.
    useFramedTitle(*this, *form_->laTitleBar);
    new DragEventFilter(form_->laTitleBar, this);
    // Plain mode: an accepted name is not kept as the field's stored value, so every change is checked.
    nameField_ = ValidatorUserName(
        form_->username, form_->usernameErr, form_->usernameOkay, true,
        [this](const std::string& value) { return isUnique_ && isUnique_(value, "username", false); }, 0);
    nameField_.onTextChanged([this](const QVariant&) { nameEdited(); });
    generate();
    connect(form_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(form_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(form_->pbCopy, &QPushButton::clicked, this, [this] { copy(); });
    connect(form_->pbGenerate, &QPushButton::clicked, this, [this] { generate(); });
}

UserAddDlg::~UserAddDlg()
{
    delete form_;
}

std::string UserAddDlg::userName() const
{
    return form_->username->text().toStdString();
}

std::string UserAddDlg::password() const
{
    return form_->laGeneratedPassword->text().toStdString();
}

QPushButton* UserAddDlg::okButton() const
{
    return form_->buttonBox->button(QDialogButtonBox::Ok);
}

void UserAddDlg::nameEdited()
{
    // Accepted only without any message: not empty, free, and no forbidden character.
    const bool accepted = nameField_.errorText().message.isEmpty();
    // Widgets change outside the validation that is running.
    postFunction(this, [this, accepted] {
        nameField_.setOkay(accepted);
        okButton()->setEnabled(accepted);
    });
}

void UserAddDlg::generate()
{
    std::string password = kova::generatePassword();
    form_->laGeneratedPassword->setText(QString::fromStdString(password));
    crypto::wipe(password);
}

void UserAddDlg::copy()
{
    QApplication::clipboard()->setText(form_->laGeneratedPassword->text());
}

void UserAddDlg::showEvent(QShowEvent* event)
{
    centerOnActiveScreen(this);
    QDialog::showEvent(event);
    form_->username->setFocus(Qt::OtherFocusReason);
    okButton()->setEnabled(false);
}
