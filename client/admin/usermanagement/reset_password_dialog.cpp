#include "client/admin/usermanagement/reset_password_dialog.h"

#include "client/widgets/controls/busy_mark.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/system/crypto/crypto_wipe.h"

#include "ui_reset_password_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>

ResetPasswordDlg::ResetPasswordDlg(Source source, QWidget* parent)
    : QDialog(parent), source_(std::move(source)), form_(new Ui_ResetPasswordDlg), busy_(nullptr)
{
    form_->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(form_->laTitleBar, this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Beside the password: the mark of a request that runs.
    busy_ = new BusyMark(form_->framePassword_2);
    form_->gridLayout_2->addWidget(busy_, 0, form_->gridLayout_2->columnCount(), Qt::AlignCenter);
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
    if (!source_ || fetching_) {
        return;
    }
    fetching_ = true;
    const uint64_t request = ++request_;
    okButton()->setEnabled(false);
    form_->pbGenerate->setEnabled(false);
    busy_->setRunning(true);
    const QPointer<ResetPasswordDlg> self(this);
    source_([self, request](const std::string& password) {
        if (self && request == self->request_) {
            self->received(password);
        }
    });
}

void ResetPasswordDlg::received(const std::string& password)
{
    fetching_ = false;
    busy_->setRunning(false);
    form_->pbGenerate->setEnabled(true);
    crypto::wipe(password_);
    password_ = password;
    if (password_.empty()) {
        form_->laPassword->setText(
            QCoreApplication::translate("ResetPasswordDlg", "No password came from the user server. Try again."));
    } else {
        form_->laPassword->setText(QString::fromStdString(password_));
    }
    // Setting a user's password to "" is never what a reset means.
    okButton()->setEnabled(!password_.empty());
    form_->pbCopyPassword->setEnabled(!password_.empty());
}

void ResetPasswordDlg::copy()
{
    if (password_.empty()) {
        return;
    }
    QApplication::clipboard()->setText(QString::fromStdString(password_));
}
