#include "common/base/pools/embedded_shared_block.h"
#include "common/base/pools/object_pool.h"
#include "common/base/pools/shared_block_allocator.h"
#include "common/base/streams/memory_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A pooled object that counts how many exist and notices being handed out twice.
struct Item {
    static std::atomic<int> alive;
    Item() { ++alive; }
    ~Item() { --alive; }
    int value = 0;
    std::atomic<bool> out{false};
};
std::atomic<int> Item::alive{0};

struct ItemResetPolicy {
    void reset(Item* item) const { item->value = 0; }
};

template <typename Deleter, typename Lock>
using ItemPool = ryx::Pool<Item, ryx::DefaultInitPolicy<Item>, Deleter, ItemResetPolicy, Lock>;

using FunctionDeleter = std::function<void(Item*)>;
using LockedPool = ItemPool<ryx::DefaultPoolDeleter<Item>, ryx::MutexLockPolicy>;

struct PoolFixture : ::testing::Test {
    void SetUp() override { Item::alive = 0; }
    void TearDown() override { EXPECT_EQ(Item::alive, 0) << "every object is deleted exactly once"; }
};

// The behaviour every combination of deleter and lock shares.
template <typename PoolType>
struct PoolKinds : PoolFixture {
};

using Kinds =
    ::testing::Types<ItemPool<ryx::DefaultPoolDeleter<Item>, ryx::MutexLockPolicy>,
                     ItemPool<ryx::DefaultPoolDeleter<Item>, ryx::NoLockPolicy>,
                     ItemPool<FunctionDeleter, ryx::MutexLockPolicy>, ItemPool<FunctionDeleter, ryx::NoLockPolicy>>;
TYPED_TEST_SUITE(PoolKinds, Kinds);

TYPED_TEST(PoolKinds, FirstAcquireCreatesAndTheReturnedObjectIsReused)
{
    TypeParam pool;
    EXPECT_EQ(pool.createdCount(), 0u);
    Item* first = nullptr;
    {
        auto item = pool.acquire();
        ASSERT_TRUE(item);
        first = item.get();
        item->value = 42;
        EXPECT_EQ(pool.createdCount(), 1u);
        EXPECT_EQ(pool.freeCount(), 0u);
    }
    EXPECT_EQ(pool.freeCount(), 1u);
    auto again = pool.acquire();
    EXPECT_EQ(again.get(), first);
    EXPECT_EQ(again->value, 0) << "the reset policy ran on return";
    EXPECT_EQ(pool.createdCount(), 1u);
}

// trimUnused deletes what no acquire took since the call before (the bottom of the free list), never an
// object that is out, and a bounded pool may make as many again afterwards.
TYPED_TEST(PoolKinds, TrimDeletesOnlyTheObjectsNoAcquireTookSinceTheLastTrim)
{
    TypeParam pool(5, 5);
    EXPECT_EQ(pool.trimUnused(), 5u) << "made up front and never taken";
    EXPECT_EQ(Item::alive, 0);
    {
        std::vector<typename TypeParam::Pointer> out;
        for (int i = 0; i < 5; ++i) {
            out.push_back(pool.acquire());
            ASSERT_TRUE(out.back()) << "the deleted ones no longer count against the bound";
        }
    }
    EXPECT_EQ(pool.trimUnused(), 0u) << "all five were taken in this round";
    for (int round = 0; round < 3; ++round) {
        auto a = pool.acquire();
        auto b = pool.acquire();
    }
    auto held = pool.acquire();
    held->value = 7;
    EXPECT_EQ(pool.trimUnused(), 3u) << "two were taken in this round, one of them still out";
    EXPECT_EQ(pool.freeCount(), 1u);
    EXPECT_EQ(pool.createdCount(), 2u);
    EXPECT_EQ(Item::alive, 2);
    EXPECT_EQ(held->value, 7);
    held.reset();
    EXPECT_EQ(pool.trimUnused(), 1u) << "the one free at the last trim was not taken since";
    EXPECT_EQ(pool.freeCount(), 1u);
    EXPECT_EQ(pool.trimUnused(), 1u);
    EXPECT_EQ(pool.createdCount(), 0u);
}

TYPED_TEST(PoolKinds, LastReturnedIsHandedOutFirst)
{
    TypeParam pool;
    auto a = pool.acquire();
    auto b = pool.acquire();
    Item* rawA = a.get();
    Item* rawB = b.get();
    a.reset();
    b.reset();
    EXPECT_EQ(pool.acquire().get(), rawB);  // goes back at once, and is on top again
    auto first = pool.acquire();
    auto second = pool.acquire();
    EXPECT_EQ(first.get(), rawB);
    EXPECT_EQ(second.get(), rawA);
}

TYPED_TEST(PoolKinds, InitialObjectsAreMadeUpFront)
{
    TypeParam pool(10);
    EXPECT_EQ(pool.createdCount(), 10u);
    EXPECT_EQ(Item::alive, 10);
    std::vector<typename TypeParam::Pointer> out;
    for (int i = 0; i < 10; ++i) {
        out.push_back(pool.acquire());
    }
    EXPECT_EQ(pool.createdCount(), 10u);
    out.push_back(pool.acquire());
    EXPECT_EQ(pool.createdCount(), 11u);
}

TYPED_TEST(PoolKinds, ExhaustedPoolGivesAnEmptyPointer)
{
    TypeParam pool(0, 2);
    auto a = pool.acquire();
    auto b = pool.acquire();
    Item* rawB = b.get();
    {
        auto none = pool.acquire();
        EXPECT_FALSE(none);
        EXPECT_EQ(pool.createdCount(), 2u);
    }
    EXPECT_EQ(pool.freeCount(), 0u) << "the empty pointer went without touching the pool";
    b.reset();
    EXPECT_EQ(pool.acquire().get(), rawB);
    EXPECT_EQ(pool.createdCount(), 2u);
}

TYPED_TEST(PoolKinds, InitialCountStopsAtTheMaximum)
{
    TypeParam pool(5, 3);
    EXPECT_EQ(pool.createdCount(), 3u);
    EXPECT_EQ(pool.freeCount(), 3u);
}

TYPED_TEST(PoolKinds, SharedOwnersReturnTheObjectOnceWhenTheLastGoes)
{
    TypeParam pool;
    std::shared_ptr<Item> first = pool.acquire();
    std::shared_ptr<Item> second = first;
    std::shared_ptr<Item> third = second;
    first.reset();
    second.reset();
    EXPECT_EQ(pool.freeCount(), 0u);
    third.reset();
    EXPECT_EQ(pool.freeCount(), 1u);
    EXPECT_EQ(pool.createdCount(), 1u);
}

TYPED_TEST(PoolKinds, DestroyingThePoolDeletesOnlyItsFreeObjects)
{
    auto pool = std::make_unique<TypeParam>(3);
    auto out = pool->acquire();
    out->value = 5;
    pool.reset();
    EXPECT_EQ(Item::alive, 1) << "the object that is out survives its pool";
    EXPECT_EQ(out->value, 5);
}

TYPED_TEST(PoolKinds, ObjectComingBackAfterItsPoolIsGoneIsDeleted)
{
    auto pool = std::make_unique<TypeParam>();
    auto unique = pool->acquire();
    std::shared_ptr<Item> shared = pool->acquire();
    pool.reset();
    unique.reset();  // under the address sanitizer, touching the freed pool would be reported here
    shared.reset();
    EXPECT_EQ(Item::alive, 0);
}

// An object given back keeps the pool's link alive for the next one to take it: one handed out again
// and again, then still out when its pool goes, comes back to a link that is still there and is deleted.
TYPED_TEST(PoolKinds, ObjectHandedOutAgainOutlivesItsPool)
{
    auto pool = std::make_unique<TypeParam>();
    for (int round = 0; round < 3; ++round) {
        pool->acquire().reset();
    }
    auto again = pool->acquire();
    auto fresh = pool->acquire();
    std::shared_ptr<Item> shared = pool->acquire();
    shared.reset();
    shared = pool->acquire();
    pool.reset();
    again.reset();  // under the address sanitizer, a link freed too early would be reported here
    shared.reset();
    fresh.reset();
    EXPECT_EQ(Item::alive, 0);
}

using PoolDeleter = PoolFixture;

TEST_F(PoolDeleter, WithoutAPoolItDeletesAndIgnoresNull)
{
    ryx::DefaultPoolDeleter<Item> deleter;
    EXPECT_EQ(deleter.pool(), nullptr);
    deleter(new Item);
    EXPECT_EQ(Item::alive, 0);
    deleter(nullptr);
    std::unique_ptr<Item, ryx::DefaultPoolDeleter<Item>> foreign(new Item);
    foreign.reset();
    EXPECT_EQ(Item::alive, 0);
}

TEST_F(PoolDeleter, NamesItsPoolUntilThePoolIsGone)
{
    auto pool = std::make_unique<LockedPool>();
    auto item = pool->acquire();
    EXPECT_EQ(item.get_deleter().pool(), pool.get());
    pool.reset();
    EXPECT_EQ(item.get_deleter().pool(), nullptr);
}

TEST_F(PoolDeleter, CanBeHandedOnAsAFunction)
{
    LockedPool pool;
    auto item = pool.acquire();
    std::unique_ptr<Item, std::function<void(Item*)>> handedOn(item.release(), item.get_deleter());
    handedOn.reset();
    EXPECT_EQ(pool.freeCount(), 1u);
}

TEST_F(PoolDeleter, AMovedFromPointerNeverGivesItsObjectsReferenceBack)
{
    auto pool = std::make_unique<LockedPool>();
    auto first = pool->acquire();
    auto moved = std::move(first);
    first.reset(new Item);  // a stranger for the moved-from pointer: deleted, not pushed into the pool
    first.reset();
    EXPECT_EQ(pool->freeCount(), 0u);
    EXPECT_EQ(Item::alive, 1);
    LockedPool::Pointer assigned;
    assigned = std::move(moved);
    moved.reset(new Item);
    moved.reset();
    EXPECT_EQ(pool->freeCount(), 0u);
    assigned.reset();
    EXPECT_EQ(pool->freeCount(), 1u);
    // One reference per object out: the pool can go now and take its link with it.
    pool.reset();
    EXPECT_EQ(Item::alive, 0);
}

TEST_F(PoolDeleter, ASpentDeleterDeletesWhatItIsGivenNext)
{
    LockedPool pool;
    auto item = pool.acquire();
    item.reset(new Item);  // the pooled object goes back; the stranger is not adopted
    EXPECT_EQ(pool.freeCount(), 1u);
    item.reset();
    EXPECT_EQ(pool.freeCount(), 1u);
    EXPECT_EQ(Item::alive, 1);
}

using FunctionPool = ItemPool<FunctionDeleter, ryx::MutexLockPolicy>;
using PoolCreatePtr = PoolFixture;

TEST_F(PoolCreatePtr, WrapsAnyObjectForThisPool)
{
    FunctionPool pool;
    {
        auto wrapped = pool.create_ptr(new Item);
        wrapped->value = 9;
    }
    EXPECT_EQ(pool.freeCount(), 1u);
    EXPECT_EQ(pool.createdCount(), 0u) << "adopted, not created";
    auto again = pool.acquire();
    EXPECT_EQ(again->value, 0);
    EXPECT_EQ(pool.createdCount(), 0u);
}

TEST_F(PoolCreatePtr, EmptyDeleterDoesNothing)
{
    auto deleter = FunctionPool::get_empty_deleter();
    Item item;
    deleter(&item);
    deleter(nullptr);
    EXPECT_EQ(Item::alive, 1);
}

// Stream pools as the network code builds them.

using ResettingStreamPool =
    ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, std::function<void(TRyxMemoryStream*)>,
              RyxMemoryStreamResetPolicy, ryx::MutexLockPolicy>;
using PlainStreamPool =
    ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, ryx::DefaultPoolDeleter<TRyxMemoryStream>,
              ryx::NoOpResetPolicy<TRyxMemoryStream>, ryx::NoLockPolicy>;

TEST(PoolStreams, ResetPolicyEmptiesAndKeepsTheBuffer)
{
    ResettingStreamPool pool;
    const char* buffer = nullptr;
    {
        auto stream = pool.acquire();
        std::string data(3000, 'x');
        stream->write(data.data(), 3000);
        buffer = stream->memory();
    }
    auto stream = pool.acquire();
    EXPECT_EQ(stream->size(), 0u);
    EXPECT_EQ(stream->position(), 0u);
    EXPECT_EQ(stream->capacity(), 3072u);
    EXPECT_EQ(stream->memory(), buffer);
}

TEST(PoolStreams, NoOpResetReturnsTheStreamAsItWasLeft)
{
    PlainStreamPool pool;
    {
        auto stream = pool.acquire();
        stream->write("abc", 3);
        stream->seek(1);
    }
    auto stream = pool.acquire();
    EXPECT_EQ(stream->size(), 3u);
    EXPECT_EQ(stream->position(), 1u);
}

// A packet on a pooled stream, shaped as the packet pool of the network layer: the packet's init policy
// holds the stream pool and builds each packet on a stream taken from it.
struct FakePacket {
    explicit FakePacket(ResettingStreamPool::Pointer buffer) : stream(std::move(buffer)) {}
    ResettingStreamPool::Pointer stream;
    int items = 0;
};

struct FakePacketInitPolicy {
    ResettingStreamPool* streams = nullptr;
    FakePacket* create() const { return new FakePacket(streams->acquire()); }
};

struct FakePacketResetPolicy {
    void reset(FakePacket* packet) const
    {
        packet->items = 0;
        if (packet->stream) {
            packet->stream->setSize(0, true);
        }
    }
};

using PacketPool = ryx::Pool<FakePacket, FakePacketInitPolicy, ryx::DefaultPoolDeleter<FakePacket>,
                             FakePacketResetPolicy, ryx::MutexLockPolicy>;

TEST(PoolPackets, PacketsAreBuiltOnPooledStreamsAndGiveThemBack)
{
    ResettingStreamPool streams;
    {
        PacketPool packets(2, SIZE_MAX, FakePacketInitPolicy{&streams});
        EXPECT_EQ(streams.createdCount(), 2u);
        EXPECT_EQ(streams.freeCount(), 0u);
        {
            auto packet = packets.acquire();
            packet->items = 3;
            packet->stream->write("payload", 7);
        }
        auto packet = packets.acquire();
        EXPECT_EQ(packet->items, 0);
        EXPECT_EQ(packet->stream->size(), 0u);
        EXPECT_EQ(streams.createdCount(), 2u);
    }
    // The packets went with their pool and gave their streams back, emptied.
    EXPECT_EQ(streams.freeCount(), 2u);
    EXPECT_EQ(streams.acquire()->size(), 0u);
}

// Streams and packets that count themselves, to see which are deleted and which are kept.
struct CountedStream : TRyxMemoryStream {
    static inline int alive = 0;
    CountedStream() { ++alive; }
    ~CountedStream() override { --alive; }
};
using CountedStreamPool =
    ryx::Pool<CountedStream, ryx::DefaultInitPolicy<CountedStream>, std::function<void(CountedStream*)>,
              ryx::NoOpResetPolicy<CountedStream>, ryx::MutexLockPolicy>;

struct CountedPacket {
    static inline int alive = 0;
    explicit CountedPacket(CountedStreamPool::Pointer buffer) : stream(std::move(buffer)) { ++alive; }
    ~CountedPacket() { --alive; }
    CountedStreamPool::Pointer stream;
};

struct CountedPacketInitPolicy {
    CountedStreamPool* streams = nullptr;
    CountedPacket* create() const { return new CountedPacket(streams->acquire()); }
};

using CountedPacketPool = ryx::Pool<CountedPacket, CountedPacketInitPolicy, ryx::DefaultPoolDeleter<CountedPacket>,
                                    ryx::NoOpResetPolicy<CountedPacket>, ryx::MutexLockPolicy>;

TEST(PoolPackets, PacketOutlivingBothPoolsIsDeletedWithItsStream)
{
    auto streams = std::make_unique<CountedStreamPool>();
    auto packets = std::make_unique<CountedPacketPool>(0, SIZE_MAX, CountedPacketInitPolicy{streams.get()});
    auto kept = packets->acquire();
    packets->acquire().reset();  // one packet on the free list, with its stream
    EXPECT_EQ(CountedPacket::alive, 2);
    EXPECT_EQ(CountedStream::alive, 2);
    packets.reset();
    streams.reset();
    // The pools took their free objects with them, not the packet that is still out.
    EXPECT_EQ(CountedPacket::alive, 1);
    EXPECT_EQ(CountedStream::alive, 1);
    ASSERT_NE(kept->stream, nullptr);
    kept.reset();
    EXPECT_EQ(CountedPacket::alive, 0) << "a packet coming back to a gone pool is deleted";
    EXPECT_EQ(CountedStream::alive, 0) << "and so is its stream";
}

// Analytics data and their viewers: a virtual reset reached through the base class.
struct FakeProcessData {
    virtual ~FakeProcessData() = default;
    virtual void reset()
    {
        objects.clear();
        valid = false;
    }
    std::vector<int> objects;
    bool valid = false;
};

struct FakeDataViewer : FakeProcessData {
    void reset() override
    {
        FakeProcessData::reset();
        label.clear();
    }
    std::string label;
};

struct FakeProcessDataResetPolicy {
    void reset(FakeProcessData* data) const { data->reset(); }
};

TEST(PoolVirtualReset, ViewerIsResetThroughItsBaseClass)
{
    ryx::Pool<FakeDataViewer, ryx::DefaultInitPolicy<FakeDataViewer>, ryx::DefaultPoolDeleter<FakeDataViewer>,
              FakeProcessDataResetPolicy, ryx::MutexLockPolicy>
        pool;
    {
        std::shared_ptr<FakeDataViewer> viewer = pool.acquire();
        viewer->objects = {1, 2, 3};
        viewer->valid = true;
        viewer->label = "car";
    }
    auto viewer = pool.acquire();
    EXPECT_TRUE(viewer->objects.empty());
    EXPECT_FALSE(viewer->valid);
    EXPECT_TRUE(viewer->label.empty());
}

// Lock and creation failures, and where the reset runs.

struct ProbeLock {
    static thread_local bool held;
    static bool failNext;
    void lock()
    {
        if (failNext) {
            failNext = false;
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        }
        held = true;
    }
    void unlock() { held = false; }
};
thread_local bool ProbeLock::held = false;
bool ProbeLock::failNext = false;

struct ProbeResetPolicy {
    static int calls;
    static int callsUnderLock;
    void reset(Item*) const
    {
        ++calls;
        callsUnderLock += ProbeLock::held ? 1 : 0;
    }
};
int ProbeResetPolicy::calls = 0;
int ProbeResetPolicy::callsUnderLock = 0;

struct FailingInit {
    bool* fail;
    Item* create() const
    {
        if (*fail) {
            throw std::runtime_error("cannot make it");
        }
        return new Item;
    }
};

using ProbePool = ryx::Pool<Item, FailingInit, ryx::DefaultPoolDeleter<Item>, ProbeResetPolicy, ProbeLock>;

struct PoolFailures : ::testing::Test {
    bool failCreate = false;
    ProbePool pool{0, SIZE_MAX, FailingInit{&failCreate}};
    void SetUp() override
    {
        ProbeLock::failNext = false;
        ProbeResetPolicy::calls = 0;
        ProbeResetPolicy::callsUnderLock = 0;
    }
};

TEST_F(PoolFailures, ResetRunsOutsideTheLock)
{
    pool.acquire().reset();
    EXPECT_EQ(ProbeResetPolicy::calls, 1);
    EXPECT_EQ(ProbeResetPolicy::callsUnderLock, 0);
}

TEST_F(PoolFailures, FailingLockThrowsAndLeavesThePoolUnchanged)
{
    auto item = pool.acquire();
    ProbeLock::failNext = true;
    EXPECT_THROW(pool.acquire(), std::system_error);
    EXPECT_EQ(pool.createdCount(), 1u);
    EXPECT_EQ(pool.freeCount(), 0u);
    ProbeLock::failNext = true;
    EXPECT_THROW(pool.release(item.get()), std::system_error);
    EXPECT_EQ(pool.freeCount(), 0u);
}

TEST_F(PoolFailures, FailingCreationPassesTheExceptionOnAndReleasesTheLock)
{
    failCreate = true;
    EXPECT_THROW(pool.acquire(), std::runtime_error);
    EXPECT_FALSE(ProbeLock::held);
    EXPECT_EQ(pool.createdCount(), 0u);
    failCreate = false;
    EXPECT_TRUE(pool.acquire());
    EXPECT_EQ(pool.createdCount(), 1u);
}

TEST(PoolConstruction, FailingCreationOfInitialObjectsLeavesNothingBehind)
{
    struct FailsOnThird {
        std::shared_ptr<int> made = std::make_shared<int>(0);
        Item* create() const
        {
            if (++*made == 3) {
                throw std::runtime_error("third");
            }
            return new Item;
        }
    };
    Item::alive = 0;
    using Failing = ryx::Pool<Item, FailsOnThird, ryx::DefaultPoolDeleter<Item>, ItemResetPolicy, ryx::NoLockPolicy>;
    EXPECT_THROW(Failing pool(5), std::runtime_error);
    EXPECT_EQ(Item::alive, 0);
}

// Threads.

// The lock of each part of a free list: threads that find it held sleep until it is let go, and only one
// holds it at a time. The holder gives up its core inside, so the others find it held and go to sleep
// rather than only meeting it free; a wake-up that went missing would leave a thread asleep for good.
TEST(PoolLockPolicy, ThreadsThatFindItHeldSleepAndEachHoldsItAlone)
{
    ryx::MutexLockPolicy lock;
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    int counter = 0;  // Guarded by lock.
    int overlaps = 0;  // Guarded by lock.
    std::atomic<int> inside{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Half the threads try first, as a pool does for a thread's own part.
                if (t % 2 == 0 || !lock.try_lock()) {
                    lock.lock();
                }
                if (inside.fetch_add(1) != 0) {
                    ++overlaps;
                }
                const int seen = counter;
                std::this_thread::yield();
                counter = seen + 1;
                inside.fetch_sub(1);
                lock.unlock();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(counter, kThreads * kRounds);
    EXPECT_TRUE(lock.try_lock()) << "let go at the end";
    lock.unlock();
}

using PoolThreads = PoolFixture;

// Several threads take and give back objects at once; each object must be with one user at a time,
// and at the end every object the pool made is back on its free list.
TEST_F(PoolThreads, LockedPoolHandsEachObjectToOneThreadAtATime)
{
    LockedPool pool;
    constexpr int kThreads = 8;
    constexpr int kRounds = 5000;
    constexpr int kHeld = 3;
    std::atomic<int> doubleHandOuts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pool, &doubleHandOuts, t] {
            for (int round = 0; round < kRounds; ++round) {
                LockedPool::Pointer held[kHeld];
                const int count = 1 + (round + t) % kHeld;
                for (int i = 0; i < count; ++i) {
                    held[i] = pool.acquire();
                    if (held[i]->out.exchange(true)) {
                        ++doubleHandOuts;
                    }
                    held[i]->value = t;
                }
                for (int i = 0; i < count; ++i) {
                    if (held[i]->value != t) {
                        ++doubleHandOuts;
                    }
                    held[i]->out = false;
                    held[i].reset();
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(doubleHandOuts, 0);
    EXPECT_LE(pool.createdCount(), static_cast<size_t>(kThreads * kHeld));
    EXPECT_EQ(pool.freeCount(), pool.createdCount());
    std::set<Item*> distinct;
    std::vector<LockedPool::Pointer> all;
    const size_t created = pool.createdCount();
    for (size_t i = 0; i < created; ++i) {
        all.push_back(pool.acquire());
        distinct.insert(all.back().get());
    }
    EXPECT_EQ(distinct.size(), created) << "no object sits on the free list twice";
    EXPECT_EQ(pool.createdCount(), created);
}

// Objects given back on one thread, more than the free list keeps for that thread, are taken on another:
// the bounded pool finds every one of them instead of making new ones or coming up empty.
TEST_F(PoolThreads, ObjectsGivenBackOnOneThreadAreTakenOnAnother)
{
    constexpr size_t kObjects = 40;
    LockedPool pool(0, kObjects);
    std::vector<LockedPool::Pointer> out;
    std::set<Item*> made;
    for (size_t i = 0; i < kObjects; ++i) {
        out.push_back(pool.acquire());
        made.insert(out.back().get());
    }
    std::thread([&out] { out.clear(); }).join();
    EXPECT_EQ(pool.freeCount(), kObjects);
    std::set<Item*> taken;
    for (size_t i = 0; i < kObjects; ++i) {
        out.push_back(pool.acquire());
        ASSERT_TRUE(out.back()) << "a free object was overlooked";
        taken.insert(out.back().get());
    }
    EXPECT_EQ(taken, made);
    EXPECT_EQ(pool.createdCount(), kObjects);
    EXPECT_EQ(pool.freeCount(), 0u);
}

// Objects come back on other threads while their pool is being destroyed: each is either put back in
// time (and deleted with the pool) or deleted by its deleter; none is lost or touched after free.
TEST_F(PoolThreads, ObjectsReturnedWhileThePoolIsDestroyedAreDeleted)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        auto pool = std::make_unique<LockedPool>();
        constexpr int kThreads = 4;
        std::vector<LockedPool::Pointer> held;
        for (int i = 0; i < kThreads * 4; ++i) {
            held.push_back(pool->acquire());
        }
        std::mutex mutex;
        std::condition_variable go;
        bool started = false;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            std::vector<LockedPool::Pointer> mine;
            for (int i = 0; i < 4; ++i) {
                mine.push_back(std::move(held[t * 4 + i]));
            }
            threads.emplace_back([&, mine = std::move(mine)]() mutable {
                std::unique_lock<std::mutex> lock(mutex);
                go.wait(lock, [&] { return started; });
                lock.unlock();
                mine.clear();
            });
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            started = true;
        }
        go.notify_all();
        pool.reset();
        for (auto& thread : threads) {
            thread.join();
        }
        ASSERT_EQ(Item::alive, 0);
    }
}

// A block cache outlives its owners while any pointer made with it is alive, and reuses the blocks freed: also
// when the pointers go on other threads, in any order.
TEST(SharedBlockCache, LivesWhileItsBlocksAreOutAndReusesThem)
{
    auto cache = std::make_shared<ryx::SharedBlockCache>();
    const std::weak_ptr<ryx::SharedBlockCache> watched = cache;
    const auto make = [&cache](int value) {
        return std::shared_ptr<int>(new int(value), std::default_delete<int>(), ryx::SharedBlockAllocator<int>(cache));
    };
    std::shared_ptr<int> first = make(1);
    first.reset();
    EXPECT_EQ(cache->freeCount(), 1u);
    EXPECT_EQ(cache->outstandingCount(), 0u);
    std::vector<std::shared_ptr<int>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(make(i));
    }
    EXPECT_EQ(cache->freeCount(), 0u) << "the freed block is handed out again";
    EXPECT_EQ(cache->outstandingCount(), 8u);

    cache.reset();
    ASSERT_FALSE(watched.expired()) << "blocks are out";
    std::vector<std::thread> releasers;
    for (size_t i = 1; i < held.size(); ++i) {
        releasers.emplace_back([pointer = std::move(held[i])]() mutable { pointer.reset(); });
    }
    for (std::thread& releaser : releasers) {
        releaser.join();
    }
    ASSERT_FALSE(watched.expired()) << "one block is still out";
    EXPECT_EQ(*held[0], 0);
    held[0].reset();
    EXPECT_TRUE(watched.expired()) << "the last block took the cache with it";
}

// An object shared with its control block in its own room goes back to its pool, reset, only once the last
// shared and weak pointer let go of it (on whichever thread), and is handed out again with a new block in the
// same room; one still out when its pool goes is deleted when it is let go.
struct EmbeddedItem : ryx::EmbeddedSharedBlock {
    EmbeddedItem() { ++alive; }
    ~EmbeddedItem() { --alive; }
    EmbeddedItem(const EmbeddedItem&) = delete;
    EmbeddedItem& operator=(const EmbeddedItem&) = delete;
    int value = 0;
    static inline int alive = 0;
};
struct EmbeddedItemReset {
    void reset(EmbeddedItem* item) const { item->value = 0; }
};
using EmbeddedItemPool = ryx::Pool<EmbeddedItem, ryx::DefaultInitPolicy<EmbeddedItem>,
                                   ryx::DefaultPoolDeleter<EmbeddedItem>, EmbeddedItemReset, ryx::MutexLockPolicy>;

TEST(EmbeddedSharedBlock, TheObjectGoesBackAfterItsLastSharedAndWeakHolder)
{
    EmbeddedItemPool pool;
    std::shared_ptr<EmbeddedItem> shared = ryx::shareEmbedded(pool.acquire());
    ASSERT_TRUE(shared);
    EmbeddedItem* const first = shared.get();
    shared->value = 7;
    std::weak_ptr<EmbeddedItem> watched = shared;
    std::shared_ptr<EmbeddedItem> copy = shared;
    shared.reset();
    EXPECT_EQ(pool.freeCount(), 0u);
    std::thread([held = std::move(copy)]() mutable { held.reset(); }).join();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(pool.freeCount(), 0u) << "a weak pointer still holds the block in the object";
    watched.reset();
    EXPECT_EQ(pool.freeCount(), 1u);

    for (int round = 0; round < 3; ++round) {
        std::shared_ptr<EmbeddedItem> again = ryx::shareEmbedded(pool.acquire());
        EXPECT_EQ(again.get(), first) << round;
        EXPECT_EQ(again->value, 0) << "reset on its way back";
        again->value = round + 1;
        EXPECT_EQ(again.use_count(), 1);
    }
    EXPECT_EQ(pool.createdCount(), 1u);
    EXPECT_EQ(EmbeddedItem::alive, 1);
    EXPECT_FALSE(ryx::shareEmbedded(EmbeddedItemPool::Pointer()));
}

TEST(EmbeddedSharedBlock, AnObjectThatOutlivesItsPoolIsDeletedWhenLetGo)
{
    std::shared_ptr<EmbeddedItem> outliving;
    {
        EmbeddedItemPool pool;
        outliving = ryx::shareEmbedded(pool.acquire());
        outliving->value = 3;
    }
    EXPECT_EQ(EmbeddedItem::alive, 1);
    EXPECT_EQ(outliving->value, 3);
    outliving.reset();
    EXPECT_EQ(EmbeddedItem::alive, 0);
}

}  // namespace
