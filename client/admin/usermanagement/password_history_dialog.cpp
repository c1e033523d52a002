#include "client/admin/usermanagement/password_history_dialog.h"

#include "client/widgets/dialogs/drag_event_filter.h"

#include "ui_password_history_dialog.h"

PasswordHistoryDlg::PasswordHistoryDlg(const vms_common::user_management_client::PasswordHistory& policy,
                                       QWidget* parent)
    : QDialog(parent), form_(new Ui_PasswordHistoryDlg)
{
    form_->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(form_->laTitleBar, this);
    form_->enable->setChecked(policy.enabled);
    form_->reUseCount->setValue(policy.count);
}

PasswordHistoryDlg::~PasswordHistoryDlg()
{
    delete form_;
}

bool PasswordHistoryDlg::isHistoryEnabled() const
{
    return form_->enable->isChecked();
}

int PasswordHistoryDlg::reuseCount() const
{
    return form_->reUseCount->value();
}
