// The database dialogs: the form, when Ok may be pressed, what the options read back, the focus, the
// notification, and the connection test against a real PostgreSQL server.
#include "client/widgets/dialogs/database_config_dlg.h"

#include "client/widgets/dialogs/custom_message_box.h"
#include "common/marshalling/records/database_config_records.h"
#include "common/platform/platform_folders.h"
#include "tests/common/test_support.h"
#include "tests/peers/postgres_test_server.h"
#include "tests/widgets/widgets_test_support.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using vms_common::database::config::Notification;
using vms_common::database::config::Options;

namespace {

Options makeOptions(const char* host, uint16_t port, const char* user, const char* password)
{
    Options options;
    options.host = host;
    options.port = port;
    options.username = user;
    options.password = password;
    return options;
}

// The dialog's widgets by their object names.
struct DialogParts {
    explicit DialogParts(QDialog& dialog)
        : host(dialog.findChild<QLineEdit*>(QStringLiteral("host"))),
          port(dialog.findChild<QSpinBox*>(QStringLiteral("port"))),
          username(dialog.findChild<QLineEdit*>(QStringLiteral("username"))),
          password(dialog.findChild<QLineEdit*>(QStringLiteral("password"))),
          buttons(dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
    {
    }

    QPushButton* ok() const { return buttons->button(QDialogButtonBox::Ok); }
    QLabel* label(QDialog& dialog, const char* name) const
    {
        return dialog.findChild<QLabel*>(QString::fromLatin1(name));
    }

    QLineEdit* host;
    QSpinBox* port;
    QLineEdit* username;
    QLineEdit* password;
    QDialogButtonBox* buttons;
};

// The widget the tab key moves to from the given one.
QWidget* nextTabStop(QWidget* from)
{
    for (QWidget* w = from->nextInFocusChain(); w != nullptr && w != from; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !from->isAncestorOf(w) && w->focusProxy() == nullptr) {
            return w;
        }
    }
    return nullptr;
}

// Answers the message box of a failed connection test, if one opens, and remembers what it said.
class BoxAnswer {
public:
    explicit BoxAnswer(QMessageBox::StandardButton answer)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QCustomMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            ++boxes;
            text = box->messageBox()->text();
            icon = box->messageBox()->icon();
            frameless = box->windowFlags().testFlag(Qt::FramelessWindowHint);
            box->messageBox()->button(answer)->click();
        });
        timer_.start();
    }

    int boxes = 0;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool frameless = false;

private:
    QTimer timer_;
};

}  // namespace

TEST(DatabaseConfigDlg, FormNamesTextsAndFrame)
{
    widgets_test::app();
    DatabaseConfigDlg dialog(false, nullptr);
    DialogParts parts(dialog);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("DatabaseConfigDlg"));
    EXPECT_EQ(dialog.size(), QSize(550, 375));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Database Config"));
    EXPECT_EQ(dialog.windowFlags() & ~Qt::WindowType_Mask, Qt::WindowFlags(Qt::FramelessWindowHint));
    EXPECT_EQ(parts.label(dialog, "laTitleBar")->text(), QStringLiteral("Database Config"));
    EXPECT_EQ(dialog.findChild<QFrame*>(QStringLiteral("frame"))->property("type").toString(),
              QStringLiteral("dialogborder"));
    EXPECT_EQ(parts.password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(parts.port->minimum(), 1);
    EXPECT_EQ(parts.port->maximum(), 65535);
    EXPECT_EQ(parts.port->value(), 5432);
    for (const char* caption : {"laHost", "laPort", "laUsername", "laPassword"}) {
        EXPECT_EQ(parts.label(dialog, caption)->minimumWidth(), 200) << caption;
    }
    for (const char* name : {"hostOk", "portOk", "usernameOk", "passwordOk"}) {
        EXPECT_EQ(parts.label(dialog, name)->minimumWidth(), 25) << name;
    }
    EXPECT_EQ(parts.buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Tab order: host, port, user name, password, then the buttons.
    EXPECT_EQ(nextTabStop(parts.host), parts.port);
    EXPECT_EQ(nextTabStop(parts.port), parts.username);
    EXPECT_EQ(nextTabStop(parts.username), parts.password);
    EXPECT_EQ(nextTabStop(parts.password)->parentWidget(), parts.buttons);
}

TEST(DatabaseConfigDlg, OkOnlyWhileHostUserAndPasswordAreGiven)
{
    widgets_test::app();
    DatabaseConfigDlg dialog(false, nullptr);
    DialogParts parts(dialog);
    EXPECT_FALSE(parts.ok()->isEnabled()) << "empty options must not be accepted";

    const struct {
        const char* name;
        Options options;
        bool ok;
    } loads[] = {
        {"all given", makeOptions("db.site", 5433, "vexor", "secret"), true},
        {"no user", makeOptions("db.site", 5433, "", "secret"), false},
        {"no password", makeOptions("db.site", 5433, "vexor", ""), false},
        {"blank host", makeOptions("   ", 5433, "vexor", "secret"), false},
        {"blank password is a password", makeOptions("db.site", 5433, "vexor", " "), true},
        {"no host", makeOptions("", 5433, "vexor", "secret"), false},
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.name);
        dialog.setOptions(load.options);
        EXPECT_EQ(parts.ok()->isEnabled(), load.ok);
    }

    dialog.setOptions(makeOptions("db.site", 5433, "vexor", "secret"));
    const struct {
        QLineEdit* edit;
        const char* text;
        bool ok;
    } edits[] = {
        {parts.host, "", false},     {parts.host, "  ", false},   {parts.host, "db2", true},
        {parts.username, "", false}, {parts.username, "u", true}, {parts.password, "", false},
        {parts.password, "p", true},
    };
    for (const auto& edit : edits) {
        edit.edit->setText(QString::fromUtf8(edit.text));
        EXPECT_EQ(parts.ok()->isEnabled(), edit.ok)
            << edit.edit->objectName().toStdString() << "='" << edit.text << "'";
    }
    parts.port->setValue(1);  // the port plays no part
    EXPECT_TRUE(parts.ok()->isEnabled());
}

TEST(DatabaseConfigDlg, StatusMarksFollowEachEditAfterItsValidation)
{
    widgets_test::app();
    DatabaseConfigDlg dialog(false, nullptr);
    DialogParts parts(dialog);
    dialog.setOptions(makeOptions("db.site", 5433, "vexor", "secret"));
    QLabel* hostOk = parts.label(dialog, "hostOk");
    QLabel* hostErr = parts.label(dialog, "hostErr");
    EXPECT_EQ(hostErr->text(), QString()) << "the form's placeholder text goes when the field is bound";

    parts.host->setText(QStringLiteral("db2"));
    EXPECT_FALSE(hostOk->property("type").isValid()) << "the live validation cleared it first";
    QCoreApplication::sendPostedEvents(&dialog);
    EXPECT_EQ(hostOk->property("type").toString(), QStringLiteral("okay"));

    parts.host->setText(QString());
    QCoreApplication::sendPostedEvents(&dialog);
    EXPECT_FALSE(hostOk->property("type").isValid());
    EXPECT_EQ(hostErr->text(), QStringLiteral("Input can't be empty"));
    EXPECT_EQ(hostErr->property("type").toString(), QStringLiteral("error"));
}

TEST(DatabaseConfigDlg, OptionsReadBackWithTheHostTrimmedOnly)
{
    widgets_test::app();
    DatabaseConfigDlg dialog(false, nullptr);
    dialog.setOptions(makeOptions("  db.site\t", 6543, " vexor ", " pass word "));
    const Options read = dialog.options();
    EXPECT_EQ(read.host, "db.site");
    EXPECT_EQ(read.port, 6543);
    EXPECT_EQ(read.username, " vexor ");
    EXPECT_EQ(read.password, " pass word ");
    EXPECT_TRUE(dialog.findChild<QPushButton*>() != nullptr);
}

TEST(DatabaseConfigDlg, FocusGoesToTheFirstEmptyInput)
{
    widgets_test::app();
    const struct {
        Options options;
        const char* focused;  // "" = focus left alone
    } cases[] = {
        {makeOptions("", 5432, "", ""), "host"},        {makeOptions(" ", 5432, "u", ""), "host"},
        {makeOptions("db", 5432, "", "p"), "username"}, {makeOptions("db", 5432, "u", ""), "password"},
        {makeOptions("db", 5432, "u", "p"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focused);
        DatabaseConfigDlg dialog(false, nullptr);
        dialog.setOptions(c.options);
        DialogParts parts(dialog);
        parts.port->setFocus();
        dialog.show();
        QWidget* focused = dialog.focusWidget();
        while (focused != nullptr && focused->parentWidget() == parts.port) {
            focused = focused->parentWidget();
        }
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName().toStdString(), *c.focused ? c.focused : "port");
    }
}

TEST(DatabaseConfigDlg, WithoutTheTestOkAcceptsAtOnce)
{
    widgets_test::app();
    DatabaseConfigDlg dialog(false, nullptr);
    dialog.setOptions(makeOptions("192.0.2.1", 5432, "vexor", "secret"));  // nothing listens there
    DialogParts parts(dialog);
    dialog.show();
    BoxAnswer answer(QMessageBox::No);
    parts.ok()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(answer.boxes, 0);
}

TEST(DatabaseConfigDlg, ScreenshotsOfBothDialogs)
{
    widgets_test::app();
    DatabaseConfigDlg dialog(false, nullptr);
    dialog.setOptions(makeOptions("db.site", 5432, "vexor", "secret"));
    DialogParts(dialog).username->setText(QString());
    dialog.show();
    EXPECT_FALSE(widgets_test::saveScreenshot(dialog.grab().toImage(), "database_config_dlg").empty());

    Notification notification;
    notification.title = "Database Notification";
    notification.message = "the following fields are invalid:\n- host\n- password";
    DatabaseConfigNotificationDlg notice(notification);
    notice.show();
    EXPECT_FALSE(widgets_test::saveScreenshot(notice.grab().toImage(), "database_config_notification_dlg").empty());
}

TEST(DatabaseConfigNotificationDlg, ShowsTheServersTextsAsPlainTextAndAnswers)
{
    widgets_test::app();
    Notification notification;
    notification.title = "Database <b>down</b>";
    notification.message = "<img src='x'>the database refused the connection";
    for (const bool yes : {true, false}) {
        DatabaseConfigNotificationDlg dialog(notification);
        auto* title = dialog.findChild<QLabel*>(QStringLiteral("laTitleBar"));
        auto* message = dialog.findChild<QLabel*>(QStringLiteral("message"));
        EXPECT_EQ(title->text(), QStringLiteral("Database <b>down</b>"));
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        EXPECT_EQ(message->text(), QStringLiteral("<img src='x'>the database refused the connection"));
        EXPECT_EQ(message->textFormat(), Qt::PlainText);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("label"))->text(),
                  QStringLiteral("Do you want to configure the database now?"));
        EXPECT_EQ(dialog.windowFlags() & ~Qt::WindowType_Mask, Qt::WindowFlags(Qt::FramelessWindowHint));
        dialog.show();
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        buttons->button(yes ? QDialogButtonBox::Yes : QDialogButtonBox::No)->click();
        EXPECT_EQ(dialog.result(), yes ? QDialog::Accepted : QDialog::Rejected);
    }
}

// Against a throw-away PostgreSQL server (TLS, password log-in, 127.0.0.1) started by the test.
class DatabaseConfigDlg_peer : public ::testing::Test, protected widgets_test::WithApp {
protected:
    static void SetUpTestSuite()
    {
        bool missing = false;
        server_ = vexor::test::PostgresTestServer::start(startError_, missing).release();
        missingProgram_ = missing;
    }

    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override
    {
        if (server_ == nullptr) {
            if (missingProgram_ && !vexor::test::runningInCi()) {
                GTEST_SKIP() << startError_;
            }
            FAIL() << "PostgreSQL test server: " << startError_;
        }
        // Client certificates are looked up in the all-users folder: one of the test's own, empty.
        vexor::platform::setAllUsersDataFolder(folder_.path());
    }

    void TearDown() override { vexor::platform::setAllUsersDataFolder(""); }

    Options serverOptions(const std::string& password) const
    {
        Options options;
        options.host = " 127.0.0.1 ";  // the test connects to the trimmed host
        options.port = server_->port();
        options.username = server_->adminUser();
        options.password = password;
        return options;
    }

    static std::string serverLog() { return vexor::test::readFile(server_->logFile()); }
    static size_t count(const std::string& text, const std::string& part)
    {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    }

    static vexor::test::PostgresTestServer* server_;
    static std::string startError_;
    static bool missingProgram_;
    vexor::test::TempDir folder_;
};

vexor::test::PostgresTestServer* DatabaseConfigDlg_peer::server_ = nullptr;
std::string DatabaseConfigDlg_peer::startError_;
bool DatabaseConfigDlg_peer::missingProgram_ = false;

TEST_F(DatabaseConfigDlg_peer, TheRightPasswordAcceptsWithoutAQuestion)
{
    DatabaseConfigDlg dialog(true, nullptr);
    dialog.setOptions(serverOptions(server_->adminPassword()));
    dialog.show();
    const size_t before = count(serverLog(), "connection authorized");
    BoxAnswer answer(QMessageBox::No);
    DialogParts(dialog).ok()->click();
    EXPECT_EQ(answer.boxes, 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const std::string log = serverLog();
    EXPECT_EQ(count(log, "connection authorized"), before + 1) << log;
    EXPECT_NE(log.find("application_name=DatabaseConfigDlg"), std::string::npos) << log;
    EXPECT_EQ(log.find(server_->adminPassword()), std::string::npos);
}

TEST_F(DatabaseConfigDlg_peer, AWrongPasswordAsksNoKeepsTheDialogYesAccepts)
{
    DatabaseConfigDlg dialog(true, nullptr);
    dialog.setOptions(serverOptions("not-the-password"));
    DialogParts parts(dialog);
    dialog.show();
    {
        BoxAnswer answer(QMessageBox::No);
        parts.ok()->click();
        EXPECT_EQ(answer.boxes, 1);
        EXPECT_EQ(answer.text, QStringLiteral("Connecting failed\nDo you want to save anyways?"));
        EXPECT_EQ(answer.icon, QMessageBox::Warning);
        EXPECT_TRUE(answer.frameless);
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(parts.password->text(), QStringLiteral("not-the-password"));
    EXPECT_EQ(parts.host->text(), QStringLiteral(" 127.0.0.1 "));
    EXPECT_NE(serverLog().find("password authentication failed"), std::string::npos);
    {
        BoxAnswer answer(QMessageBox::Yes);
        parts.ok()->click();
        EXPECT_EQ(answer.boxes, 1);
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.options().password, "not-the-password");
}

TEST_F(DatabaseConfigDlg_peer, WithoutTheTestTheServerSeesNoConnection)
{
    const size_t before = count(serverLog(), "connection received");
    DatabaseConfigDlg dialog(false, nullptr);
    dialog.setOptions(serverOptions("not-the-password"));
    dialog.show();
    BoxAnswer answer(QMessageBox::No);
    DialogParts(dialog).ok()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(answer.boxes, 0);
    // A connection attempt made now is logged, so the count above was not read before the log was ready.
    DatabaseConfigDlg tested(true, nullptr);
    tested.setOptions(serverOptions(server_->adminPassword()));
    tested.show();
    DialogParts(tested).ok()->click();
    EXPECT_EQ(count(serverLog(), "connection received"), before + 1);
}
