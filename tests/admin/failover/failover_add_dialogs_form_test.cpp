// The forms of the two add dialogs: what their object names, texts and properties hold after construction
// and again after the language changes (the validators have cleared the placeholder error texts).
#include "client/admin/failover/setup_failover_clients_add.h"
#include "client/admin/failover/setup_failover_servers_add.h"
#include "tests/admin/admin_test_app.h"

#include "ui_setup_failover_clients_add.h"
#include "ui_setup_failover_servers_add.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <string>

namespace fotest {
namespace {

// Compares the two add dialogs with tables of object name, property name and expected text, and
// checks sizes, ports and window flags directly on the form. foCheckForm() walks a table and looks
// the objects up by name, so a renamed widget fails the test. The server dialog goes through the
// same checks twice, the second time after retranslateUi() has set the form's texts again.
struct FoAddFormCase {
    const char* object;
    const char* property;
    const char* value;
};

// Reads values through Qt's property system and compares them as text, so a boolean is written as
// "true" in the tables. The fatal check ends only this helper: the calling test goes on with its
// own checks.
void foCheckForm(QDialog& dialog, const std::vector<FoAddFormCase>& cases)
{
    for (const auto& c : cases) {
        // findChild() searches below the dialog and not the dialog itself, so a row about the
        // dialog, such as its windowTitle, needs the comparison with its own name.
        QObject* object = dialog.objectName() == c.object ? &dialog : dialog.findChild<QObject*>(c.object);
        ASSERT_NE(object, nullptr) << c.object;
        EXPECT_EQ(object->property(c.property).toString().toStdString(), c.value) << c.object << "." << c.property;
    }
}

TEST(FailoverAddDialogsForm, MonitoredServerForm)
{
    adminTestApp();
    SetupFailoverServersAdd dialog([](const std::string&, int) { return true; });
    const std::vector<FoAddFormCase> cases = {
        {"laTitleBar", "text", "Add Monitored Server"},
        {"laHost", "text", "Host"},
        {"laPort", "text", "Port"},
        {"laUserName", "text", "Username"},
        {"laPassword", "text", "Password"},
        {"host", "zadozaruv", "true"},
        {"port", "zadozaruv", "true"},
        {"hostError", "text", ""},
        {"usernameError", "text", ""},
        {"passwordError", "text", ""},
        {"hostOk", "text", ""},
    };
    // The first pass checks the dialog as constructed and retranslates it at its end; the second
    // checks the result against the same values.
    for (const char* stage : {"built", "retranslated"}) {
        SCOPED_TRACE(stage);
        foCheckForm(dialog, cases);
        // A reference to the form the dialog itself uses, so the changes made through it below are
        // seen by the next pass.
        Ui_SetupFailoverServersAdd& ui = *dialog.form();
        EXPECT_EQ(dialog.size(), QSize(550, 359));
        EXPECT_EQ(ui.laTitleBar->maximumHeight(), 30);
        EXPECT_EQ(ui.laTitleBar->alignment(), Qt::AlignCenter);
        // Equal widths mean the label is laid out at its upper limit.
        EXPECT_EQ(ui.laHost->width(), ui.laHost->maximumWidth());
        EXPECT_EQ(ui.port->value(), 51410);
        EXPECT_EQ(ui.port->maximum(), 65535);
        EXPECT_FALSE(ui.port->isEnabled());
        EXPECT_EQ(ui.password->echoMode(), QLineEdit::Password);
        // A dialog of the window manager's, with its title bar.
        EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(dialog.windowType(), Qt::Dialog);
        // Only after the first pass. hostOk is expected to be empty as well but is not cleared
        // here, so the retranslation has to leave it empty.
        if (std::string(stage) == "built") {
            ui.retranslateUi(&dialog);
            // The form's own placeholder texts come back with a retranslation, until the fields validate.
            ui.hostError->clear();
            ui.portError->clear();
            ui.usernameError->clear();
            ui.passwordError->clear();
        }
    }
}

// Checks the constructed state only, without a retranslation. The first row is about the dialog
// itself, the others are about its children.
TEST(FailoverAddDialogsForm, FailoverClientForm)
{
    adminTestApp();
    SetupFailoverClientsAdd dialog([](const std::string&, int) { return true; });
    const std::vector<FoAddFormCase> cases = {
        {"SetupFailoverClientsAdd", "windowTitle", "Add Failover Client"},
        {"laTitleBar", "text", "Add Failover Client"},
        {"laHost", "text", "Host"},
        {"laPort", "text", "Port"},
        {"laClusterName", "text", "Cluster name"},
        {"clusterName", "zadozaruv", "true"},
        {"hostErr", "text", ""},
        {"clusterNameErr", "text", ""},
    };
    foCheckForm(dialog, cases);
    Ui_SetupFailoverClientsAdd& ui = *dialog.form();
    EXPECT_EQ(dialog.size(), QSize(550, 313));
    EXPECT_EQ(ui.port->value(), 51413);
    EXPECT_FALSE(ui.port->isEnabled());
    // The name is prefilled, and shown in plain text, unlike the password of the server dialog.
    EXPECT_EQ(ui.clusterName->text(), "vexor");
    EXPECT_EQ(ui.clusterName->echoMode(), QLineEdit::Normal);
    // A dialog of the window manager's, with its title bar.
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
}

}  // namespace
}  // namespace fotest
