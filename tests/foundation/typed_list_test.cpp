/*
 * Checks a pointer list that may own its objects, and its two variants that carry a lock. Most
 * single-threaded tests store objects whose destructors write their ids to a vector, so a test can
 * tell what was deleted and in which order. The fixture connects that vector before a test body
 * and disconnects it afterwards. The threaded tests store plain int pointers in non-owning lists
 * and take the list's lock themselves around each group of calls.
 */
#include "common/base/lists/typed_list.h"
#include "common/base/threads/thread_locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the order in which objects are deleted.
struct Tracked {
    // Shared by all objects; while it is null, destructors record nothing.
    static std::vector<int>* deleted;
    explicit Tracked(int id) : id(id) {}
    // Runs for local objects as well as for those a list deletes, so tests check the record before
    // their own locals go out of scope.
    virtual ~Tracked()
    {
        if (deleted) {
            deleted->push_back(id);
        }
    }
    int id;
};
std::vector<int>* Tracked::deleted = nullptr;

// Each test gets a new fixture and so an empty record. Locals of a test body die before TearDown
// and still write to a live vector; clearing the pointer then keeps later destructors from
// reaching a dead one.
struct TypedListTest : ::testing::Test {
    std::vector<int> deletions;
    void SetUp() override { Tracked::deleted = &deletions; }
    void TearDown() override { Tracked::deleted = nullptr; }
};

using List = kova::TypedList<Tracked*>;

TEST_F(TypedListTest, IndexOfFindsTheFirstSlot)
{
    List list(false);
    Tracked a(1), b(2);
    EXPECT_EQ(list.IndexOf(&a), -1);
    list.Add(&b);
    list.Add(nullptr);
    list.Add(&a);
    list.Add(&b);
    list.Add(&b);
    list.Add(&a);
    // The slots are b, null, a, b, b, a, so a stands at 2 and 5 and the lower index wins. Null is
    // looked up like any other pointer.
    EXPECT_EQ(list.IndexOf(&a), 2);
    EXPECT_EQ(list.IndexOf(nullptr), 1);
    EXPECT_EQ(list.Count(), 6);
}

TEST_F(TypedListTest, RemoveOfAMissingPointerChangesAndDeletesNothing)
{
    List list(true);
    list.Add(new Tracked(1));
    // A local object on purpose: a list that deleted it would also show up in the record.
    Tracked outsider(9);
    list.Remove(&outsider);
    EXPECT_EQ(list.Count(), 1);
    // Checked while the list is alive, because its destructor will record id 1.
    EXPECT_TRUE(deletions.empty());
}

TEST_F(TypedListTest, RemoveTakesOnlyTheFirstOccurrence)
{
    List list(false);
    Tracked a(1), b(2);
    list.Add(&a);
    list.Add(&b);
    list.Add(&a);
    list.Remove(&a);
    // ASSERT protects the two index accesses below from a list that is too short.
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], &b);
    EXPECT_EQ(list[1], &a);
}

TEST_F(TypedListTest, OwningListDeletesWhatLeavesIt)
{
    List list(true);
    Tracked* one = new Tracked(1);
    list.Add(one);
    list.Add(new Tracked(2));
    list.Add(new Tracked(3));
    list.Add(new Tracked(4));
    // The list deletes the object here, so `one` must not be used afterwards. Positions shift
    // down: Delete(0) then hits 2, and DeleteLast hits 4.
    list.Remove(one);
    list.Delete(0);  // 2
    list.DeleteLast();  // 4
    EXPECT_EQ(deletions, (std::vector<int>{1, 2, 4}));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0]->id, 3);
}

// Each way out of an owning list meets a null slot: Remove, Delete, DeleteLast and finally Clear.
TEST_F(TypedListTest, NullSlotsAreErasedWithoutDeleting)
{
    List list(true);
    list.Add(nullptr);
    list.Add(nullptr);
    list.Add(nullptr);
    list.Remove(nullptr);
    list.Delete(0);
    list.DeleteLast();
    EXPECT_EQ(list.Count(), 0);
    list.Add(nullptr);
    list.Clear();
    EXPECT_TRUE(deletions.empty());
}

TEST_F(TypedListTest, NonOwningListNeverDeletes)
{
    Tracked a(1), b(2), c(3), d(4);
    {
        List list(false);
        // The object a is added twice, which only a non-owning list can hold without deleting it
        // twice. Remove, Delete(0) and DeleteLast leave c and d.
        for (Tracked* t : {&a, &b, &c, &d, &a}) {
            list.Add(t);
        }
        list.Remove(&a);
        list.Delete(0);
        list.DeleteLast();
        EXPECT_EQ(list.Count(), 2);
        list.Clear();
        // Leaves one pointer in the list, so that its destructor is tested with content too.
        list.Add(&d);
    }
    EXPECT_TRUE(deletions.empty());
    EXPECT_EQ(a.id + b.id + c.id + d.id, 10) << "the objects stay usable";
}

struct IndexCase {
    const char* name;
    int index;
    std::vector<int> afterInsert;  // ids after Insert(index, 9) on [1, 2, 3]
    std::vector<int> afterDelete;  // ids after Delete(index) on [1, 2, 3]
};

// Uses WithParamInterface because TestWithParam would bring in a second ::testing::Test base
// beside the fixture's.
class TypedListIndexes : public TypedListTest, public ::testing::WithParamInterface<IndexCase> {};

// Insert accepts 0 up to and including Count, where it appends; Delete accepts only indexes below
// Count. Other indexes change nothing. With three items, index 3 inserts at the end but deletes
// nothing.
TEST_P(TypedListIndexes, InsertAndDeleteKeepWithinTheList)
{
    const IndexCase& c = GetParam();
    Tracked one(1), two(2), three(3), nine(9);
    auto ids = [](const List& list) {
        std::vector<int> out;
        for (Tracked* t : list) {
            out.push_back(t->id);
        }
        return out;
    };
    // Two lists, so that the insertion does not shift what Delete sees. Neither owns its items, so
    // they can share the same local objects.
    List inserted(false);
    List deleted(false);
    for (Tracked* t : {&one, &two, &three}) {
        inserted.Add(t);
        deleted.Add(t);
    }
    inserted.Insert(c.index, &nine);
    deleted.Delete(c.index);
    EXPECT_EQ(ids(inserted), c.afterInsert);
    EXPECT_EQ(ids(deleted), c.afterDelete);
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedListIndexes,
                         ::testing::Values(IndexCase{"First", 0, {9, 1, 2, 3}, {2, 3}},
                                           IndexCase{"Middle", 1, {1, 9, 2, 3}, {1, 3}},
                                           IndexCase{"Last", 2, {1, 2, 9, 3}, {1, 2}},
                                           IndexCase{"Count", 3, {1, 2, 3, 9}, {1, 2, 3}},
                                           IndexCase{"BeyondCount", 4, {1, 2, 3}, {1, 2, 3}},
                                           IndexCase{"Negative", -1, {1, 2, 3}, {1, 2, 3}}),
                         [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST_F(TypedListTest, DeleteLastOnAnEmptyListDoesNothing)
{
    List list(true);
    list.DeleteLast();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(TypedListTest, DestroyingAnOwningListDeletesInIndexOrder)
{
    {
        List list(true);
        list.Add(new Tracked(0));
        list.Add(nullptr);
        list.Add(new Tracked(1));
        list.Add(new Tracked(2));
    }
    EXPECT_EQ(deletions, (std::vector<int>{0, 1, 2}));
}

TEST_F(TypedListTest, LockedListsDeleteTheirObjectsToo)
{
    {
        kova::TSafeTypedList<Tracked*> safe(true);
        safe.Add(new Tracked(1));
        kova::TSharedSafeTypedList<Tracked*> shared(true);
        shared.Add(new Tracked(2));
        kova::TSafeTypedList<Tracked*> notOwning(false);
        // Declared after the list that points to it, so it dies first. That list then holds a
        // dangling pointer, which is harmless only because a non-owning list does not delete it.
        Tracked kept(3);
        notOwning.Add(&kept);
        ASSERT_TRUE(safe.lock);
        ASSERT_TRUE(shared.lock);
    }
    // Locals are destroyed in reverse order: kept records 3, then shared deletes 2, then safe
    // deletes 1.
    EXPECT_EQ(deletions, (std::vector<int>{3, 2, 1}));  // `kept` leaves its scope first
}

TEST_F(TypedListTest, ClearKeepsTheStorage)
{
    List list(true);
    for (int i = 0; i < 100; ++i) {
        list.Add(new Tracked(i));
    }
    // Address and capacity are noted before Clear. An Add afterwards must land in the same buffer,
    // without a new allocation.
    const Tracked* const* storage = list.data();
    const size_t capacity = list.capacity();
    list.Clear();
    EXPECT_EQ(deletions.size(), 100u);
    EXPECT_EQ(list.capacity(), capacity);
    list.Add(new Tracked(100));
    EXPECT_EQ(list.data(), storage);
}

// A derived list destroyed through its base: the derived part goes too (the address sanitizer would
// report its text as leaked otherwise).
struct NamedList : List {
    // The 200 characters are more than usual string implementations keep inside the object, so the
    // text lives on the heap and a skipped destructor would leak it.
    NamedList() : List(true), name(200, 'n') {}
    std::string name;
};

TEST_F(TypedListTest, DerivedListIsDestroyedThroughItsBase)
{
    std::unique_ptr<List> list = std::make_unique<NamedList>();
    list->Add(new Tracked(5));
    // Deletes a NamedList through a List pointer, which is only defined if the base has a virtual
    // destructor.
    list.reset();
    EXPECT_EQ(deletions, std::vector<int>{5});
}

// Threads.

// Producers add under the mutex; consumers take the first item off a non-owning queue under the mutex
// and use it outside. Every item is taken exactly once.
TEST(TypedListThreads, SafeListServesAsAQueue)
{
    constexpr int kProducers = 4;
    constexpr int kConsumers = 3;
    constexpr int kPerProducer = 2000;
    constexpr int kTotal = kProducers * kPerProducer;
    // The values are never used; the address of an item is its identity, and its offset gives the
    // slot in taken.
    std::vector<int> items(kTotal);
    std::vector<std::atomic<int>> taken(kTotal);
    kova::TSafeTypedList<int*> queue(false);
    // The _any form is needed because std::condition_variable accepts only a
    // std::unique_lock<std::mutex>.
    std::condition_variable_any changed;  // waits on the list's own TMutex
    // Guarded by the queue's lock, like the queue itself.
    int consumed = 0;

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i) {
                // Each producer has its own slice: producer 1 with i = 5 adds item 2005.
                int* item = &items[static_cast<size_t>(p * kPerProducer + i)];
                queue.lock->lock();
                queue.Add(item);
                queue.lock->unlock();
                changed.notify_one();
            }
        });
    }
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&] {
            for (;;) {
                queue.lock->lock();
                // The wait gives up the lock while sleeping and holds it again on return. It ends
                // when there is work or when all items have been taken.
                changed.wait(*queue.lock, [&] { return queue.Count() > 0 || consumed == kTotal; });
                // An empty queue at this point means that everything was consumed, since the wait
                // ends for no other reason.
                if (queue.Count() == 0) {
                    queue.lock->unlock();
                    changed.notify_all();
                    return;
                }
                int* item = queue[0];
                queue.Delete(0);
                // Decided under the lock, so exactly one consumer sees the total reached.
                const bool last = ++consumed == kTotal;
                queue.lock->unlock();
                taken[static_cast<size_t>(item - items.data())]++;
                if (last) {
                    // Wakes consumers that sleep on an empty queue; no producer will notify again,
                    // and without this they would wait forever.
                    changed.notify_all();
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    int wrong = 0;
    for (auto& count : taken) {
        // Counts items that were lost as well as items taken twice.
        wrong += count != 1 ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(queue.Count(), 0);
}

// Writers add and remove items in pairs under the exclusive lock; readers under the shared lock must
// never see half a pair.
TEST(TypedListThreads, SharedSafeListReadersSeeWholeChanges)
{
    kova::TSharedSafeTypedList<int*> list(false);
    std::vector<int> values(64);
    std::atomic<bool> writersDone{false};
    std::atomic<int> tornReads{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 2; ++w) {
        threads.emplace_back([&, w] {
            for (int round = 0; round < 3000; ++round) {
                // Writer 0 starts at value 0 and writer 1 at value 32. They may meet on the same
                // value, but each adds and removes two copies, so the number of copies stays even.
                int* a = &values[static_cast<size_t>((w * 32 + round) % 64)];
                {
                    kova::TWriteLocker writer(*list.lock);
                    list.Add(a);
                    list.Add(a);
                }
                // Between the two locked sections readers may see the complete pair.
                kova::TRelockableWriteLocker writer(*list.lock);
                list.Remove(a);
                list.Remove(a);
                writer.unlock();
            }
        });
    }
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&] {
            // At least 100 reads are required, so the test cannot pass merely because the writers
            // finished before the readers started.
            while (!writersDone.load() || reads.load() < 100) {
                kova::TReadLocker reader(*list.lock);
                if (list.Count() % 2 != 0) {
                    ++tornReads;
                }
                // Count alone would miss two halves of different pairs, which add up to an even
                // number, so the copies of each item are counted too. The nested loop stays cheap:
                // two writers keep at most four items in the list.
                for (int* item : list) {
                    int copies = 0;
                    for (int* other : list) {
                        copies += other == item ? 1 : 0;
                    }
                    if (copies % 2 != 0) {
                        ++tornReads;
                    }
                }
                ++reads;
            }
        });
    }
    // The first two threads are the writers. They must end before the flag is set, since the
    // readers run until they see it.
    threads[0].join();
    threads[1].join();
    writersDone = true;
    for (size_t i = 2; i < threads.size(); ++i) {
        threads[i].join();
    }
    EXPECT_EQ(tornReads, 0);
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
