#include "client/admin/usermanagement/add_tree_node_dialog.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/base/screen_centring.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/system/logger/logger_check.h"

#include "ui_add_tree_node_dialog.h"

#include <QPushButton>

AddTreeNodeDialog::AddTreeNodeDialog(const QString& caption, CheckFunction check)
    : FunctionEventReceiver(nullptr), ui(new Ui_AddTreeNodeDialog), check_(std::move(check))
{
    ui->setupUi(this);
    ui->laTitleBar->setText(caption);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(ui->laTitleBar, this);
    nameValidator = ValidatorLineEdit(
        ui->name, ui->nameError, ui->nameOkay, true, [this](const std::string& value) { return checkName(value); }, 1);
    // After the validator's own pass, which shows "Input can't be empty" or "Input should be unique".
    nameValidator.onTextChanged([this](const QVariant& value) { nameEdited(value.toString()); });
}

AddTreeNodeDialog::~AddTreeNodeDialog()
{
    delete ui;
}

std::string AddTreeNodeDialog::text() const
{
    return ui->name->text().toStdString();
}

QPushButton* AddTreeNodeDialog::okButton() const
{
    return ui->buttonBox->button(QDialogButtonBox::Ok);
}

bool AddTreeNodeDialog::checkName(const std::string& value)
{
    VEXOR_CHECK_OR_RETURN(static_cast<bool>(check_), false);
    const bool accepted = check_(value, "name", false);
    postFunction(this, [this, accepted] { nameValidator.setOkay(accepted); });
    return accepted;
}

void AddTreeNodeDialog::nameEdited(const QString& text)
{
    // Every text is checked anew, also one checked before: the validator skips the check of its accepted
    // value, and the names taken may have changed since.
    okButton()->setEnabled(!text.isEmpty() && checkName(text.toStdString()));
}

void AddTreeNodeDialog::showEvent(QShowEvent* event)
{
    centerOnActiveScreen(this);
    QDialog::showEvent(event);
    ui->name->setFocus(Qt::OtherFocusReason);
    okButton()->setEnabled(false);
}
