// The failover page's flows driven through the page itself, as an administrator clicks them, in a network
// namespace on the failover server's fixed ports 30000 and 30001 over TLS: servers edited, added,
// deleted, taken over and restored, and a monitored server that stops and comes back; a client edited and
// its login command tested; the daily backup time and a time-out typed; the log shown and cleared. Each
// step is checked in what the failover server received.
#include "client/admin/failover/setup_failover_servers_add.h"
#include "client/admin/failover/setup_failover_view.h"
#include "tests/admin/failover/failover_test_support.h"
#include "tests/peers/netns_runner.h"

#include "ui_setup_failover_servers_add.h"
#include "ui_setup_failover_view.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QItemSelectionModel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <chrono>
#include <sstream>

namespace fotest {
namespace {

using namespace std::chrono_literals;
using Recorded = vexor::test::HttpStandin::Recorded;

// The requests this client sent (the stand-in's own notifications and other clients' changes carry no
// origin id), of the method, on paths starting with the prefix.
std::vector<Recorded> fpOurs(vexor::test::HttpStandin& standin, const std::string& method, const std::string& prefix)
{
    std::vector<Recorded> found;
    for (auto& request : standin.requests()) {
        // The path test is a plain prefix match, so a POST on the servers' path finds both an
        // added server and a later ".../1/backup". Callers pick by index or give the longer path.
        if (request.method == method && request.path.compare(0, prefix.size(), prefix) == 0 &&
            !request.header("vexor-originid").empty()) {
            // Moving the request out is right only while requests() hands out a copy, as callers
            // ask for the same requests again and again.
            found.push_back(std::move(request));
        }
    }
    return found;
}

// The body of the index-th such request, compact; "none" until it came.
std::string fpBody(vexor::test::HttpStandin& standin, const std::string& method, const std::string& prefix,
                   std::size_t index = 0)
{
    // Waiting runs the event loop, which the page needs to send anything at all. Index 1 needs two
    // matching requests, so the wait asks for more than index, not for index.
    const bool came = QTest::qWaitFor([&] { return fpOurs(standin, method, prefix).size() > index; }, 30000);
    if (!came) {
        return "none";
    }
    const std::string body = fpOurs(standin, method, prefix)[index].body;
    const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    // An empty body does not parse either, so it is tested first and told apart from "none", which
    // means no request came. Other text that is not JSON is reported as it is; JSON is dumped
    // anew, with its keys sorted and without spaces.
    return body.empty() ? "empty" : parsed.is_discarded() ? body : parsed.dump();
}

// Makes the list's row showing text current, as a click does; false when no row shows it.
bool fpSelect(QListView* list, const QString& text)
{
    // Looks only at the rows there now, without waiting, and takes the first whose text is exactly
    // equal, case included.
    QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, list->modelColumn());
        if (index.data().toString() == text) {
            list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            return true;
        }
    }
    return false;
}

std::string fpServers(SetupFailoverView& page, vexor::test::HttpStandin& standin,
                      std::unique_ptr<vexor::test::NvRecordingServer>& second)
{
    Ui_SetupFailoverView& ui = *page.form();
    std::ostringstream report;
    // The 1 after "rows:" is the wait's success, not a count; the same holds for the other waits
    // written to the report. Under C++17 rules a chain of << runs left to right, so the host is
    // read after the rows have come.
    report << "rows:" << QTest::qWaitFor([&] { return ui.servers->model()->rowCount() == 2; }, 30000)
           << " current:" << ui.serverHost->text().toStdString() << ";";

    // setText does not emit editingFinished, so the signal is sent by hand, as leaving the field
    // would. Each edit is expected as a PATCH of its own with just the changed field: first the
    // username, then the cluster name.
    ui.serverUsername->setText("root");
    emit ui.serverUsername->editingFinished();
    ui.serverClusterName->setText("west");
    emit ui.serverClusterName->editingFinished();
    report << "edit:" << fpBody(standin, "PATCH", std::string(kServers) + "/1") << ","
           << fpBody(standin, "PATCH", std::string(kServers) + "/1", 1) << ";";

    // Queued before the click, because the click may not return until the dialog is closed, and
    // then nothing would be left to fill it in.
    foWhenModal<SetupFailoverServersAdd>([](SetupFailoverServersAdd& dialog) {
        dialog.form()->host->setText("srv03");
        dialog.form()->username->setText("op");
        dialog.form()->password->setText("S3cret");
        dialog.okButton()->click();
    });
    ui.serverAdd->click();
    const nlohmann::json added = nlohmann::json::parse(fpBody(standin, "POST", kServers), nullptr, false);
    // The fallbacks differ from the expected values, so a field left out shows: without isMaster
    // the report would read "master 1", not "master 0". Cluster "vexor" and database port 5432 are
    // expected although the dialog was given neither, and "status 0" says that no statusCode was
    // sent.
    report << "add:" << added.value("host", "") << " " << added.value("clusterName", "") << " master "
           << added.value("isMaster", true) << " http " << added.value("httpPort", 0) << " db "
           << (added.contains("databaseConnection") ? added["databaseConnection"].value("port", 0) : 0) << " status "
           << added.contains("statusCode") << " current "
           << QTest::qWaitFor([&] { return ui.serverHost->text() == "srv03"; }, 30000) << ";";

    // Server 2 (on localhost): taken over and restored by hand, then stopped and started again.
    const bool selected = fpSelect(ui.servers, "localhost");
    // Both buttons are clicked before either request is awaited; the paths tell them apart. The
    // takeover is expected to name the selected server, "2", the restore to send an empty
    // serverId.
    ui.takeover->click();
    ui.restore->click();
    report << "selected:" << selected << " takeover:" << fpBody(standin, "POST", "/failover/v1/takeover")
           << " restore:" << fpBody(standin, "POST", "/failover/v1/restore") << ";";
    // The enabled state has to be seen first, or the disabled one awaited below could be merely
    // the state before the server was reached.
    const bool enabledBefore = QTest::qWaitFor([&] { return ui.backup->isEnabled(); }, 30000);
    const uint16_t port = second->commandPort();
    second.reset();
    const bool disabled = QTest::qWaitFor([&] { return !ui.backup->isEnabled() && !ui.backups->isEnabled(); }, 30000);
    vexor::test::NvRecordingServer::Options options;
    options.commandPort = port;
    second = std::make_unique<vexor::test::NvRecordingServer>(options);
    const bool again = QTest::qWaitFor([&] { return ui.backup->isEnabled() && ui.backups->isEnabled(); }, 30000);
    report << "watchdog:" << enabledBefore << disabled << again << ";";

    // Server 1's backups, newest first; a backup is a POST without a body.
    fpSelect(ui.servers, "127.0.0.1");
    // The seed has backups for server 1 only, so two rows also show that the list followed the
    // selection. Sorted as text, "2024-03-2" would come before "2024-03-10" in descending order;
    // "day 10" in the first row shows that the dates are compared as dates.
    const bool listed = QTest::qWaitFor([&] { return ui.backups->model()->rowCount() == 2; }, 30000);
    report << "backups:" << listed << " "
           << (listed ? ui.backups->model()->index(0, ui.backups->modelColumn()).data().toString().toStdString() : "")
           << ";";
    ui.backup->click();
    report << "backup:" << fpBody(standin, "POST", std::string(kServers) + "/1/backup") << ";";

    // Deleting asks first; the row goes with the server's notification.
    fpSelect(ui.servers, "srv03");
    {
        // The answer has to be in place before the click, which raises the question.
        AdminBoxAnswers answers({QMessageBox::Yes});
        ui.serverRemove->click();
        report << "asked:" << answers.texts().size() << ";";
    }
    const bool deleted = QTest::qWaitFor([&] { return !fpOurs(standin, "DELETE", kServers).empty(); }, 30000);
    // Cutting off the collection's path leaves "/n1", the added server's id, so neither seeded
    // server was deleted. Two seeded rows plus the added one, less this one, make two again.
    report << "delete:"
           << (deleted ? fpOurs(standin, "DELETE", kServers)[0].path.substr(std::string(kServers).size())
                       : std::string("none"))
           << " rows " << QTest::qWaitFor([&] { return ui.servers->model()->rowCount() == 2; }, 30000) << ";";
    return report.str();
}

// Walks the remaining tabs by their index, 1 to 4, and reports in the same form. It relies on the
// seeded clients, options and timeouts being untouched so far.
std::string fpClientsSettingsAndLog(SetupFailoverView& page, vexor::test::HttpStandin& standin)
{
    Ui_SetupFailoverView& ui = *page.form();
    std::ostringstream report;
    ui.failoverTabs->setCurrentIndex(1);
    report << "clients:" << QTest::qWaitFor([&] { return ui.clients->model()->rowCount() == 2; }, 30000) << " "
           << ui.clientHost->text().toStdString() << ";";
    ui.clientClusterName->setText("west");
    emit ui.clientClusterName->editingFinished();
    report << "cluster:" << fpBody(standin, "PATCH", std::string(kClients) + "/c1") << ";";
    ui.clientTestLoginCommand->click();
    ui.clientTestLoginCommand->click();
    // Index 1 waits for the second request, so each click must have sent one; the count after it
    // is read once that wait is over.
    report << "tests:" << fpBody(standin, "POST", std::string(kClients) + "/c1/test", 1) << " "
           << fpOurs(standin, "POST", std::string(kClients) + "/c1/test").size() << ";";
    // "srv" finds srv01 and SRV02, so case does not count; "02" finds SRV02 alone, so a match may
    // lie inside the name. The counts are read without a wait: the filter must act at once.
    ui.clientSearch->setText("srv");
    report << "search:" << ui.clients->model()->rowCount();
    ui.clientSearch->setText("02");
    report << "," << ui.clients->model()->rowCount() << ";";
    ui.clientSearch->clear();

    ui.failoverTabs->setCurrentIndex(2);
    // The stored time is UTC and the page shows Berlin's, one hour ahead: 00:00 becomes 01:00.
    report << "options:" << QTest::qWaitFor([&] { return ui.storePath->text() == "D:/store"; }, 30000) << " "
           << ui.backupTime->time().toString("HH:mm").toStdString() << ";";
    // Half past midnight in Berlin is 23:30 UTC of the day before, so the date sent goes back from
    // 1899-12-30 to 1899-12-29.
    ui.backupTime->setTime(QTime(0, 30));
    emit ui.backupTime->editingFinished();
    report << "time:" << fpBody(standin, "PATCH", kOptions) << ";";

    ui.failoverTabs->setCurrentIndex(3);
    report << "timeouts:" << QTest::qWaitFor([&] { return ui.connected->value() == 10; }, 30000) << ";";
    ui.connected->setFocus();
    // With the old 10 selected, the typed digits replace it instead of joining it. The single
    // PATCH with 60 shows that the 6 on the way was not sent.
    ui.connected->selectAll();
    QTest::keyClicks(ui.connected, "60");
    QTest::keyClick(ui.connected, Qt::Key_Return);
    report << "typed:" << fpBody(standin, "PATCH", kTimeouts) << " " << fpOurs(standin, "PATCH", kTimeouts).size()
           << ";";

    ui.failoverTabs->setCurrentIndex(4);
    // The log line must not be pushed before the page has subscribed, or it could go unseen.
    // Unsubscribing messages may name the logger too and are passed over.
    const bool subscribed = QTest::qWaitFor(
        [&] {
            for (const auto& message : standin.requests()) {
                if (message.method == "WS" && message.body.find("\"logger\"") != std::string::npos &&
                    message.body.find("unsubscribe") == std::string::npos) {
                    return true;
                }
            }
            return false;
        },
        30000);
    // The actions above left lines of their own: the list starts empty on the tab and shows what comes now.
    standin.push(R"({"logger":"2024-03-05 13:07:42.123 - started"})");
    const bool shown = QTest::qWaitFor(
        [&] {
            QAbstractItemModel* model = ui.logger->model();
            // All rows are searched, as lines from earlier actions may stand beside this one.
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->index(row, ui.logger->modelColumn()).data().toString() ==
                    "2024-03-05 14:07:42.123 - started") {
                    return true;
                }
            }
            return false;
        },
        30000);
    report << "log:" << subscribed << shown << ";";
    ui.clear->click();
    // The count is read right after the click, so the list has to empty itself without waiting for
    // the server; the request is awaited only afterwards.
    report << "cleared:" << ui.logger->model()->rowCount() << " "
           << QTest::qWaitFor([&] { return !fpOurs(standin, "POST", "/failover/v1/log/clear").empty(); }, 30000) << ";";
    return report.str();
}

}  // namespace

// Runs the whole flow inside the namespace, where the fixed ports cannot clash with the host's,
// and brings the outcome back as one text. The checks are made on that text out here, so a step
// that fails shows as a changed piece of it.
TEST(SetupFailoverView_peer_netns, ServersClientsSettingsAndLogThroughThePage)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
    const auto run = vexor::test::runInNetworkNamespace(
        []() -> std::string {
            // Built first and destroyed last: it sets up the application that the widgets need and
            // the server that the page talks to.
            FoNamespaceSite site;
            // Comes before standin is dereferenced, which is null when the certificates could not
            // be made. The reason returned here then appears in the failed comparison.
            if (!site.failure().empty()) {
                return site.failure();
            }
            vexor::test::HttpStandin& standin = *site.standin;
            auto first = std::make_unique<vexor::test::NvRecordingServer>();
            auto second = std::make_unique<vexor::test::NvRecordingServer>();
            // Seeded before the page exists, so its first load finds the records; the ports are
            // known only once both recording servers run.
            standin.seed(foSeed(first->commandPort(), second->commandPort()).dump());
            std::string report;
            {
                // The inner block destroys the page while the servers it is connected to are still
                // running.
                auto page = std::make_shared<SetupFailoverView>();
                page->show();
                const bool connected = QTest::qWaitFor(
                    [&] { return page->form()->connectionStatus->text() == "Connected to: 127.0.0.1"; }, 30000);
                report = "connected:" + std::to_string(connected) + ";";
                report += fpServers(*page, standin, second);
                report += fpClientsSettingsAndLog(*page, standin);
                page->hide();
            }
            return report;
        },
        240s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // Flags stand for waits that succeeded, so a 0 in place of a 1 names the step that ran out of
    // time. A step added or moved above needs its piece added or moved here.
    EXPECT_EQ(run.text, "connected:1;"
                        "rows:1 current:127.0.0.1;"
                        "edit:{\"username\":\"root\"},{\"clusterName\":\"west\"};"
                        "add:srv03 vexor master 0 http 10000 db 5432 status 0 current 1;"
                        "selected:1 takeover:{\"serverId\":\"2\"} restore:{\"serverId\":\"\"};"
                        "watchdog:111;"
                        "backups:1 day 10;"
                        "backup:empty;"
                        "asked:1;"
                        "delete:/n1 rows 1;"
                        "clients:1 srv01;"
                        "cluster:{\"clusterName\":\"west\"};"
                        "tests:empty 2;"
                        "search:2,1;"
                        "options:1 01:00;"
                        "time:{\"dailyBackupTime\":\"1899-12-29 23:30:00\"};"
                        "timeouts:1;"
                        "typed:{\"connected\":60} 1;"
                        "log:11;"
                        "cleared:0 1;");
}

}  // namespace fotest
