// The device-group question of the camera setup against the collection stand-ins over TLS: the query path,
// the three answers (a silent notification peer and an error reply give Unknown, never an earlier
// answer), a new query dropping the previous one, the removal of a device from every group that holds it,
// and queries while the server sends notifications.
#include "client/admin/usermanagement/device_group_query_service.h"
#include "tests/admin/usermanagement/um_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

const char* const kDqPath = "/usermanagement/v1/devicegroups";

nlohmann::json dqGroup(const std::string& id, const std::vector<nlohmann::json>& members)
{
    // Starting from array() makes a group without members carry "devices": []; a
    // default-constructed json would be written as null.
    nlohmann::json devices = nlohmann::json::array();
    for (const nlohmann::json& member : members) {
        devices.push_back(member);
    }
    return {{"id", id},
            {"type", "devicegroup"},
            {"href", std::string(kDqPath) + "/" + id},
            {"name", "Group " + id},
            {"sequence", false},
            {"interval", 5},
            {"devices", devices}};
}

// The server id is text while the device id is a number, so a test can write "0042", which equals
// 42 as a number but not as a string.
nlohmann::json dqDevice(const std::string& id, const std::string& server, int device)
{
    return {{"id", id}, {"name", "cam"}, {"serverId", server}, {"deviceId", device}};
}

// Comparing words instead of enumerators makes a failed check print "member" or "unknown" rather
// than a bare value.
const char* dqName(DeviceGroupMembership answer)
{
    switch (answer) {
    case DeviceGroupMembership::Member:
        return "member";
    case DeviceGroupMembership::NotMember:
        return "not member";
    case DeviceGroupMembership::Unknown:
        return "unknown";
    }
    // Reached only by a value outside the three enumerators. Leaving out a default label lets a
    // compiler that checks switches point here when an enumerator is added.
    return "?";
}

// Each test gets its own fixture object, so scripted replies, recorded requests and the service's
// model start fresh, and the request counts below need no baseline.
class DeviceGroupQuery_peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        adminTestApp();
        VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
        VEXOR_REQUIRE_PROGRAM(openssl, "openssl");
        // A fatal failure here makes gtest skip the test body, so no test runs with a null
        // service.
        ASSERT_TRUE(standins.start()) << standins.error;
        // Has to follow start(), because makeService copies the connection info as it stands at
        // this moment.
        service = makeService(standins.info);
    }
    std::shared_ptr<DeviceGroupQueryService> makeService(const vms_common::rest_collection::ConnectionInfo& info)
    {
        DeviceGroupQueryService::Settings settings;
        // The lambda owns its copy of the info, so the service doesn't depend on the caller's
        // variable and gets the same endpoints each time it asks.
        settings.connectionInfo = [info] { return info; };
        settings.notificationPath = "/relay";
        // Shared ownership is required: query and removeDevice throw std::bad_weak_ptr on an
        // object that no shared_ptr owns.
        return std::make_shared<DeviceGroupQueryService>(settings);
    }
    // Runs the query and waits (running events) for its answer.
    std::optional<DeviceGroupMembership> ask(DeviceGroupQueryService& on,
                                             const DeviceGroupQueryService::Parameters& parameters)
    {
        std::optional<DeviceGroupMembership> answer;
        on.query(parameters, [&](DeviceGroupMembership a) { answer = a; });
        // Accepts both legal outcomes of the call: the question is still open, or its answer has
        // already been delivered.
        EXPECT_TRUE(on.isQuerying() || answer) << "query returns at once";
        // The check isn't fatal, since ASSERT macros can't be used in a function that returns a
        // value. On a time-out the caller gets an empty optional and stops with its own
        // ASSERT_TRUE.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 30000)) << "no answer";
        return answer;
    }
    // Holds the GETs of the whole test so far, query strings included, in recorded order. After
    // several queries, back() is therefore the latest one.
    std::vector<std::string> getPaths()
    {
        std::vector<std::string> paths;
        for (const auto& request : standins.requestsOf("GET")) {
            paths.push_back(request.path);
        }
        return paths;
    }

    umtest::Standins standins;
    std::shared_ptr<DeviceGroupQueryService> service;
};

TEST_F(DeviceGroupQuery_peer, MemberWhenAGroupComesBackAndTheRemovalFindsEachGroupOfTheDevice)
{
    // G1 has one match beside another camera of the same server, G2 has two matches, and G3
    // matches only if the server id is compared as a number.
    ASSERT_TRUE(standins.rest->script(
        kDqPath, 200,
        umtest::collection(kDqPath, {dqGroup("G1", {dqDevice("I7", "42", 5), dqDevice("I8", "42", 6)}),
                                     dqGroup("G2", {dqDevice("I9", "42", 5), dqDevice("I10", "42", 5)}),
                                     dqGroup("G3", {dqDevice("I11", "0042", 5)})})));
    const auto answer = ask(*service, {{"serverid", "42"}, {"deviceid", "5"}});
    ASSERT_TRUE(answer);
    EXPECT_STREQ(dqName(*answer), "member");
    EXPECT_FALSE(service->isQuerying());
    // The parameters went in with serverid first and come out in key order. Comparing the whole
    // list also proves that one query makes exactly one GET.
    EXPECT_EQ(getPaths(), (std::vector<std::string>{"/usermanagement/v1/devicegroups?deviceid=5&serverid=42"}));
    const auto requests = standins.rest->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].header("authorization"), "Bearer t0ken");

    service->removeDevice(42, 5);
    // removeDevice reports nothing back to its caller, so the test has to watch for the requests
    // at the server.
    ASSERT_TRUE(standins.waitForRequests("DELETE", 2));
    // Sorted before the comparison, so the order in which the two requests arrive doesn't matter.
    std::vector<std::string> deletes;
    for (const auto& request : standins.requestsOf("DELETE")) {
        deletes.push_back(request.path);
    }
    // The first match of each group; "0042" is not 42.
    std::sort(deletes.begin(), deletes.end());
    EXPECT_EQ(deletes, (std::vector<std::string>{"/usermanagement/v1/devicegroups/G1/devices/I7",
                                                 "/usermanagement/v1/devicegroups/G2/devices/I9"}));
    // Nothing else follows: a later query's GET is the next request after the two.
    ASSERT_TRUE(standins.rest->script(kDqPath, 200, umtest::collection(kDqPath, {})));
    ASSERT_TRUE(ask(*service, {}));
    EXPECT_EQ(standins.requestsOf("DELETE").size(), 2u);
}

TEST_F(DeviceGroupQuery_peer, NotMemberForNoGroupAndThePathWithoutParameters)
{
    // An empty collection is a valid reply and means NotMember; only a failed or unreadable reply
    // means Unknown.
    ASSERT_TRUE(standins.rest->script(kDqPath, 200, umtest::collection(kDqPath, {})));
    const auto answer = ask(*service, {});
    ASSERT_TRUE(answer);
    EXPECT_STREQ(dqName(*answer), "not member");
    // Without parameters the path carries no trailing question mark.
    EXPECT_EQ(getPaths(), (std::vector<std::string>{kDqPath}));
    // Values from outside never change the query's shape.
    ASSERT_TRUE(ask(*service, {{"deviceid", "-5"}, {"serverid", "4 2&x=1"}}));
    // The space becomes %20, the ampersand %26 and the equals sign %3D, so "4 2&x=1" stays one
    // value and doesn't add a parameter x. The minus sign passes unchanged.
    EXPECT_EQ(getPaths().back(), "/usermanagement/v1/devicegroups?deviceid=-5&serverid=4%202%26x%3D1");
    EXPECT_EQ(DeviceGroupQueryService::queryPathOf({{"b", "2"}, {"a", "1"}}), std::string(kDqPath) + "?a=1&b=2");
}

TEST_F(DeviceGroupQuery_peer, AnErrorReplyIsUnknownNotTheAnswerBefore)
{
    // Getting "member" first gives the failures below something stale to repeat: an answer carried
    // over would show up as "member" instead of "unknown".
    ASSERT_TRUE(
        standins.rest->script(kDqPath, 200, umtest::collection(kDqPath, {dqGroup("G1", {dqDevice("I7", "42", 5)})})));
    auto answer = ask(*service, {{"deviceid", "5"}, {"serverid", "42"}});
    ASSERT_TRUE(answer);
    EXPECT_STREQ(dqName(*answer), "member");

    // Covers an error status with and without a JSON body, a success status whose body doesn't
    // parse, and valid JSON of the wrong shape.
    const std::pair<int, const char*> failures[] = {
        {500, R"({"type":"error","status":500,"statusMsg":"Internal","message":"down"})"},
        {404, "not json"},
        {200, "not json either"},
        {200, R"({"href":"x","count":1})"},  // no items: no collection
    };
    for (const auto& [status, body] : failures) {
        ASSERT_TRUE(standins.rest->script(kDqPath, status, body));
        answer = ask(*service, {{"deviceid", "5"}, {"serverid", "42"}});
        ASSERT_TRUE(answer) << status << " " << body;
        EXPECT_STREQ(dqName(*answer), "unknown") << status << " " << body;
        EXPECT_EQ(service->model().rowCount(), 0) << "the model is emptied by each query";
    }
    // After an unknown answer the removal has nothing to remove.
    service->removeDevice(42, 5);
    ASSERT_TRUE(standins.rest->script(kDqPath, 200, umtest::collection(kDqPath, {})));
    // Waiting for a full round trip gives a wrongly sent DELETE the time to be recorded before the
    // check that there is none.
    ASSERT_TRUE(ask(*service, {}));
    EXPECT_TRUE(standins.requestsOf("DELETE").empty());
}

TEST_F(DeviceGroupQuery_peer, ANewQueryDropsThePreviousAnswer)
{
    ASSERT_TRUE(standins.rest->script(kDqPath, 200, umtest::collection(kDqPath, {dqGroup("G1", {})}), "{}", 800));
    int firstAnswers = 0;
    service->query({{"deviceid", "1"}}, [&](DeviceGroupMembership) { ++firstAnswers; });
    const auto second = ask(*service, {{"deviceid", "2"}});
    ASSERT_TRUE(second);
    // G1 is scripted without devices and still gives Member: the answer rests on a group coming
    // back, not on the service searching its device list.
    EXPECT_STREQ(dqName(*second), "member");
    // The worker runs its requests in order: a load of the first query would have been answered before the
    // second's, so whatever it brought has come and gone.
    EXPECT_EQ(firstAnswers, 0);
    // The first query's GET may or may not have gone out before it was dropped, so both paths are
    // allowed and only the last one is fixed.
    for (const std::string& path : getPaths()) {
        EXPECT_TRUE(path == std::string(kDqPath) + "?deviceid=1" || path == std::string(kDqPath) + "?deviceid=2")
            << path;
    }
    EXPECT_EQ(getPaths().back(), std::string(kDqPath) + "?deviceid=2");
}

// Over ten seconds in the test build.
class DeviceGroupQuery_peer_slow : public DeviceGroupQuery_peer {};

TEST_F(DeviceGroupQuery_peer_slow, BackToBackQueriesAreEachAnsweredWellWithinTheDeadline)
{
    // Each query opens and closes the notification channel; the next one's open meets the close of the one
    // before. Enough rounds that the stand-ins' event lines outgrow a pipe many times over.
    ASSERT_TRUE(
        standins.rest->script(kDqPath, 200, umtest::collection(kDqPath, {dqGroup("G1", {dqDevice("I7", "42", 5)})})));
    constexpr int kRounds = 80;
    constexpr auto kWellWithin = std::chrono::milliseconds(2000);
    // Keeps the limit meaningful: if the service's deadline were cut to 2 s or less, a round that
    // ran into it could pass the time check, so the build stops instead.
    static_assert(kWellWithin < DeviceGroupQueryService::kDeadline);
    const DeviceGroupQueryService::Parameters parameters{{"deviceid", "5"}, {"serverid", "42"}};
    for (const bool fromTheAnswer : {false, true}) {
        int answered = 0;
        int members = 0;
        auto slowest = std::chrono::steady_clock::duration::zero();
        auto asked = std::chrono::steady_clock::now();
        // A named std::function, because the callback passes itself to the next query. It captures
        // locals by reference, and each pass waits for its last answer before they go out of
        // scope.
        std::function<void(DeviceGroupMembership)> onAnswer = [&](DeviceGroupMembership answer) {
            slowest = std::max(slowest, std::chrono::steady_clock::now() - asked);
            ++answered;
            members += answer == DeviceGroupMembership::Member ? 1 : 0;
            // Answers 1 to 79 start another query and the 80th doesn't, so with the one started
            // outside there are 80 in all.
            if (fromTheAnswer && answered < kRounds) {
                // The next query from inside the answer, while the previous channel is being closed.
                asked = std::chrono::steady_clock::now();
                service->query(parameters, onAnswer);
            }
        };
        if (fromTheAnswer) {
            service->query(parameters, onAnswer);
            ASSERT_TRUE(QTest::qWaitFor([&] { return answered == kRounds; }, 60000)) << answered;
        } else {
            for (int round = 0; round < kRounds; ++round) {
                asked = std::chrono::steady_clock::now();
                service->query(parameters, onAnswer);
                ASSERT_TRUE(QTest::qWaitFor([&] { return answered == round + 1; }, 30000)) << round;
            }
        }
        EXPECT_EQ(members, kRounds) << "from the answer: " << fromTheAnswer;
        EXPECT_LT(slowest, kWellWithin) << "from the answer: " << fromTheAnswer << ", slowest "
                                        << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()
                                        << " ms";
    }
    // Two passes of 80 rounds give 160 loads: no query is repeated and none is answered without
    // its own GET.
    EXPECT_EQ(getPaths().size(), 2u * kRounds);
}

TEST_F(DeviceGroupQuery_peer, ASilentNotificationPeerGivesUnknownAtTheDeadlineWhileTheUiRuns)
{
    vexor::test::BeastWebsocketPeer::Options options;
    options.mode = vexor::test::BeastWebsocketPeer::Mode::Silent;
    vexor::test::BeastWebsocketPeer silent(options);
    ASSERT_TRUE(silent.ok());
    vms_common::rest_collection::ConnectionInfo info = standins.info;
    info.websocket.scheme = "ws";
    info.websocket.port = silent.port();
    const auto quiet = makeService(info);
    QTimer ticker;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    const auto started = std::chrono::steady_clock::now();
    std::optional<DeviceGroupMembership> answer;
    std::chrono::steady_clock::time_point answered;
    quiet->query({{"deviceid", "5"}, {"serverid", "42"}}, [&](DeviceGroupMembership a) {
        answer = a;
        // Taken inside the callback, so the polling interval of the wait below doesn't count
        // towards the measured time.
        answered = std::chrono::steady_clock::now();
    });
    // Shows that the peer was reached, which rules out a refused connection as the cause of
    // Unknown.
    ASSERT_TRUE(silent.waitForConnections(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 30000));
    const double seconds = std::chrono::duration<double>(answered - started).count();
    EXPECT_STREQ(dqName(*answer), "unknown");
    // The lower bound matters as much as the upper: an earlier Unknown would come from some other
    // failure than the deadline.
    EXPECT_GE(seconds, 4.5);
    EXPECT_LE(seconds, 5.5);
    // The UI thread went on with its events while the question was open.
    EXPECT_GT(ticks, 50);
    EXPECT_TRUE(standins.requestsOf("GET").empty()) << "no load before the channel is up";
}

TEST_F(DeviceGroupQuery_peer, QueriesWhileTheServerSendsNotifications)
{
    ASSERT_TRUE(
        standins.rest->script(kDqPath, 200, umtest::collection(kDqPath, {dqGroup("G1", {dqDevice("I7", "42", 5)})})));
    // The notifications name this path, so a fetch of the changed group gets a proper reply too.
    ASSERT_TRUE(
        standins.rest->script(std::string(kDqPath) + "/G1", 200, dqGroup("G1", {dqDevice("I7", "42", 5)}).dump()));
    umtest::NotificationSender server;
    ASSERT_TRUE(server.open(standins.notifications->url("/relay")));
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop.load()) {
            server.send("update", "someone", "devicegroup", "G1", std::string(kDqPath) + "/G1");
            std::this_thread::sleep_for(50ms);  // the pace of a busy site, not a flood
        }
    });
    int members = 0;
    for (int round = 0; round < 6; ++round) {
        // Alternates between server ids 42 and 43, so consecutive queries differ in their path.
        const auto answer = ask(*service, {{"deviceid", "5"}, {"serverid", std::to_string(42 + round % 2)}});
        ASSERT_TRUE(answer) << round;
        members += *answer == DeviceGroupMembership::Member ? 1 : 0;
    }
    stop = true;
    // The thread uses stop and server by reference, so it has to end before they go out of scope;
    // stop is set first, or the join would wait forever.
    sender.join();
    EXPECT_EQ(members, 6) << "the stand-in answers every path with the one group";
}

TEST(DeviceGroupQuery, OperationsOfTheHandler)
{
    adminTestApp();
    DeviceGroupQueryService::Settings settings;
    settings.connectionInfo = [] { return vms_common::rest_collection::ConnectionInfo(); };
    const auto service = std::make_shared<DeviceGroupQueryService>(settings);
    EXPECT_EQ(service->name(), "devicegroup");
    // The path stays empty until a query sets it.
    EXPECT_EQ(service->path(), "") << "no query yet";
    EXPECT_EQ(service->logLevel(), 0);
    // Connection reports and view states change nothing.
    service->onConnected();
    service->onDisconnected(true);
    service->onError(1, 2, "refused");
    service->saveViewState();
    service->restoreViewState(std::string("x"));
    service->requestFinished(1, "ok", 0);
    // Feeds a parsed collection straight to the load handler, which fills the model without any
    // query or connection.
    service->onLoad(nlohmann::json::parse(umtest::collection(kDqPath, {dqGroup("G1", {})})));
    EXPECT_EQ(service->model().rowCount(), 1);
    service->clear();
    EXPECT_EQ(service->model().rowCount(), 0);
    // Without a shared owner the query cannot hand itself to the client.
    DeviceGroupQueryService unowned(settings);
    EXPECT_THROW(unowned.query({}, [](DeviceGroupMembership) {}), std::bad_weak_ptr);
    // Throws although no group is loaded, so the shared owner is needed even when there is nothing
    // to remove.
    EXPECT_THROW(unowned.removeDevice(1, 1), std::bad_weak_ptr);
}

}  // namespace
