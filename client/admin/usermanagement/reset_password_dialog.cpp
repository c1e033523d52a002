#include "client/admin/usermanagement/reset_password_dialog.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/system/crypto/crypto_wipe.h"

#include "ui_reset_password_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>

ResetPasswordDlg::ResetPasswordDlg(Source source, QWidget* parent)
    : QDialog(parent), source_(std::move(source)), form_(new Ui_ResetPasswordDlg)
{
    form_->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(form_->laTitleBar, this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(form_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(form_->pbCopyPassword, &QPushButton::clicked, this, [this] { copy(); });
    connect(form_->pbGenerate, &QPushButton::clicked, this, [this] { refresh(); });
    okButton()->setEnabled(false);
    refresh();
}

ResetPasswordDlg::~ResetPasswordDlg()
{
    crypto::wipe(password_);
    delete form_;
}

QPushButton* ResetPasswordDlg::okButton() const
{
    return form_->buttonBox->button(QDialogButtonBox::Ok);
}

void ResetPasswordDlg::refresh()
{
    if (!source_) {
        return;
    }
    std::string next = source_();
    crypto::wipe(password_);
    password_ = std::move(next);
    form_->laPassword->setText(QString::fromStdString(password_));
    // Setting a user's password to "" is never what a reset means.
    okButton()->setEnabled(!password_.empty());
}

void ResetPasswordDlg::copy()
{
    QApplication::clipboard()->setText(form_->laPassword->text());
}
