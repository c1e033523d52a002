// The operator's profile dialog: an identity provider's account cannot change its password (button off,
// tool tip, a notice for 5 s); the rights map sets the boxes it names, read only; and, against the
// collections stand-in over TLS, a password change turns Close into "Logout", which runs the logout
// function once, and every show opens and every hide closes the notification socket.
#include "client/admin/usermanagement/user_profile_dialog.h"
#include "client/admin/usermanagement/user_service.h"
#include "tests/admin/usermanagement/um_collections_support.h"

#include "ui_user_profile_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>

namespace {

using namespace std::chrono_literals;
using umcoll::kUsers;

class UserProfileDlgTest : public umtest::AppFirst, public ::testing::Test {
protected:
    void TearDown() override { CurrentLogin::instance().reset(); }
};

TEST_F(UserProfileDlgTest, AnIdentityProviderAccountCannotChangeItsPassword)
{
    CurrentLogin::instance().update([](CurrentLogin::Record& record) {
        record.userId = "u-bob";
        record.userName = "Bob";
        record.foreignKey = "keycloak:7f3";
    });
    UserProfileDlg dialog({}, nullptr);
    EXPECT_EQ(dialog.form().username->text(), "Bob");
    QPushButton* change = dialog.form().userResetPassword;
    EXPECT_FALSE(change->isEnabled());
    EXPECT_EQ(change->toolTip(), "Password is managed by the identity provider.\nPlease contact your system "
                                 "administrator how to reset your password.");
    QLabel* error = dialog.form().userResetPasswordError;
    EXPECT_EQ(error->text(), "Password can't be reset");
    // The notice goes after 5 s: its time is up now.
    QTimer* timer = dialog.passwordField().errorTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 5000);
    ASSERT_TRUE(timer->isActive());
    QSignalSpy fired(timer, &QTimer::timeout);
    timer->start(0);
    ASSERT_TRUE(fired.wait(10000));
    EXPECT_EQ(error->text(), "");
    EXPECT_EQ(dialog.form().tabs->currentWidget(), dialog.form().user);
}

TEST_F(UserProfileDlgTest, TheRightsMapSetsTheBoxesItNamesReadOnly)
{
    CurrentLogin::instance().update([](CurrentLogin::Record& record) { record.userName = "op"; });
    const UserProfileDlg::Rights rights{
        {"Live", true}, {"Setup", false}, {"PtzControl", true}, {"VideoTags", true}, {"NotABox", true}};
    UserProfileDlg dialog(rights, nullptr);
    const std::map<std::string, std::vector<std::string>> groups{
        {"MainMenu", {"Live", "Tools", "Setup"}},
        {"Setup_2", {"Server", "Viewer", "SuperUser"}},
        {"ToolsMenu", {"VexorSearch", "Database", "VexorMatch", "EdgeRequests", "SystemEvents", "VideoTags"}},
        {"LiveMenu", {"MultiLayouts", "Layouts", "Cameras", "Sequences"}},
        {"Operator_2", {"ExportImageControl", "ExportControl", "EventListControl", "AudioControl", "KeepLayoutState"}},
        {"Operator", {"PtzControl", "PtzPresetControl", "PtzToursControl", "PtzTraceControl"}}};
    const std::set<std::string> on{"Live", "PtzControl", "VideoTags"};
    size_t boxes = 0;
    for (const auto& [groupName, names] : groups) {
        auto* group = dialog.findChild<QGroupBox*>(QString::fromStdString(groupName));
        ASSERT_NE(group, nullptr) << groupName;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            auto* box = group->findChild<QCheckBox*>(QString::fromStdString(name));
            ASSERT_NE(box, nullptr);
            ++boxes;
            EXPECT_EQ(box->isChecked(), on.count(name) == 1);
            EXPECT_TRUE(box->testAttribute(Qt::WA_TransparentForMouseEvents));
            EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
        }
    }
    EXPECT_EQ(boxes, 25u);
    EXPECT_EQ(dialog.findChildren<QCheckBox*>().size(), 25);
    // A click lands on the group box behind, never on the box.
    dialog.form().tabs->setCurrentWidget(dialog.form().options);
    dialog.show();
    auto* live = dialog.findChild<QCheckBox*>("Live");
    auto* tools = dialog.findChild<QCheckBox*>("Tools");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(live->window(), Qt::LeftButton, Qt::NoModifier,
                      live->mapTo(live->window(), live->rect().center()));
    QTest::mouseClick(tools->window(), Qt::LeftButton, Qt::NoModifier,
                      tools->mapTo(tools->window(), tools->rect().center()));
    EXPECT_TRUE(live->isChecked());
    EXPECT_FALSE(tools->isChecked());
    dialog.hide();
}

class UserProfileDlg_peer : public umcoll::CollectionsFixture {
protected:
    void SetUp() override
    {
        CollectionsFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        info = owner.connectionInfo();
    }
    std::unique_ptr<UserProfileDlg> makeDialog(std::function<void()> logout)
    {
        auto dialog = std::make_unique<UserProfileDlg>(UserProfileDlg::Rights{}, std::move(logout));
        dialog->connectionSource = [this] { return info; };
        // The user confirms a new password; the dialog closes once the server took it.
        dialog->users().dialogs.changePassword = [this](const std::string& user, const std::vector<std::string>&, int,
                                                        const UserPasswordDlg::Submit& submit) {
            asked.push_back(user);
            std::optional<std::string> taken;
            bool answered = false;
            submit("N3w!Passw0rd-42x", [&](bool ok, const QString&) {
                answered = true;
                if (ok) {
                    taken = "N3w!Passw0rd-42x";
                }
            });
            EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 30000));
            return taken;
        };
        return dialog;
    }
    // The subscribe commands that reached the stand-in: one per opened socket.
    int subscribes()
    {
        int count = 0;
        for (const auto& request : requestsOf("WS", umcoll::kNotifications)) {
            const nlohmann::json command = nlohmann::json::parse(request.body, nullptr, false);
            count += command.is_object() && command.value("action", "") == "subscribe" ? 1 : 0;
        }
        return count;
    }
    int socketsClosed()
    {
        int closed = 0;
        for (const auto& request : standin->requests()) {
            closed += request.method == "WSCLOSED" ? 1 : 0;
        }
        return closed;
    }

    vms_common::rest_collection::ConnectionInfo info;
    std::vector<std::string> asked;
};

TEST_F(UserProfileDlg_peer, AfterAChangeCloseReadsLogoutAndLogsOutOnce)
{
    int logouts = 0;
    auto dialog = makeDialog([&] { ++logouts; });
    dialog->show();
    QPushButton* change = dialog->form().userResetPassword;
    ASSERT_TRUE(change->isEnabled());
    EXPECT_EQ(dialog->form().close->text(), "Close");
    change->click();
    EXPECT_EQ(asked, std::vector<std::string>{"op"});
    ASSERT_TRUE(waitForRequests("PATCH", std::string(kUsers) + "/u-self/password", 1));
    EXPECT_EQ(nlohmann::json::parse(requestsOf("PATCH", std::string(kUsers) + "/u-self/password").front().body),
              (nlohmann::json{{"password", "N3w!Passw0rd-42x"}}));
    ASSERT_TRUE(waitFor([&] { return dialog->form().close->text() == "Logout"; }));
    EXPECT_TRUE(dialog->logoutMode());
    EXPECT_EQ(logouts, 0);
    dialog->form().close->click();
    EXPECT_EQ(logouts, 1);
    EXPECT_FALSE(dialog->isVisible());
    dialog.reset();
    EXPECT_EQ(logouts, 1);
}

TEST_F(UserProfileDlg_peer, WithoutALogoutFunctionLogoutOnlyCloses)
{
    auto dialog = makeDialog(nullptr);
    dialog->show();
    dialog->form().userResetPassword->click();
    ASSERT_TRUE(waitFor([&] { return dialog->form().close->text() == "Logout"; }));
    dialog->form().close->click();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(UserProfileDlg_peer, EachShowOpensAndEachHideClosesTheNotificationSocket)
{
    auto dialog = makeDialog(nullptr);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        dialog->show();
        ASSERT_TRUE(waitFor([&] { return subscribes() == round; }));
        dialog->hide();
        ASSERT_TRUE(waitFor([&] { return socketsClosed() == round; }));
    }
}

}  // namespace
