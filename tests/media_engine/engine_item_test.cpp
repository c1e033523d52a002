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
#include <boost/asio/post.hpp>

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

bool waitReleasedAll(int count)
{
    return engineItemReleaseSignal.waitFor([&] { return engineItemReleased.load() >= count; });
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

// Runs a function on the strand that holds it until open() (the strand's later work waits behind it).
class StrandGate {
public:
    explicit StrandGate(StrandExecutionContext& strand)
    {
        strand.post([this] { signal_.waitFor([this] { return open_; }); });
    }
    void open()
    {
        signal_.notify([this] { open_ = true; });
    }

private:
    EngineItemTestSignal signal_;
    bool open_ = false;
};

// The pool tests run on a pool of each wake order: the engine's wakes its most recently active thread first.
class EngineItemPoolTest : public ::testing::TestWithParam<AsioThreadPool::WakeOrder> {};

// A frame's next step is the continuation of its last one: it is left for the thread that ran that step
// (where the frame's data is in the core's caches) instead of going to the pool's queue, where another
// thread is woken for it. Shown with a step whose strand then runs more work: a probe posted to the pool
// meanwhile runs on the other thread, and the next step has not run before it.
TEST_P(EngineItemPoolTest, TheNextStepIsLeftForTheThreadOfTheLastOne)
{
    engineItemReleased = 0;
    // What the pool's threads touch is made before the pool, so it outlives the pool's threads.
    EngineItemTestSignal signal;
    std::thread::id stepThread;
    std::thread::id nextThread;
    bool nextRan = false;
    bool busy = false;
    bool probed = false;
    bool nextRanBeforeProbe = true;
    AsioThreadPool pool(2, "EngineStayTest", GetParam());
    auto first = std::make_shared<StrandExecutionContext>(pool.ioContext(), 32);
    auto second = std::make_shared<StrandExecutionContext>(pool.ioContext(), 32);
    auto item = makeTestItem(
        1, {std::make_shared<ScriptedTask>("step", first, [&](TestItem&) { stepThread = std::this_thread::get_id(); }),
            std::make_shared<ScriptedTask>("next", second, [&](TestItem&) {
                signal.notify([&] {
                    nextThread = std::this_thread::get_id();
                    nextRan = true;
                });
            })});
    auto gate = std::make_unique<StrandGate>(*first);
    item->run();
    item.reset();
    // Queued behind the frame's step on the same strand: it runs on that thread right after the step.
    first->post([&] {
        signal.notify([&] { busy = true; });
        signal.waitFor([&] { return probed; });
    });
    gate->open();
    ASSERT_TRUE(signal.waitFor([&] { return busy; }));
    // The probe then holds its thread until the next step has run: once the strand's work returns, the
    // continuation sits in the context's queue for a moment, and an idle thread could take it there.
    bool probeWaited = false;
    boost::asio::post(pool.ioContext(), [&] {
        signal.notify([&] {
            nextRanBeforeProbe = nextRan;
            probed = true;
        });
        const bool waited = signal.waitFor([&] { return nextRan; });
        signal.notify([&] { probeWaited = waited; });
    });
    ASSERT_TRUE(signal.waitFor([&] { return nextRan; }));
    ASSERT_TRUE(waitReleasedAll(1));
    ASSERT_TRUE(signal.waitFor([&] { return probeWaited; }));
    EXPECT_FALSE(nextRanBeforeProbe);
    EXPECT_EQ(nextThread, stepThread);
}

// Where other frames wait on the strand of the step just run, that thread runs them next: the frame's next
// step goes to another thread at once instead of waiting behind them. Here the second frame's step waits
// for the first frame's next step, which must not be queued behind it.
TEST_P(EngineItemPoolTest, WithFramesWaitingOnItsStrandTheNextStepGoesToAnotherThread)
{
    engineItemReleased = 0;
    EngineItemTestSignal signal;
    std::thread::id stepThread;
    std::thread::id nextThread;
    bool nextRan = false;
    bool waitedOk = false;
    AsioThreadPool pool(2, "EngineSpreadTest", GetParam());
    auto first = std::make_shared<StrandExecutionContext>(pool.ioContext(), 32);
    auto second = std::make_shared<StrandExecutionContext>(pool.ioContext(), 32);
    auto step = std::make_shared<ScriptedTask>("step", first, [&](TestItem& item) {
        if (item.resource->id == 1) {
            stepThread = std::this_thread::get_id();
        } else {
            waitedOk = signal.waitFor([&] { return nextRan; });
        }
    });
    auto next = std::make_shared<ScriptedTask>("next", second, [&](TestItem& item) {
        if (item.resource->id == 1) {
            signal.notify([&] {
                nextThread = std::this_thread::get_id();
                nextRan = true;
            });
        }
    });
    // Both frames are on the strand before either step runs.
    auto gate = std::make_unique<StrandGate>(*first);
    makeTestItem(1, {step, next})->run();
    makeTestItem(2, {step, next})->run();
    gate->open();
    ASSERT_TRUE(waitReleasedAll(2));
    EXPECT_TRUE(waitedOk);
    EXPECT_NE(nextThread, stepThread);
}

// Frames handed over back to back, each hop a continuation: every strand still takes them in the order
// they came, and none is lost, while the pool's threads share them.
TEST_P(EngineItemPoolTest, FramesInFlightKeepTheirOrderAtEveryStep)
{
    engineItemReleased = 0;
    constexpr int frames = 300;
    std::vector<std::vector<int>> seen(3);
    AsioThreadPool pool(4, "EngineOrderTest", GetParam());
    std::vector<std::shared_ptr<TestTask>> chain;
    for (size_t i = 0; i < 3; ++i) {
        auto strand = std::make_shared<StrandExecutionContext>(pool.ioContext(), StrandExecutionContext::noLimit);
        // Each list is written only on its strand; read after every frame is released.
        chain.push_back(std::make_shared<ScriptedTask>(
            "step", strand, [&seen, i](TestItem& item) { seen[i].push_back(item.resource->id); }));
    }
    for (int id = 0; id < frames; ++id) {
        makeTestItem(id, chain)->run();
    }
    ASSERT_TRUE(waitReleasedAll(frames));
    std::vector<int> expected(frames);
    for (int id = 0; id < frames; ++id) {
        expected[static_cast<size_t>(id)] = id;
    }
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i], expected) << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(WakeOrders, EngineItemPoolTest,
                         ::testing::Values(AsioThreadPool::WakeOrder::Asio, AsioThreadPool::WakeOrder::MostRecentFirst),
                         [](const ::testing::TestParamInfo<AsioThreadPool::WakeOrder>& info) {
                             return info.param == AsioThreadPool::WakeOrder::Asio ? "asio" : "mostRecentFirst";
                         });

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
