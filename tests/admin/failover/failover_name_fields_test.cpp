// The failover page's names and hosts as the operator types them into the page itself: each refused under its
// field with the shared reason, and none of them a change the page would send.
#include "client/admin/failover/setup_failover_clients_add.h"
#include "client/admin/failover/setup_failover_view.h"
#include "tests/admin/admin_test_app.h"

#include "ui_setup_failover_clients_add.h"
#include "ui_setup_failover_view.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Types names and hosts into the failover page and the add client dialog and compares the text
// under the field with the expected reason, where an empty one means the input was taken. The page
// is kept for its whole table, so a reason left over from an earlier row would show up in a later
// one. The dialog is built anew for each row and must also enable OK exactly when there is no
// reason.
struct FoNameCase {
    const char* field;
    const char* reasonLabel;
    // Holds a QString because the long inputs are generated by length instead of being written
    // out.
    QString typed;
    const char* reason;  // "" = taken
};

TEST(SetupFailoverViewNames, ClusterNamesAndHostsAreRefusedUnderTheirFields)
{
    adminTestApp();
    SetupFailoverView page;
    // Four parts of 63 characters, one of 4 and four dots make 260. No part is longer than the 63
    // a DNS label may have, so only the total breaks the limit of 255.
    const QString longHost = QString(63, 'a') + "." + QString(63, 'b') + "." + QString(63, 'c') + "." +
                             QString(63, 'd') + "." + QString(4, 'e');
    // The rows sit on both sides of the limit: 256 characters are taken, 257 are refused. Blanks
    // alone count as empty.
    const std::vector<FoNameCase> cases = {
        {"serverClusterName", "serverClusterNameErr", QStringLiteral("west"), ""},
        {"serverClusterName", "serverClusterNameErr", QString(), "Cluster name can't be empty: type a name"},
        {"serverClusterName", "serverClusterNameErr", QStringLiteral("  "), "Cluster name can't be empty: type a name"},
        {"serverClusterName", "serverClusterNameErr", QString(256, 'c'), ""},
        {"serverClusterName", "serverClusterNameErr", QString(257, 'c'),
         "Cluster name is too long: at most 256 characters"},
        {"serverClusterName", "serverClusterNameErr", QString(10000, 'c'),
         "Cluster name is too long: at most 256 characters"},
        {"clientClusterName", "clientClusterNameErr", QString(), "Cluster name can't be empty: type a name"},
        {"clientClusterName", "clientClusterNameErr", QString(10000, 'c'),
         "Cluster name is too long: at most 256 characters"},
        // The federation's cluster may stay unnamed, but not hold a pasted page.
        {"federationClusterName", "federationClusterNameErr", QString(), ""},
        {"federationClusterName", "federationClusterNameErr", QString(257, 'c'),
         "Cluster name is too long: at most 256 characters"},
        {"serverHost", "serverHostErr", QStringLiteral("10.0.0.1"), ""},
        {"serverHost", "serverHostErr", QString(), "Host can't be empty: type an address"},
        {"serverHost", "serverHostErr", longHost, "Host is too long: at most 255 characters"},
        {"serverHost", "serverHostErr", QString(10000, 'h'), "Host is too long: at most 255 characters"},
        {"clientHost", "clientHostErr", QStringLiteral("two words"),
         "Host is not a valid address: type an IP address or a host name"},
    };
    for (const FoNameCase& c : cases) {
        // Names the length instead of the text, which would flood the log for 10000 characters.
        SCOPED_TRACE(std::string(c.field) + " typed with " + std::to_string(c.typed.size()) + " characters");
        auto* edit = page.findChild<QLineEdit*>(QString::fromUtf8(c.field));
        auto* reason = page.findChild<QLabel*>(QString::fromUtf8(c.reasonLabel));
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(reason, nullptr);
        edit->setText(QStringLiteral("x"));  // a change, so that an empty text is one too
        edit->setText(c.typed);
        // Setting the text from code does not emit this signal, so it is sent by hand to stand for
        // the operator leaving the field.
        emit edit->editingFinished();
        EXPECT_EQ(reason->text().toStdString(), c.reason);
    }
}

// The add dialog of a failover client: its cluster name by the same rule, OK only for a name it takes.
TEST(SetupFailoverViewNames, TheAddClientDialogsClusterNameIsRefusedWithItsReason)
{
    adminTestApp();
    const std::vector<FoNameCase> cases = {
        {"clusterName", "clusterNameErr", QStringLiteral("west"), ""},
        {"clusterName", "clusterNameErr", QStringLiteral(" "), "Cluster name can't be empty: type a name"},
        {"clusterName", "clusterNameErr", QString(257, 'c'), "Cluster name is too long: at most 256 characters"},
        {"clusterName", "clusterNameErr", QString(10000, 'c'), "Cluster name is too long: at most 256 characters"},
    };
    for (const FoNameCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.typed.size()) + " characters");
        // A fresh dialog per row, so neither the text nor the state of OK carries over from the
        // row before.
        SetupFailoverClientsAdd dialog([](const std::string&, int) { return true; });
        // A valid host leaves the cluster name as the input that decides whether OK is enabled.
        dialog.form()->host->setText(QStringLiteral("10.0.0.1"));
        dialog.form()->clusterName->setText(c.typed);
        // Delivers the events still queued for the dialog before its label and button are read. No
        // editingFinished() is sent here: the change of text has to be enough.
        QCoreApplication::sendPostedEvents(&dialog);
        EXPECT_EQ(dialog.form()->clusterNameErr->text().toStdString(), c.reason);
        // An empty reason string begins with its terminator, so this expects OK to be enabled for
        // "west" and disabled for the three refused names.
        EXPECT_EQ(dialog.okButton()->isEnabled(), *c.reason == '\0');
    }
}

}  // namespace
