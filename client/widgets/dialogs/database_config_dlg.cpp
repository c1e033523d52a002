/*
 * Edits one set of PostgreSQL connection options, and shows a server's notification about them in
 * a second, simpler dialog. Three flags record whether host, user name and password are given; the
 * text watchers and setOptions keep them current, and updateOk turns them into the state of the Ok
 * button. Both accept and options() read the widgets directly, so the values can still be fetched
 * after exec returns, until the dialog is destroyed.
 */
#include "client/widgets/dialogs/database_config_dlg.h"

#include "client/widgets/base/function_event.h"
#include "client/widgets/base/screen_centring.h"
#include "client/widgets/base/widgets_guard.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/drag_event_filter.h"
#include "common/marshalling/records/database_config_records.h"
#include "common/model/database/pg_connection.h"
#include "ui_database_config_dlg.h"
#include "ui_database_config_notification_dlg.h"

#include <QPushButton>

#include <algorithm>

namespace {

// Every value is unique: the dialog edits one record.
bool databaseConfigAlwaysUnique(const std::string& /*text*/)
{
    return true;
}

// Overwrites the characters a line edit holds before they are dropped. The text shares its buffer with the
// line edit, so the zeros land in the edit's own copy.
void databaseConfigWipeLineEdit(QLineEdit* edit)
{
    QString text = edit->text();
    if (!text.isEmpty() && !text.isDetached()) {
        // constData() does not detach. The non-const data() would first make a private copy, and
        // the zeros would miss the buffer the edit holds.
        QChar* characters = const_cast<QChar*>(text.constData());
        std::fill(characters, characters + text.size(), QChar(u'\0'));
    }
    edit->clear();
}

}  // namespace

DatabaseConfigDlg::DatabaseConfigDlg(bool testOnAccept, QWidget* parent)
    : FunctionEventReceiver(parent), ui_(new Ui::DatabaseConfigDlg), testOnAccept_(testOnAccept)
{
    // Creates the widgets that everything below points to, so it comes first.
    ui_->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(ui_->laTitleBar, this);
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &DatabaseConfigDlg::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    host_ = ValidatorLineEdit(ui_->host, ui_->hostErr, ui_->hostOk, true, databaseConfigAlwaysUnique, 0);
    port_ = ValidatorSpinBox(ui_->port, ui_->portErr, ui_->portOk);
    username_ =
        ValidatorLineEdit(ui_->username, ui_->usernameErr, ui_->usernameOk, true, databaseConfigAlwaysUnique, 0);
    password_ =
        ValidatorLineEdit(ui_->password, ui_->passwordErr, ui_->passwordOk, true, databaseConfigAlwaysUnique, 0);
    // Only the host is trimmed: a single blank counts as a given user name or password, but not as
    // a given host.
    watchGiven(host_, hostGiven_, true);
    watchGiven(username_, usernameGiven_, false);
    watchGiven(password_, passwordGiven_, false);
    // Empty fields are not given: Ok waits until all three are.
    updateOk();
}

DatabaseConfigDlg::~DatabaseConfigDlg()
{
    // Wiped while ui_ still leads to the edit. Deleting ui_ frees only the struct of pointers; the
    // widgets themselves go later, with the QWidget base.
    databaseConfigWipeLineEdit(ui_->password);
    delete ui_;
}

// The callback keeps the addresses of both arguments and runs long after this returns, so they
// have to be members of the dialog, not locals.
void DatabaseConfigDlg::watchGiven(ValidatorLineEdit& field, bool& given, bool trimmed)
{
    ValidatorLineEdit* target = &field;
    bool* flag = &given;
    field.onTextChanged([this, target, flag, trimmed](const QVariant& value) {
        const QString text = value.toString();
        *flag = !(trimmed ? text.trimmed() : text).isEmpty();
        // After the live validation of this change has cleared the mark.
        const bool ok = *flag;
        // The state is captured by value, so the posted call marks the field as it was at this
        // change, even if the flag has moved on since.
        postFunction(this, [target, ok] { target->setOkay(ok); });
        updateOk();
    });
}

void DatabaseConfigDlg::updateOk()
{
    if (QPushButton* ok = ui_->buttonBox->button(QDialogButtonBox::Ok)) {
        ok->setEnabled(hostGiven_ && usernameGiven_ && passwordGiven_);
    }
}

// Fills the fields, then works the flags out from what they now hold, so that Ok is right whether
// or not setting a value has called the watchers. A host of two blanks leaves hostGiven_ false and
// Ok disabled.
void DatabaseConfigDlg::setOptions(const vms_common::database::config::Options& options)
{
    host_.setValue(QString::fromStdString(options.host));
    port_.setValue(static_cast<int>(options.port));
    username_.setValue(QString::fromStdString(options.username));
    password_.setValue(QString::fromStdString(options.password));
    // A host of blanks is no host: it would reach the server as an empty one.
    hostGiven_ = !host_.value().toString().trimmed().isEmpty();
    usernameGiven_ = !username_.value().toString().isEmpty();
    passwordGiven_ = !password_.value().toString().isEmpty();
    updateOk();
}

vms_common::database::config::Options DatabaseConfigDlg::options() const
{
    vms_common::database::config::Options options;
    // " db1 " becomes "db1"; user name and password keep their blanks, which may belong to them.
    options.host = ui_->host->text().trimmed().toStdString();
    // The spin box's range has to stay within 0 to 65535, as the cast wraps: 65536 would become 0.
    options.port = static_cast<uint16_t>(ui_->port->value());
    options.username = ui_->username->text().toStdString();
    options.password = ui_->password->text().toStdString();
    return options;
}

void DatabaseConfigDlg::accept()
{
    if (!testOnAccept_) {
        QDialog::accept();
        return;
    }
    // Becomes true only at the lambda's last statement, so a test that ends early counts as failed
    // and leads to the question.
    bool connected = false;
    widgets::details::guardedCall("DatabaseConfigDlg::accept", [&] {
        const std::string host = ui_->host->text().trimmed().toStdString();
        // Local to the lambda, so the test connection is gone before the dialog closes or the
        // question appears.
        vms_common::Postgres::PGConnection connection(false, host);
        connection.host = host;
        connection.port = static_cast<uint16_t>(ui_->port->value());
        connection.user = ui_->username->text().toStdString();
        connection.password = ui_->password->text().toStdString();
        connected = connection.connect(kApplicationName) && connection.isConnected();
        // The connection closes and wipes its password when it goes.
    });
    if (connected) {
        QDialog::accept();
        return;
    }
    QCustomMessageBox box(QMessageBox::Warning, QString(), tr("Connecting failed\nDo you want to save anyways?"),
                          QMessageBox::Yes | QMessageBox::No, nullptr, Qt::FramelessWindowHint);
    // With any other answer accept just returns: the dialog stays open with its values, ready to
    // be corrected.
    if (box.exec() == QMessageBox::Yes) {
        QDialog::accept();
    }
}

void DatabaseConfigDlg::showEvent(QShowEvent* event)
{
    centerOnActiveScreen(this);
    QDialog::showEvent(event);
    // Puts the cursor in the first field still missing, by the same rules as the flags: with a
    // host but no user name, that is the user name. The port is passed over, as a spin box holds a
    // number anyway. With nothing missing, the focus is left to Qt.
    if (ui_->host->text().trimmed().isEmpty()) {
        ui_->host->setFocus(Qt::OtherFocusReason);
    } else if (ui_->username->text().isEmpty()) {
        ui_->username->setFocus(Qt::OtherFocusReason);
    } else if (ui_->password->text().isEmpty()) {
        ui_->password->setFocus(Qt::OtherFocusReason);
    }
}

DatabaseConfigNotificationDlg::DatabaseConfigNotificationDlg(
    const vms_common::database::config::Notification& notification, QWidget* parent)
    : QDialog(parent), ui_(new Ui::DatabaseConfigNotificationDlg)
{
    ui_->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    new DragEventFilter(ui_->laTitleBar, this);
    // The texts come from the server: shown as they are, never interpreted as markup.
    ui_->laTitleBar->setTextFormat(Qt::PlainText);
    // QLabel's default AutoText would render "<b>x</b>" as a bold x; this way the tags appear as
    // typed.
    ui_->message->setTextFormat(Qt::PlainText);
    ui_->laTitleBar->setText(QString::fromStdString(notification.title));
    ui_->message->setText(QString::fromStdString(notification.message));
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

DatabaseConfigNotificationDlg::~DatabaseConfigNotificationDlg()
{
    delete ui_;
}
