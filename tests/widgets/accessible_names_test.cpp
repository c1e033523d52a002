// What a screen reader reads for the inputs of the titled fields, the date-time picker and the database
// dialog: each input's accessible name is the title shown above or beside it.
#include "client/widgets/dialogs/database_config_dlg.h"
#include "client/widgets/inputs/titled_line_edit.h"
#include "client/widgets/inputs/titled_spin_box.h"
#include "client/widgets/inputs/titled_time_edit.h"
#include "client/widgets/pickers/date_time_filter_picker.h"
#include "tests/widgets/widgets_test_support.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

QString accessibleNameOf(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("<no accessible interface>");
}

}  // namespace

TEST(AccessibleNames, TitledFieldsNameTheirInputsByTheirTitles)
{
    widgets_test::app();
    LineEdit line;
    line.setTitle(QStringLiteral("Host name"));
    EXPECT_EQ(accessibleNameOf(line.input()), QStringLiteral("Host name"));
    // The name follows a later title.
    line.setTitle(QStringLiteral("Server"));
    EXPECT_EQ(accessibleNameOf(line.input()), QStringLiteral("Server"));

    IpEdit ip;
    EXPECT_EQ(accessibleNameOf(ip.input()), QStringLiteral("Ip address"));
    EmailEdit email;
    EXPECT_EQ(accessibleNameOf(email.input()), QStringLiteral("Email"));

    SpinBox spin;
    spin.setTitle(QStringLiteral("Port"));
    EXPECT_EQ(accessibleNameOf(spin.input()), QStringLiteral("Port"));
    TimeEdit time;
    time.setTitle(QStringLiteral("Start"));
    EXPECT_EQ(accessibleNameOf(time.input()), QStringLiteral("Start"));
}

TEST(AccessibleNames, PickerTimeEditsAreNamedByTheirLabels)
{
    widgets_test::app();
    DateTimeFilterPicker picker;
    EXPECT_EQ(accessibleNameOf(picker.startTimeEdit()), QStringLiteral("start time"));
    EXPECT_EQ(accessibleNameOf(picker.endTimeEdit()), QStringLiteral("end time"));
}

TEST(AccessibleNames, DatabaseDialogInputsAreNamedByTheirLabels)
{
    widgets_test::app();
    DatabaseConfigDlg dialog(false, nullptr);
    const struct {
        const char* input;
        const char* name;
    } inputs[] = {{"host", "Host"}, {"port", "Port"}, {"username", "Username"}, {"password", "Password"}};
    for (const auto& input : inputs) {
        QWidget* widget = dialog.findChild<QWidget*>(QString::fromLatin1(input.input));
        ASSERT_NE(widget, nullptr) << input.input;
        EXPECT_EQ(accessibleNameOf(widget), QString::fromLatin1(input.name)) << input.input;
    }
}
