// The REST collection client's front: handler bookkeeping, work on its one worker in the order asked,
// handlers released meanwhile, the destructor's drain; and one round over a live notification channel
// (python3-websockets) with the aiohttp stand-in as the REST service.
#include "common/http/rest_collection/rest_collection_client.h"
#include "common/http/rest_collection/rest_collection_json_pair.h"
#include "common/http/websocket/websocket_client.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/peer_process.h"
#include "tests/peers/ws_peers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vexor::test::HttpStandin;
using RestClient = vms_common::rest_collection::Client;
using vms_common::rest_collection::ConnectionInfo;
using vms_common::rest_collection::IConnectionHandler;
using vms_common::rest_collection::IModelHandler;
using vms_common::rest_collection::VexorError;
using vms_common::rest_collection::VexorResource;

// The owner's thread: runs posted functions one after another, and keeps a log of what they did.
class RestOwnerThread {
public:
    RestOwnerThread() : thread_([this] { run(); }) {}
    ~RestOwnerThread()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void post(std::function<void()> function)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(function));
        }
        changed_.notify_all();
    }
    // Called by functions on this thread.
    void note(const std::string& line)
    {
        EXPECT_EQ(std::this_thread::get_id(), thread_.get_id()) << line;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            notes_.push_back(line);
        }
        changed_.notify_all();
    }
    std::vector<std::string> notes() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return notes_;
    }
    // Waits until the line has been noted count times.
    bool waitForNote(const std::string& line, std::chrono::milliseconds timeout = 10s, long count = 1)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout,
                                 [&] { return std::count(notes_.begin(), notes_.end(), line) >= count; });
    }
    bool waitForNotes(std::size_t count, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return notes_.size() >= count; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            auto function = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            function();
            lock.lock();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::string> notes_;
    bool stopping_ = false;
    std::thread thread_;
};

class RestTestOwner : public IConnectionHandler {
public:
    explicit RestTestOwner(RestOwnerThread& thread) : thread_(thread) {}
    void post(std::function<void()> function) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (holdNext_) {
                holdNext_ = false;
                held_ = true;
                gate_.notify_all();
                gate_.wait(lock, [&] { return !held_; });
            }
        }
        thread_.post(std::move(function));
    }
    // The next post waits inside the client's step that makes it until release(): what the test asks
    // meanwhile is queued behind that step.
    void holdNextPost()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdNext_ = true;
    }
    bool waitHeld()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return gate_.wait_for(lock, 10s, [&] { return held_; });
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        gate_.notify_all();
    }
    ConnectionInfo connectionInfo() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return info;
    }
    void onConnected() override { thread_.note("owner onConnected"); }
    void onDisconnected(bool lost) override { thread_.note(std::string("owner onDisconnected ") + (lost ? "1" : "0")); }
    void onError(int severity, int source, const std::string& text) override
    {
        thread_.note("owner onError " + std::to_string(severity) + " " + std::to_string(source) + " " + text);
    }
    void setInfo(const ConnectionInfo& value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        info = value;
    }

private:
    RestOwnerThread& thread_;
    std::mutex mutex_;
    std::condition_variable gate_;
    bool holdNext_ = false;
    bool held_ = false;
    ConnectionInfo info;
};

class RestTestModel : public IModelHandler {
public:
    RestTestModel(RestOwnerThread& thread, std::string name, std::string path)
        : thread_(thread), name_(std::move(name)), path_(std::move(path))
    {
    }
    void onLoad(const nlohmann::json& reply) override { note("onLoad " + reply.dump()); }
    void onCreated(const nlohmann::json& item, bool own) override
    {
        note("onCreated " + item.dump() + (own ? " own" : ""));
    }
    void onUpdated(const nlohmann::json& item, bool own) override
    {
        note("onUpdated " + item.dump() + (own ? " own" : ""));
    }
    void onRemoved(const VexorResource& resource) override { note("onRemoved " + resource.id); }
    void clear() override { note("clear"); }
    void post(std::function<void()> function) override { thread_.post(std::move(function)); }
    void requestFinished(int status, const std::string& text, uint64_t requestId) override
    {
        note("requestFinished " + std::to_string(status) + " " + text + " " + std::to_string(requestId));
    }
    void onError(int kind, const VexorError& error, uint64_t requestId) override
    {
        note("onError " + std::to_string(kind) + " " + error.type + " " + std::to_string(error.status) + " " +
             error.statusMsg + " " + error.message + " " + std::to_string(requestId));
    }
    void saveViewState() override { note("saveViewState"); }
    void onLoaded() override { note("onLoaded"); }
    void restoreViewState(const std::optional<std::string>& state) override
    {
        note(state ? "restoreViewState " + *state : "restoreViewState");
    }
    std::string name() const override { return name_; }
    std::string path() const override { return path_; }

private:
    void note(const std::string& line) { thread_.note(name_ + ": " + line); }

    RestOwnerThread& thread_;
    std::string name_;
    std::string path_;
};

ConnectionInfo restOnlyInfo(uint16_t port)
{
    ConnectionInfo info;
    info.rest.scheme = "http";
    info.rest.host = "127.0.0.1";
    info.rest.port = port;
    info.rest.token = "tok";
    info.websocket.scheme = "ws";
    info.websocket.host = "127.0.0.1";
    info.websocket.port = port;
    return info;
}

std::vector<std::string> restOwnerLines(const std::vector<std::string>& notes)
{
    std::vector<std::string> lines;
    for (const auto& note : notes) {
        if (note.rfind("owner ", 0) == 0) {
            lines.push_back(note);
        }
    }
    return lines;
}

// ---- Bookkeeping, without a connection

TEST(RestCollectionClient, SubscribeBeforeConnectOnlyRegisters)
{
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    owner.setInfo(restOnlyInfo(vexor::test::freeLoopbackPort()));
    auto users = std::make_shared<RestTestModel>(thread, "users", "/usermanagement/v1/users");
    {
        RestClient client(owner);
        client.subscribe(users);
        EXPECT_EQ(users.use_count(), 2) << "the client holds the handler";
    }
    EXPECT_TRUE(thread.notes().empty()) << "nothing is sent or loaded before a connection";
    EXPECT_EQ(users.use_count(), 1);
}

// A handler that asks its client to disconnect when it goes (the user-management services do), held last by
// the client: the client releases it while it is still whole.
class RestDisconnectingModel : public RestTestModel {
public:
    RestDisconnectingModel(RestOwnerThread& thread, RestClient*& client, int& released)
        : RestTestModel(thread, "users", "/usermanagement/v1/users"), client_(client), released_(released)
    {
    }
    ~RestDisconnectingModel() override
    {
        client_->disconnect();
        ++released_;
    }

private:
    RestClient*& client_;
    int& released_;
};

TEST(RestCollectionClient, AHandlerReleasedLastByTheClientMayStillCallIt)
{
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    RestClient* client = nullptr;
    int released = 0;
    {
        RestClient owned(owner);
        client = &owned;
        owned.subscribe(std::make_shared<RestDisconnectingModel>(thread, client, released));
    }
    EXPECT_EQ(released, 1);
}

TEST(RestCollectionClient, SameNameReplacesTheEarlierHandler)
{
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    RestClient client(owner);
    auto first = std::make_shared<RestTestModel>(thread, "users", "/a");
    auto second = std::make_shared<RestTestModel>(thread, "users", "/b");
    auto roles = std::make_shared<RestTestModel>(thread, "roles", "/r");
    client.subscribe(first);
    client.subscribe(roles);
    client.subscribe(second);
    EXPECT_EQ(first.use_count(), 1) << "displaced";
    EXPECT_EQ(second.use_count(), 2);
    EXPECT_EQ(roles.use_count(), 2);
}

TEST(RestCollectionClient, UnsubscribeRemovesWhateverHoldsTheName)
{
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    owner.setInfo(restOnlyInfo(vexor::test::freeLoopbackPort()));
    RestClient client(owner);
    auto first = std::make_shared<RestTestModel>(thread, "users", "/a");
    auto second = std::make_shared<RestTestModel>(thread, "users", "/b");
    client.subscribe(first);
    client.subscribe(second);
    client.unsubscribe(first);
    EXPECT_EQ(second.use_count(), 1) << "the entry of the name went, though another handler held it";

    // Never subscribed, and no notification channel open: nothing is removed and no command is sent, so the
    // websocket refuses nothing. A request to a port that refuses it, queued after the unsubscriptions,
    // reports last: whatever they made has come to the owner by then.
    auto stranger = std::make_shared<RestTestModel>(thread, "roles", "/r");
    client.unsubscribe(stranger);
    auto probe = std::make_shared<RestTestModel>(thread, "probe", "/p");
    client.remove("/p", probe, 5);
    ASSERT_TRUE(thread.waitForNotes(2));
    EXPECT_EQ(restOwnerLines(thread.notes()).size(), 1U) << ::testing::PrintToString(thread.notes());
    for (const std::string& note : thread.notes()) {
        EXPECT_EQ(note.find("unsubscribe"), std::string::npos) << note;
        EXPECT_EQ(note.find("call open first"), std::string::npos) << note;
    }
}

TEST(RestCollectionClient, DisconnectWithoutHandlersSendsNoCommand)
{
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    {
        RestClient client(owner);
        client.disconnect();
    }
    EXPECT_TRUE(thread.notes().empty());
}

// ---- The worker

TEST(RestCollectionClient_peer, RequestsOneAfterAnotherInOrder)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    HttpStandin standin;
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(standin.script("/items/a", 201, R"({"id":"a"})", "{}", 400));
    ASSERT_TRUE(standin.script("/items/b", 200, "", "{}"));
    ASSERT_TRUE(standin.script("/items/c", 204, ""));
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    owner.setInfo(restOnlyInfo(standin.port()));
    auto items = std::make_shared<RestTestModel>(thread, "items", "/items");
    RestClient client(owner);
    client.post("/items/a", nlohmann::json{{"name", "a"}}, items, 1);
    client.patch("/items/b", nlohmann::json::object(), items, 2);
    client.remove("/items/c", "c", items, 3);
    ASSERT_TRUE(thread.waitForNotes(6)) << ::testing::PrintToString(thread.notes());
    EXPECT_EQ(thread.notes(), (std::vector<std::string>{
                                  "items: requestFinished 1 Successfully saved 1",
                                  "owner onError 0 1 Successfully saved",
                                  "items: requestFinished 1 Successfully saved 2",
                                  "owner onError 0 1 Successfully saved",
                                  "items: requestFinished 1 Successfully saved 3",
                                  "owner onError 0 1 Successfully saved",
                              }));
    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[1].method, "PATCH");
    EXPECT_EQ(requests[2].method, "DELETE");
    EXPECT_GE(requests[1].time - requests[0].time, 0.39) << "the second waits for the first to complete";
    EXPECT_EQ(requests[0].body, "{\n  \"name\": \"a\"\n}");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[1].body, "") << "an empty object is sent without body";
    EXPECT_EQ(requests[1].header("Content-Type"), "");
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("authorization"), "Bearer tok");
        EXPECT_TRUE(std::regex_match(request.header("vexor-originid"), std::regex("[0-9a-f]{32}")))
            << request.header("vexor-originid");
    }
    EXPECT_EQ(requests[0].header("vexor-originid"), requests[2].header("vexor-originid"));
}

// The screens' one-member bodies: each type keeps its JSON kind (a bool is no number, a negative int a signed
// integer), and keys and texts are escaped by the writer.
TEST(RestCollectionJsonPair, EachTypeGivesItsJsonKind)
{
    using vms_common::rest_collection::jsonPair;
    struct Case {
        const char* name;
        nlohmann::json made;
        nlohmann::json::value_t kind;
        std::string text;
    };
    const Case cases[] = {
        {"string", jsonPair<std::string>("name", "Gate \"north\"\n"), nlohmann::json::value_t::string,
         R"({"name":"Gate \"north\"\n"})"},
        {"bool", jsonPair<bool>("enabled", true), nlohmann::json::value_t::boolean, R"({"enabled":true})"},
        {"double", jsonPair<double>("ratio", 0.25), nlohmann::json::value_t::number_float, R"({"ratio":0.25})"},
        {"int", jsonPair<int>("level", -3), nlohmann::json::value_t::number_integer, R"({"level":-3})"},
        {"escaped key", jsonPair<int>("a\"b", 7), nlohmann::json::value_t::number_integer, R"({"a\"b":7})"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.made.is_object()) << c.name;
        ASSERT_EQ(c.made.size(), 1u) << c.name;
        EXPECT_EQ(c.made.begin().value().type(), c.kind) << c.name;
        EXPECT_EQ(c.made.dump(), c.text) << c.name;
    }
}

TEST(RestCollectionClient_peer, AJsonPairIsSentAsTheBody)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    HttpStandin standin;
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(standin.script("/items/b", 200, "", "{}"));
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    owner.setInfo(restOnlyInfo(standin.port()));
    auto items = std::make_shared<RestTestModel>(thread, "items", "/items");
    RestClient client(owner);
    client.patch("/items/b", vms_common::rest_collection::jsonPair<bool>("enabled", false), items, 5);
    ASSERT_TRUE(thread.waitForNotes(2)) << ::testing::PrintToString(thread.notes());
    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PATCH");
    EXPECT_EQ(nlohmann::json::parse(requests[0].body, nullptr, false), nlohmann::json::parse(R"({"enabled":false})"));
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
}

TEST(RestCollectionClient_peer, FailedRequestsReportTheirReply)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    HttpStandin standin;
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(
        standin.script("/items/x", 404, R"({"type":"error","status":404,"statusMsg":"Not Found","message":"no x"})"));
    ASSERT_TRUE(standin.script("/items/y", 500, "<html>broken</html>"));
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    owner.setInfo(restOnlyInfo(standin.port()));
    auto items = std::make_shared<RestTestModel>(thread, "items", "/items");
    RestClient client(owner);
    client.post("/items/x", nlohmann::json{{"a", 1}}, items, 7);
    client.remove("/items/y", items, 8);
    const std::string url = "http://127.0.0.1:" + std::to_string(standin.port()) + "/items/x";
    // A reply that does not parse is told with its request's id, and to the owner too.
    ASSERT_TRUE(thread.waitForNotes(4));
    const std::string urlY = "http://127.0.0.1:" + std::to_string(standin.port()) + "/items/y";
    EXPECT_EQ(thread.notes(), (std::vector<std::string>{
                                  "items: onError 1 error 404 Not Found no x 7", "owner onError 1 1 " + url,
                                  "items: onError 1 items 1000 JSON Parse error  8", "owner onError 1 1 " + urlY}));

    // get, on the calling thread: the body on success, "" and a report otherwise.
    ASSERT_TRUE(standin.script("/items/a b", 200, R"([1,2])"));
    EXPECT_EQ(client.get("/items/a b", items, 9), "[1,2]");
    EXPECT_EQ(standin.requests().back().path, "/items/a%20b");
    EXPECT_EQ(client.get("/items/x", items, 10), "");
    ASSERT_TRUE(thread.waitForNote("items: onError 1 error 404 Not Found no x 10"));
}

TEST(RestCollectionClient_peer, LoadAppliesTheWholeReply)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    HttpStandin standin;
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(standin.script("/users", 200, R"({"count":1,"items":[{"id":"u1"}]})"));
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    owner.setInfo(restOnlyInfo(standin.port()));
    auto users = std::make_shared<RestTestModel>(thread, "users", "/users");
    RestClient client(owner);
    client.load("/users", users);
    ASSERT_TRUE(thread.waitForNotes(7));
    EXPECT_EQ(thread.notes(),
              (std::vector<std::string>{"users: saveViewState", "users: clear",
                                        R"(users: onLoad {"count":1,"items":[{"id":"u1"}]})", "users: onLoaded",
                                        "users: restoreViewState", "users: requestFinished 1 load model 'users' 0",
                                        "owner onError 0 1 load model 'users'"}));
}

// A load answered with no list, or not answered at all within the request's time, is told to the handler
// (with the body it got) and to the owner, whose page says so: never only to the log.
TEST(RestCollectionClient_peer, ALoadOfNoListOrNoAnswerIsToldToTheOwner)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    HttpStandin standin;
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(standin.script("/garbage", 200, "no list"));
    ASSERT_TRUE(standin.script("/silent", 200, "{}", "{}", 10000));
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    owner.setInfo(restOnlyInfo(standin.port()));
    auto garbage = std::make_shared<RestTestModel>(thread, "garbage", "/garbage");
    auto silent = std::make_shared<RestTestModel>(thread, "silent", "/silent");
    RestClient client(owner);
    client.load("/garbage", garbage);
    client.load("/silent", silent);
    ASSERT_TRUE(thread.waitForNotes(4, 30s)) << ::testing::PrintToString(thread.notes());
    const std::string url = "http://127.0.0.1:" + std::to_string(standin.port());
    EXPECT_EQ(thread.notes(), (std::vector<std::string>{"garbage: onError 1 garbage 1000 JSON Parse error  0",
                                                        "owner onError 1 1 " + url + "/garbage",
                                                        "silent: onError 1 silent 1000 JSON Parse error  0",
                                                        "owner onError 1 1 " + url + "/silent"}));
}

// A handler released while its request waits: the request is still made, nothing calls the handler.
TEST(RestCollectionClient_peer, ReleasedHandlerGetsNothing)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    HttpStandin standin;
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(standin.script("/slow", 201, "{}", "{}", 300));
    ASSERT_TRUE(standin.script("/items", 201, "{}"));
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    owner.setInfo(restOnlyInfo(standin.port()));
    auto keeper = std::make_shared<RestTestModel>(thread, "keeper", "/k");
    auto gone = std::make_shared<RestTestModel>(thread, "gone", "/g");
    RestClient client(owner);
    client.post("/slow", nlohmann::json{{"x", 1}}, keeper, 1);
    client.post("/items", nlohmann::json{{"x", 2}}, gone, 2);
    client.load("/items", gone);
    gone.reset();
    client.post("/slow", nlohmann::json{{"x", 3}}, keeper, 3);
    ASSERT_TRUE(thread.waitForNote("keeper: requestFinished 1 Successfully saved 3"));
    for (const auto& note : thread.notes()) {
        EXPECT_EQ(note.find("gone:"), std::string::npos) << note;
    }
    EXPECT_EQ(standin.requests().size(), 4u) << "the released handler's requests are still sent";
}

// Closing the client (its owner's page closing) never waits on the server: what is still queued is not sent,
// and the request under way is abandoned. Against a server that accepts and never answers, five queued
// requests used to hold the closing thread for 3 s each; now the destructor returns at once, and within
// about a second the abandoned request's connection is closed.
TEST(RestCollectionClient_peer, ClosingDropsTheQueueAndNeverWaitsOnASilentServer)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    vexor::test::SilentTcpPeer silent;
    ASSERT_TRUE(silent.ok());
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    owner.setInfo(restOnlyInfo(silent.port()));
    auto items = std::make_shared<RestTestModel>(thread, "items", "/items");
    auto client = std::make_unique<RestClient>(owner);
    for (int i = 0; i < 5; ++i) {
        client->post("/slow", nlohmann::json{{"i", i}}, items, static_cast<uint64_t>(i));
    }
    ASSERT_TRUE(silent.waitForAccept(1, 10s)) << "the first request is under way";
    const auto start = std::chrono::steady_clock::now();
    client.reset();
    const auto closing = std::chrono::steady_clock::now() - start;
    // A wait on the silent server would last a request's time-out (3 s).
    EXPECT_LT(closing, 1s) << "the closing thread waited on the server";
    EXPECT_TRUE(silent.waitForClose(1, 5s)) << "the abandoned request ends without its time-out";
    EXPECT_FALSE(silent.waitForAccept(2, 1500ms)) << "a queued request was still sent";
    for (const auto& note : thread.notes()) {
        EXPECT_EQ(note.find("requestFinished"), std::string::npos) << note;
    }
}

// A client closed with nothing under way takes its worker down on the closing thread, at once.
TEST(RestCollectionClient_peer, ClosingAnIdleClientAfterItsRequestsEndedSentThemAll)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    HttpStandin standin;
    ASSERT_TRUE(standin.ok());
    ASSERT_TRUE(standin.script("/fast", 201, "{}", "{}", 0));
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    owner.setInfo(restOnlyInfo(standin.port()));
    auto items = std::make_shared<RestTestModel>(thread, "items", "/items");
    {
        RestClient client(owner);
        for (int i = 0; i < 3; ++i) {
            client.post("/fast", nlohmann::json{{"i", i}}, items, static_cast<uint64_t>(i));
        }
        ASSERT_TRUE(thread.waitForNote("items: requestFinished 1 Successfully saved 2"));
    }
    EXPECT_EQ(standin.requests().size(), 3u);
}

// ---- One round over a live notification channel

TEST(RestCollectionClient_peer, ConnectSubscribesAndLoadsEveryCollection)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    HttpStandin rest;
    ASSERT_TRUE(rest.ok());
    ASSERT_TRUE(rest.script("/users", 200, R"([{"id":"u1"}])"));
    ASSERT_TRUE(rest.script("/roles", 200, R"([])"));
    vexor::test::WsStandin notifications;
    ASSERT_TRUE(notifications.ok());
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    ConnectionInfo info = restOnlyInfo(rest.port());
    info.websocket.port = notifications.port();
    owner.setInfo(info);
    auto users = std::make_shared<RestTestModel>(thread, "users", "/users");
    auto roles = std::make_shared<RestTestModel>(thread, "roles", "/roles");
    {
        RestClient client(owner);
        client.subscribe(users);
        client.connect("/usermanagement/v1/notifications");
        ASSERT_TRUE(thread.waitForNote("owner onConnected"));
        EXPECT_EQ(notifications.waitFor("TEXT "), R"(41 {"action":"subscribe","topics":["users"]})");
        ASSERT_TRUE(thread.waitForNote("users: requestFinished 1 load model 'users' 0"));

        // Subscribing while connected loads the collection and subscribes its name alone.
        client.subscribe(roles);
        EXPECT_EQ(notifications.waitFor("TEXT "), R"(41 {"action":"subscribe","topics":["roles"]})");
        ASSERT_TRUE(thread.waitForNote("roles: requestFinished 1 load model 'roles' 0"));

        client.disconnect();
        EXPECT_EQ(notifications.waitFor("TEXT "), R"(51 {"action":"unsubscribe","topics":["roles","users"]})");
        EXPECT_EQ(notifications.waitFor("CLOSED "), "1000");
        ASSERT_TRUE(thread.waitForNote("owner onDisconnected 0"));
    }
    EXPECT_EQ(users.use_count(), 1);
}

// A handler of no collection (a log whose lines come only as notifications) is subscribed by its name and
// asks nothing of the server, at the connect and when subscribed while connected: no request for the
// server's root, and so no failure to tell its owner.
TEST(RestCollectionClient_peer, AHandlerWithoutAPathIsSubscribedAndNeverLoaded)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    HttpStandin rest;
    ASSERT_TRUE(rest.ok());
    ASSERT_TRUE(rest.script("/users", 200, R"([{"id":"u1"}])"));
    vexor::test::WsStandin notifications;
    ASSERT_TRUE(notifications.ok());
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    ConnectionInfo info = restOnlyInfo(rest.port());
    info.websocket.port = notifications.port();
    owner.setInfo(info);
    auto logger = std::make_shared<RestTestModel>(thread, "logger", "");
    auto users = std::make_shared<RestTestModel>(thread, "users", "/users");
    auto later = std::make_shared<RestTestModel>(thread, "backup", "");
    {
        RestClient client(owner);
        client.subscribe(logger);
        client.connect("/usermanagement/v1/notifications");
        ASSERT_TRUE(thread.waitForNote("owner onConnected"));
        // The frame's first digits are the channel's packet kind and number.
        EXPECT_EQ(notifications.waitFor("TEXT ").substr(3), R"({"action":"subscribe","topics":["logger"]})");
        client.subscribe(later);
        EXPECT_EQ(notifications.waitFor("TEXT ").substr(3), R"({"action":"subscribe","topics":["backup"]})");
        // A load queued behind theirs: once it is answered, theirs would have been.
        client.subscribe(users);
        ASSERT_TRUE(thread.waitForNote("users: requestFinished 1 load model 'users' 0"));
        client.disconnect();
        ASSERT_TRUE(thread.waitForNote("owner onDisconnected 0"));
    }
    std::vector<std::string> paths;
    for (const auto& request : rest.requests()) {
        paths.push_back(request.path);
    }
    EXPECT_EQ(paths, std::vector<std::string>{"/users"});
    for (const std::string& note : thread.notes()) {
        EXPECT_EQ(note.rfind("logger:", 0), std::string::npos) << note;
        EXPECT_EQ(note.rfind("backup:", 0), std::string::npos) << note;
    }
}

// A disconnect followed at once by a connect, while the worker is busy (here with a slow load; on a site,
// with a notification's request) when the closed connection's end is handled: that end is the one asked
// for, not a loss, so the new connection is not dropped for a reconnection after the wait (a device-group
// question once went unanswered until its deadline that way).
TEST(RestCollectionClient_peer, AConnectRightAfterADisconnectIsNotTakenForALoss)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    HttpStandin rest;
    ASSERT_TRUE(rest.ok());
    ASSERT_TRUE(rest.script("/users", 200, R"([])"));
    ASSERT_TRUE(rest.script("/slow", 200, R"([])", "{}", 1500));
    vexor::test::WsStandin notifications;
    ASSERT_TRUE(notifications.ok());
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    ConnectionInfo info = restOnlyInfo(rest.port());
    info.websocket.port = notifications.port();
    owner.setInfo(info);
    auto users = std::make_shared<RestTestModel>(thread, "users", "/users");
    RestClient client(owner);
    client.setReconnectWait(60s);  // a mistaken reconnection would not come within the test
    client.subscribe(users);
    client.connect("/usermanagement/v1/notifications");
    ASSERT_TRUE(thread.waitForNote("users: requestFinished 1 load model 'users' 0"));

    // The closing step is held at its unsubscription, just before it closes the socket: the slow load is
    // queued behind it, ahead of the report of the closed connection. The connect comes once the slow
    // request has arrived, so after that report and before the worker gets to it.
    owner.holdNextPost();
    client.disconnect();
    ASSERT_TRUE(owner.waitHeld());
    auto slow = std::make_shared<RestTestModel>(thread, "slow", "/slow");
    client.load("/slow", slow);
    owner.release();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    auto slowArrived = [&] {
        const auto requests = rest.requests();
        return std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/slow"; });
    };
    while (!slowArrived()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the slow load never arrived";
    }
    client.connect("/usermanagement/v1/notifications");
    ASSERT_TRUE(thread.waitForNote("slow: requestFinished 1 load model 'slow' 0"));
    EXPECT_TRUE(thread.waitForNote("owner onConnected", 10s, 2)) << ::testing::PrintToString(thread.notes());
    EXPECT_TRUE(thread.waitForNote("users: requestFinished 1 load model 'users' 0", 10s, 2));
    const std::vector<std::string> notes = thread.notes();
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "owner onDisconnected 1"), 0)
        << ::testing::PrintToString(restOwnerLines(notes));
    client.disconnect();
}

// The test's side of the notification channel: a websocket client of our own on the stand-in's relay path,
// whose messages reach the collection client as the server's notifications.
class RestNotificationSender : public vms_common::websocket::IClientHandler {
public:
    RestNotificationSender() : client_(*this) {}
    ~RestNotificationSender() override { client_.close(); }
    bool open(const std::string& url)
    {
        client_.open(url, "", "", "", std::chrono::seconds(10));
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return connected_; });
    }
    void send(const std::string& text) { client_.sendTextMessage(text); }
    void connectionStateChanged(const vms_common::websocket::ConnectionState& state) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connected_ = state == vms_common::websocket::ConnectionState::Connected;
        changed_.notify_all();
    }
    void receiveTextMessage(const std::string&) override {}
    void receiveBinaryMessage(const uint8_t*, std::size_t) override {}
    void error(const vms_common::websocket::Error&) override {}

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool connected_ = false;
    vms_common::websocket::Client client_;
};

std::string restNotification(const std::string& method, const std::string& origin, const std::string& type,
                             const std::string& id)
{
    return nlohmann::json{{"method", method},
                          {"originId", origin},
                          {"resource", {{"id", id}, {"type", type}, {"href", "/" + type + "/" + id}}}}
        .dump();
}

// Server notifications become handler calls: a deletion directly, creations and updates with the item
// fetched from its href; "own" only for the client's own origin; other collections' notifications are
// not looked at.
TEST(RestCollectionClient_peer, NotificationsBecomeHandlerCalls)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    HttpStandin rest;
    ASSERT_TRUE(rest.ok());
    ASSERT_TRUE(rest.script("/users", 200, R"([{"id":"u1"}])"));
    ASSERT_TRUE(rest.script("/users/u2", 200, R"({"id":"u2","name":"two"})"));
    ASSERT_TRUE(rest.script("/users/u3", 200, R"({"id":"u3"})"));
    ASSERT_TRUE(
        rest.script("/users/u4", 404, R"({"type":"error","status":404,"statusMsg":"Not Found","message":"gone"})"));
    vexor::test::WsStandin notifications;
    ASSERT_TRUE(notifications.ok());
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    ConnectionInfo info = restOnlyInfo(rest.port());
    info.websocket.port = notifications.port();
    owner.setInfo(info);
    auto users = std::make_shared<RestTestModel>(thread, "users", "/users");
    RestClient client(owner);
    client.subscribe(users);
    client.connect("/relay");
    ASSERT_TRUE(thread.waitForNote("users: requestFinished 1 load model 'users' 0"));
    ASSERT_EQ(rest.requests().size(), 1u);
    const std::string own = rest.requests()[0].header("vexor-originid");
    ASSERT_EQ(own.size(), 32u);

    RestNotificationSender server;
    ASSERT_TRUE(server.open(notifications.url("/relay")));
    server.send(restNotification("delete", "someone", "users", "u1"));
    server.send(restNotification("update", "someone", "roles", "r1"));  // not subscribed
    server.send(restNotification("update", own, "users", "u2"));
    server.send(restNotification("create", "someone", "users", "u3"));
    server.send(restNotification("update", "someone", "users", "u4"));  // fetch fails
    server.send("not json");
    ASSERT_TRUE(thread.waitForNote("owner onError 1 1 http://127.0.0.1:" + std::to_string(rest.port()) + "/users/u4"))
        << ::testing::PrintToString(thread.notes());
    std::vector<std::string> handlerLines;
    for (const auto& note : thread.notes()) {
        if (note.rfind("users: ", 0) == 0) {
            handlerLines.push_back(note);
        }
    }
    ASSERT_GE(handlerLines.size(), 6u);
    EXPECT_EQ(
        std::vector<std::string>(handlerLines.end() - 4, handlerLines.end()),
        (std::vector<std::string>{"users: onRemoved u1", R"(users: onUpdated {"id":"u2","name":"two"} own)",
                                  R"(users: onCreated {"id":"u3"})", "users: onError 1 error 404 Not Found gone 0"}));
    std::vector<std::string> paths;
    for (const auto& request : rest.requests()) {
        paths.push_back(request.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/users", "/users/u2", "/users/u3", "/users/u4"}))
        << "a deletion needs no request, another collection is not fetched";
    client.disconnect();
}

// A record notified again and again while its GET is under way is fetched once more for all of those
// notifications, not once for each: a site that notifies faster than its server answers would otherwise
// pile up refetches on the worker without end, and a collection's load asked for behind them would wait
// for every one.
TEST(RestCollectionClient_peer, NotificationsOfTheSameChangeWhileItsFetchWaitsAddNoFetch)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    HttpStandin rest;
    ASSERT_TRUE(rest.ok());
    ASSERT_TRUE(rest.script("/users", 200, R"([{"id":"u2"}])"));
    ASSERT_TRUE(rest.script("/users/u2", 200, R"({"id":"u2","name":"two"})", "{}", 300));
    vexor::test::WsStandin notifications;
    ASSERT_TRUE(notifications.ok());
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    ConnectionInfo info = restOnlyInfo(rest.port());
    info.websocket.port = notifications.port();
    owner.setInfo(info);
    auto users = std::make_shared<RestTestModel>(thread, "users", "/users");
    RestClient client(owner);
    client.subscribe(users);
    client.connect("/relay");
    ASSERT_TRUE(thread.waitForNote("users: requestFinished 1 load model 'users' 0"));

    RestNotificationSender server;
    ASSERT_TRUE(server.open(notifications.url("/relay")));
    const std::string update = restNotification("update", "someone", "users", "u2");
    server.send(update);
    auto fetchesOfU2 = [&] {
        const auto requests = rest.requests();
        return std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/users/u2"; });
    };
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (fetchesOfU2() == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the first fetch never arrived";
        std::this_thread::yield();
    }
    // Ten more while the first fetch is under way: the first of them queues one fetch, the rest none.
    constexpr int kBurst = 10;
    for (int i = 0; i < kBurst; ++i) {
        server.send(update);
    }
    // Every notification has been looked at on the worker once the owner has heard of each.
    ASSERT_TRUE(thread.waitForNote("owner onError 2 2 " + update, 10s, kBurst + 1));
    client.load("/users", users);
    ASSERT_TRUE(thread.waitForNote("users: requestFinished 1 load model 'users' 0", 10s, 2));
    std::vector<std::string> paths;
    for (const auto& request : rest.requests()) {
        paths.push_back(request.path);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/users", "/users/u2", "/users/u2", "/users"}))
        << "the load goes right after the one fetch the burst needed";
    ASSERT_TRUE(thread.waitForNote(R"(users: onUpdated {"id":"u2","name":"two"})", 10s, 2));
    client.disconnect();
}

// A connection the server drops is opened again after 3 s and its collections are loaded again; a
// disconnect ends the wait at once and for good. Every check waits on what the client and the server
// report, in whatever order a busy machine brings them (the reload on the new connection and the wait
// after its loss share one worker).
TEST(RestCollectionClient_peer, LostConnectionIsOpenedAgainUntilDisconnect)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    HttpStandin rest;
    ASSERT_TRUE(rest.ok());
    ASSERT_TRUE(rest.script("/users", 200, R"([])"));
    vexor::test::WsStandin notifications;
    ASSERT_TRUE(notifications.ok());
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    ConnectionInfo info = restOnlyInfo(rest.port());
    info.websocket.port = notifications.port();
    owner.setInfo(info);
    auto users = std::make_shared<RestTestModel>(thread, "users", "/users");
    {
        RestClient client(owner);
        client.subscribe(users);
        client.connect("/close");  // the server says "bye" and closes each connection
        ASSERT_TRUE(thread.waitForNote("owner onDisconnected 1"));
        const auto lost = std::chrono::steady_clock::now();
        ASSERT_TRUE(notifications.waitFor("REQUEST ").find("/close") != std::string::npos);
        ASSERT_TRUE(thread.waitForNote("owner onConnected", 10s, 2)) << "opened again";
        EXPECT_GE(std::chrono::steady_clock::now() - lost, 2900ms) << "not before the reconnection wait";
        ASSERT_TRUE(thread.waitForNote("users: requestFinished 1 load model 'users' 0", 10s, 2))
            << "the collection is loaded again on the new connection";
        client.disconnect();
    }

    // Lost, and waiting for a minute now: the disconnect meets the wait whatever the machine's load, ends
    // it at once (the unsubscription it sends comes after the waiting step on the worker) and no
    // connection follows.
    vexor::test::WsStandin waitingNotifications;
    ASSERT_TRUE(waitingNotifications.ok());
    info.websocket.port = waitingNotifications.port();
    RestOwnerThread waitingThread;
    RestTestOwner waitingOwner(waitingThread);
    waitingOwner.setInfo(info);
    RestClient client(waitingOwner);
    client.setReconnectWait(60s);
    client.subscribe(std::make_shared<RestTestModel>(waitingThread, "users", "/users"));
    client.connect("/close");
    ASSERT_TRUE(waitingThread.waitForNote("owner onDisconnected 1"));
    ASSERT_TRUE(waitingNotifications.waitFor("REQUEST ").find("/close") != std::string::npos);
    client.disconnect();
    EXPECT_TRUE(waitingThread.waitForNote(R"(owner onError 0 2 {"action":"unsubscribe","topics":["users"]})", 10s))
        << "the disconnect waited for the reconnection wait";
    EXPECT_EQ(waitingNotifications.waitFor("REQUEST ", 4s), "") << "an attempt after disconnect";
    const std::vector<std::string> notes = waitingThread.notes();
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "owner onConnected"), 1) << ::testing::PrintToString(notes);
}

// A notification service that accepts the connection and never answers the TLS handshake: at the
// handshake time-out (30 s; 2 s here) the connection counts as lost and is opened again 3 s later, as after
// any loss (it once stayed "connecting" for ever, and no notification came without a word).
TEST(RestCollectionClient_peer_slow, SilentWssServiceIsOpenedAgainAfterTheTimeOut)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    vexor::test::SilentTcpPeer notifications;
    ASSERT_TRUE(notifications.ok());
    RestOwnerThread thread;
    RestTestOwner owner(thread);
    ConnectionInfo info = restOnlyInfo(notifications.port());
    info.websocket.scheme = "wss";
    owner.setInfo(info);
    RestClient client(owner);
    EXPECT_EQ(client.handshakeTimeout(), 30s);
    client.setHandshakeTimeout(2s);
    const auto started = std::chrono::steady_clock::now();
    client.connect("/notifications");
    ASSERT_TRUE(notifications.waitForAccept(1, 10s));
    ASSERT_TRUE(thread.waitForNote("owner onDisconnected 1", 60s)) << "the silent connection counts as lost";
    EXPECT_GE(std::chrono::steady_clock::now() - started, 1900ms);
    EXPECT_TRUE(thread.waitForNote("owner onError 1 2 ERROR on_handshake", 1s));
    const auto lost = std::chrono::steady_clock::now();
    ASSERT_TRUE(notifications.waitForAccept(2, 20s)) << "opened again";
    EXPECT_GE(std::chrono::steady_clock::now() - lost, 2500ms);
    client.disconnect();
}

}  // namespace
