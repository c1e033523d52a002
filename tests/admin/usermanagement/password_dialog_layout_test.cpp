// The first-login change-password dialog in the program's style while a person types a new password key by
// key: the rules it still misses wrap inside the dialog, which keeps its width, and the confirmation field
// stays where it was before the first key, so that the pointer on its way there finds it.
#include "client/admin/usermanagement/user_password_dialog.h"
#include "common/http/login/http_current_login.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/admin/admin_test_app.h"
#include "tests/admin/usermanagement/um_collections_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include "ui_user_password_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class PasswordDialogLayout : public umtest::AppFirst, public ::testing::Test {
protected:
    PasswordDialogLayout()
    {
        keys = std::make_unique<vexor::test::ScopedTestKeyFile>(folder);
        CurrentLogin::instance().update([](CurrentLogin::Record& record) {
            record.userName = "guard";
            record.credential = crypto::encrypt("guard").value_or("");
        });
        qApp->setStyleSheet(adminStyleSheet());
    }
    ~PasswordDialogLayout() override
    {
        qApp->setStyleSheet(QString());
        CurrentLogin::instance().reset();
    }

    vexor::test::TempDir folder;
    std::unique_ptr<vexor::test::ScopedTestKeyFile> keys;
};

void passwordLayoutSettle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

TEST_F(PasswordDialogLayout, TypingKeepsTheWidthAndTheConfirmationFieldInPlace)
{
    ASSERT_FALSE(qApp->styleSheet().isEmpty());
    // The first login's options: the first-login notice, no current password, the current one refused.
    UserPasswordDlg dialog("guard", {}, 20);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    passwordLayoutSettle();
    const int width = dialog.width();
    QLineEdit* password = dialog.form().password;
    QLineEdit* confirm = dialog.form().passwordConfirm;
    const QLabel* rules = dialog.form().passwordErr;
    const auto confirmPlace = [&] { return QRect(confirm->mapTo(&dialog, QPoint(0, 0)), confirm->size()); };
    // Where a person aims before typing: the first key brings the rules it misses, above the field.
    const QRect place = confirmPlace();
    QTest::keyClick(password, Qt::Key_A);
    passwordLayoutSettle();
    ASSERT_FALSE(rules->text().isEmpty());
    EXPECT_EQ(confirmPlace(), place) << "the confirmation field moved as the rules came";
    const std::string typed = "bcdefghijklmnopqrstuvwxyzABCDE1!";
    for (size_t index = 0; index < typed.size(); ++index) {
        QTest::keyClicks(password, QString(QChar(typed[index])));
        passwordLayoutSettle();
        SCOPED_TRACE(std::to_string(index + 2) + " characters: \"" + rules->text().toStdString() + "\"");
        EXPECT_EQ(dialog.width(), width) << "the dialog grew to the right";
        EXPECT_EQ(confirmPlace(), place) << "the confirmation field moved";
        // Every line of what it misses shows, inside the dialog.
        EXPECT_GE(rules->height(), rules->heightForWidth(rules->width()));
        EXPECT_LE(rules->mapTo(&dialog, QPoint(rules->width(), 0)).x(), dialog.width());
    }
    EXPECT_TRUE(rules->text().isEmpty()) << "a good password at last";
    adminScreenshot(dialog, QStringLiteral("user_password_typed"));
}

}  // namespace
