#include "common/base/pools/typed_object_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Settings {
    static std::atomic<int> alive;
    static std::atomic<int> made;
    Settings() : id(++made) { ++alive; }
    ~Settings() { --alive; }
    int id;
    int value = 0;
    std::atomic<bool> out{false};
};
std::atomic<int> Settings::alive{0};
std::atomic<int> Settings::made{0};

struct TypedObjectPool : ::testing::Test {
    void SetUp() override
    {
        Settings::alive = 0;
        Settings::made = 0;
    }
    void TearDown() override { EXPECT_EQ(Settings::alive, 0); }
};

TEST_F(TypedObjectPool, InitialObjectsAreHandedOutBeforeNewOnesAreMade)
{
    kova::TObjectPool<Settings> pool(4, 1);
    EXPECT_EQ(pool.FreeCount(), 4);
    std::vector<Settings*> out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(pool.Get());
    }
    EXPECT_EQ(pool.FreeCount(), 0);
    EXPECT_EQ(Settings::alive, 4);
    out.push_back(pool.Get());
    EXPECT_EQ(pool.FreeCount(), 0);
    EXPECT_EQ(Settings::alive, 5);
    EXPECT_EQ(std::set<Settings*>(out.begin(), out.end()).size(), 5u);
}

TEST_F(TypedObjectPool, GrowsByTheGrowthCountAndHandsOutTheLastMade)
{
    kova::TObjectPool<Settings> pool(0, 3);
    Settings* first = pool.Get();
    EXPECT_EQ(Settings::alive, 3);
    EXPECT_EQ(pool.FreeCount(), 2);
    Settings* second = pool.Get();
    Settings* third = pool.Get();
    EXPECT_EQ(Settings::alive, 3);
    EXPECT_EQ(first->id, 3);
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(third->id, 1);
    EXPECT_EQ(pool.FreeCount(), 0);
    EXPECT_EQ(pool.Get()->id, 6);
}

TEST_F(TypedObjectPool, GrowthBelowOneStillMakesAnObject)
{
    kova::TObjectPool<Settings> pool(0, 0);
    EXPECT_NE(pool.Get(), nullptr);
    kova::TUnsafeObjectPool<Settings> unsafe(0, -2);
    EXPECT_NE(unsafe.Get(), nullptr);
}

TEST_F(TypedObjectPool, LastReturnedComesFirstAndUnchanged)
{
    kova::TObjectPool<Settings> pool(2, 1);
    Settings* a = pool.Get();
    Settings* b = pool.Get();
    a->value = 1;
    b->value = 2;
    pool.Release(a);
    pool.Release(b);
    EXPECT_EQ(pool.Get(), b);
    Settings* next = pool.Get();
    EXPECT_EQ(next, a);
    EXPECT_EQ(next->value, 1) << "no reset";
}

TEST_F(TypedObjectPool, ReleaseThroughTheBaseClass)
{
    kova::TObjectPool<Settings> pool(1, 1);
    kova::TObjectPoolBase& base = pool;
    Settings* object = pool.Get();
    EXPECT_EQ(base.FreeCount(), 0);
    base.Release(object);
    EXPECT_EQ(base.FreeCount(), 1);
    pool.Release(static_cast<Settings*>(nullptr));
    EXPECT_EQ(base.FreeCount(), 1) << "null is not kept";
}

TEST_F(TypedObjectPool, DestroyingThePoolDeletesEveryObjectItMade)
{
    {
        kova::TObjectPool<Settings> pool(2, 2);
        pool.Get();
        pool.Get();
        pool.Get();  // out, never returned
        EXPECT_EQ(Settings::alive, 4);
    }
    EXPECT_EQ(Settings::alive, 0);
    {
        kova::TUnsafeObjectPool<Settings> unsafe(3, 1);
        unsafe.Get();
        unsafe.Get();
    }
}

TEST_F(TypedObjectPool, UnsafePoolIsLastInFirstOut)
{
    kova::TUnsafeObjectPool<Settings> pool(0, 1);
    Settings* a = pool.Get();
    Settings* b = pool.Get();
    kova::TUnsafeObjectPoolBase& base = pool;
    base.Release(a);
    pool.Release(b);
    EXPECT_EQ(pool.Get(), b);
    EXPECT_EQ(pool.Get(), a);
    EXPECT_EQ(Settings::alive, 2);
}

TEST_F(TypedObjectPool, LockedPoolServesManyThreads)
{
    kova::TObjectPool<Settings> pool(0, 1);
    std::atomic<int> doubleHandOuts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 3000; ++round) {
                Settings* a = pool.Get();
                Settings* b = pool.Get();
                doubleHandOuts += a->out.exchange(true) ? 1 : 0;
                doubleHandOuts += b->out.exchange(true) ? 1 : 0;
                a->out = false;
                b->out = false;
                pool.Release(b);
                pool.Release(a);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(doubleHandOuts, 0);
    EXPECT_LE(Settings::alive, 12);
    EXPECT_EQ(pool.FreeCount(), Settings::alive.load());
}

}  // namespace
