#include "client/admin/usermanagement/api_error_dialog.h"

#include "client/widgets/dialogs/drag_event_filter.h"

#include "ui_api_error_dialog.h"

ApiErrorDialog::ApiErrorDialog(QWidget* parent) : QDialog(parent), ui(new Ui_ApiErrorDialog)
{
    // The form connects its buttons to accept and reject.
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(ui->laTitleBar, this);
}

ApiErrorDialog::~ApiErrorDialog()
{
    delete ui;
}

void ApiErrorDialog::showError(const std::string& type, int status, const std::string& statusText,
                               const std::string& message)
{
    if (message.empty() || status == 0) {
        return;
    }
    ApiErrorDialog dialog(nullptr);
    // Shown as plain text: the texts come from a server.
    for (QLabel* label : {dialog.ui->error, dialog.ui->type, dialog.ui->message}) {
        label->setTextFormat(Qt::PlainText);
    }
    dialog.ui->error->setText(QStringLiteral("%1 - %2").arg(status).arg(QString::fromStdString(statusText)));
    dialog.ui->type->setText(QString::fromStdString(type));
    dialog.ui->message->setText(QString::fromStdString(message));
    dialog.exec();
}
