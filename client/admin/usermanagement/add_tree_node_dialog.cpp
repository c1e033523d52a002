#include "client/admin/usermanagement/add_tree_node_dialog.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/base/screen_centring.h"
#include "client/widgets/dialogs/discard_question.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/framed_title.h"
#include "common/system/logger/logger_check.h"

#include "ui_add_tree_node_dialog.h"

#include <QCoreApplication>
#include <QPushButton>

AddTreeNodeDialog::AddTreeNodeDialog(const QString& caption, CheckFunction check)
    : FunctionEventReceiver(nullptr), ui(new Ui_AddTreeNodeDialog), check_(std::move(check))
{
    ui->setupUi(this);
    // Escape asks before typed edits are dropped.
    DiscardQuestion::watch(*this);
    ui->laTitleBar->setText(caption);
    // A window manager's dialog with its own title bar, so that it can be moved and closed as any window; the
    // label names it where no frame is drawn.
    useFramedTitle(*this, *ui->laTitleBar);
    new DragEventFilter(ui->laTitleBar, this);
    nameValidator = ValidatorLineEdit(
        ui->name, ui->nameError, ui->nameOkay, true, [this](const std::string& value) { return checkName(value); }, 1);
    nameValidator.setNameRule(QCoreApplication::translate("AddTreeNodeDialog", "Name"));
    // After the validator's own pass, which shows the name rule's reason.
    nameValidator.onTextChanged([this](const QVariant& value) { nameEdited(value.toString()); });
}

AddTreeNodeDialog::~AddTreeNodeDialog()
{
    delete ui;
}

std::string AddTreeNodeDialog::text() const
{
    return ui->name->text().trimmed().toStdString();
}

QPushButton* AddTreeNodeDialog::okButton() const
{
    return ui->buttonBox->button(QDialogButtonBox::Ok);
}

bool AddTreeNodeDialog::checkName(const std::string& value)
{
    VEXOR_CHECK_OR_RETURN(static_cast<bool>(check_), false);
    return check_(value, "name", false);
}

void AddTreeNodeDialog::nameEdited(const QString& text)
{
    // Every text is judged anew, also one judged before: the validator skips the check of its accepted
    // value, and the names taken may have changed since.
    const bool accepted =
        fieldNameRule(QCoreApplication::translate("AddTreeNodeDialog", "Name"), kFieldNameMostCharacters,
                      [this](const QString& name) { return !checkName(name.toStdString()); })(text)
            .isEmpty();
    okButton()->setEnabled(accepted);
    postFunction(this, [this, accepted] { nameValidator.setOkay(accepted); });
}

void AddTreeNodeDialog::showEvent(QShowEvent* event)
{
    centerOnActiveScreen(this);
    QDialog::showEvent(event);
    ui->name->setFocus(Qt::OtherFocusReason);
    okButton()->setEnabled(false);
}
