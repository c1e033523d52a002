#include "client/macros/editors/dialogs/action_button_dialog.h"

#include "client/widgets/dialogs/drag_event_filter.h"
#include "client/widgets/dialogs/modal_runner.h"
#include "common/base/text/text_conversions.h"

#include "ui_action_button_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>

ActionButtonDialog::ActionButtonDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui_ActionButtonDialog>())
{
    ui->setupUi(this);
    new DragEventFilter(ui->laTitleBar, this);
}

ActionButtonDialog::~ActionButtonDialog()
{
    wipePasswords();
}

void ActionButtonDialog::init()
{
    setWindowFlags(Qt::FramelessWindowHint);
    ui->parameters->setColumnCount(2);
}

void ActionButtonDialog::clear()
{
    wipePasswords();
    ui->parameters->clearContents();
    ui->parameters->setRowCount(0);
    ui->laTitleBar->setText(QString());
}

// The editors' own text buffers are the one place a password stays in memory after the dialog closed; each
// is overwritten before its row goes.
void ActionButtonDialog::wipePasswords()
{
    for (int row = 0; row < ui->parameters->rowCount(); ++row) {
        auto* edit = qobject_cast<QLineEdit*>(ui->parameters->cellWidget(row, 1));
        if (edit != nullptr && edit->echoMode() == QLineEdit::Password) {
            edit->setText(QString(edit->text().size(), QChar('0')));
            edit->clear();
        }
    }
}

void ActionButtonDialog::setTitle(const std::string& text)
{
    ui->laTitleBar->setText(QString::fromStdString(text));
}

void ActionButtonDialog::addParameter(const std::string& label, const std::string& type, const std::string& value,
                                      const std::string& name, const std::string& tooltip)
{
    QTableWidget* table = ui->parameters;
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    auto* caption = new QLabel(QString::fromStdString(label));
    caption->setObjectName(QString::fromStdString(name));
    caption->setIndent(4);
    table->setCellWidget(row, 0, caption);
    table->setRowHeight(row, 30);

    QWidget* editor = nullptr;
    if (type == "string" || type == "integer" || type == "password") {
        auto* edit = new QLineEdit();
        if (type == "password") {
            edit->setEchoMode(QLineEdit::Password);
        }
        edit->setText(QString::fromStdString(value));
        editor = edit;
    } else if (type == "boolean") {
        auto* box = new QCheckBox();
        box->setChecked(kova::strToIntDef(value, 0) != 0);
        editor = box;
    } else if (type == "longstring") {
        auto* edit = new QTextEdit();
        edit->setText(QString::fromStdString(kova::stringReplace(value, "\\n", "\n", true)));
        table->setRowHeight(row, 90);
        editor = edit;
    }
    if (editor == nullptr) {
        return;
    }
    editor->setObjectName(QString::fromStdString(name));
    editor->setProperty("id", row);
    editor->setToolTip(QString::fromStdString(tooltip));
    table->setCellWidget(row, 1, editor);
}

int ActionButtonDialog::parameterCount() const
{
    return ui->parameters->rowCount();
}

QTableWidget* ActionButtonDialog::parametersTable() const
{
    return ui->parameters;
}

bool ActionButtonDialog::execAccepted()
{
    return modal_dialogs::runModal(*this) == QDialog::Accepted;
}

void ActionButtonDialog::changeEvent(QEvent* event)
{
    if (event != nullptr && event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    QDialog::changeEvent(event);
}

void ActionButtonDialog::on_btSave_clicked()
{
    done(QDialog::Accepted);
}

void ActionButtonDialog::on_btCancel_clicked()
{
    done(QDialog::Rejected);
}
