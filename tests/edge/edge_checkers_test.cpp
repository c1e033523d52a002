// The search and sync checkers on tables of polled answers, and the poller's thread: its pace, its path,
// and a stop that cuts the pause short and waits only for the request under way.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/edge/connection/edge_update_handler.h"
#include "client/edge/service/edge_status_checkers.h"

namespace {

using namespace std::chrono_literals;
using edge_recording::RecordingsState;
using edge_recording::SearchStatusChecker;
using edge_recording::StatusChecker;
using edge_recording::SyncStatusChecker;
using edge_recording::UpdateHandler;

// What a checker reports for each message, "-" for nothing.
std::string checkerReports(StatusChecker& checker, const std::vector<std::string>& messages)
{
    std::string reported;
    checker.setCallback([&reported](RecordingsState state) { reported += std::to_string(state); });
    std::string all;
    for (const std::string& message : messages) {
        reported.clear();
        checker.evaluate(message);
        all += reported.empty() ? "-" : reported;
    }
    return all;
}

TEST(EdgeStatusChecker_parser, SearchAnswersTable)
{
    struct Case {
        const char* message;
        const char* reported;
    };
    const Case cases[] = {
        {R"({"request_state":"completed"})", "0"},
        {R"({"request_state":"searching"})", "4"},
        {R"({"request_state":"stopped"})", "-"},
        {R"({"request_state":""})", "-"},
        {R"({})", "4"},  // no member: still searching
        {R"([])", "4"},
        {R"(5)", "4"},
        {R"({"request_state":7})", "-"},  // not a text: says nothing
        {R"({"request_state":null})", "-"},
        {R"({"sync_state":"syncing"})", "4"},
        {"not json", "-"},
        {"", "-"},
        {R"({"request_state":"searching"} trailing)", "-"},
        {"/* c */ {}", "-"},  // comments are not JSON
    };
    for (const Case& c : cases) {
        SearchStatusChecker checker;
        EXPECT_EQ(checkerReports(checker, {c.message}), c.reported) << c.message;
    }
}

TEST(EdgeStatusChecker_parser, SyncAnswersTable)
{
    struct Case {
        const char* message;
        const char* reported;
    };
    const Case cases[] = {
        {R"({"sync_state":"syncing"})", "3"},
        {R"({"sync_state":"idle"})", "0"},
        {R"({"sync_state":"aborted"})", "-"},
        {R"({})", "-"},  // no member: nothing
        {R"([])", "-"},
        {R"({"sync_state":1})", "-"},
        {R"({"request_state":"searching"})", "-"},
        {"{", "-"},
    };
    for (const Case& c : cases) {
        SyncStatusChecker checker;
        EXPECT_EQ(checkerReports(checker, {c.message}), c.reported) << c.message;
    }
}

TEST(EdgeStatusChecker, AStoppedCheckerReportsIdleUntilStartedAgain)
{
    SearchStatusChecker search;
    std::vector<RecordingsState> reported;
    search.setCallback([&](RecordingsState state) { reported.push_back(state); });
    search.stopped();
    EXPECT_TRUE(search.isStopped());
    search.evaluate(R"({"request_state":"searching"})");
    search.evaluate("not json");
    search.started();
    search.evaluate(R"({"request_state":"searching"})");
    EXPECT_EQ(reported, (std::vector<RecordingsState>{edge_recording::Idle, edge_recording::Idle, edge_recording::Idle,
                                                      edge_recording::SearchStarted, edge_recording::Searching}));

    SyncStatusChecker sync;
    reported.clear();
    sync.setCallback([&](RecordingsState state) { reported.push_back(state); });
    sync.stopped();
    sync.evaluate(R"({})");
    sync.clearStopped();  // cleared, nothing reported
    sync.evaluate(R"({})");
    sync.started();
    EXPECT_EQ(reported,
              (std::vector<RecordingsState>{edge_recording::Idle, edge_recording::Idle, edge_recording::SyncStarted}));

    SyncStatusChecker silent;  // no callback: only the flag changes
    silent.stopped();
    EXPECT_TRUE(silent.isStopped());
    silent.started();
    EXPECT_FALSE(silent.isStopped());
}

// Counts the poller's calls and lets the test wait for them.
struct PollCounter {
    void call(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        paths.push_back(path);
        changed.notify_all();
    }
    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return paths.size() >= count; });
    }
    std::vector<std::string> copy()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return paths;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> paths;
};

TEST(EdgeUpdateHandler, TheFirstRequestGoesAtOnceAndANewPathTakesTheNextCycle)
{
    PollCounter counter;
    UpdateHandler poller;
    poller.setCallback([&](const std::string& path) { counter.call(path); });
    poller.setPause(20ms);
    poller.start("a");
    ASSERT_TRUE(counter.waitFor(2));
    poller.start("b");  // running: only the path changes, no second thread
    const size_t seen = counter.copy().size();
    ASSERT_TRUE(counter.waitFor(seen + 2));
    poller.stop();
    const std::vector<std::string> paths = counter.copy();
    EXPECT_EQ(paths.front(), "a");
    EXPECT_EQ(paths.back(), "b");
    // Once "b" came, "a" never came again: one thread polled.
    const auto firstB = std::find(paths.begin(), paths.end(), "b");
    EXPECT_EQ(std::find(firstB, paths.end(), "a"), paths.end());
    EXPECT_FALSE(poller.isRunning());
}

TEST(EdgeUpdateHandler, StopCutsThePauseShortAndWaitsForTheRequestUnderWay)
{
    PollCounter counter;
    std::mutex gateMutex;
    std::condition_variable gate;
    bool inRequest = false;
    bool release = false;
    UpdateHandler poller;
    poller.setPause(std::chrono::hours(1));  // a stop that waited for the pause would never return
    poller.setCallback([&](const std::string& path) {
        {
            std::unique_lock<std::mutex> lock(gateMutex);
            inRequest = true;
            gate.notify_all();
            gate.wait(lock, [&] { return release; });
        }
        counter.call(path);
    });
    poller.start("p");
    {
        std::unique_lock<std::mutex> lock(gateMutex);
        ASSERT_TRUE(gate.wait_for(lock, 20s, [&] { return inRequest; }));
    }
    std::thread releaser([&] {
        std::lock_guard<std::mutex> lock(gateMutex);
        release = true;
        gate.notify_all();
    });
    poller.stop();  // returns after the request, not after the hour
    releaser.join();
    EXPECT_EQ(counter.copy().size(), 1u);
    EXPECT_FALSE(poller.isRunning());

    // Stopping a stopped poller returns at once; starting again polls again.
    poller.stop();
    poller.setPause(20ms);
    poller.start("q");
    ASSERT_TRUE(counter.waitFor(2));
    poller.stop();
}

TEST(EdgeUpdateHandler, APollerWithoutCallbackEndsAndCanStartAgain)
{
    UpdateHandler poller;
    poller.start("x");  // no callback: the thread ends at once
    poller.stop();
    EXPECT_FALSE(poller.isRunning());
    PollCounter counter;
    poller.setCallback([&](const std::string& path) { counter.call(path); });
    poller.setPause(20ms);
    poller.start("y");
    ASSERT_TRUE(counter.waitFor(1));
    poller.stop();
    EXPECT_EQ(counter.copy().front(), "y");
}

}  // namespace
