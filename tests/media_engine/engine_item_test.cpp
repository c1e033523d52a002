// Strand limits and the pass of a frame through its chain: hops, drops at a full strand, frames kept
// when full, early ends and steps that throw.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "common/media_engine/engine_item.h"
#include "common/system/asio/asio_thread_pool.h"
#include "common/system/asio/strand_execution_context.h"
#include "tests/common/recording_log_sink.h"

namespace {

using vms_common::core::AsioThreadPool;
using vms_common::core::StrandExecutionContext;

// Waits on a condition with a time-out instead of sleeping.
class EngineItemTestSignal {
public:
    void notify(const std::function<void()>& change)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            change();
        }
        condition_.notify_all();
    }
    bool waitFor(const std::function<bool()>& done)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return condition_.wait_for(lock, std::chrono::seconds(20), done);
    }

private:
    std::mutex mutex_;
    std::condition_variable condition_;
};

struct TestFrame {
    int id = 0;
    std::vector<std::string> steps;  // the steps that saw the frame, in order
};

EngineItemTestSignal engineItemReleaseSignal;
std::atomic<int> engineItemReleased{0};

struct TestResource {
    using Item = TestFrame;
    static void release(TestFrame* frame)
    {
        engineItemReleaseSignal.notify([] { ++engineItemReleased; });
        delete frame;
    }
};

using TestTask = vms_common::kova_core_client::EngineTask<TestResource>;
using TestItem = vms_common::kova_core_client::EngineItem<TestResource>;

// A step that records the frame and then does what the test asks.
class ScriptedTask : public TestTask {
public:
    ScriptedTask(std::string name, std::shared_ptr<StrandExecutionContext> strand,
                 std::function<void(TestItem&)> action = {})
        : TestTask(std::move(strand)), name_(std::move(name)), action_(std::move(action))
    {
    }
    void process(const std::shared_ptr<TestItem>& item) override
    {
        item->resource->steps.push_back(name_);
        if (action_) {
            action_(*item);
        }
    }
    const char* taskName() const override { return name_.c_str(); }

private:
    std::string name_;
    std::function<void(TestItem&)> action_;
};

std::shared_ptr<TestItem> makeTestItem(int id, std::vector<std::shared_ptr<TestTask>> tasks)
{
    auto item = TestItem::create(new TestFrame{id, {}});
    item->tasks = std::move(tasks);
    return item;
}

class EngineItemTest : public ::testing::Test {
protected:
    void SetUp() override { engineItemReleased = 0; }
    bool waitReleased(int count)
    {
        return engineItemReleaseSignal.waitFor([&] { return engineItemReleased.load() >= count; });
    }

    AsioThreadPool pool{2, "EngineTest"};
};

TEST(StrandExecutionContext, CountStopsAtTheLimitUnlessForced)
{
    boost::asio::io_context context;
    StrandExecutionContext strand(context, 2);
    EXPECT_TRUE(strand.tryAcquire(false));
    EXPECT_TRUE(strand.tryAcquire(false));
    EXPECT_FALSE(strand.tryAcquire(false));
    EXPECT_EQ(strand.count(), 2u);  // a refused raise is rolled back
    EXPECT_TRUE(strand.tryAcquire(true));
    EXPECT_EQ(strand.count(), 3u);
    EXPECT_FALSE(strand.tryAcquire(false));
    strand.release();
    strand.release();
    EXPECT_TRUE(strand.tryAcquire(false));
}

TEST(StrandExecutionContext, MinusOneIsNoLimitAndZeroRefusesAll)
{
    boost::asio::io_context context;
    StrandExecutionContext unlimited(context, static_cast<uint64_t>(-1));
    EXPECT_EQ(unlimited.limit(), StrandExecutionContext::noLimit);
    for (int i = 0; i < 100000; ++i) {
        ASSERT_TRUE(unlimited.tryAcquire(false));
    }
    StrandExecutionContext closed(context, 0);
    EXPECT_FALSE(closed.tryAcquire(false));
    EXPECT_EQ(closed.count(), 0u);
}

// Check-then-raise in two steps lets racing threads past the limit; one atomic step with rollback cannot.
TEST(StrandExecutionContext, RacingThreadsNeverPassTheLimit)
{
    boost::asio::io_context context;
    for (int round = 0; round < 20; ++round) {
        StrandExecutionContext strand(context, 5);
        std::atomic<int> taken{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&] {
                while (!go.load()) {}
                for (int i = 0; i < 2000; ++i) {
                    if (strand.tryAcquire(false)) {
                        ++taken;
                    }
                }
            });
        }
        go = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
        ASSERT_EQ(taken.load(), 5);
        ASSERT_EQ(strand.count(), 5u);
    }
}

TEST_F(EngineItemTest, StepsOfOneStrandRunBackToBackAndTheCountsDropAfterwards)
{
    auto first = std::make_shared<StrandExecutionContext>(pool.ioContext(), 32);
    auto second = std::make_shared<StrandExecutionContext>(pool.ioContext(), 32);
    std::vector<bool> onFirst;
    auto check = [&](const std::shared_ptr<StrandExecutionContext>& strand) {
        return [strand, &onFirst](TestItem& item) {
            onFirst.push_back(strand->runningInThisThread());
            EXPECT_EQ(item.currentStrand, strand);
        };
    };
    std::thread::id inlineThread;
    auto item = makeTestItem(1, {std::make_shared<ScriptedTask>(
                                     "inline", nullptr, [&](TestItem&) { inlineThread = std::this_thread::get_id(); }),
                                 std::make_shared<ScriptedTask>("a", first, check(first)),
                                 std::make_shared<ScriptedTask>("b", nullptr, check(first)),
                                 std::make_shared<ScriptedTask>("c", second, check(second))});
    item->run();
    // The step without a strand ran on this thread before the first hop.
    EXPECT_EQ(inlineThread, std::this_thread::get_id());
    item.reset();
    ASSERT_TRUE(waitReleased(1));
    EXPECT_EQ(first->count(), 0u);
    EXPECT_EQ(second->count(), 0u);
    EXPECT_EQ(onFirst, (std::vector<bool>{true, true, true}));
}

TEST_F(EngineItemTest, NonZeroResultEndsThePass)
{
    auto strand = std::make_shared<StrandExecutionContext>(pool.ioContext(), 32);
    std::vector<std::string> seen;
    auto item = makeTestItem(1, {std::make_shared<ScriptedTask>("first", nullptr),
                                 std::make_shared<ScriptedTask>("stop", nullptr, [](TestItem& i) { i.result = 2; }),
                                 std::make_shared<ScriptedTask>("never", strand)});
    item->run();
    EXPECT_EQ(item->result, 2);
    EXPECT_EQ(item->resource->steps, (std::vector<std::string>{"first", "stop"}));
    EXPECT_EQ(item->position, 1u);
    EXPECT_EQ(strand->count(), 0u);
}

// A slow step fills its strand; the step before it then drops frames with -1 instead of queueing them,
// except frames kept when full.
TEST_F(EngineItemTest, FullStrandDropsTheFrameAndKeepWhenFullPasses)
{
    auto blocked = std::make_shared<StrandExecutionContext>(pool.ioContext(), 2);
    EngineItemTestSignal gate;
    bool open = false;
    std::mutex reachedLock;
    std::vector<int> reached;
    auto slow = std::make_shared<ScriptedTask>("slow", blocked, [&](TestItem&) { gate.waitFor([&] { return open; }); });
    auto last = std::make_shared<ScriptedTask>("last", nullptr, [&](TestItem& item) {
        std::lock_guard<std::mutex> lock(reachedLock);
        reached.push_back(item.resource->id);
    });
    std::vector<std::shared_ptr<TestItem>> items;
    for (int id = 1; id <= 4; ++id) {
        items.push_back(makeTestItem(id, {slow, last}));
    }
    items[3]->keepWhenFull = 1;
    for (auto& item : items) {
        item->run();
    }
    // The refused frame is known at once; the others now belong to the strand's threads.
    EXPECT_EQ(items[2]->result, -1);
    EXPECT_EQ(blocked->count(), 3u);
    items.clear();
    gate.notify([&] { open = true; });
    ASSERT_TRUE(waitReleased(4));
    EXPECT_EQ(blocked->count(), 0u);
    std::lock_guard<std::mutex> lock(reachedLock);
    EXPECT_EQ(reached, (std::vector<int>{1, 2, 4}));
}

struct ThrowCase {
    const char* name;
    std::function<void()> raise;
    const char* logged;
};

class EngineItemThrowTest : public ::testing::TestWithParam<ThrowCase> {
protected:
    void SetUp() override { engineItemReleased = 0; }
    bool waitReleased(int count)
    {
        return engineItemReleaseSignal.waitFor([&] { return engineItemReleased.load() >= count; });
    }
};

TEST_P(EngineItemThrowTest, AThrowingStepDropsTheFrameAndLogs)
{
    // The log sink first: threads that log must not start before it is in place.
    vexor::test::ScopedLogCapture capture;
    AsioThreadPool pool(2, "EngineThrowTest");
    const ThrowCase& param = GetParam();
    auto strand = std::make_shared<StrandExecutionContext>(pool.ioContext(), 1);
    std::atomic<bool> afterRan{false};
    for (bool onStrand : {false, true}) {
        engineItemReleased = 0;
        auto item = makeTestItem(
            1,
            {std::make_shared<ScriptedTask>("Thrower", onStrand ? strand : nullptr, [&](TestItem&) { param.raise(); }),
             std::make_shared<ScriptedTask>("after", nullptr, [&](TestItem&) { afterRan = true; })});
        TestItem* raw = item.get();
        item->run();
        if (!onStrand) {
            EXPECT_EQ(raw->result, -1);
        }
        item.reset();
        ASSERT_TRUE(waitReleased(1));
        // The place on the strand is given back: the next frame is not refused.
        EXPECT_EQ(strand->count(), 0u);
    }
    EXPECT_FALSE(afterRan.load());
    EXPECT_TRUE(capture->contains(std::string("Thrower failed with exception: ") + param.logged));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EngineItemThrowTest,
                         ::testing::Values(ThrowCase{"standard", [] { throw std::runtime_error("decoder gone"); },
                                                     "decoder gone"},
                                           ThrowCase{"integer", [] { throw 42; }, "unknown exception"}),
                         [](const ::testing::TestParamInfo<ThrowCase>& info) { return std::string(info.param.name); });

}  // namespace
