// The monitored server's database connection, edited in the database dialog with its connection test
// against a throw-away PostgreSQL server of this test: an accepted dialog PATCHes the connection as one
// member, a closed port asks before anything is sent.
#include "client/widgets/dialogs/database_config_dlg.h"
#include "common/marshalling/records/database_config_records.h"
#include "common/platform/platform_folders.h"
#include "tests/admin/failover/failover_test_support.h"
#include "tests/admin/failover/failover_widgets.h"
#include "tests/peers/postgres_test_server.h"

#include <QItemSelectionModel>

namespace fotest {
namespace {

// Edits a monitored server's database connection through the page's button and the modal dialog,
// and checks the requests that follow. One PostgreSQL server is started for the whole suite, while
// each test gets its own data folder, tab and services. SetUp() connects the client, subscribes
// and waits for two rows, so a test begins with the first server current. The dialog blocks the
// click that opens it, so each test registers its actions on the dialog before clicking.
class FailoverDatabase_peer : public FailoverFixture {
protected:
    static void SetUpTestSuite()
    {
        bool missing = false;
        // Fills in the error text and the missing flag by reference. The raw pointer is owned by
        // the suite and deleted in TearDownTestSuite().
        server_ = vexor::test::PostgresTestServer::start(startError_, missing).release();
        missingProgram_ = missing;
    }
    static void TearDownTestSuite()
    {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override
    {
        // A null server means the start failed. If the program is just not installed, the tests
        // are skipped on a developer's machine but fail in CI; any other start error fails in
        // both.
        if (server_ == nullptr) {
            if (missingProgram_ && !vexor::test::runningInCi()) {
                GTEST_SKIP() << startError_;
            }
            FAIL() << "PostgreSQL test server: " << startError_;
        }
        vexor::platform::setAllUsersDataFolder(folder_.path());
        FailoverFixture::SetUp();
        // A fatal failure or a skip inside the base SetUp() only returns from that function, so it
        // has to be checked here before the client is used.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        tab = std::make_unique<FoServersTab>();
        // Takes the tab by reference, so the tab is created first and, in TearDown(), destroyed
        // after the services.
        services = std::make_unique<FoServerServices>(client.get(), &receiver, *tab);
        ASSERT_TRUE(connectClient());
        services->servers->subscribe();
        // The rows arrive asynchronously. Without this wait a test could click before there is a
        // current server.
        ASSERT_TRUE(waitFor([&] { return services->servers->model().rowCount() == 2; }));
    }
    void TearDown() override
    {
        FailoverFixture::TearDown();
        services.reset();
        tab.reset();
        vexor::platform::setAllUsersDataFolder("");
    }
    // Valid credentials with a port of the caller's choice: the server's real port lets the
    // connection test succeed, another one makes it fail.
    vms_common::database::config::Options serverOptions(uint16_t port) const
    {
        vms_common::database::config::Options options;
        options.host = "127.0.0.1";
        options.port = port;
        options.username = server_->adminUser();
        options.password = server_->adminPassword();
        return options;
    }

    static vexor::test::PostgresTestServer* server_;
    static std::string startError_;
    static bool missingProgram_;
    vexor::test::TempDir folder_;
    std::unique_ptr<FoServersTab> tab;
    std::unique_ptr<FoServerServices> services;
};

vexor::test::PostgresTestServer* FailoverDatabase_peer::server_ = nullptr;
std::string FailoverDatabase_peer::startError_;
bool FailoverDatabase_peer::missingProgram_ = false;

TEST_F(FailoverDatabase_peer, AcceptedDialogPatchesTheConnectionAsOneMember)
{
    // The dialog opens with the stored connection of the current server (the first after the load).
    std::string shownHost;
    const auto chosen = serverOptions(server_->port());
    // Registered before the click, because the click returns only once the dialog is closed. That
    // also makes it valid to capture shownHost by reference.
    foWhenModal<DatabaseConfigDlg>([&shownHost, chosen](DatabaseConfigDlg& dialog) {
        // Read before setOptions() replaces the values the dialog opened with.
        shownHost = dialog.options().host;
        dialog.setOptions(chosen);
        dialog.accept();
    });
    tab->database.editor->click();
    EXPECT_EQ(shownHost, "db-1");
    ASSERT_TRUE(waitForRequests("PATCH", "/failover/v1/monitoredservers/1", 1));
    const auto patch = requestsOf("PATCH", "/failover/v1/monitoredservers/1").at(0);
    // Compares the whole body, so any further member in the request would fail the test too.
    EXPECT_EQ(bodyOf(patch), (nlohmann::json{{"databaseConnection",
                                              {{"host", "127.0.0.1"},
                                               {"port", server_->port()},
                                               {"username", server_->adminUser()},
                                               {"password", server_->adminPassword()}}}}));
    ASSERT_TRUE(waitFor([&] { return tab->database.ok->property("type").toString() == "okay"; }));
    // The row takes the connection with the server's notification.
    ASSERT_TRUE(waitFor(
        [&] { return services->servers->model().collection().items[0].databaseConnection.host == "127.0.0.1"; }));
}

TEST_F(FailoverDatabase_peer, ClosedPortAsksAndNoKeepsTheDialogWithNothingSent)
{
    // Shared with the action on the dialog: the answering object is created there, while the
    // dialog is up, and must still exist afterwards for its recorded texts to be read.
    auto answers = std::make_shared<std::unique_ptr<AdminBoxAnswers>>();
    auto stayedOpen = std::make_shared<bool>(false);
    // Port 1 stands for a port nobody listens on, so the connection test fails.
    const auto closed = serverOptions(1);
    foWhenModal<DatabaseConfigDlg>([answers, stayedOpen, closed](DatabaseConfigDlg& dialog) {
        dialog.setOptions(closed);
        *answers = std::make_unique<AdminBoxAnswers>(std::vector<QMessageBox::StandardButton>{QMessageBox::No});
        // Runs the connection test, which fails and asks; the object created just above answers
        // No.
        dialog.accept();
        // No keeps the dialog open; the operator then cancels it.
        *stayedOpen = dialog.isVisible() && dialog.result() != QDialog::Accepted;
        dialog.reject();
    });
    tab->database.editor->click();
    EXPECT_TRUE(*stayedOpen);
    ASSERT_TRUE(*answers);
    ASSERT_EQ((*answers)->texts().size(), 1);
    EXPECT_EQ((*answers)->texts()[0], "Connecting failed\nDo you want to save anyways?");
    // A later edit is the next request: nothing was sent for the dialog.
    tab->username.editor->setText("after");
    // setText() does not emit editingFinished(), so the test emits it as leaving the field would.
    emit tab->username.editor->editingFinished();
    ASSERT_TRUE(waitForRequests("PATCH", "/failover/v1/monitoredservers/1", 1));
    const auto patches = requestsOf("PATCH", "/failover/v1/monitoredservers/1");
    // Had the dialog sent a PATCH, it would be in this list too and make the count 2.
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(bodyOf(patches[0]), (nlohmann::json{{"username", "after"}}));
}

}  // namespace
}  // namespace fotest
