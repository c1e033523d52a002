// What a screen reader reads for the inputs of the titled fields, the date-time picker and the database
// dialog: each input's accessible name is the title shown above or beside it.
#include "client/widgets/base/accessible_name_filter.h"
#include "client/widgets/dialogs/database_config_dlg.h"
#include "client/widgets/inputs/titled_line_edit.h"
#include "client/widgets/inputs/titled_spin_box.h"
#include "client/widgets/inputs/titled_time_edit.h"
#include "client/widgets/pickers/date_time_filter_picker.h"
#include "tests/widgets/widgets_test_support.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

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

// The forms' own inputs without a name: the application's filter names each by what a person sees beside it
// when it is shown, and keeps the names the forms give.
TEST(AccessibleNames, TheFilterNamesUnnamedInputsByTheirLabelsAndToolTips)
{
    QApplication& application = widgets_test::app();
    AccessibleNameFilter filter;
    application.installEventFilter(&filter);
    QWidget form;
    auto* column = new QVBoxLayout(&form);
    // A picture button with a tool tip.
    auto* setup = new QPushButton(&form);
    setup->setToolTip(QStringLiteral("<b>Setup</b>"));
    column->addWidget(setup);
    // A grid of labels and fields, a field of it inside a row of its own.
    auto* grid = new QGridLayout();
    column->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Name:"), &form), 0, 0);
    auto* name = new QLineEdit(&form);
    grid->addWidget(name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("&Codec"), &form), 1, 0);
    auto* codecRow = new QHBoxLayout();
    auto* codec = new QComboBox(&form);
    codec->addItems({QStringLiteral("MxPEG"), QStringLiteral("H.264")});
    codecRow->addWidget(codec);
    grid->addLayout(codecRow, 1, 1);
    // An editable list: its line edit is an input of its own for a screen reader.
    grid->addWidget(new QLabel(QStringLiteral("Location"), &form), 2, 0);
    auto* location = new QComboBox(&form);
    location->setEditable(true);
    location->addItems({QStringLiteral("Hall"), QStringLiteral("Yard")});
    grid->addWidget(location, 2, 1);
    auto* search = new QComboBox(&form);
    search->setEditable(true);
    search->setAccessibleName(QStringLiteral("Camera search"));
    column->addWidget(search);
    // A form layout's row, a label and a check box in a box, a field named by its place-holder, one whose
    // buddy label stands elsewhere, and one that has a name of its own.
    auto* rows = new QFormLayout();
    column->addLayout(rows);
    auto* port = new QLineEdit(&form);
    rows->addRow(QStringLiteral("Port"), port);
    auto* box = new QHBoxLayout();
    column->addLayout(box);
    box->addWidget(new QLabel(QStringLiteral("Use HTTPS"), &form));
    auto* https = new QCheckBox(&form);
    box->addWidget(https);
    auto* host = new QLineEdit(&form);
    host->setPlaceholderText(QStringLiteral("Server"));
    column->addWidget(host);
    auto* buddy = new QLabel(QStringLiteral("Password"), &form);
    auto* password = new QLineEdit(&form);
    buddy->setBuddy(password);
    column->addWidget(password);
    column->addWidget(buddy);
    auto* own = new QLineEdit(&form);
    own->setAccessibleName(QStringLiteral("Search"));
    own->setToolTip(QStringLiteral("Type to filter"));
    column->addWidget(own);
    auto* nameless = new QLineEdit(&form);
    column->addWidget(nameless);
    form.show();
    QCoreApplication::processEvents();

    const struct {
        QWidget* input;
        const char* name;
    } cases[] = {{setup, "Setup"},
                 {name, "Name"},
                 {codec, "Codec"},
                 {port, "Port"},
                 {https, "Use HTTPS"},
                 {host, "Server"},
                 {password, "Password"},
                 {own, "Search"},
                 {nameless, ""},
                 {location->lineEdit(), "Location"},
                 {search->lineEdit(), "Camera search"}};
    for (const auto& expected : cases) {
        // On Linux Qt reads a combo box's name as its value and its label through a relation: its own
        // accessible name is what the filter sets.
        const QString read = expected.input == codec ? codec->accessibleName() : accessibleNameOf(expected.input);
        EXPECT_EQ(read, QString::fromLatin1(expected.name))
            << expected.input->metaObject()->className() << " " << expected.name;
    }

    // A new tool tip renews the name the filter gave; a name of the form's own stays.
    setup->setToolTip(QStringLiteral("Setup mode"));
    own->setToolTip(QStringLiteral("Filter"));
    QCoreApplication::processEvents();
    EXPECT_EQ(accessibleNameOf(setup), QStringLiteral("Setup mode"));
    EXPECT_EQ(accessibleNameOf(own), QStringLiteral("Search"));
    application.removeEventFilter(&filter);
}
