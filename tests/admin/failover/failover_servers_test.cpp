// The Servers tab's services against the failover server stand-in: the monitored servers (edits, add,
// delete), the backups of the selected server, the manual takeover and restore, and the states that the
// stand-in derives from probing two recording-server stand-ins of this process.
#include "client/admin/failover/setup_failover_servers_add.h"
#include "tests/admin/failover/failover_test_support.h"
#include "tests/admin/failover/failover_widgets.h"
#include "tests/common/box_return_press.h"
#include "tests/common/recording_log_sink.h"

#include "ui_setup_failover_servers_add.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>

namespace fotest {
namespace {

class FailoverServers_peer : public FailoverFixture {
protected:
    // A fatal failure or a skip in the base SetUp ends only that function, so it is asked for here
    // before anything is built on the client.
    void SetUp() override
    {
        FailoverFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // The tab comes first because the services are built on its widgets, and the client
        // connects only once the services exist.
        tab = std::make_unique<FoServersTab>();
        services = std::make_unique<FoServerServices>(client.get(), &receiver, *tab);
        ASSERT_TRUE(connectClient());
    }
    void TearDown() override
    {
        FailoverFixture::TearDown();
        // The services go before the tab, whose widgets they were built on.
        services.reset();
        tab.reset();
    }
    // Usable only once SetUp has run to its end; services is null until then.
    MonitoredServerService& servers() { return *services->servers; }
    // The rows come by REST and another client's changes by the notification socket; a test that makes a
    // change elsewhere needs both, and the load may end before the stand-in has read the subscription.
    bool loadServers()
    {
        // Counted ahead of subscribe(), so that the wait needs a message read after this call and
        // one from earlier cannot satisfy it.
        const size_t before = subscriptions();
        servers().subscribe();
        return waitFor([&] { return servers().model().rowCount() == 2 && subscriptions() > before; });
    }
    // The subscribe messages the stand-in has read (it records one as it applies it).
    size_t subscriptions()
    {
        size_t count = 0;
        for (const auto& message : requestsOf("WS", kNotifications)) {
            // The quotes are part of the search: "unsubscribe" in a message holds subscribe" but
            // not "subscribe" with its opening quote, so it does not count.
            count += message.body.find("\"subscribe\"") != std::string::npos ? 1 : 0;
        }
        return count;
    }
    // Makes the server of that id current in the list, as a click does.
    void select(const std::string& id)
    {
        // The row found is one of the source model, while the list shows the proxy's rows, hence
        // the mapping. Column 3 is the one whose text is the host. A server that the search hides
        // has no proxy index, so it has to be visible when this is called.
        const int row = servers().model().rowOfId(id);
        const QModelIndex shown = servers().proxy().mapFromSource(servers().model().index(row, 3));
        tab->servers->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect);
    }
    // Keeps the requests that carry a vexor-originid header, which sets this client's requests
    // apart from those a test makes in another client's name.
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

    // Declared ahead of services, so that the implicit destruction, which runs in reverse order,
    // also ends the services first.
    std::unique_ptr<FoServersTab> tab;
    std::unique_ptr<FoServerServices> services;
};

TEST_F(FailoverServers_peer, EditsPatchOneMemberEachUnderTheirOwnIdsAndMarkTheirFields)
{
    ASSERT_TRUE(loadServers());
    // A load makes the first row current.
    EXPECT_EQ(tab->servers->currentIndex().data().toString(), "127.0.0.1");
    // Going to the second row and back shows that the detail is refilled at each change of the
    // current row, and not only by the load.
    select("2");
    EXPECT_EQ(tab->host.editor->text(), "localhost");
    select("1");
    EXPECT_EQ(tab->host.editor->text(), "127.0.0.1");
    EXPECT_EQ(tab->username.editor->text(), "admin");
    EXPECT_TRUE(tab->host.editor->isEnabled());
    EXPECT_TRUE(tab->remove->isEnabled());
    // The port is shown, never editable.
    EXPECT_FALSE(tab->port.editor->isEnabled());
    EXPECT_EQ(tab->port.editor->value(), first->commandPort());

    tab->username.editor->setText("root");
    // QLineEdit emits editingFinished for Return or a loss of focus, not for setText, so the test
    // emits it itself; that signal is what sends the edit.
    emit tab->username.editor->editingFinished();
    tab->cluster.editor->setText("west");
    emit tab->cluster.editor->editingFinished();
    // Both PATCHes must be recorded before the list is copied, as patches[1] is read below.
    ASSERT_TRUE(waitForRequests("PATCH", "/failover/v1/monitoredservers/1", 2));
    const auto patches = requestsOf("PATCH", "/failover/v1/monitoredservers/1");
    EXPECT_EQ(bodyOf(patches[0]), (nlohmann::json{{"username", "root"}}));
    EXPECT_EQ(bodyOf(patches[1]), (nlohmann::json{{"clusterName", "west"}}));
    // Request bodies are written indented by two spaces.
    EXPECT_EQ(patches[0].body.rfind("{\n  \"", 0), 0u) << patches[0].body;
    // Two edits, two ids: the counter moves once per request sent.
    EXPECT_EQ(servers().requestCounter(), 2u);
    // The marks are set by the answers, so they are read only when no request is left open.
    ASSERT_TRUE(waitFor([&] { return servers().pendingRequests().empty(); }));
    EXPECT_EQ(tab->username.ok->property("type").toString(), "okay");
    EXPECT_EQ(tab->cluster.ok->property("type").toString(), "okay");
    // The rows change with the server's notifications.
    ASSERT_TRUE(waitFor([&] {
        return servers().model().collection().items[0].username == "root" &&
               servers().model().collection().items[0].clusterName == "west";
    }));
    // An unchanged field sends nothing: the next PATCH is the host's.
    emit tab->username.editor->editingFinished();
    tab->host.editor->setText("10.0.0.1");
    emit tab->host.editor->editingFinished();
    ASSERT_TRUE(waitForRequests("PATCH", "/failover/v1/monitoredservers/1", 3));
    // Index 2 is the third PATCH. Had the unchanged user name been sent as well, it would have
    // taken this place and the comparison with the host would fail.
    EXPECT_EQ(bodyOf(requestsOf("PATCH", "/failover/v1/monitoredservers/1")[2]),
              (nlohmann::json{{"host", "10.0.0.1"}}));
}

TEST_F(FailoverServers_peer, RefusedEditShowsTheMessageUnderTheFieldAndLogsIt)
{
    // Capturing starts before the load, so the lines written for the refusal further down are
    // certain to be held.
    vexor::test::ScopedLogCapture log;
    ASSERT_TRUE(loadServers());
    // The refusal set up next is for the path of server 2, so that server has to be the current
    // one when the edit is sent.
    select("2");
    ASSERT_TRUE(
        standin->fail("PATCH", "/failover/v1/monitoredservers/2", 409,
                      R"({"type":"monitoredserver","status":409,"statusMsg":"Conflict","message":"host taken"})"));
    tab->username.editor->setText("taken");
    emit tab->username.editor->editingFinished();
    ASSERT_TRUE(waitFor([&] { return tab->username.error->text() == "host taken"; }));
    EXPECT_EQ(tab->username.error->property("type").toString(), "error");
    // A refused request is settled too: it leaves the pending ones just as an accepted one does.
    EXPECT_TRUE(servers().pendingRequests().empty());
    EXPECT_TRUE(log->contains("error", "MonitoredServerService http"));
    EXPECT_TRUE(log->contains("error", "host taken"));
    // The row keeps the server's value.
    EXPECT_EQ(servers().model().collection().items[1].username, "admin");
}

TEST_F(FailoverServers_peer, AddedServerPostsTheDefaultsAndBecomesCurrentOnItsOwnNotification)
{
    ASSERT_TRUE(loadServers());
    select("1");
    // Registered before the click, because a modal dialog runs its own event loop and the click
    // would not return until something closes it.
    foWhenModal<SetupFailoverServersAdd>([](SetupFailoverServersAdd& dialog) {
        dialog.form()->host->setText("srv03");
        dialog.form()->username->setText("op");
        dialog.form()->password->setText("S3cret");
        // click() does nothing on a disabled button, so all three required texts are entered
        // first.
        dialog.okButton()->click();
    });
    tab->add->click();
    ASSERT_TRUE(waitForRequests("POST", kServers, 1));
    // Taken from this client's own requests, so that a POST made in another name could not be
    // mistaken for the dialog's.
    const nlohmann::json body = bodyOf(ours("POST", kServers).at(0));
    EXPECT_EQ(body.value("host", ""), "srv03");
    EXPECT_EQ(body.value("clusterName", ""), "vexor");
    // The fallback is the opposite of what is expected, so a missing member fails here instead of
    // passing as false. The fallback 0 for the ports below works the same way.
    EXPECT_EQ(body.value("isMaster", true), false);
    EXPECT_EQ(body.value("httpPort", 0), 10000);
    EXPECT_EQ(body.value("port", 0), 51410);
    EXPECT_EQ(body["databaseConnection"].value("port", 0), 5432);
    for (const char* absent : {"statusCode", "id", "type", "href"}) {
        EXPECT_FALSE(body.contains(absent)) << absent;
    }
    // The row comes with the create notification and, being this client's own, becomes current.
    ASSERT_TRUE(waitFor([&] { return servers().model().rowCount() == 3; }));
    // The new row and its selection are awaited one after the other, since the row count can reach
    // 3 before the detail shows the new host.
    ASSERT_TRUE(waitFor([&] { return tab->host.editor->text() == "srv03"; }));
    EXPECT_EQ(tab->servers->currentIndex().data().toString(), "srv03");
}

TEST_F(FailoverServers_peer, ForeignCreateLeavesTheCurrentRowAndACreateOfAKnownIdUpdatesIt)
{
    ASSERT_TRUE(loadServers());
    select("2");
    // Sent in another client's name; the row arrives by notification like an own one, but the
    // selection must stay on server 2.
    ASSERT_EQ(otherClient("POST", kServers, foServer("", "srv04", 51410)), 200);
    ASSERT_TRUE(waitFor([&] { return servers().model().rowCount() == 3; }));
    EXPECT_EQ(tab->servers->currentIndex().data().toString(), "localhost");
    // A create notification for an id already shown (a load that raced it) updates the row.
    const nlohmann::json again = foServer("2", "renamed", 51410);
    // Called directly, so its effect can be checked at once without a wait. Id 2 is already in row
    // 1: the count stays at 3 and items[1] takes the new host.
    servers().onCreated(again, false);
    EXPECT_EQ(servers().model().rowCount(), 3);
    EXPECT_EQ(servers().model().collection().items[1].host, "renamed");
}

TEST_F(FailoverServers_peer, DeleteAsksFirstAndTheRowGoesWithTheNotification)
{
    ASSERT_TRUE(loadServers());
    select("2");
    {
        // Return, pressed by habit, keeps the server.
        BoxReturnPress press;
        tab->remove->click();
        ASSERT_TRUE(press.shown());
        EXPECT_EQ(press.defaultButton(), QStringLiteral("No"));
    }
    {
        // Each answer object lives for one click only, so the No given here cannot reach the box
        // of the next block.
        AdminBoxAnswers answers({QMessageBox::No});
        tab->remove->click();
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_EQ(answers.texts()[0], "Are you sure you want to delete this monitoredserver?");
    }
    {
        AdminBoxAnswers answers({QMessageBox::Yes});
        tab->remove->click();
    }
    ASSERT_TRUE(waitForRequests("DELETE", kServers, 1));
    const auto deletes = requestsOf("DELETE", kServers);
    // Three clicks on remove, one DELETE: neither Return nor No has sent anything.
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].path, "/failover/v1/monitoredservers/2");
    ASSERT_TRUE(waitFor([&] { return servers().model().rowCount() == 1; }));
    // The current row moves to what remains.
    EXPECT_EQ(tab->servers->currentIndex().data().toString(), "127.0.0.1");
}

TEST_F(FailoverServers_peer, SearchFiltersByHostAndTheDetailFollowsTheFilteredRow)
{
    ASSERT_TRUE(loadServers());
    // Written in capitals on purpose: the filter ignores case and still finds "localhost".
    tab->search->setText("LOCAL");
    // Fatal on a mismatch, because the next step takes row 0 of the filtered list.
    ASSERT_EQ(servers().proxy().rowCount(), 1);
    // Row 0 of the proxy is row 1 of the source here. A detail that used the proxy's row number on
    // the source model would show 127.0.0.1.
    tab->servers->selectionModel()->setCurrentIndex(servers().proxy().index(0, 3), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(tab->host.editor->text(), "localhost");
    tab->search->setText("nothing");
    EXPECT_EQ(servers().proxy().rowCount(), 0);
    tab->search->clear();
    EXPECT_EQ(servers().proxy().rowCount(), 2);
    // The host check of the tab ignores case; the add dialog's host and port check is exact.
    EXPECT_FALSE(servers().isUnique("host", "LOCALHOST"));
    // The same host in other letters passes on the same port, because this check compares exactly.
    EXPECT_TRUE(servers().uniqueHostPort("LOCALHOST", second->commandPort()));
    EXPECT_FALSE(servers().uniqueHostPort("localhost", second->commandPort()));
    // Host and port must both match to count as taken, so the same host on the next port is free.
    EXPECT_TRUE(servers().uniqueHostPort("localhost", second->commandPort() + 1));
}

TEST_F(FailoverServers_peer, BackupsListNewestFirstAndTheButtonPostsWithoutBody)
{
    ASSERT_TRUE(loadServers());
    select("1");
    EXPECT_TRUE(tab->backup.editor->isEnabled());
    EXPECT_TRUE(tab->backups.editor->isEnabled());
    BackupService& backups = *services->backups;
    ASSERT_TRUE(waitFor([&] { return backups.proxy().rowCount() == 2; }));
    // Digit runs compare as numbers: day 10 is newer than day 2.
    const int shown = tab->backups.editor->modelColumn();
    // Compared as plain text "day 2" would come first in a descending list, as '2' sorts after
    // '1'; compared as numbers, 10 goes ahead of 2.
    EXPECT_EQ(tab->backups.editor->model()->index(0, shown).data().toString(), "day 10");
    EXPECT_EQ(tab->backups.editor->model()->index(1, shown).data().toString(), "day 2");

    tab->backup.editor->click();
    ASSERT_TRUE(waitForRequests("POST", "/failover/v1/monitoredservers/1/backups", 1));
    const auto posts = requestsOf("POST", "/failover/v1/monitoredservers/1/backups");
    EXPECT_TRUE(posts[0].body.empty());
    EXPECT_TRUE(posts[0].header("Content-Type").empty());
    ASSERT_TRUE(waitFor([&] { return tab->backup.ok->property("type").toString() == "okay"; }));
    // Two loaded backups and the one just made. The answer marks the button, the notification adds
    // the row, so each has its own wait.
    ASSERT_TRUE(waitFor([&] { return backups.model().rowCount() == 3; }));

    // A backup of another server is not this list's; the one of server 1 after it is.
    ASSERT_EQ(otherClient("POST", "/failover/v1/monitoredservers/2/backups", nullptr), 200);
    // Sent after the one for server 2. Once this one has brought the list to four rows, the
    // earlier one has had its chance to appear, so the loop below can look for it without a
    // further delay.
    ASSERT_EQ(otherClient("POST", "/failover/v1/monitoredservers/1/backups", nullptr), 200);
    ASSERT_TRUE(waitFor([&] { return backups.model().rowCount() == 4; }));
    for (const auto& backup : backups.model().collection().items) {
        EXPECT_EQ(backup.href.rfind("/failover/v1/monitoredservers/1/backups/", 0), 0u) << backup.href;
    }

    // Another server reloads the list from its own path; no server disables it.
    select("2");
    // The single row is the backup that the other client made for server 2 above.
    ASSERT_TRUE(waitFor([&] { return backups.model().rowCount() == 1; }));
    // An invalid index means no current server. The checks that follow do not wait, so the fields
    // must be disabled and the list emptied within this call.
    tab->servers->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    EXPECT_FALSE(tab->backup.editor->isEnabled());
    EXPECT_FALSE(tab->backups.editor->isEnabled());
    EXPECT_EQ(backups.model().rowCount(), 0);
}

TEST_F(FailoverServers_peer, TakeoverNamesTheSelectedServerAndRestoreNamesNone)
{
    ASSERT_TRUE(loadServers());
    // The load has already made a server current, so the state without one has to be brought about
    // explicitly.
    services->takeover->deselectServer();
    EXPECT_FALSE(tab->takeover.editor->isEnabled());
    EXPECT_FALSE(tab->restore.editor->isEnabled());
    select("2");
    ASSERT_TRUE(tab->takeover.editor->isEnabled());
    ASSERT_TRUE(tab->restore.editor->isEnabled());
    tab->takeover.editor->click();
    // A second click while the first may still be unanswered is a request of its own; it is
    // neither dropped nor merged.
    tab->takeover.editor->click();
    tab->restore.editor->click();
    ASSERT_TRUE(waitForRequests("POST", "/failover/v1/takeover", 2));
    ASSERT_TRUE(waitForRequests("POST", "/failover/v1/restore", 1));
    EXPECT_EQ(bodyOf(requestsOf("POST", "/failover/v1/takeover")[0]), (nlohmann::json{{"serverId", "2"}}));
    EXPECT_EQ(bodyOf(requestsOf("POST", "/failover/v1/restore")[0]), (nlohmann::json{{"serverId", ""}}));
    // Two takeovers and one restore share a single counter, so their ids never collide among the
    // pending requests.
    EXPECT_EQ(services->takeover->requestCounter(), 3u);
    ASSERT_TRUE(waitFor([&] { return services->takeover->pendingRequests().empty(); }));
    EXPECT_EQ(tab->takeover.ok->property("type").toString(), "okay");
    EXPECT_EQ(tab->restore.ok->property("type").toString(), "okay");

    // Set up only after a restore has succeeded, so the button goes from its okay mark to an
    // error.
    ASSERT_TRUE(standin->fail("POST", "/failover/v1/restore", 500,
                              R"({"type":"rpc","status":500,"statusMsg":"Error","message":"nothing taken over"})"));
    tab->restore.editor->click();
    ASSERT_TRUE(waitFor([&] { return tab->restore.error->text() == "nothing taken over"; }));
}

TEST_F(FailoverServers_peer, StoppedServerTurnsItsWatchdogNegativeAndARestartSelectsItsBackupsAgain)
{
    ASSERT_TRUE(loadServers());
    // loadServers() subscribes the server list alone; the states behind the label and the status
    // codes need this service's own subscription.
    services->status->subscribe();
    select("2");
    ASSERT_TRUE(waitFor([&] { return services->statusLabel->text() == "All 2 servers reachable"; }))
        << services->statusLabel->text().toStdString() << " / " << services->status->model().rowCount() << " / "
        << testing::PrintToString(owner.messages);
    ASSERT_TRUE(waitFor([&] { return services->backups->model().rowCount() == 0 && tab->backup.editor->isEnabled(); }));
    // Remembered so that the reload after the restart can be told from the loads made so far.
    const size_t loadsBefore = requestsOf("GET", "/failover/v1/monitoredservers/2/backups").size();

    // Read before the object is destroyed; the expected label and the restart both need it.
    const uint16_t port = second->commandPort();
    // Destroying the recording server ends its listening, so the next probe of it fails.
    second.reset();
    // Kept for the waits below, which is sound because no row is added, removed or moved in this
    // test.
    const int row = servers().model().rowOfId("2");
    // The text after the assertion comes from a lambda called on the spot. The macro evaluates it
    // only on failure, so it shows the states as they are when the wait has given up.
    ASSERT_TRUE(waitFor([&] { return servers().model().collection().items[row].statusCode < 0; })) << [&] {
        std::string text;
        for (const auto& s : services->status->model().collection().items) {
            text += s.monitoredServerId + "=" + std::to_string(s.watchdog.code) + " ";
        }
        text += " current " + std::to_string(tab->servers->currentIndex().row()) + " gets " +
                std::to_string(requestsOf("GET", "/failover/v1/states").size());
        return text;
    }();
    // The selection has not changed; the negative code alone disables both backup fields.
    EXPECT_FALSE(tab->backup.editor->isEnabled());
    EXPECT_FALSE(tab->backups.editor->isEnabled());
    ASSERT_TRUE(waitFor([&] {
        return services->statusLabel->text() ==
               QString::fromStdString("Unreachable: localhost:" + std::to_string(port));
    }));
    // The other server's state is not the current row's: its code stays.
    EXPECT_EQ(servers().model().collection().items[servers().model().rowOfId("1")].statusCode, 0);

    vexor::test::NvRecordingServer::Options options;
    // The monitored entry names this port, so a server started on another one would leave server 2
    // unreachable.
    options.commandPort = port;
    second = std::make_unique<vexor::test::NvRecordingServer>(options);
    ASSERT_TRUE(waitFor([&] { return servers().model().collection().items[row].statusCode == 0; }));
    EXPECT_TRUE(tab->backup.editor->isEnabled());
    EXPECT_TRUE(tab->backups.editor->isEnabled());
    // More loads than before the stop: the recovery fetches the backups again although the current
    // row has stayed the same.
    ASSERT_TRUE(
        waitFor([&] { return requestsOf("GET", "/failover/v1/monitoredservers/2/backups").size() > loadsBefore; }));
    ASSERT_TRUE(waitFor([&] { return services->statusLabel->text() == "All 2 servers reachable"; }));
}

// The add dialog alone: OK only with host, user name and password given, and not for a host already
// monitored on that port.
struct FoAddCase {
    const char* host;
    const char* username;
    const char* password;
    // Whether OK must be enabled once all three texts are in.
    bool ok;
    const char* hostError;
};

TEST(SetupFailoverServersAdd, OkNeedsAllThreeAndAHostNotMonitoredOnThatPort)
{
    // Qt needs its application object before the first widget is created.
    adminTestApp();
    // Texts of blanks alone count as missing, while blanks around a text do no harm. "known" is
    // refused on port 51410, but "KNOWN" passes because the check given to the dialog compares
    // exactly.
    const FoAddCase cases[] = {
        {"", "", "", false, ""},       {"a", "u", "p", true, ""},
        {"   ", "u", "p", false, ""},  {"a", "  ", "p", false, ""},
        {"a", "u", "", false, ""},     {"known", "u", "p", false, "Input should be unique"},
        {"KNOWN", "u", "p", true, ""}, {" a ", " u ", "p", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host + std::string("/") + c.username + "/" + c.password);
        // A new dialog for each case, so that no mark or message carries over from the row before.
        SetupFailoverServersAdd dialog(
            [](const std::string& host, int port) { return !(host == "known" && port == 51410); });
        EXPECT_FALSE(dialog.okButton()->isEnabled());
        // The fixed port is the one that the uniqueness check above refuses for "known"; with
        // another value that case would pass.
        EXPECT_EQ(dialog.port(), 51410);
        EXPECT_FALSE(dialog.form()->port->isEnabled());
        dialog.form()->host->setText(QString::fromUtf8(c.host));
        dialog.form()->username->setText(QString::fromUtf8(c.username));
        dialog.form()->password->setText(QString::fromUtf8(c.password));
        // Delivers the events posted to the dialog by the edits. No event loop runs here, so
        // without it OK could be read in its earlier state.
        QCoreApplication::sendPostedEvents(&dialog);
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.ok);
        EXPECT_EQ(dialog.form()->hostError->text().toStdString(), c.hostError);
        // The texts come back as typed.
        EXPECT_EQ(dialog.host(), c.host);
        // Blanks are ignored when judging a text but not removed from it: " u " enables OK and is
        // returned with both blanks.
        EXPECT_EQ(dialog.username(), c.username);
        EXPECT_EQ(dialog.form()->password->echoMode(), QLineEdit::Password);
    }
}

TEST(SetupFailoverServersAdd, EmptiedHostSaysSoAndDisablesOk)
{
    adminTestApp();
    // Accepts every host, so that only the emptied field can disable OK.
    SetupFailoverServersAdd dialog([](const std::string&, int) { return true; });
    // A dialog of the window manager's, with its title bar.
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
    dialog.form()->host->setText("h");
    dialog.form()->username->setText("u");
    dialog.form()->password->setText("p");
    QCoreApplication::sendPostedEvents(&dialog);
    // OK has to be enabled first, or finding it disabled after the clearing would prove nothing.
    ASSERT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.form()->hostOk->property("type").toString(), "okay");
    // The field goes from filled to empty while the other two stay valid, so the message and the
    // disabled OK can only come from the host.
    dialog.form()->host->clear();
    QCoreApplication::sendPostedEvents(&dialog);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.form()->hostError->text(), "Input can't be empty");
    // The okay mark set by "h" must go as well; otherwise the field would show a mark and an error
    // together.
    EXPECT_NE(dialog.form()->hostOk->property("type").toString(), "okay");
}

}  // namespace
}  // namespace fotest
