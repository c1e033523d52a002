// The add dialogs that carry the window manager's title bar (Add User, Add Monitored Server, Add Failover
// Client, Add User Scheme, Add Device Group): framed, the title stands in the frame alone, and the form starts
// with its first field; where nothing frames the window, its own title label still names it at its top.
#include "client/admin/failover/setup_failover_clients_add.h"
#include "client/admin/failover/setup_failover_servers_add.h"
#include "client/admin/usermanagement/add_tree_node_dialog.h"
#include "client/admin/usermanagement/user_add_dialog.h"
#include "client/admin/usermanagement/user_schemes_add_view.h"
#include "client/widgets/dialogs/framed_title.h"
#include "tests/admin/admin_test_app.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

struct FramedAddDialogCase {
    const char* name;
    const char* title;
    std::function<std::unique_ptr<QDialog>()> make;
};

void PrintTo(const FramedAddDialogCase& row, std::ostream* out)
{
    *out << row.name;
}

// The dialog's shown labels that say its title.
int framedAddTitlesShown(const QDialog& dialog)
{
    int shown = 0;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == dialog.windowTitle()) {
            ++shown;
        }
    }
    return shown;
}

class FramedAddDialogs : public ::testing::TestWithParam<FramedAddDialogCase> {};

TEST_P(FramedAddDialogs, AFramedDialogShowsItsTitleOnceInItsFrame)
{
    adminTestApp();
    const std::unique_ptr<QDialog> dialog = GetParam().make();
    ASSERT_FALSE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_TRUE(windowHasFrame(*dialog)) << "the platform draws a frame around a dialog with a title bar";
    EXPECT_EQ(dialog->windowTitle().toStdString(), GetParam().title);
    EXPECT_EQ(framedAddTitlesShown(*dialog), 0) << "the frame says it";
    const auto* label = dialog->findChild<QLabel*>(QStringLiteral("laTitleBar"));
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isVisible());
}

TEST_P(FramedAddDialogs, WithoutAFrameItsTitleLabelNamesItAtItsTop)
{
    adminTestApp();
    const std::unique_ptr<QDialog> dialog = GetParam().make();
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_FALSE(windowHasFrame(*dialog));
    EXPECT_EQ(framedAddTitlesShown(*dialog), 1);
    const auto* label = dialog->findChild<QLabel*>(QStringLiteral("laTitleBar"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text().toStdString(), GetParam().title);
    // Above the form's inputs.
    const int below = label->mapTo(dialog.get(), QPoint(0, label->height())).y();
    for (const QWidget* input : dialog->findChildren<QWidget*>()) {
        if (input->isVisible() && (qobject_cast<const QLineEdit*>(input) != nullptr ||
                                   qobject_cast<const QAbstractSpinBox*>(input) != nullptr ||
                                   qobject_cast<const QAbstractButton*>(input) != nullptr)) {
            EXPECT_GE(input->mapTo(dialog.get(), QPoint(0, 0)).y(), below) << input->objectName().toStdString();
        }
    }
}

const FramedAddDialogCase kFramedAddDialogCases[] = {
    {"AddUser", "Add User",
     [] { return std::make_unique<UserAddDlg>([](const std::string&, const std::string&, bool) { return true; }); }},
    {"AddMonitoredServer", "Add Monitored Server",
     [] { return std::make_unique<SetupFailoverServersAdd>([](const std::string&, int) { return true; }); }},
    {"AddFailoverClient", "Add Failover Client",
     [] { return std::make_unique<SetupFailoverClientsAdd>([](const std::string&, int) { return true; }); }},
    {"AddUserScheme", "Add User Scheme",
     [] { return std::make_unique<UserSchemesAddView>(nullptr, [](const std::string&) { return true; }); }},
    {"AddDeviceGroup", "Add Device Group",
     [] {
         return std::make_unique<AddTreeNodeDialog>(QStringLiteral("Add Device Group"),
                                                    [](const std::string&, const std::string&, bool) { return true; });
     }},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, FramedAddDialogs, ::testing::ValuesIn(kFramedAddDialogCases),
                         [](const ::testing::TestParamInfo<FramedAddDialogCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
