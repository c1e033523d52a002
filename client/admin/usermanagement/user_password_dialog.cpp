#include "client/admin/usermanagement/user_password_dialog.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/base/screen_centring.h"
#include "client/widgets/base/widget_style.h"
#include "client/widgets/controls/busy_mark.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/helpers/grown_height.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_compare.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"

#include "ui_user_password_dialog.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVariant>

#include <algorithm>

namespace {

// The current login's password, deciphered; the caller wipes it.
std::string userPasswordCurrent()
{
    CurrentLogin::Record record = CurrentLogin::instance().get();
    return crypto::decrypt(record.credential);
}

}  // namespace

UserPasswordDlg::UserPasswordDlg(const std::string& userName, const std::vector<std::string>& history, int options)
    : FunctionEventReceiver(nullptr), form_(new Ui_UserPasswordDlg), mustDiffer_((options & kMustDiffer) != 0),
      refusal_(nullptr), busy_(nullptr)
{
    form_->setupUi(this);
    // Under the fields, above the buttons: the server's refusal and the mark of a submission that runs.
    form_->gridLayout->removeWidget(form_->buttonBox);
    refusal_ = new QLabel(form_->frame);
    refusal_->setObjectName(QStringLiteral("laRefusal"));
    refusal_->setWordWrap(true);
    refusal_->setTextFormat(Qt::PlainText);
    setStyleProperty(refusal_, "type", QStringLiteral("error"));
    refusal_->hide();
    busy_ = new BusyMark(form_->frame);
    form_->gridLayout->addWidget(refusal_, 6, 0);
    form_->gridLayout->addWidget(busy_, 7, 0, Qt::AlignHCenter);
    form_->gridLayout->addWidget(form_->buttonBox, 8, 0);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(form_->laTitleBar, this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    form_->laError->setVisible((options & kRelogin) != 0);
    setStyleProperty(form_->laError, "type", QStringLiteral("error"));
    form_->frameFirstLogin->setVisible((options & kFirstLogin) != 0);
    refreshStyle(form_->laFirstLogin);

    // A changed new password needs its confirmation again.
    connect(form_->password, &QLineEdit::textChanged, this, [this] {
        confirmField_.clear();
        confirmAccepted_ = false;
        okButton()->setEnabled(false);
    });

    currentField_ = ValidatorLineEdit(
        form_->currentPassword, form_->currentPasswordErr, form_->currentPasswordOkay, true,
        [this](const std::string& text) { return isCurrentPassword(text); }, 0);
    currentField_.onTextChanged([this](const QVariant&) { fieldValidated(currentField_, currentAccepted_); });
    if ((options & kShowCurrent) == 0) {
        // The fixed-size layout gives the dialog the height of the rows that are left.
        form_->frameCurrentPassword->hide();
        currentAccepted_ = true;
        currentField_.setOkay(true);
    }

    // The rules a new password misses are listed one a line: the error label grows with them (the form's
    // one-line height would cut every line in half), and the fixed-size layout with it. The errors wrap at
    // their field's width, so that the dialog keeps its own while a person types, and the new password's
    // keeps the height its lines first took, so that the confirmation below it stays where it is.
    form_->passwordErr->setMaximumHeight(QWIDGETSIZE_MAX);
    for (QLabel* error : {form_->currentPasswordErr, form_->passwordErr, form_->passwordConfirmErr}) {
        error->setWordWrap(true);
        error->setSizePolicy(QSizePolicy::Ignored, error->sizePolicy().verticalPolicy());
    }
    // The rules take the whole row under the new password, each on one line.
    if (auto* rows = qobject_cast<QGridLayout*>(form_->framePassword->layout())) {
        rows->removeWidget(form_->passwordErr);
        rows->addWidget(form_->passwordErr, 1, 0, 1, rows->columnCount());
    }
    vexor::ui::keepGrownHeight(*form_->passwordErr);

    passwordField_ = ValidatorPassword(
        form_->password, form_->passwordErr, form_->passwordOkay, true, (options & kCheckHistory) != 0, true,
        [this](const std::string& text) { return differsFromCurrent(text); }, 1);
    passwordField_.setUser(userName, history);
    passwordField_.onTextChanged([this](const QVariant&) { fieldValidated(passwordField_, passwordAccepted_); });

    confirmField_ = ValidatorLineEdit(
        form_->passwordConfirm, form_->passwordConfirmErr, form_->passwordConfirmOkay, true,
        [this](const std::string& text) { return matchesNewPassword(text); }, 0);
    confirmField_.onTextChanged([this](const QVariant&) { fieldValidated(confirmField_, confirmAccepted_); });

    connect(form_->buttonBox, &QDialogButtonBox::accepted, this, [this] {
        if (submit_) {
            submitNewPassword();
        } else {
            accept();
        }
    });
    connect(form_->buttonBox, &QDialogButtonBox::rejected, this, &UserPasswordDlg::reject);
}

void UserPasswordDlg::setSubmit(Submit submit)
{
    submit_ = std::move(submit);
}

QPushButton* UserPasswordDlg::cancelButton() const
{
    return form_->buttonBox->button(QDialogButtonBox::Cancel);
}

void UserPasswordDlg::reject()
{
    if (submitting_) {
        return;
    }
    QDialog::reject();
}

void UserPasswordDlg::submitNewPassword()
{
    if (submitting_ || !okButton()->isEnabled()) {
        return;
    }
    submitting_ = true;
    const uint64_t submission = ++submission_;
    refusal_->hide();
    for (QWidget* widget : {static_cast<QWidget*>(form_->currentPassword), static_cast<QWidget*>(form_->password),
                            static_cast<QWidget*>(form_->passwordConfirm), static_cast<QWidget*>(okButton()),
                            static_cast<QWidget*>(cancelButton())}) {
        widget->setEnabled(false);
    }
    busy_->setRunning(true);
    const QPointer<UserPasswordDlg> self(this);
    std::string password = newPassword();
    submit_(password, [self, submission](bool taken, const QString& reason) {
        if (self && submission == self->submission_) {
            self->submissionAnswered(taken, reason);
        }
    });
    crypto::wipe(password);
}

void UserPasswordDlg::submissionAnswered(bool taken, const QString& reason)
{
    submitting_ = false;
    busy_->setRunning(false);
    for (QWidget* widget : {static_cast<QWidget*>(form_->currentPassword), static_cast<QWidget*>(form_->password),
                            static_cast<QWidget*>(form_->passwordConfirm), static_cast<QWidget*>(cancelButton())}) {
        widget->setEnabled(true);
    }
    if (taken) {
        accept();
        return;
    }
    refusal_->setText(
        reason.isEmpty() ? QCoreApplication::translate("UserPasswordDlg", "The new password was not taken.") : reason);
    refusal_->show();
    updateOk();
    form_->password->setFocus(Qt::OtherFocusReason);
}

UserPasswordDlg::~UserPasswordDlg()
{
    delete form_;
}

std::string UserPasswordDlg::newPassword() const
{
    return form_->password->text().toStdString();
}

QPushButton* UserPasswordDlg::okButton() const
{
    return form_->buttonBox->button(QDialogButtonBox::Ok);
}

bool UserPasswordDlg::isCurrentPassword(const std::string& text)
{
    std::string current = userPasswordCurrent();
    const bool same = crypto::equalInConstantTime(current, text);
    crypto::wipe(current);
    if (!same) {
        postFunction(this, [this] {
            currentField_.showError(QCoreApplication::translate("QObject", "Incorrect current password").toStdString());
        });
    }
    return same;
}

bool UserPasswordDlg::differsFromCurrent(const std::string& text) const
{
    if (!mustDiffer_) {
        return true;
    }
    std::string current = userPasswordCurrent();
    const bool same = crypto::equalInConstantTime(current, text);
    crypto::wipe(current);
    return !same;
}

bool UserPasswordDlg::matchesNewPassword(const std::string& text)
{
    std::string typed = form_->password->text().toStdString();
    const bool same = typed == text;
    crypto::wipe(typed);
    if (!same) {
        postFunction(this, [this] {
            confirmField_.showError(QCoreApplication::translate("QObject", "Passwords don\u2019t match").toStdString());
        });
    }
    return same;
}

void UserPasswordDlg::fieldValidated(ValidatorWidget& field, bool& flag)
{
    // The whole verdict: no message at all (required text, the check, and the new password's rules).
    flag = field.errorText().message.isEmpty();
    const bool accepted = flag;
    postFunction(this, [this, &field, accepted] {
        field.setOkay(accepted);
        updateOk();
    });
}

void UserPasswordDlg::updateOk()
{
    okButton()->setEnabled(currentAccepted_ && passwordAccepted_ && confirmAccepted_);
}

void UserPasswordDlg::reserveRuleRoom()
{
    // Room for the four rules a new password can miss (length, upper case, number, symbol) in the error's
    // look, from the start: the confirmation below stays where it is when they show. The look's font is the
    // style sheet's, which the label has once shown with the error's type.
    QLabel* rules = form_->passwordErr;
    const QVariant type = rules->property("type");
    setStyleProperty(rules, "type", QStringLiteral("error"));
    const QFontMetrics metrics(rules->font());
    const int around = rules->height() - rules->contentsRect().height();
    rules->setMinimumHeight(std::max(rules->minimumHeight(), 4 * metrics.lineSpacing() + around + 1));
    setStyleProperty(rules, "type", type);
}

void UserPasswordDlg::showEvent(QShowEvent* event)
{
    reserveRuleRoom();
    centerOnActiveScreen(this);
    QDialog::showEvent(event);
    if (form_->frameCurrentPassword->isHidden()) {
        form_->password->setFocus(Qt::OtherFocusReason);
    } else {
        form_->currentPassword->setFocus(Qt::OtherFocusReason);
    }
    okButton()->setEnabled(false);
}
