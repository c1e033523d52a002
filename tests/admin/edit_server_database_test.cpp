// The server database editing: no selected server shows nothing, a cancelled dialog sends nothing even
// after edits, an accepted one sends the edited options once (the server's own options otherwise
// unchanged), through the controller's interface.
#include "client/admin/servers/tabs/edit_server_database.h"

#include "client/admin/servers/tabs/server_ctrl_interface.h"
#include "tests/admin/admin_test_app.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Records what the editing asks and sends.
class EsdServers : public IServerCtrl {
public:
    // Empty until the test fills in selected, which is the case of no server being chosen.
    std::optional<SelectedServerInfo> selectedServer() override { return selected; }
    std::optional<ClusterJoinRequest> clusterJoinRequest(const std::string&) override { return std::nullopt; }
    bool joinCluster(const std::string&, uint16_t, const SelectedServerInfo&, const std::string&,
                     const std::string&) override
    {
        return false;
    }
    void leaveCluster(const SelectedServerInfo&) override {}
    void saveSettings() override {}
    // Keeps the host next to the options, so the test can check which server they were sent for as
    // well as what they hold.
    void setDatabaseOptions(const SelectedServerInfo& server,
                            const vms_common::database::config::Options& options) override
    {
        sent.push_back({server.host, options});
    }
    // Records the host and hands out the stored options. An empty asked list therefore shows that
    // the editing stopped before reading anything.
    vms_common::database::config::Options databaseOptions(const std::string& host) override
    {
        asked.push_back(host);
        return stored;
    }
    bool isDatabaseConnected(const std::string&) override { return false; }

    std::optional<SelectedServerInfo> selected;
    vms_common::database::config::Options stored;
    std::vector<std::string> asked;
    std::vector<std::pair<std::string, vms_common::database::config::Options>> sent;
};

// Runs on the modal dialog once its loop runs.
void esdOnDialog(std::function<void(QDialog&)> act)
{
    // The caller is about to block in the dialog's own event loop, so the action is queued
    // beforehand and runs from inside that loop. It is captured by copy because this function
    // returns before the timer fires.
    QTimer::singleShot(0, [act] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            act(*dialog);
        } else {
            // No modal dialog is up yet, so it tries again on a later pass of the event loop.
            esdOnDialog(act);
        }
    });
}

TEST(EditServerDatabase, NothingWithoutAServerNothingOnCancelTheEditedOptionsOnAccept)
{
    adminTestApp();
    EsdServers servers;
    // Nothing is queued to close a dialog here, so a dialog opened by mistake would keep this call
    // from returning.
    editServerDatabase(servers);
    EXPECT_TRUE(servers.asked.empty()) << "no server: no dialog";

    servers.selected = SelectedServerInfo{"10.0.0.5", 443, 1};
    servers.stored.host = "db.test";
    servers.stored.port = 5433;
    servers.stored.username = "vexor";
    servers.stored.password = "secret";
    esdOnDialog([](QDialog& dialog) {
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
            // Finds the host field by the text it shows, so the test needs no object name; the
            // stored host must differ from the other texts.
            if (edit->text() == "db.test") {
                edit->setText("edited.test");
            }
        }
        dialog.reject();
    });
    // Returns only after the queued action has closed the dialog.
    editServerDatabase(servers);
    EXPECT_EQ(servers.asked, std::vector<std::string>{"10.0.0.5"});
    EXPECT_TRUE(servers.sent.empty()) << "cancelled after an edit";

    // Looks for "db.test" again: the cancelled edit must not have reached the stored options, or
    // no field would match and the host check below would fail.
    esdOnDialog([](QDialog& dialog) {
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
            if (edit->text() == "db.test") {
                edit->setText("edited.test");
            }
        }
        dialog.accept();
    });
    editServerDatabase(servers);
    // One entry for two dialogs: the cancelled one added nothing.
    ASSERT_EQ(servers.sent.size(), 1U);
    EXPECT_EQ(servers.sent[0].first, "10.0.0.5");
    EXPECT_EQ(servers.sent[0].second.host, "edited.test");
    // Only the host was edited, so port, user name and password must come back as they were
    // stored.
    EXPECT_EQ(servers.sent[0].second.port, 5433);
    EXPECT_EQ(servers.sent[0].second.username, "vexor");
    EXPECT_EQ(servers.sent[0].second.password, "secret");
}

}  // namespace
