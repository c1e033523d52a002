// The edge-recording connection against the edge stand-in over TLS (its authority trusted through
// SSL_CERT_FILE), with the real libcurl client: what each request sends, how every reply is reported, on
// which thread, and the kind of the request under way. Reports to the UI thread are run by a receiver; the
// tests wait on them with generous time-outs.
#include <gtest/gtest.h>

#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

#include "client/edge/connection/edge_connection_handler.h"
#include "tests/edge/edge_test_support.h"
#include "tests/peers/peer_process.h"
#include "tests/widgets/widgets_test_support.h"

namespace {

using edge_recording::ConnectionHandler;
using edge_test::EdgeRecordingHandler;
using edge_test::EdgeTestOwner;
using edge_test::EdgeTlsStandin;
using vexor::test::EdgeStandin;

constexpr int kConnectionWaitMs = 20000;

class EdgeConnection_peer : public ::testing::Test, public widgets_test::WithApp {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tls.ok());
        owner.setEndpoint("https", tls.standin->port());
        connection = std::make_unique<ConnectionHandler>(owner);
        handler = std::make_shared<EdgeRecordingHandler>(&owner.receiver);
    }
    void TearDown() override { connection.reset(); }

    EdgeStandin& edge() { return *tls.standin; }
    std::string url(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(tls.standin->port()) + "/" + path;
    }
    bool waitForCalls(const std::string& what, size_t count)
    {
        return QTest::qWaitFor([&] { return handler->calls(what).size() >= count; }, kConnectionWaitMs);
    }
    bool waitForLine(int severity, const std::string& text)
    {
        return QTest::qWaitFor([&] { return owner.hasLine(severity, text); }, kConnectionWaitMs);
    }
    // Every task queued before it has run to its end, and what they posted to the UI thread has run: the
    // sentinel's own status tells its line from those of the requests before it.
    void drainWorker()
    {
        const int sentinel = ++sentinels;
        const std::string path = "edge/sentinel/" + std::to_string(sentinel);
        ASSERT_TRUE(edge().script("DELETE", "/" + path, 299, ""));
        connection->remove(path, nullptr, 99);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto lines = owner.linesCopy();
                return std::count_if(lines.begin(), lines.end(),
                                     [](const EdgeTestOwner::Line& l) { return l.text == "Status: 299"; }) == sentinel;
            },
            kConnectionWaitMs));
        QCoreApplication::processEvents();
    }

    EdgeTlsStandin tls;
    EdgeTestOwner owner;
    std::unique_ptr<ConnectionHandler> connection;
    std::shared_ptr<EdgeRecordingHandler> handler;
    int sentinels = 0;
};

TEST_F(EdgeConnection_peer, ALoadClearsCreatesAndRestoresOffTheUiThreadThenStartsOnIt)
{
    nlohmann::json camera = {{"server", 7}, {"device", 5}, {"request_state", "searching"}};
    camera["recordings"] =
        nlohmann::json::array({edge_test::edgeRecording(1, "IDLE"), edge_test::edgeRecording(2, "COMPLETED")});
    ASSERT_TRUE(edge().setCamera(camera.dump()));

    connection->get("edge/recordings/7/5", handler, 0);
    ASSERT_TRUE(waitForCalls("finished", 1));
    const auto calls = handler->callsCopy();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].what, "clear");
    EXPECT_EQ(calls[1].what, "created");
    EXPECT_EQ(calls[2].what, "restore");
    EXPECT_EQ(calls[2].text, "findrecordings");
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(calls[static_cast<size_t>(i)].uiThread) << calls[static_cast<size_t>(i)].what;
    }
    EXPECT_EQ(nlohmann::json::parse(calls[1].text).at("recordings").size(), 2u);
    EXPECT_EQ(calls[3].text, "1 started");
    EXPECT_EQ(calls[3].requestId, 2u);  // "searching"
    EXPECT_TRUE(calls[3].uiThread);
    EXPECT_EQ(connection->activeRequest(), 2u);

    // The owner's lines: the URL before the exchange, the reply after it, both on the UI thread.
    const auto lines = owner.linesCopy();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].severity, 0);
    EXPECT_EQ(lines[0].source, 1);
    EXPECT_EQ(lines[0].text, url("edge/recordings/7/5"));
    EXPECT_EQ(lines[1].severity, 0);
    EXPECT_EQ(nlohmann::json::parse(lines[1].text).at("request_state"), "searching");
    EXPECT_EQ(lines[1].text.find('\n'), std::string::npos);  // compact
    EXPECT_TRUE(lines[0].uiThread && lines[1].uiThread);
}

TEST_F(EdgeConnection_peer, GetsKeepTheConnectionAliveAndCarryOneOriginIdPerHandler)
{
    connection->get("edge/recordings/7/5", handler, 0);
    connection->get("edge/recordings/7/6", handler, 0);
    ASSERT_TRUE(waitForCalls("finished", 2));
    ConnectionHandler second(owner);
    second.get("edge/recordings/7/5", handler, 0);
    ASSERT_TRUE(waitForCalls("finished", 3));

    const auto gets = edge().requests("GET", "/edge/recordings/");
    ASSERT_EQ(gets.size(), 3u);
    const std::regex hex32("^[0-9a-f]{32}$");
    for (const auto& get : gets) {
        EXPECT_EQ(get.header("Connection"), "keep-alive") << get.path;
        EXPECT_TRUE(std::regex_match(get.header("vexor-originid"), hex32)) << get.header("vexor-originid");
    }
    EXPECT_EQ(gets[0].header("vexor-originid"), gets[1].header("vexor-originid"));
    EXPECT_EQ(gets[0].header("vexor-originid"), connection->originId());
    EXPECT_NE(gets[2].header("vexor-originid"), gets[0].header("vexor-originid"));
}

TEST_F(EdgeConnection_peer, ASearchBodyIsCompactJsonWithItsKeysInOrder)
{
    const nlohmann::json body = {{"start", "2024-01-15 09:00:00"}, {"end", "2024-01-15 10:00:00"}};
    connection->post("edge/recordings/7/5", handler, body, 2);
    ASSERT_TRUE(waitForCalls("finished", 1));
    EXPECT_EQ(handler->calls("finished")[0].text, "1 started");
    EXPECT_EQ(handler->calls("finished")[0].requestId, 2u);
    const auto posts = edge().requests("POST", "/edge/recordings/7/5");
    ASSERT_EQ(posts.size(), 1u);
    const std::string expected = R"({"end":"2024-01-15 10:00:00","start":"2024-01-15 09:00:00"})";
    EXPECT_EQ(posts[0].body, expected);
    EXPECT_EQ(posts[0].header("Content-Type"), "application/json");
    EXPECT_EQ(posts[0].header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(posts[0].header("Connection"), "keep-alive");
    EXPECT_EQ(posts[0].header("vexor-originid"), "");
    EXPECT_TRUE(owner.hasLine(0, expected));  // logged as the body, when queued

    connection->post("edge/recordings/7/5", handler, nlohmann::json::object(), 2);
    ASSERT_TRUE(waitForCalls("finished", 2));
    const auto again = edge().requests("POST", "/edge/recordings/7/5");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].body, "{}");
}

// The completions of POST and DELETE, row by row: every 2xx is success.
TEST_F(EdgeConnection_peer, PostAndDeleteCompletionsFollowTheStatus)
{
    struct Case {
        const char* method;
        int status;
        const char* expectCall;  // "finished" or "error"
        const char* expectText;
    };
    const Case cases[] = {
        {"POST", 200, "finished", "1 started"},
        {"POST", 201, "finished", "1 started"},
        {"POST", 500, "error", "1||1000|findrecordings||"},
        {"POST", 404, "error", "1||1000|findrecordings||"},
        {"DELETE", 200, "finished", "1 stopped"},
        {"DELETE", 204, "finished", "1 stopped"},
        {"DELETE", 500, "error", "1||1000|findrecordings||"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status));
        const std::string path = "edge/sync/recordings/7/5/" + std::to_string(++index);
        ASSERT_TRUE(edge().script(c.method, "/" + path, c.status, ""));
        const size_t finishedBefore = handler->calls("finished").size();
        const size_t errorsBefore = handler->calls("error").size();
        if (std::string(c.method) == "POST") {
            connection->post(path, handler, 1);
        } else {
            connection->remove(path, handler, 1);
        }
        const std::string what = c.expectCall;
        ASSERT_TRUE(waitForCalls(what, (what == "finished" ? finishedBefore : errorsBefore) + 1));
        const auto reported = handler->calls(what).back();
        EXPECT_EQ(reported.text, c.expectText);
        EXPECT_EQ(reported.requestId, 1u);
        EXPECT_TRUE(reported.uiThread);
        EXPECT_TRUE(owner.hasLine(0, path));  // the path, logged when queued
        if (std::string(c.method) == "DELETE") {
            EXPECT_TRUE(waitForLine(0, "Status: " + std::to_string(c.status)));
        }
    }
    const auto deletes = edge().requests("DELETE", "/edge/sync/recordings/7/5/");
    ASSERT_EQ(deletes.size(), 3u);
    EXPECT_EQ(deletes[0].body, "");
    EXPECT_EQ(deletes[0].header("Content-Type"), "");
}

TEST_F(EdgeConnection_peer, AServiceThatCannotBeReachedGivesStatusZeroAndTheParseRecord)
{
    const unsigned short closed = vexor::test::freeLoopbackPort();
    owner.setEndpoint("https", closed);
    const std::string loadUrl = "https://127.0.0.1:" + std::to_string(closed) + "/edge/recordings/7/5";
    connection->remove("edge/recordings/7/5", handler, 2);
    connection->get("edge/recordings/7/5", handler, 1);
    ASSERT_TRUE(waitForLine(1, loadUrl));
    EXPECT_TRUE(owner.hasLine(0, "Status: 0"));
    const auto errors = handler->calls("error");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].text, "1||1000|findrecordings||");  // the DELETE
    EXPECT_EQ(errors[0].requestId, 2u);
    // The load: first the parse record (kind 0, the parser's text), then the empty record with its kind.
    EXPECT_EQ(errors[1].text.rfind("1|findrecordings|1000|JSON Parse error|", 0), 0u) << errors[1].text;
    EXPECT_NE(errors[1].text.find("parse error"), std::string::npos) << errors[1].text;
    EXPECT_EQ(errors[1].requestId, 0u);
    EXPECT_EQ(errors[2].text, "1||0|||");
    EXPECT_EQ(errors[2].requestId, 1u);
    EXPECT_TRUE(handler->calls("clear").empty());
    EXPECT_EQ(connection->activeRequest(), 0u);
}

TEST_F(EdgeConnection_peer, AFailedLoadReportsTheServiceErrorThenLogsTheUrl)
{
    ASSERT_TRUE(edge().script("GET", "/edge/recordings/7/5", 503,
                              R"({"type":"edge","status":503,"statusMsg":"Busy","message":"camera offline"})"));
    connection->get("edge/recordings/7/5", handler, 2);
    ASSERT_TRUE(waitForLine(1, url("edge/recordings/7/5")));
    const auto errors = handler->calls("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "1|edge|503|Busy|camera offline|");
    EXPECT_EQ(errors[0].requestId, 2u);
    EXPECT_TRUE(handler->calls("clear").empty());

    // An error page that is not JSON: the parse record first, then the empty record.
    ASSERT_TRUE(edge().script("GET", "/edge/recordings/7/5", 502, "<html>bad gateway</html>"));
    connection->get("edge/recordings/7/5", handler, 2);
    ASSERT_TRUE(waitForCalls("error", 3));
    const auto more = handler->calls("error");
    EXPECT_EQ(more[1].text.rfind("1|findrecordings|1000|JSON Parse error|", 0), 0u) << more[1].text;
    EXPECT_EQ(more[1].requestId, 0u);
    EXPECT_EQ(more[2].text, "1||0|||");
}

// The kind of the request under way, as the load's reply and the POSTs set it.
TEST_F(EdgeConnection_peer, TheOperationKindFollowsLoadsAndSuccessfulPosts)
{
    struct Case {
        const char* reply;  // a load's body; null: the step is a request of its own
        const char* method;
        int status;
        uint64_t kind;
        uint64_t expected;
    };
    const Case cases[] = {
        {R"({"request_state":"syncing"})", nullptr, 200, 0, 1},
        {R"({"request_state":"searching"})", nullptr, 200, 0, 2},
        {R"({"request_state":"completed"})", nullptr, 200, 0, 0},
        {R"({"request_state":"completed","sync_state":"syncing"})", nullptr, 200, 0, 1},
        {R"({"sync_state":"idle"})", nullptr, 200, 0, 1},  // no "request_state": unchanged
        {R"({"request_state":"odd"})", nullptr, 200, 0, 0},
        {nullptr, "POST", 200, 7, 7},
        {nullptr, "POST", 500, 2, 7},  // failed: unchanged
        {nullptr, "DELETE", 200, 2, 7},  // a DELETE never changes it
        {R"({"request_state":5})", nullptr, 200, 0, 7},  // not a text: unchanged
    };
    size_t reports = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply != nullptr ? c.reply : c.method);
        if (c.reply != nullptr) {
            ASSERT_TRUE(edge().script("GET", "/edge/recordings/7/5", c.status, c.reply));
            connection->get("edge/recordings/7/5", handler, 0);
        } else if (std::string(c.method) == "POST") {
            ASSERT_TRUE(edge().script("POST", "/edge/sync/recordings/7/5/1", c.status, ""));
            connection->post("edge/sync/recordings/7/5/1", handler, c.kind);
        } else {
            ASSERT_TRUE(edge().script("DELETE", "/edge/sync/recordings/7/5/1", c.status, ""));
            connection->remove("edge/sync/recordings/7/5/1", handler, c.kind);
        }
        ++reports;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return handler->calls("finished").size() + handler->calls("error").size() >= reports; },
            kConnectionWaitMs));
        EXPECT_EQ(connection->activeRequest(), c.expected);
    }
    // The load's "started" carries the kind read when it runs.
    EXPECT_EQ(handler->calls("finished")[0].requestId, 1u);
    EXPECT_EQ(handler->calls("finished")[1].requestId, 2u);
}

TEST_F(EdgeConnection_peer, AHandlerGoneBeforeTheReplyGetsNothingButTheRequestIsSent)
{
    ASSERT_TRUE(edge().script("POST", "/edge/sync/recordings/7/5/3", 200, "", 1, 300));
    ASSERT_TRUE(edge().script("DELETE", "/edge/sync/recordings/7/5/4", 200, "", 1, 300));
    ASSERT_TRUE(edge().script("GET", "/edge/recordings/7/5", 200, R"({"recordings":[]})", 1, 300));
    connection->post("edge/sync/recordings/7/5/3", handler, 1);
    connection->remove("edge/sync/recordings/7/5/4", handler, 1);
    connection->get("edge/recordings/7/5", handler, 0);
    std::weak_ptr<EdgeRecordingHandler> weak = handler;
    handler.reset();
    ASSERT_TRUE(weak.expired());
    drainWorker();

    EXPECT_EQ(edge().requests("POST", "/edge/sync/recordings/7/5/3").size(), 1u);
    EXPECT_EQ(edge().requests("DELETE", "/edge/sync/recordings/7/5/4").size(), 1u);
    EXPECT_EQ(edge().requests("GET", "/edge/recordings/7/5").size(), 1u);
    EXPECT_TRUE(owner.hasLine(0, "Status: 200"));
    // A successful POST still sets the kind with its handler gone.
    EXPECT_EQ(connection->activeRequest(), 1u);
}

TEST_F(EdgeConnection_peer, PollsGoToTheSubscribedHandlerOnThePollerThreadAndReportOnTheUiThread)
{
    nlohmann::json camera = {{"server", 7}, {"device", 5}, {"sync_steps", {40, 100}}};
    camera["recordings"] = nlohmann::json::array({edge_test::edgeRecording(1, "IDLE")});
    ASSERT_TRUE(edge().setCamera(camera.dump()));
    // Nothing subscribed: the poll is still sent, and nothing is reported.
    connection->requestUpdate("edge/sync/recordings/update/7/5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edge().requests("GET", "/edge/sync/recordings/update/").empty(); },
                                kConnectionWaitMs));
    connection->stopUpdate();
    QCoreApplication::processEvents();
    EXPECT_TRUE(handler->callsCopy().empty());

    connection->subscribe(handler);
    connection->post("edge/sync/recordings/7/5/1", handler, 1);
    ASSERT_TRUE(waitForCalls("finished", 1));
    connection->requestUpdate("edge/sync/recordings/update/7/5");
    ASSERT_TRUE(waitForCalls("finished", 3));
    connection->stopUpdate();
    EXPECT_FALSE(connection->isPolling());

    const auto updated = handler->calls("updated");
    ASSERT_GE(updated.size(), 2u);
    EXPECT_FALSE(updated[0].uiThread);
    const auto finished = handler->calls("finished");
    // The poll's report: the reply written indented by one blank, with the kind of the sync under way.
    const std::string poll = finished[1].text.substr(2);
    EXPECT_EQ(nlohmann::json::parse(poll).at("sync_state"), "syncing");
    EXPECT_NE(poll.find("\n \""), std::string::npos) << poll;
    EXPECT_EQ(finished[1].requestId, 1u);
    EXPECT_TRUE(finished[1].uiThread);
    // The owner's debug line of each poll comes on the poller's thread.
    const auto lines = owner.linesCopy();
    const auto debug = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.severity == 2; });
    ASSERT_NE(debug, lines.end());
    EXPECT_FALSE(debug->uiThread);

    // Subscribing another handler of the same name replaces it; unsubscribing either removes the name.
    auto other = std::make_shared<EdgeRecordingHandler>(&owner.receiver);
    connection->subscribe(other);
    connection->unsubscribe(handler);
    const size_t before = handler->calls("finished").size();
    connection->requestUpdate("edge/sync/recordings/update/7/5");
    const size_t polls = edge().requests("GET", "/edge/sync/recordings/update/").size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edge().requests("GET", "/edge/sync/recordings/update/").size() > polls; },
                                kConnectionWaitMs));
    connection->stopUpdate();
    drainWorker();
    EXPECT_EQ(handler->calls("finished").size(), before);
    EXPECT_TRUE(other->calls("finished").empty());
}

// A poll's update is handed to the handler under the subscription's lock: an unsubscribe that comes while
// an update is being handed over returns after it, so a handler that empties its rows once unsubscribe
// returned (a camera left) never gets a row of that camera behind the emptying.
TEST_F(EdgeConnection_peer, AnUnsubscribeReturnsAfterTheUpdateBeingHandedOver)
{
    struct PausingHandler : EdgeRecordingHandler {
        using EdgeRecordingHandler::EdgeRecordingHandler;
        void onUpdated(const nlohmann::json& item, bool own) override
        {
            EdgeRecordingHandler::onUpdated(item, own);
            if (std::function<void()> first = std::exchange(onFirstUpdate, nullptr)) {
                first();
            }
        }
        std::function<void()> onFirstUpdate;  // runs on the poller's thread, inside the hand-over
    };
    nlohmann::json camera = {{"server", 7}, {"device", 5}};
    camera["recordings"] = nlohmann::json::array({edge_test::edgeRecording(1, "SYNCING")});
    ASSERT_TRUE(edge().setCamera(camera.dump()));
    auto pausing = std::make_shared<PausingHandler>(&owner.receiver);
    std::mutex mutex;
    std::condition_variable returned;
    bool unsubscribed = false;
    bool returnedDuringHandOver = true;
    size_t updatesWhenReturned = 0;
    std::thread unsubscriber;
    pausing->onFirstUpdate = [&] {
        unsubscriber = std::thread([&] {
            connection->unsubscribe(pausing);
            std::lock_guard<std::mutex> lock(mutex);
            unsubscribed = true;
            updatesWhenReturned = pausing->calls("updated").size();
            returned.notify_all();
        });
        // Time enough for an unsubscribe that does not wait to return.
        std::unique_lock<std::mutex> lock(mutex);
        returnedDuringHandOver = returned.wait_for(lock, std::chrono::milliseconds(300), [&] { return unsubscribed; });
    };
    connection->subscribe(pausing);
    connection->requestUpdate("edge/sync/recordings/update/7/5");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return unsubscribed;
        },
        kConnectionWaitMs));
    unsubscriber.join();
    const size_t polls = edge().requests("GET", "/edge/sync/recordings/update/").size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edge().requests("GET", "/edge/sync/recordings/update/").size() > polls; },
                                kConnectionWaitMs));
    connection->stopUpdate();
    EXPECT_FALSE(returnedDuringHandOver);
    EXPECT_EQ(updatesWhenReturned, 1u);
    EXPECT_EQ(pausing->calls("updated").size(), 1u) << "no update after the unsubscribe returned";
}

TEST_F(EdgeConnection_peer, PollsArePacedFromTheEndOfEachReply)
{
    ASSERT_TRUE(edge().script("GET", "/edge/sync/recordings/update/7/5", 200, R"({"sync_state":"idle"})", 1, 400));
    connection->subscribe(handler);
    connection->requestUpdate("edge/sync/recordings/update/7/5");
    ASSERT_TRUE(waitForCalls("finished", 4));
    connection->stopUpdate();
    const auto polls = edge().requests("GET", "/edge/sync/recordings/update/7/5");
    ASSERT_GE(polls.size(), 4u);
    for (size_t i = 1; i < polls.size(); ++i) {
        ASSERT_GT(polls[i - 1].replied, 0.0);
        const double gap = polls[i].time - polls[i - 1].replied;
        EXPECT_GE(gap, 0.5) << i;
        EXPECT_LT(gap, edge_test::kEdgePollGapLimit) << i;
    }
    // The first poll took 400 ms at the stand-in: the next one still waited its 500 ms after the reply.
    EXPECT_GE(polls[1].time - polls[0].time, 0.9);
}

TEST_F(EdgeConnection_peer, StopReturnsWhenThePollUnderWayHasEnded)
{
    ASSERT_TRUE(edge().script("GET", "/edge/sync/recordings/update/7/5", 200, R"({"sync_state":"idle"})", 1, 1500));
    connection->subscribe(handler);
    connection->requestUpdate("edge/sync/recordings/update/7/5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edge().requests("GET", "/edge/sync/recordings/update/").empty(); },
                                kConnectionWaitMs));
    connection->stopUpdate();
    const auto polls = edge().requests("GET", "/edge/sync/recordings/update/7/5");
    ASSERT_EQ(polls.size(), 1u);
    EXPECT_GT(polls[0].replied, 0.0);  // stop waited for the request under way
    EXPECT_FALSE(connection->isPolling());
    // Destroying the handler while it polls stops the poller first.
    connection->requestUpdate("edge/sync/recordings/update/7/5");
    connection.reset();
}

TEST_F(EdgeConnection_peer, SpacesAreEncodedInGetsOnly)
{
    connection->get("edge/recordings/7/5 x", handler, 0);
    connection->post("edge/sync/recordings/7/5/1 x", handler, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handler->calls("finished").size() + handler->calls("error").size() >= 2; },
                                kConnectionWaitMs));
    EXPECT_EQ(edge().requests("GET", "/edge/recordings/7/5%20x").size(), 1u);
    EXPECT_TRUE(owner.hasLine(0, "edge/sync/recordings/7/5/1 x"));
}

// Over TLS the credentials go with the first request; over plain HTTP only in answer to a challenge.
TEST(EdgeConnectionCredentials_peer, BasicGoesAtOnceOverTlsAndAfterAChallengeOverPlainHttp)
{
    widgets_test::app();
    {
        EdgeTlsStandin tls("operator", "s3cret");
        ASSERT_TRUE(tls.ok());
        EdgeTestOwner owner;
        owner.setEndpoint("https", tls.standin->port(), "operator", "s3cret");
        auto handler = std::make_shared<EdgeRecordingHandler>(&owner.receiver);
        ConnectionHandler connection(owner);
        connection.get("edge/recordings/7/5", handler, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !handler->calls("finished").empty(); }, kConnectionWaitMs));
        const auto gets = tls.standin->requests();
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].header("Authorization"), "Basic b3BlcmF0b3I6czNjcmV0");
    }
    EdgeStandin::Options plainOptions;
    plainOptions.user = "operator";
    plainOptions.password = "s3cret";
    EdgeStandin plain(plainOptions);
    ASSERT_TRUE(plain.ok());
    EdgeTestOwner owner;
    owner.setEndpoint("http", plain.port(), "operator", "s3cret");
    auto handler = std::make_shared<EdgeRecordingHandler>(&owner.receiver);
    ConnectionHandler connection(owner);
    connection.get("edge/recordings/7/5", handler, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handler->calls("finished").empty(); }, kConnectionWaitMs));
    const auto gets = plain.requests();
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].header("Authorization"), "");
    EXPECT_EQ(gets[1].header("Authorization"), "Basic b3BlcmF0b3I6czNjcmV0");
}

}  // namespace
