// The model service of the edge-recording screen: its state machine on a table of answers, and scripted
// sequences against the edge stand-in over TLS (a load that resumes a sync, a search to its end, a stopped
// search that stays stopped, no sync while searching, aborts always), with the poll pace measured at the
// stand-in.
#include <gtest/gtest.h>

#include <QListView>
#include <QTest>

#include <nlohmann/json.hpp>

#include "client/edge/connection/edge_connection_handler.h"
#include "client/edge/service/edge_model_service.h"
#include "client/widgets/helpers/custom_checkable_button.h"
#include "tests/common/recording_log_sink.h"
#include "tests/edge/edge_test_support.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using edge_recording::ConnectionHandler;
using edge_recording::ModelService;
using edge_test::EdgeTestOwner;
using edge_test::EdgeTlsStandin;
using kova::edge_recordings_scheme::Recording;

// Upper bound for one wait, not a delay: QTest::qWaitFor returns as soon as its condition holds,
// so the full 20 seconds pass just when a test is failing.
constexpr int kServiceWaitMs = 20000;

class EdgeModelService_peer : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tls.ok());
        owner.setEndpoint("https", tls.standin->port());
        connection = std::make_unique<ConnectionHandler>(owner);
        service = std::make_shared<ModelService>(*connection, &owner.receiver);
        // The two digits are enabled, then active: "search 10" is a button that can be pressed
        // with no search running, "search 11" one with a search under way.
        service->searchStateCallback = [this](bool enabled, bool active) {
            log.push_back(std::string("search ") + (enabled ? "1" : "0") + (active ? "1" : "0"));
        };
        service->syncStateCallback = [this](bool enabled, bool active) {
            log.push_back(std::string("sync ") + (enabled ? "1" : "0") + (active ? "1" : "0"));
        };
        service->refreshCallback = [this] { log.push_back("refresh"); };
        service->init(&list, &searchButton);
        // Comes after the callbacks and init(), so that whatever the subscription delivers finds
        // them in place.
        service->subscribe();
    }
    void TearDown() override
    {
        // Done while the connection still exists, since the service was built on a reference to
        // it.
        service->unsubscribe();
        connection.reset();
        // The service was given pointers to list and searchButton, which are declared after it and
        // so are destroyed before it; the reset drops the fixture's hold on the service while both
        // are still alive.
        service.reset();
    }

    // Server 7 and device 5 are the ids in each test's camera JSON and in the request paths ending
    // in /7/5, so the three must change together.
    void chooseCamera()
    {
        service->setServerId(7);
        service->setDeviceId(5);
    }
    // Joins the log in order: the entries "search 10" and "refresh" give "search 10, refresh", and
    // an empty log gives "", which the state table uses for "nothing reported".
    std::string joined() const
    {
        std::string text;
        for (const std::string& entry : log) {
            text += (text.empty() ? "" : ", ") + entry;
        }
        return text;
    }
    // Waits until the entry stands in the log at index from or later. An entry logged before the
    // call counts too and ends the wait at once, so clear the log first when an earlier step may
    // have written the same text.
    bool waitForLog(const std::string& entry, size_t from = 0)
    {
        return QTest::qWaitFor(
            [&] {
                // The range is worked out anew on each check because the log grows meanwhile. The
                // min keeps the start inside the log: with 3 entries and from = 5 the search
                // begins at end() and finds nothing.
                return std::find(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end(),
                                 entry) != log.end();
            },
            kServiceWaitMs);
    }
    size_t requests(const std::string& method, const std::string& prefix)
    {
        return tls.standin->requests(method, prefix).size();
    }
    // Every request queued before has been answered and its report has run.
    void drain()
    {
        // The sentinel's own status tells its line from those of the requests before it.
        const std::string path = "edge/sentinel/" + std::to_string(++sentinels);
        // The script names the path with a leading slash, the connection's call without it. A
        // failed assertion in this helper ends the helper alone, and the test body goes on.
        ASSERT_TRUE(tls.standin->script("DELETE", "/" + path, 299, ""));
        connection->remove(path, nullptr, 99);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto lines = owner.linesCopy();
                // The owner's lines pile up over the test, so the count is compared with all
                // sentinels so far: the third drain waits for three lines with status 299.
                return std::count_if(lines.begin(), lines.end(),
                                     [](const EdgeTestOwner::Line& l) { return l.text == "Status: 299"; }) == sentinels;
            },
            kServiceWaitMs));
        // Runs what is still posted to this thread, so that reports already queued reach the log
        // before the caller looks at it.
        QCoreApplication::processEvents();
    }

    EdgeTlsStandin tls;
    EdgeTestOwner owner;
    std::unique_ptr<ConnectionHandler> connection;
    std::shared_ptr<ModelService> service;
    QListView list;
    CustomCheckableButton searchButton;
    std::vector<std::string> log;
    int sentinels = 0;
};

TEST_F(EdgeModelService_peer, WithoutAServerOrADeviceNothingIsSent)
{
    service->setServerId(7);  // no device yet
    EXPECT_FALSE(service->startSearch("a", "b"));
    EXPECT_FALSE(service->stopSearch());
    EXPECT_FALSE(service->syncSelected());
    EXPECT_FALSE(service->abortSelected());
    service->loadRecordings();
    service->setServerId(0);
    service->setDeviceId(5);
    EXPECT_FALSE(service->startSearch("a", "b"));
    service->startUpdates();
    // Gives a request sent by mistake the time to arrive; without it the empty lists below would
    // prove nothing. The sentinel is a DELETE and does not show in the GET and POST lists.
    drain();
    EXPECT_TRUE(tls.standin->requests("GET", "/edge/").empty());
    EXPECT_TRUE(tls.standin->requests("POST", "/edge/").empty());
    EXPECT_FALSE(connection->isPolling());
    // With both set, a search is sent and reports true before any answer.
    service->setServerId(7);
    EXPECT_TRUE(service->startSearch("2024-01-15 09:00:00", "2024-01-15 10:00:00"));
    EXPECT_EQ(connection->serverId(), 7u);
    EXPECT_EQ(connection->deviceId(), 5);
}

// The state machine, answer by answer (requestFinished and onError as the connection delivers them).
TEST_F(EdgeModelService_peer, TheStateMachineTable)
{
    auto sinkOwner = std::make_shared<vexor::test::RecordingLogSink>();
    vexor::test::RecordingLogSink& sink = *sinkOwner;
    // The logger is one instance for the whole process, so the sink has to be removed at the end
    // of the test or it would go on collecting lines from later ones.
    vms_common::logger::Logger::instance().addSink(sinkOwner);
    chooseCamera();
    struct Step {
        const char* call;  // "finished" or "error"
        int kind;  // error kind
        const char* message;
        uint64_t requestId;
        const char* expected;
        edge_recording::RecordingsState state;
    };
    // The order of the rows matters, as each starts from the state the one before left:
    // "searching" gives Searching after "started", but Idle after "stopped". Request id 2 is the
    // search, 1 the sync and 0 the load.
    const Step steps[] = {
        {"finished", 0, "started", 2, "search 11, sync 00", edge_recording::SearchStarted},
        {"finished", 0, R"({"request_state":"searching"})", 2, "search 11, sync 00", edge_recording::Searching},
        {"finished", 0, R"({})", 2, "search 11, sync 00", edge_recording::Searching},
        {"finished", 0, R"({"request_state":"completed"})", 2, "search 10, refresh", edge_recording::Idle},
        {"finished", 0, "stopped", 2, "search 10, refresh", edge_recording::Idle},
        // Stopped stays stopped: a later "searching" still gives Idle.
        {"finished", 0, R"({"request_state":"searching"})", 2, "search 10, refresh", edge_recording::Idle},
        {"finished", 0, "started", 1, "search 00, sync 00, refresh", edge_recording::SyncStarted},
        // Syncing while no row is in progress turns into Idle.
        {"finished", 0, R"({"sync_state":"syncing"})", 1, "search 10, refresh", edge_recording::Idle},
        {"finished", 0, R"({"sync_state":"idle"})", 1, "search 10, refresh", edge_recording::Idle},
        {"finished", 0, "not json", 1, "", edge_recording::Idle},
        {"finished", 0, "started", 7, "", edge_recording::Idle},  // no checker 7
        {"finished", 0, "started", 0, "search 10, refresh", edge_recording::Idle},  // the load
        {"error", 2, "", 1, "", edge_recording::Idle},  // another kind: nothing, not logged
        {"error", 1, "", 1, "search 10, refresh", edge_recording::Idle},
        {"error", 1, "", 0, "search 10, refresh", edge_recording::Idle},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.call) + " " + step.message + " " + std::to_string(step.requestId));
        // Cleared for each step, so that the expected text holds just what this answer caused.
        log.clear();
        // Made a std::string because == on two const char pointers would compare addresses, not
        // text.
        if (std::string(step.call) == "finished") {
            service->requestFinished(1, step.message, step.requestId);
        } else {
            vms_common::rest_collection::VexorError error;
            error.type = "edge";
            error.statusMsg = "Busy";
            error.message = "camera offline";
            error.body = "raw";
            // The count before the call shows whether this very error added a line, since the sink
            // keeps those of earlier steps.
            const size_t lines = sink.lines().size();
            service->onError(step.kind, error, step.requestId);
            if (step.kind == 1) {
                ASSERT_GT(sink.lines().size(), lines);
                EXPECT_EQ(sink.lines().back().kind, "error");
                // The four fields set above appear in the order type, statusMsg, message, body;
                // find() leaves open what else the line holds.
                EXPECT_NE(sink.lines().back().text.find("cmd: edge, status: Busy, msg: camera offline, data: raw"),
                          std::string::npos)
                    << sink.lines().back().text;
            } else {
                EXPECT_EQ(sink.lines().size(), lines);
            }
        }
        // Compares the order of the callbacks as well as their values.
        EXPECT_EQ(joined(), step.expected);
        EXPECT_EQ(service->recordingsState(), step.state);
    }
    vms_common::logger::Logger::instance().removeSink(sinkOwner);
    // Polling started with the search and goes on after Idle.
    EXPECT_TRUE(connection->isPolling());
    service->stopUpdates();
    EXPECT_FALSE(connection->isPolling());
}

// A service whose owner has not set its callbacks yet skips them (an empty function would throw).
TEST_F(EdgeModelService_peer, AnswersBeforeTheCallbacksAreSetDoNotFail)
{
    service->searchStateCallback = nullptr;
    service->syncStateCallback = nullptr;
    service->refreshCallback = nullptr;
    chooseCamera();
    // Going by the table above, these four calls between them reach all three callbacks, and the
    // error leaves the state Idle, which shows that they ran to their end.
    service->requestFinished(1, "started", 2);
    service->requestFinished(1, "stopped", 2);
    service->requestFinished(1, "started", 1);
    service->onError(1, vms_common::rest_collection::VexorError(), 0);
    EXPECT_EQ(service->recordingsState(), edge_recording::Idle);
    service->stopUpdates();
}

TEST_F(EdgeModelService_peer, ALoadWithAWaitingRowResumesTheSyncAndPolls)
{
    nlohmann::json camera = {{"server", 7}, {"device", 5}};
    // Row 2 is the waiting one; row 1 is idle and gives no reason to poll.
    camera["recordings"] = nlohmann::json::array(
        {edge_test::edgeRecording(1, "IDLE"), edge_test::edgeRecording(2, "PENDING", "2024-01-15 09:00:00")});
    ASSERT_TRUE(tls.standin->setCamera(camera.dump()));
    chooseCamera();
    service->loadRecordings();
    ASSERT_TRUE(waitForLog("sync 00"));  // SyncStarted: the sync checker followed the waiting row
    // A second poll shows that the poller repeats, not just that the load asked once.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return requests("GET", "/edge/sync/recordings/update/7/5") >= 2; }, kServiceWaitMs));
    EXPECT_EQ(service->listModel.rowCount(), 2);
    EXPECT_TRUE(connection->isPolling());
    EXPECT_TRUE(service->listModel.updatesEnabled);
}

TEST_F(EdgeModelService_peer, ASearchRunsToItsEndAndThePollsArePaced)
{
    nlohmann::json camera = {{"server", 7}, {"device", 5}};
    camera["recordings"] = nlohmann::json::array({edge_test::edgeRecording(1, "IDLE")});
    camera["search_results"] = nlohmann::json::array({edge_test::edgeRecording(11, "IDLE", "2024-01-15 09:10:00"),
                                                      edge_test::edgeRecording(12, "IDLE", "2024-01-15 09:20:00"),
                                                      edge_test::edgeRecording(13, "IDLE", "2024-01-15 09:30:00")});
    ASSERT_TRUE(tls.standin->setCamera(camera.dump()));
    chooseCamera();
    service->loadRecordings();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->listModel.rowCount() == 1; }, kServiceWaitMs));
    drain();  // the load's own reports have run before the next step
    // The load reports "search 10" as well; left in the log, it would satisfy the wait for the end
    // of the search before the search had begun.
    log.clear();
    ASSERT_TRUE(service->startSearch("2024-01-15 09:00:00", "2024-01-15 10:00:00"));
    ASSERT_TRUE(waitForLog("search 10"));  // "completed"
    // Stops the poller so that the list of polls read below is no longer growing.
    service->stopUpdates();

    EXPECT_EQ(log.front(), "search 11");  // SearchStarted, then Searching while results come
    // One loaded recording plus three search results: results are added to the rows, they do not
    // replace them.
    EXPECT_EQ(service->listModel.rowCount(), 4);
    const auto posts = tls.standin->requests("POST", "/edge/recordings/7/5");
    ASSERT_EQ(posts.size(), 1u);
    // The keys come out in alphabetical order, as nlohmann::json sorts them, so "end" stands
    // before "start" although the start is passed first.
    EXPECT_EQ(posts[0].body, R"({"end":"2024-01-15 10:00:00","start":"2024-01-15 09:00:00"})");
    const auto polls = tls.standin->requests("GET", "/edge/sync/recordings/update/7/5");
    // Three polls give at least two gaps; with fewer than two polls the loop below would check
    // nothing and pass.
    ASSERT_GE(polls.size(), 3u);
    for (size_t i = 1; i < polls.size(); ++i) {
        const double gap = polls[i].time - polls[i - 1].replied;
        EXPECT_GE(gap, 0.5) << i;
        EXPECT_LT(gap, edge_test::kEdgePollGapLimit) << i;
    }
}

TEST_F(EdgeModelService_peer, AStoppedSearchStaysIdleWhilePollsStillSaySearching)
{
    nlohmann::json camera = {{"server", 7}, {"device", 5}};
    camera["search_results"] =
        nlohmann::json::array({edge_test::edgeRecording(11, "IDLE"), edge_test::edgeRecording(12, "IDLE"),
                               edge_test::edgeRecording(13, "IDLE"), edge_test::edgeRecording(14, "IDLE"),
                               edge_test::edgeRecording(15, "IDLE")});
    ASSERT_TRUE(tls.standin->setCamera(camera.dump()));
    // The stop is answered, but the camera goes on reporting a search.
    ASSERT_TRUE(tls.standin->script("DELETE", "/edge/recordings/7/5", 200, ""));
    chooseCamera();
    ASSERT_TRUE(service->startSearch("a", "b"));
    ASSERT_TRUE(waitForLog("search 11"));
    ASSERT_TRUE(service->stopSearch());
    ASSERT_TRUE(waitForLog("search 10"));
    // Entries before this index may rightly say "search 11"; just the later ones are checked.
    const size_t afterStop = log.size();
    const size_t polls = requests("GET", "/edge/sync/recordings/update/7/5");
    // Two polls beyond the count taken after the stop, so the service meets further "searching"
    // answers while it is Idle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests("GET", "/edge/sync/recordings/update/7/5") >= polls + 2; },
                                kServiceWaitMs));
    drain();
    for (size_t i = afterStop; i < log.size(); ++i) {
        EXPECT_NE(log[i], "search 11") << i;
    }
    EXPECT_EQ(service->recordingsState(), edge_recording::Idle);
}

TEST_F(EdgeModelService_peer, NoSyncIsSentDuringASearchButAbortsAlwaysAre)
{
    nlohmann::json camera = {{"server", 7}, {"device", 5}};
    camera["recordings"] = nlohmann::json::array({edge_test::edgeRecording(1, "IDLE")});
    ASSERT_TRUE(tls.standin->setCamera(camera.dump()));
    chooseCamera();
    service->loadRecordings();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->listModel.rowCount() == 1; }, kServiceWaitMs));
    drain();  // the load's own reports have run before the next step
    service->requestFinished(1, "started", 2);  // SearchStarted
    service->syncRecording(1);
    service->abortRecording(1);
    service->requestFinished(1, R"({"request_state":"searching"})", 2);  // Searching
    // The selection is set on the source model, so the proxy's first row is mapped to its source
    // index first.
    service->listModel.setData(service->proxyModel.mapToSource(service->proxyModel.index(0, 0)), true,
                               edge_recording::ListModel::SelectedRole);
    EXPECT_TRUE(service->syncSelected());  // asked, but not sent while searching; polling stopped all the same
    EXPECT_FALSE(connection->isPolling());
    EXPECT_TRUE(service->abortSelected());
    drain();
    EXPECT_TRUE(tls.standin->requests("POST", "/edge/sync/recordings/").empty());
    // One from abortRecording() in SearchStarted and one from abortSelected() in Searching.
    EXPECT_EQ(tls.standin->requests("DELETE", "/edge/sync/recordings/7/5/1").size(), 2u);

    // Idle again: the row's own button syncs it.
    service->requestFinished(1, "stopped", 2);
    service->syncRecording(1);
    drain();
    // Exactly one: the two syncs asked for during the search were dropped, not kept back and sent
    // once it ended.
    EXPECT_EQ(tls.standin->requests("POST", "/edge/sync/recordings/7/5/1").size(), 1u);
}

TEST_F(EdgeModelService_peer, ASyncOfTheSelectedRowsFollowsTheProgressToCompletion)
{
    nlohmann::json camera = {{"server", 7}, {"device", 5}, {"sync_steps", {30, 70, 100}}};
    camera["recordings"] = nlohmann::json::array(
        {edge_test::edgeRecording(1, "IDLE"), edge_test::edgeRecording(2, "IDLE", "2024-01-15 09:00:00")});
    ASSERT_TRUE(tls.standin->setCamera(camera.dump()));
    chooseCamera();
    service->loadRecordings();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->listModel.rowCount() == 2; }, kServiceWaitMs));
    drain();  // the load's own reports have run before the next step
    EXPECT_FALSE(service->syncSelected());  // nothing selected: false, polling stopped
    for (int row = 0; row < 2; ++row) {
        service->listModel.setData(service->listModel.index(row), true, edge_recording::ListModel::SelectedRole);
    }
    EXPECT_EQ(service->selectedCount(), 2);
    ASSERT_TRUE(service->syncSelected());
    // all_of is true for an empty list too; the wait for two rows above makes sure there is
    // something to check.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& rows = service->listModel.recordings();
            return std::all_of(rows.begin(), rows.end(), [](const Recording& r) { return r.syncstate == "COMPLETED"; });
        },
        kServiceWaitMs));
    EXPECT_EQ(service->selectedCount(), 0);  // completed rows lose their selection
    // One request for each selected row, not one for the whole selection.
    EXPECT_EQ(tls.standin->requests("POST", "/edge/sync/recordings/7/5/").size(), 2u);
    // The poll that says the sync is idle leaves the state idle.
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->recordingsState() == edge_recording::Idle; }, kServiceWaitMs));
}

TEST_F(EdgeModelService_peer, UnsubscribingStopsThePollerAndEmptiesTheRows)
{
    nlohmann::json camera = {{"server", 7}, {"device", 5}};
    // A row that is already syncing makes the load start the poller, so there is polling for
    // unsubscribe() to stop.
    camera["recordings"] = nlohmann::json::array({edge_test::edgeRecording(1, "SYNCING")});
    ASSERT_TRUE(tls.standin->setCamera(camera.dump()));
    chooseCamera();
    service->loadRecordings();
    ASSERT_TRUE(QTest::qWaitFor([&] { return connection->isPolling(); }, kServiceWaitMs));
    // TearDown unsubscribes again, so a second call has to be harmless.
    service->unsubscribe();
    EXPECT_FALSE(connection->isPolling());
    EXPECT_EQ(service->listModel.rowCount(), 0);
    // A poll's reply is no longer taken: nothing subscribed under the name.
    service->startUpdates();
    // Polls made before unsubscribing are in the count already, so the wait below needs a new one.
    const size_t polls = requests("GET", "/edge/sync/recordings/update/7/5");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return requests("GET", "/edge/sync/recordings/update/7/5") > polls; }, kServiceWaitMs));
    service->stopUpdates();
    // The reply to that poll must have been handed on before the rows are checked, or zero rows
    // would just mean that it had not come yet.
    drain();
    EXPECT_EQ(service->listModel.rowCount(), 0);
}

}  // namespace
