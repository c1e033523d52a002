// The change of the initial password at a first login with the real dialog and user service: the dialog in
// its first-login form refuses what the password rules refuse in their words, sends a confirmed password as
// one PATCH of "<users>/<id>/password" through the controller's REST client to the collections stand-in and
// closes once it was taken; a refusal of the server is said in the dialog, which stays open for another try.
#include "client/admin/usermanagement/user_first_login_change.h"
#include "client/admin/usermanagement/user_password_dialog.h"
#include "client/admin/usermanagement/user_service.h"
#include "client/widgets/controls/busy_mark.h"
#include "tests/admin/usermanagement/um_collections_support.h"

#include "ui_user_password_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using umcoll::kUsers;

class FirstLoginChange_peer : public umcoll::CollectionsFixture {};

void firstLoginType(QLineEdit* edit, const char* text)
{
    edit->setText(QString::fromUtf8(text));
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// What the dialog showed while its submission ran.
struct FirstLoginSeen {
    bool currentShown = true;
    bool firstLoginShown = false;
    bool submitting = false;
    bool busyShown = false;
    bool okEnabled = true;
    bool cancelEnabled = true;
    bool patchedBeforeAnswer = false;
};

TEST_F(FirstLoginChange_peer, AConfirmedPasswordIsSentAndTheDialogClosesOnceTaken)
{
    auto change = std::make_shared<FirstLoginPasswordChange>(*client);
    FirstLoginSeen seen;
    umtest::whenModalNamed(QStringLiteral("UserPasswordDlg"), [&](QWidget& widget) {
        auto& dialog = static_cast<UserPasswordDlg&>(widget);
        seen.currentShown = dialog.form().frameCurrentPassword->isVisible();
        seen.firstLoginShown = dialog.form().frameFirstLogin->isVisible();
        firstLoginType(dialog.form().password, "Br4nd!New-Pass");
        firstLoginType(dialog.form().passwordConfirm, "Br4nd!New-Pass");
        dialog.okButton()->click();
        seen.submitting = dialog.submitting();
        seen.busyShown = dialog.findChild<BusyMark*>()->isVisible();
        seen.okEnabled = dialog.okButton()->isEnabled();
        seen.cancelEnabled = dialog.cancelButton()->isEnabled();
    });
    const std::optional<std::string> taken = change->changePassword("u-alice", "Alice", {}, 20);
    ASSERT_TRUE(taken.has_value()) << "the dialog did not close as taken";
    EXPECT_EQ(*taken, "Br4nd!New-Pass");
    EXPECT_FALSE(seen.currentShown) << "a first login has no current password to give";
    EXPECT_TRUE(seen.firstLoginShown);
    EXPECT_TRUE(seen.submitting) << "OK sends and waits for the server";
    EXPECT_TRUE(seen.busyShown);
    EXPECT_FALSE(seen.okEnabled);
    EXPECT_FALSE(seen.cancelEnabled) << "the server's answer decides, not a cancel while it comes";
    const auto patches = requestsOf("PATCH", kUsers);
    ASSERT_EQ(patches.size(), 1U);
    EXPECT_EQ(patches[0].path, std::string(kUsers) + "/u-alice/password");
    EXPECT_EQ(nlohmann::json::parse(patches[0].body), nlohmann::json({{"password", "Br4nd!New-Pass"}}));
    EXPECT_EQ(state()["passwords"].value("u-alice", ""), "Br4nd!New-Pass");
}

// The rules' words, one case a line; none of these passwords leaves the dialog.
struct FirstLoginRuleCase {
    const char* name;
    const char* password;
    const char* words;
};

class FirstLoginRules_peer : public FirstLoginChange_peer, public ::testing::WithParamInterface<FirstLoginRuleCase> {};

TEST_P(FirstLoginRules_peer, APasswordTheRulesRefuseIsRefusedInTheirWords)
{
    const FirstLoginRuleCase& c = GetParam();
    auto change = std::make_shared<FirstLoginPasswordChange>(*client);
    QString shown;
    bool okEnabled = true;
    umtest::whenModalNamed(QStringLiteral("UserPasswordDlg"), [&](QWidget& widget) {
        auto& dialog = static_cast<UserPasswordDlg&>(widget);
        firstLoginType(dialog.form().password, c.password);
        firstLoginType(dialog.form().passwordConfirm, c.password);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.form().passwordErr->isVisible(); }, 5000));
        shown = dialog.form().passwordErr->text();
        okEnabled = dialog.okButton()->isEnabled();
        dialog.okButton()->click();
        dialog.reject();
    });
    EXPECT_FALSE(change->changePassword("u-alice", "Alice", {}, 20).has_value());
    EXPECT_TRUE(shown.contains(QString::fromUtf8(c.words))) << shown.toStdString();
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(requestsOf("PATCH", kUsers).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstLoginRules_peer,
    ::testing::Values(FirstLoginRuleCase{"too_short", "Sh0rt!", "Password must be at least 12 characters"},
                      FirstLoginRuleCase{"no_upper_case", "lower-case-only-1!",
                                         "Password must contain at least one uppercase letter"},
                      FirstLoginRuleCase{"no_symbol", "NoSymbolsHere12", "Password must contain at least one symbol"},
                      FirstLoginRuleCase{"like_the_user_name", "Alice-Alice-12!",
                                         "Password has too many similarities with username"}),
    [](const ::testing::TestParamInfo<FirstLoginRuleCase>& info) { return std::string(info.param.name); });

TEST_F(FirstLoginChange_peer, ARefusalOfTheServerIsSaidInTheDialogWhichStaysOpen)
{
    ASSERT_TRUE(standin->fail("PATCH", std::string(kUsers) + "/u-alice/password", 400,
                              R"({"type": "user", "status": 400, "statusMsg": "Bad Request",
                                  "message": "this password was used before"})"));
    auto change = std::make_shared<FirstLoginPasswordChange>(*client);
    QString refusal;
    bool stayedOpen = false;
    bool fieldsEditable = false;
    umtest::whenModalNamed(QStringLiteral("UserPasswordDlg"), [&](QWidget& widget) {
        auto& dialog = static_cast<UserPasswordDlg&>(widget);
        firstLoginType(dialog.form().password, "Br4nd!New-Pass");
        firstLoginType(dialog.form().passwordConfirm, "Br4nd!New-Pass");
        dialog.okButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.refusalLabel()->isVisible(); }, 30000));
        refusal = dialog.refusalLabel()->text();
        stayedOpen = dialog.isVisible();
        fieldsEditable = dialog.form().password->isEnabled() && dialog.cancelButton()->isEnabled();
        // The server takes the next one.
        firstLoginType(dialog.form().password, "An0ther!Pass-word");
        firstLoginType(dialog.form().passwordConfirm, "An0ther!Pass-word");
        dialog.okButton()->click();
    });
    const std::optional<std::string> taken = change->changePassword("u-alice", "Alice", {}, 20);
    EXPECT_EQ(refusal.toStdString(), "The user server refused it: this password was used before");
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(fieldsEditable);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(*taken, "An0ther!Pass-word");
    EXPECT_EQ(state()["passwords"].value("u-alice", ""), "An0ther!Pass-word");
}

TEST_F(FirstLoginChange_peer, ACancelledDialogSendsNothing)
{
    auto change = std::make_shared<FirstLoginPasswordChange>(*client);
    umtest::whenModalNamed(QStringLiteral("UserPasswordDlg"),
                           [](QWidget& widget) { static_cast<UserPasswordDlg&>(widget).reject(); });
    EXPECT_FALSE(change->changePassword("u-alice", "Alice", {}, 20).has_value());
    EXPECT_TRUE(requestsOf("PATCH", kUsers).empty());
}

}  // namespace
