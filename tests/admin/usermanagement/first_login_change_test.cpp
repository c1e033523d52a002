// The change of the initial password at a first login with the real dialog and user service: the dialog in
// its first-login form, then one PATCH of "<users>/<id>/password" through the controller's REST client to
// the collections stand-in, which then holds the new password.
#include "client/admin/usermanagement/user_first_login_change.h"
#include "client/admin/usermanagement/user_password_dialog.h"
#include "client/admin/usermanagement/user_service.h"
#include "tests/admin/usermanagement/um_collections_support.h"

#include "ui_user_password_dialog.h"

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

TEST_F(FirstLoginChange_peer, TheAcceptedDialogPatchesTheUsersPassword)
{
    auto change = std::make_shared<FirstLoginPasswordChange>(*client);
    bool currentShown = true;
    bool firstLoginShown = false;
    umtest::whenModalNamed(QStringLiteral("UserPasswordDlg"), [&](QWidget& widget) {
        auto& dialog = static_cast<UserPasswordDlg&>(widget);
        currentShown = dialog.form().frameCurrentPassword->isVisible();
        firstLoginShown = dialog.form().frameFirstLogin->isVisible();
        firstLoginType(dialog.form().password, "Br4nd!New-Pass");
        firstLoginType(dialog.form().passwordConfirm, "Br4nd!New-Pass");
        dialog.okButton()->click();
    });
    const std::optional<std::string> chosen = change->askNewPassword("Alice", {}, 20);
    ASSERT_TRUE(chosen.has_value()) << "the dialog was not accepted";
    EXPECT_EQ(*chosen, "Br4nd!New-Pass");
    EXPECT_FALSE(currentShown) << "a first login has no current password to give";
    EXPECT_TRUE(firstLoginShown);
    EXPECT_TRUE(requestsOf("PATCH", kUsers).empty()) << "asking sends nothing";

    change->sendNewPassword("u-alice", *chosen);
    ASSERT_TRUE(waitForRequests("PATCH", std::string(kUsers) + "/u-alice/password", 1));
    const auto patches = requestsOf("PATCH", kUsers);
    ASSERT_EQ(patches.size(), 1U);
    EXPECT_EQ(patches[0].path, std::string(kUsers) + "/u-alice/password");
    EXPECT_EQ(nlohmann::json::parse(patches[0].body), nlohmann::json({{"password", "Br4nd!New-Pass"}}));
    EXPECT_TRUE(waitFor([&] { return state()["passwords"].value("u-alice", "") == "Br4nd!New-Pass"; }));
}

TEST_F(FirstLoginChange_peer, ACancelledDialogSendsNothing)
{
    auto change = std::make_shared<FirstLoginPasswordChange>(*client);
    umtest::whenModalNamed(QStringLiteral("UserPasswordDlg"),
                           [](QWidget& widget) { static_cast<UserPasswordDlg&>(widget).reject(); });
    EXPECT_FALSE(change->askNewPassword("Alice", {}, 20).has_value());
    EXPECT_TRUE(requestsOf("PATCH", kUsers).empty());
}

}  // namespace
