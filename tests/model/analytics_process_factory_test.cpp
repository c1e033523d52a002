// The process factory: the item limit, reuse of the last released item, purging of idle items, stopping
// with items out on other threads, and the settings copy once per change.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/process/process_factory.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/param/param_types.h"

namespace {

using namespace vms_common::kova_core;
using namespace std::chrono_literals;

class CountingItemFactory : public TProcessFactory {
public:
    ~CountingItemFactory() override { deleteAllItems(); }

    std::atomic<int> created{0};

protected:
    TProcessItem* createItem() override
    {
        ++created;
        return new TProcessItem;
    }
};

// Gives the items back from another thread, as the engine threads do.
void releaseOnAnotherThread(const std::vector<TProcessItem*>& items)
{
    std::thread([items] {
        for (TProcessItem* item : items) {
            item->release();
        }
    }).join();
}

TEST(ProcessFactory, LimitReachedThenTheReleasedItemComesBackFirst)
{
    CountingItemFactory factory;
    std::vector<TProcessItem*> busy;
    for (int i = 0; i < 64; ++i) {
        busy.push_back(factory.NewProcessItem());
        ASSERT_NE(busy.back(), nullptr) << i;
    }
    EXPECT_EQ(factory.NewProcessItem(), nullptr);
    EXPECT_TRUE(factory.isExhausted());
    EXPECT_EQ(factory.busyCount(), 64);

    releaseOnAnotherThread({busy[10]});
    EXPECT_FALSE(factory.isExhausted());
    EXPECT_EQ(factory.NewProcessItem(), busy[10]);
    EXPECT_EQ(factory.created.load(), 64);

    releaseOnAnotherThread(busy);
    EXPECT_TRUE(factory.allIdle());
    EXPECT_EQ(factory.freeCount(), 64);
    // Last released, first handed out.
    EXPECT_EQ(factory.NewProcessItem(), busy.back());
}

TEST(ProcessFactory, AnItemGivenBackTwiceIsRefused)
{
    CountingItemFactory factory;
    TProcessItem* item = factory.NewProcessItem();
    item->release();
    item->release();
    EXPECT_EQ(factory.freeCount(), 1);
    EXPECT_EQ(factory.itemCount(), 1);
    TProcessItem stranger;
    factory.release(&stranger);
    EXPECT_EQ(factory.freeCount(), 1);
}

TEST(ProcessFactory, ExhaustedWhenPreCreatedItemsPassTheLimit)
{
    CountingItemFactory factory;
    factory.setItemLimit(2);
    factory.preCreate(4);
    EXPECT_EQ(factory.itemCount(), 4);
    std::vector<TProcessItem*> taken;
    for (int i = 0; i < 4; ++i) {
        taken.push_back(factory.NewProcessItem());
        ASSERT_NE(taken.back(), nullptr);
    }
    EXPECT_EQ(factory.NewProcessItem(), nullptr);
    // No item can be had, so the factory is exhausted although it holds more items than its limit.
    EXPECT_TRUE(factory.isExhausted());
    releaseOnAnotherThread(taken);
}

TEST(ProcessFactory, PurgeDeletesOnlyLongIdleItemsBeyondTheIdleKeep)
{
    for (int32_t keep : {4, 0}) {
        CountingItemFactory factory;
        factory.setIdleKeep(keep);
        std::vector<TProcessItem*> items;
        int64_t newest = 0;
        for (int i = 0; i < 6; ++i) {
            items.push_back(factory.NewProcessItem());
            newest = std::max(newest, items.back()->lastUse());
        }
        // The first hand-out purges (last purge is 0), deleting nothing.
        EXPECT_EQ(factory.lastPurge(), items[0]->lastUse());
        releaseOnAnotherThread(items);
        factory.purge(newest + TProcessFactory::idleLifetime + 1);
        EXPECT_EQ(factory.lastPurge(), newest + TProcessFactory::idleLifetime + 1);
        if (keep == 4) {
            ASSERT_EQ(factory.itemCount(), 4);
            // The four released last stay; the two released first are gone.
            std::vector<TProcessItem*> left;
            for (int i = 0; i < 4; ++i) {
                left.push_back(factory.NewProcessItem());
                EXPECT_EQ(left.back(), items[5 - static_cast<size_t>(i)]);
            }
            releaseOnAnotherThread(left);
        } else {
            EXPECT_EQ(factory.itemCount(), 0);
        }
    }
    // Items made beforehand and never handed out are never purged.
    CountingItemFactory factory;
    factory.setIdleKeep(0);
    factory.preCreate(3);
    factory.purge(INT64_MAX / 2);
    EXPECT_EQ(factory.itemCount(), 3);
    // Idle for exactly 120 s is not yet too long.
    TProcessItem* item = factory.NewProcessItem();
    const int64_t used = item->lastUse();
    item->release();
    factory.purge(used + TProcessFactory::idleLifetime);
    EXPECT_EQ(factory.itemCount(), 3);
}

TEST(ProcessFactory, ScopedStopWaitsForBusyItemsAndHoldsUntilResumed)
{
    CountingItemFactory factory;
    TProcessItem* first = factory.NewProcessItem();
    TProcessItem* second = factory.NewProcessItem();
    std::vector<std::string> calls;
    std::promise<void> stopped;
    std::atomic<bool> returned{false};
    std::function<void()> resume;
    std::thread stopper([&] {
        resume = factory.scopedStop([&] { calls.push_back("first"), stopped.set_value(); },
                                    [&] { calls.push_back("second"); });
        returned = true;
    });
    stopped.get_future().wait();
    EXPECT_TRUE(first->stopRequested());
    EXPECT_EQ(factory.NewProcessItem(), nullptr);
    first->release();
    EXPECT_FALSE(returned.load());
    std::thread([second] { second->release(); }).join();
    stopper.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(factory.NewProcessItem(), nullptr);  // stays stopped until resumed
    resume();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    TProcessItem* again = factory.NewProcessItem();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->stopRequested());
    again->release();
}

TEST(ProcessFactory, StopAndWaitThenDestroy)
{
    auto factory = std::make_unique<CountingItemFactory>();
    TProcessItem* item = factory->NewProcessItem();
    std::thread worker([item] { item->release(); });
    bool acted = false;
    factory->stopAndWait([&] { acted = true; });
    worker.join();
    EXPECT_TRUE(acted);
    EXPECT_TRUE(factory->allIdle());
    EXPECT_EQ(factory->NewProcessItem(), nullptr);
    factory.reset();
}

TEST(ProcessFactory, WaitsReturnWhenAnItemComesBackOrAtTheDeadline)
{
    CountingItemFactory factory;
    factory.setItemLimit(1);
    TProcessItem* item = factory.NewProcessItem();
    const auto start = TProcessFactory::Clock::now();
    factory.waitUntilAvailable(start + 20ms);
    EXPECT_GE(TProcessFactory::Clock::now() - start, 20ms);

    std::thread releaser([item] { item->release(); });
    factory.waitUntilAvailable(TProcessFactory::Clock::now() + 60s);
    releaser.join();
    EXPECT_FALSE(factory.isExhausted());

    TProcessItem* again = factory.NewProcessItem();
    factory.waitUntilBusyAtMost(1, TProcessFactory::Clock::now() + 60s);  // already true: no wait
    std::thread later([again] { again->release(); });
    factory.waitUntilBusyAtMost(0, TProcessFactory::Clock::now() + 60s);
    later.join();
    EXPECT_EQ(factory.busyCount(), 0);
}

TEST(ProcessFactory, SettingsAreCopiedOncePerChange)
{
    CountingItemFactory factory;
    TProcessSettings settings;
    settings.motionSensitivity()->setValue(10);
    factory.setSettings(&settings);
    TProcessItem* item = factory.NewProcessItem();
    EXPECT_EQ(item->settings().motionSensitivity()->getValue(), 10);
    item->release();

    // Changed behind the factory's back: the item keeps its copy.
    settings.motionSensitivity()->setValue(20);
    item = factory.NewProcessItem();
    EXPECT_EQ(item->settings().motionSensitivity()->getValue(), 10);
    item->release();

    factory.invalidateSettings();
    item = factory.NewProcessItem();
    EXPECT_EQ(item->settings().motionSensitivity()->getValue(), 20);
    // A busy item copies only when it is next handed out.
    settings.motionSensitivity()->setValue(30);
    factory.invalidateSettings();
    EXPECT_EQ(item->settings().motionSensitivity()->getValue(), 20);
    EXPECT_FALSE(factory.settingsAppliedTo(*item));
    item->release();
    item = factory.NewProcessItem();
    EXPECT_EQ(item->settings().motionSensitivity()->getValue(), 30);
    item->release();
}

// Receivers take items, engine threads give them back, the owner changes settings and stops the
// pipeline meanwhile; run under the thread sanitizer.
TEST(ProcessFactory, ConcurrentHandOutsReleasesStopsAndSettings)
{
    CountingItemFactory factory;
    factory.setItemLimit(8);
    TProcessSettings settings;
    factory.setSettings(&settings);
    std::atomic<bool> done{false};
    std::atomic<int> handedOut{0};
    auto receiver = [&] {
        while (!done.load()) {
            if (TProcessItem* item = factory.NewProcessItem()) {
                ++handedOut;
                item->frameStream()->write("x", 1);
                std::thread([item] { item->release(); }).join();
            } else {
                factory.waitUntilAvailable(TProcessFactory::Clock::now() + 1ms);
            }
        }
    };
    std::thread a(receiver);
    std::thread b(receiver);
    for (int i = 0; i < 50; ++i) {
        {
            kova::TWriteLocker writer(settings.lock());
            settings.motionSensitivity()->setValue(i);
        }
        factory.invalidateSettings();
        auto resume = factory.scopedStop(nullptr, nullptr);
        EXPECT_TRUE(factory.allIdle());
        resume();
    }
    while (handedOut.load() < 100) {
        std::this_thread::yield();
    }
    done = true;
    a.join();
    b.join();
    EXPECT_LE(factory.itemCount(), 8);
    factory.stopAndWait(nullptr);
}

}  // namespace
