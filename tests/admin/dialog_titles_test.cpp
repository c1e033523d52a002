// The setup mode's dialogs, each built from its form and shown: a window title that names the dialog (its
// title bar's text), never the form designer's "Dialog" or "Form" or the form's object name, which the
// window list and a screen reader would say.
#include "tests/admin/admin_test_app.h"
#include "tests/screen_walk/screen_walk.h"

#include "ui_add_tree_node_dialog.h"
#include "ui_api_error_dialog.h"
#include "ui_identity_provider_dialog.h"
#include "ui_identity_provider_user_add_dialog.h"
#include "ui_join_cluster_dialog.h"
#include "ui_password_history_dialog.h"
#include "ui_reset_password_dialog.h"
#include "ui_setup_failover_clients_add.h"
#include "ui_setup_failover_servers_add.h"
#include "ui_system_warnings_dialog.h"
#include "ui_user_password_dialog.h"
#include "ui_user_profile_dialog.h"

#include <QDialog>
#include <QLabel>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct DialogTitleCase {
    const char* name;
    std::function<void(QDialog&)> setUp;
};

template <typename Form>
DialogTitleCase dialogTitleCase(const char* name)
{
    return {name, [](QDialog& dialog) {
                // The form object is only the builder: the widgets belong to the dialog.
                Form form;
                form.setupUi(&dialog);
            }};
}

class DialogTitles : public ::testing::TestWithParam<DialogTitleCase> {};

TEST_P(DialogTitles, TheWindowTitleNamesTheDialog)
{
    adminTestApp();
    QDialog dialog;
    GetParam().setUp(dialog);
    dialog.show();
    const vexor::test::ScreenWalk walk = vexor::test::walkScreen(&dialog);
    walk.save(std::string("admin/dialog_title_") + GetParam().name);
    // The form's own labels are the code's to fill; the title is the form's.
    for (const vexor::test::ScreenProblem& problem : walk.problems) {
        EXPECT_FALSE(problem.description.contains(QStringLiteral("placeholder title")))
            << problem.description.toStdString();
    }
    EXPECT_FALSE(dialog.windowTitle().isEmpty());
    // A frameless dialog shows its title in its title bar: the window is called what the bar says.
    if (const auto* bar = dialog.findChild<QLabel*>(QStringLiteral("laTitleBar"))) {
        EXPECT_EQ(dialog.windowTitle(), bar->text());
    }
    dialog.hide();
}

INSTANTIATE_TEST_SUITE_P(Forms, DialogTitles,
                         ::testing::Values(dialogTitleCase<Ui_AddTreeNodeDialog>("AddTreeNodeDialog"),
                                           dialogTitleCase<Ui_ApiErrorDialog>("ApiErrorDialog"),
                                           dialogTitleCase<Ui_IdentityProviderDialog>("IdentityProviderDialog"),
                                           dialogTitleCase<Ui_IdentityProviderUserAddDlg>("IdentityProviderUserAddDlg"),
                                           dialogTitleCase<Ui_JoinClusterDlg>("JoinClusterDlg"),
                                           dialogTitleCase<Ui_PasswordHistoryDlg>("PasswordHistoryDlg"),
                                           dialogTitleCase<Ui_ResetPasswordDlg>("ResetPasswordDlg"),
                                           dialogTitleCase<Ui_SetupFailoverClientsAdd>("SetupFailoverClientsAdd"),
                                           dialogTitleCase<Ui_SetupFailoverServersAdd>("SetupFailoverServersAdd"),
                                           dialogTitleCase<Ui_foSystemWarnings>("foSystemWarnings"),
                                           dialogTitleCase<Ui_UserPasswordDlg>("UserPasswordDlg"),
                                           dialogTitleCase<Ui_UserProfileDlg>("UserProfileDlg")),
                         [](const ::testing::TestParamInfo<DialogTitleCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
