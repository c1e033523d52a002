// The Clients, Settings, Timeouts and Status tabs' services against the failover server stand-in, the log
// line display, and what the eight services do differently.
#include "client/admin/failover/setup_failover_clients_add.h"
#include "common/system/datetime/date_time.h"
#include "tests/admin/failover/failover_test_support.h"
#include "tests/admin/failover/failover_widgets.h"
#include "tests/common/recording_log_sink.h"

#include "ui_setup_failover_clients_add.h"

#include <QItemSelectionModel>

namespace fotest {
namespace {

struct FoClientsTab {
    FoClientsTab()
    {
        port.editor->setProperty("type", QStringLiteral("hidden"));
        port.editor->setMaximum(65535);
        port.editor->setEnabled(false);
        vHost = ValidatorLineEdit(host.editor, host.error, host.ok, true, foAlways, 1);
        vPort = ValidatorSpinBox(port.editor, port.error, port.ok);
        vCluster = ValidatorLineEdit(cluster.editor, cluster.error, cluster.ok, true, foAlways, 1);
        vTest = ValidatorPushButton(test.editor, test.error, test.ok);
    }
    QWidget top;
    QListView* clients = new QListView(&top);
    QPushButton* add = new QPushButton(&top);
    QPushButton* remove = new QPushButton(&top);
    QLineEdit* search = new QLineEdit(&top);
    FoRow<QLineEdit> host{&top, "host"};
    FoRow<QSpinBox> port{&top, "port"};
    FoRow<QLineEdit> cluster{&top, "clusterName"};
    FoRow<QPushButton> test{&top, nullptr};
    ValidatorLineEdit vHost;
    ValidatorSpinBox vPort;
    ValidatorLineEdit vCluster;
    ValidatorPushButton vTest;
};

class FailoverSettings_peer : public FailoverFixture {
protected:
    void SetUp() override
    {
        FailoverFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        ASSERT_TRUE(connectClient());
    }
    std::vector<vexor::test::HttpStandin::Recorded> ours(const std::string& method, const std::string& prefix)
    {
        std::vector<vexor::test::HttpStandin::Recorded> found;
        for (auto& request : requestsOf(method, prefix)) {
            if (!request.header("vexor-originid").empty()) {
                found.push_back(std::move(request));
            }
        }
        return found;
    }
    bool waitForOurs(const std::string& method, const std::string& prefix, size_t count)
    {
        return waitFor([&] { return ours(method, prefix).size() >= count; });
    }
};

TEST_F(FailoverSettings_peer, ClientsEditTestLoginSearchAndAdd)
{
    FoClientsTab tab;
    auto clients = std::make_shared<FailoverClientsService>(client.get(), &receiver);
    clients->init({tab.clients, tab.add, tab.remove, tab.search},
                  {{&tab.vHost, &tab.vPort, &tab.vCluster, &tab.vTest}});
    EXPECT_FALSE(tab.test.editor->isEnabled());
    clients->subscribe();
    ASSERT_TRUE(waitFor([&] { return clients->model().rowCount() == 2; }));
    EXPECT_EQ(tab.host.editor->text(), "srv01");
    EXPECT_EQ(tab.port.editor->value(), 51413);
    EXPECT_FALSE(tab.port.editor->isEnabled());
    EXPECT_TRUE(tab.test.editor->isEnabled());

    tab.cluster.editor->setText("west");
    emit tab.cluster.editor->editingFinished();
    ASSERT_TRUE(waitForOurs("PATCH", "/failover/v1/failoverclients/c1", 1));
    EXPECT_EQ(bodyOf(ours("PATCH", "/failover/v1/failoverclients/c1")[0]), (nlohmann::json{{"clusterName", "west"}}));
    ASSERT_TRUE(waitFor([&] { return tab.cluster.ok->property("type").toString() == "okay"; }));

    // Each click is a request of its own, under the next id, without a body.
    const uint64_t before = clients->requestCounter();
    tab.test.editor->click();
    tab.test.editor->click();
    EXPECT_EQ(clients->requestCounter(), before + 2);
    ASSERT_TRUE(waitForOurs("POST", "/failover/v1/failoverclients/c1/test", 2));
    for (const auto& request : ours("POST", "/failover/v1/failoverclients/c1/test")) {
        EXPECT_TRUE(request.body.empty());
        EXPECT_TRUE(request.header("Content-Type").empty());
    }
    ASSERT_TRUE(waitFor([&] { return tab.test.ok->property("type").toString() == "okay"; }));

    tab.search->setText("srv");
    EXPECT_EQ(clients->proxy().rowCount(), 2);
    tab.search->setText("01");
    ASSERT_EQ(clients->proxy().rowCount(), 1);
    EXPECT_EQ(clients->proxy().index(0, clients->model().columnIndex("host")).data().toString(), "srv01");
    tab.search->clear();

    foWhenModal<SetupFailoverClientsAdd>([](SetupFailoverClientsAdd& dialog) {
        dialog.form()->host->setText("srv03");
        dialog.form()->clusterName->setText("west");
        dialog.okButton()->click();
    });
    tab.add->click();
    ASSERT_TRUE(waitFor([&] { return !bodyOf(ours("POST", kClients).back()).is_discarded(); }));
    EXPECT_EQ(bodyOf(ours("POST", kClients).back()),
              (nlohmann::json{
                  {"host", "srv03"}, {"port", 51413}, {"username", ""}, {"password", ""}, {"clusterName", "west"}}));
    ASSERT_TRUE(waitFor([&] { return tab.host.editor->text() == "srv03"; }));
    // The client holds subscribed services; they must not outlive the fields of this test.
    clients->unsubscribe();
}

TEST(SetupFailoverClientsAdd, OkNeedsHostAndClusterNameAndAHostNotUsedOnThatPort)
{
    adminTestApp();
    struct Case {
        const char* host;
        const char* cluster;
        bool ok;
        const char* hostError;
    };
    const Case cases[] = {
        {"", "vexor", false, "Input can't be empty"},
        {"a", "vexor", true, ""},
        {"  ", "vexor", false, ""},
        {"a", "", false, ""},
        {"srv01", "x", false, "Input should be unique"},
        {" a ", " c ", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + "/" + c.cluster);
        SetupFailoverClientsAdd dialog(
            [](const std::string& host, int port) { return !(host == "srv01" && port == 51413); });
        QCoreApplication::sendPostedEvents(&dialog);
        // Fresh: port 51413 fixed, the cluster name "vexor" marked, OK disabled.
        EXPECT_EQ(dialog.port(), 51413);
        EXPECT_FALSE(dialog.form()->port->isEnabled());
        EXPECT_EQ(dialog.clusterName(), "vexor");
        EXPECT_EQ(dialog.form()->clusterNameOk->property("type").toString(), "okay");
        EXPECT_FALSE(dialog.okButton()->isEnabled());
        dialog.form()->host->setText("x");
        dialog.form()->host->setText(QString::fromUtf8(c.host));
        dialog.form()->clusterName->setText(QString::fromUtf8(c.cluster));
        QCoreApplication::sendPostedEvents(&dialog);
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.ok);
        EXPECT_EQ(dialog.form()->hostErr->text().toStdString(), c.hostError);
        EXPECT_EQ(dialog.host(), c.host);
        EXPECT_EQ(dialog.clusterName(), c.cluster);
    }
}

TEST_F(FailoverSettings_peer, OptionsSendEachFieldToTheLoadedHrefAndTheBackupTimeInUtc)
{
    QWidget top;
    FoRow<QLineEdit> store{&top, "storePath"};
    FoRow<QCheckBox> daily{&top, "dailyBackup"};
    FoRow<QDateTimeEdit> time{&top, "dailyBackupTime"};
    FoRow<QPushButton> database{&top, "databaseConnection"};
    time.editor->setDisplayFormat("HH:mm");
    ValidatorLineEdit vStore(store.editor, store.error, store.ok, false, foAlways, 1);
    ValidatorCheckBox vDaily(daily.editor, daily.error, daily.ok);
    // The date-time field connects its live validation when it is assigned into its home.
    ValidatorDateTimeEdit vTime;
    vTime = ValidatorDateTimeEdit(time.editor, time.error, time.ok);
    ValidatorPushButton vDatabase(database.editor, database.error, database.ok);
    auto options = std::make_shared<FailoverOptionsService>(client.get(), &receiver);
    options->init({{&vStore, &vDaily, &vTime}, &vDatabase});
    // Before a record is loaded nothing is sent.
    store.editor->setText("E:/early");
    emit store.editor->editingFinished();
    options->subscribe();
    ASSERT_TRUE(waitFor([&] { return store.editor->text() == "D:/store"; }));
    EXPECT_TRUE(daily.editor->isChecked());
    // 1899-12-30 00:00 UTC is 01:00 in Berlin.
    EXPECT_EQ(time.editor->time().toString("HH:mm"), "01:00");

    store.editor->setText("F:/store");
    emit store.editor->editingFinished();
    time.editor->setTime(QTime(0, 30));
    emit time.editor->editingFinished();
    ASSERT_TRUE(waitForOurs("PATCH", kOptions, 2));
    const auto patches = ours("PATCH", kOptions);
    ASSERT_EQ(patches.size(), 2u);
    for (const auto& patch : patches) {
        EXPECT_EQ(patch.path, "/failover/v1/options/10ca085735ee418d952fe4b2572e3a43");
    }
    EXPECT_EQ(bodyOf(patches[0]), (nlohmann::json{{"storePath", "F:/store"}}));
    // 00:30 local on the record's day is the day before in UTC.
    EXPECT_EQ(bodyOf(patches[1]), (nlohmann::json{{"dailyBackupTime", "1899-12-29 23:30:00"}}));
    // Both answered; the edit made before the load stays entered, with nothing sent for it.
    ASSERT_TRUE(waitFor([&] { return options->pendingRequests().size() == 1; }));
    EXPECT_EQ(options->pendingRequests().begin()->first, 1u);

    // A refused change shows under its field.
    ASSERT_TRUE(standin->fail("PATCH", "/failover/v1/options/10ca085735ee418d952fe4b2572e3a43", 400,
                              R"({"type":"options","status":400,"statusMsg":"Bad","message":"no such folder"})"));
    store.editor->setText("Q:/none");
    emit store.editor->editingFinished();
    ASSERT_TRUE(waitFor([&] { return store.error->text() == "no such folder"; }));
    EXPECT_EQ(options->pendingRequests().size(), 1u);
    options->unsubscribe();
}

TEST_F(FailoverSettings_peer, TimeoutsTakeTheRecordRangesAndSendATypedValueOnce)
{
    QWidget top;
    FoRow<QSpinBox> connected{&top, "connected"};
    FoRow<QSpinBox> keepalive{&top, "keepalive"};
    // Before the ranges are applied the spin boxes hold the Qt default range.
    EXPECT_EQ(connected.editor->maximum(), 99);
    ValidatorSpinBox vConnected(connected.editor, connected.error, connected.ok);
    ValidatorSpinBox vKeepalive(keepalive.editor, keepalive.error, keepalive.ok);
    auto timeouts = std::make_shared<FailoverTimeoutsService>(client.get(), &receiver);
    timeouts->init({{&vConnected, &vKeepalive}});
    EXPECT_EQ(connected.editor->minimum(), 5);
    EXPECT_EQ(connected.editor->maximum(), 60);
    EXPECT_EQ(keepalive.editor->minimum(), 30);
    EXPECT_EQ(keepalive.editor->maximum(), 300);
    // Nothing before a record is loaded.
    connected.editor->stepUp();
    timeouts->subscribe();
    ASSERT_TRUE(waitFor([&] { return connected.editor->value() == 10; }));

    // Typed digits are one change, sent when the edit finishes.
    connected.editor->setFocus();
    connected.editor->selectAll();
    QTest::keyClicks(connected.editor, "60");
    QTest::keyClick(connected.editor, Qt::Key_Return);
    ASSERT_TRUE(waitForOurs("PATCH", kTimeouts, 1));
    auto patches = ours("PATCH", kTimeouts);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].path, "/failover/v1/timeouts/691ff20d3b6d4f61b4906e5f028c669e");
    EXPECT_EQ(bodyOf(patches[0]), (nlohmann::json{{"connected", 60}}));

    // A change of another client refills the boxes and sends nothing back; a loaded value below the range
    // shows the minimum and is not sent either.
    ASSERT_EQ(otherClient("PATCH", "/failover/v1/timeouts/691ff20d3b6d4f61b4906e5f028c669e",
                          nlohmann::json{{"keepalive", 40}, {"connected", 0}}),
              200);
    ASSERT_TRUE(waitFor([&] { return keepalive.editor->value() == 40; }));
    EXPECT_EQ(connected.editor->value(), 5);
    // An arrow step is one PATCH at once; it is the second one of this client.
    keepalive.editor->stepUp();
    ASSERT_TRUE(waitForOurs("PATCH", kTimeouts, 2));
    patches = ours("PATCH", kTimeouts);
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(bodyOf(patches[1]), (nlohmann::json{{"keepalive", 41}}));
    timeouts->unsubscribe();
}

TEST_F(FailoverSettings_peer, LogShowsLocalStampsNewestFirstAndClearEmptiesIt)
{
    QWidget top;
    auto* view = new QListView(&top);
    auto* clear = new QPushButton(&top);
    auto log = std::make_shared<FailoverLoggerService>(client.get(), &receiver);
    log->init(view, clear);
    log->subscribe();
    // Log lines reach the service once the client has told the server about it.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& message : requestsOf("WS", kNotifications)) {
            if (message.body.find("\"logger\"") != std::string::npos) {
                return true;
            }
        }
        return false;
    }));
    ASSERT_EQ(standin->push(R"({"logger":"2024-03-05 13:07:42.123 - started"})"), 1);
    ASSERT_TRUE(waitFor([&] { return view->model()->rowCount() == 1; }));
    const int shown = view->modelColumn();
    EXPECT_EQ(view->model()->index(0, shown).data().toString(), "2024-03-05 14:07:42.123 - started");
    standin->push(R"({"logger":"2024-03-05 10:00:01.000 - later"})");
    standin->push(R"({"logger":"2024-03-05 10:00:00.500 - earlier"})");
    ASSERT_TRUE(waitFor([&] { return view->model()->rowCount() == 3; }));
    EXPECT_EQ(view->model()->index(1, shown).data().toString(), "2024-03-05 11:00:01.000 - later");
    EXPECT_EQ(view->model()->index(2, shown).data().toString(), "2024-03-05 11:00:00.500 - earlier");

    clear->click();
    EXPECT_EQ(view->model()->rowCount(), 0);
    ASSERT_TRUE(waitForOurs("POST", "/failover/v1/log/clear", 1));
    // The server's own line about the clearing arrives afterwards.
    ASSERT_TRUE(waitFor([&] { return view->model()->rowCount() == 1; }));
    EXPECT_TRUE(view->model()->index(0, shown).data().toString().endsWith(" - log cleared"));
    log->unsubscribe();
}

struct FoLogCase {
    const char* line;
    const char* shown;
};

TEST(FailoverLoggerModel_parser, StampsAreShownInLocalTimeAndOtherLinesAsTheyCame)
{
    vexor::test::ScopedEnv tz("TZ", "Europe/Berlin");
    tzset();
    const FoLogCase cases[] = {
        {"2024-03-05 13:07:42.123 - started", "2024-03-05 14:07:42.123 - started"},
        {"2024-07-05 13:07:42.123 - summer", "2024-07-05 15:07:42.123 - summer"},
        // The stamp a line begins with is its time also when the message holds a "." and a "-" of its own, and
        // in the other forms servers write: Python logging's comma, ISO's "T" and "Z", more fraction digits.
        {"2024-03-05 13:07:42.123 - server 10.0.0.7 - taken over",
         "2024-03-05 14:07:42.123 - server 10.0.0.7 - taken over"},
        {"2024-03-05 13:07:42,123 - failover - INFO - server 10.0.0.7 watched",
         "2024-03-05 14:07:42.123 - failover - INFO - server 10.0.0.7 watched"},
        {"2024-03-05T13:07:42.123456Z - iso", "2024-03-05 14:07:42.123 - iso"},
        {"2024-03-05 13:07:42 - whole seconds", "2024-03-05 14:07:42.000 - whole seconds"},
        // No stamp in front: the part before the blank ahead of the dash reads as day 0.
        {"10.1.2.3 - refused", "1899-12-30 00:00:00.000 - refused"},
        // Before 1970 the local time is not known.
        {"1960-01-01 00:00:00.000 - old", "1899-12-30 00:00:00.000 - old"},
        // Without a "." followed by a "-", or with nothing in front of the dash, the line is shown as is.
        {"no stamp here", "no stamp here"},
        {"2024-03-05 - dash before the dot.", "2024-03-05 - dash before the dot."},
        {"", ""},
        // An empty stamp is still replaced.
        {".-", "1899-12-30 00:00:00.000.-"},
        {"-.", "-."},
        {".x-", "1899-12-30 00:00:00.000x-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FailoverLoggerModel::localLine(c.line).toStdString(), c.shown);
    }
    FailoverLoggerModel model;
    vms_common::failover::Logger line;
    line.logger = "2024-03-05 13:07:42.123 - started";
    model.appendRecord(line);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "2024-03-05 14:07:42.123 - started");
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ToolTipRole), QVariant());
}

// The shown lines are kept between reads: whatever changes the rows (appended, replaced, removed, cleared,
// loaded anew), every row shows its own line in local time, never one a row had before.
TEST(FailoverLoggerModel_parser, ShownLinesFollowTheRows)
{
    vexor::test::ScopedEnv tz("TZ", "Europe/Berlin");
    tzset();
    FailoverLoggerModel model;
    const auto line = [](int hour, const char* text) {
        vms_common::failover::Logger record;
        record.logger = "2024-03-05 " + std::to_string(10 + hour) + ":00:00.000 - " + text;
        return record;
    };
    const auto expectShown = [&model](const std::vector<std::string>& wanted) {
        ASSERT_EQ(model.rowCount(), static_cast<int>(wanted.size()));
        for (int row = 0; row < model.rowCount(); ++row) {
            // Twice: the second read is the kept one.
            for (int read = 0; read < 2; ++read) {
                EXPECT_EQ(model.data(model.index(row, 0), Qt::DisplayRole).toString().toStdString(),
                          wanted[static_cast<size_t>(row)])
                    << "row " << row << ", read " << read;
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        model.appendRecord(line(i, ("line " + std::to_string(i)).c_str()));
    }
    expectShown(
        {"2024-03-05 11:00:00.000 - line 0", "2024-03-05 12:00:00.000 - line 1", "2024-03-05 13:00:00.000 - line 2"});
    model.replaceRecord(1, line(5, "replaced"));
    expectShown(
        {"2024-03-05 11:00:00.000 - line 0", "2024-03-05 16:00:00.000 - replaced", "2024-03-05 13:00:00.000 - line 2"});
    model.removeRecord(0);
    expectShown({"2024-03-05 16:00:00.000 - replaced", "2024-03-05 13:00:00.000 - line 2"});
    ASSERT_TRUE(model.insertRows(0, 1));
    model.replaceRecord(0, line(7, "inserted"));
    expectShown({"2024-03-05 18:00:00.000 - inserted", "2024-03-05 16:00:00.000 - replaced",
                 "2024-03-05 13:00:00.000 - line 2"});
    MarshallingTableModel<vms_common::failover::Logger>::Collection loaded;
    loaded.items = {line(1, "loaded"), line(2, "again")};
    model.loadCollection(std::move(loaded));
    expectShown({"2024-03-05 12:00:00.000 - loaded", "2024-03-05 13:00:00.000 - again"});
    model.clear();
    expectShown({});
    model.appendRecord(line(0, "after the clear"));
    expectShown({"2024-03-05 11:00:00.000 - after the clear"});
    EXPECT_EQ(model.data(model.index(5, 0), Qt::DisplayRole).toString(), QString());
}

// What the eight services do differently, on one table: name, path, and whether a failed request is
// logged (the services without a list also have no view state to restore).
TEST(FailoverServices, EachServiceHasItsNamePathAndErrorHandling)
{
    adminTestApp();
    QObject target;
    FoOwner owner(target);
    vms_common::rest_collection::Client client(owner);
    auto backups = std::make_shared<BackupService>(&client, &target);
    auto takeover = std::make_shared<ManualTakeoverRestoreService>(&client, &target);
    auto servers = std::make_shared<MonitoredServerService>(&client, &target, backups, takeover);
    auto clients = std::make_shared<FailoverClientsService>(&client, &target);
    auto options = std::make_shared<FailoverOptionsService>(&client, &target);
    auto timeouts = std::make_shared<FailoverTimeoutsService>(&client, &target);
    auto log = std::make_shared<FailoverLoggerService>(&client, &target);
    auto status = std::make_shared<StatusModelService>(&client, &target, servers);
    backups->selectServer("");
    struct Row {
        vms_common::rest_collection::IModelHandler* service;
        const char* name;
        const char* path;
        const char* logTitle;  // "" when a failure is not logged
    };
    const Row rows[] = {
        {servers.get(), "monitoredserver", "/failover/v1/monitoredservers", "MonitoredServerService http"},
        {clients.get(), "failoverclient", "/failover/v1/failoverclients", "FailoverClientService http"},
        {backups.get(), "backup", "/failover/v1/monitoredservers//backups", "Backup service http"},
        {options.get(), "options", "/failover/v1/options", "FailoverOptionsService http"},
        {timeouts.get(), "timeouts", "/failover/v1/timeouts", "FailoverTimeoutsService http"},
        {status.get(), "state", "/failover/v1/states", ""},
        {log.get(), "logger", "", ""},
        {takeover.get(), "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.service->name(), row.name);
        EXPECT_EQ(row.service->path(), row.path);
        vexor::test::ScopedLogCapture capture;
        vms_common::rest_collection::VexorError error;
        error.type = row.name;
        error.status = 500;
        error.message = "refused here";
        row.service->onError(1, error, 0);
        EXPECT_EQ(capture->contains("error", "refused here"), *row.logTitle != '\0');
        if (*row.logTitle != '\0') {
            EXPECT_TRUE(capture->contains("error", row.logTitle));
        }
        // Other kinds of failure are not this frame's.
        vexor::test::ScopedLogCapture other;
        row.service->onError(2, error, 0);
        EXPECT_FALSE(other->contains("error", "refused here"));
    }
    EXPECT_EQ(takeover->model().name(), "status");
    EXPECT_EQ(log->model().columnNames(), std::vector<std::string>{"logger"});
}

}  // namespace
}  // namespace fotest
