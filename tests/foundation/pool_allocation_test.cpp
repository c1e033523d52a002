// Warm pools allocate nothing: the test counts every call of the global operator new made on its own
// thread while a counting scope is open.
#include "common/base/pools/object_pool.h"
#include "common/base/streams/memory_stream.h"
#include "tests/common/counting_new.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

namespace {

using StreamPool =
    ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, ryx::DefaultPoolDeleter<TRyxMemoryStream>,
              RyxMemoryStreamResetPolicy, ryx::MutexLockPolicy>;
using FunctionStreamPool =
    ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, std::function<void(TRyxMemoryStream*)>,
              RyxMemoryStreamResetPolicy, ryx::MutexLockPolicy>;

struct PacketOnStream {
    explicit PacketOnStream(FunctionStreamPool::Pointer buffer) : stream(std::move(buffer)) {}
    FunctionStreamPool::Pointer stream;
};
struct PacketInit {
    FunctionStreamPool* streams;
    PacketOnStream* create() const { return new PacketOnStream(streams->acquire()); }
};
struct PacketReset {
    void reset(PacketOnStream* packet) const { packet->stream->setSize(0, true); }
};
using AllocationPacketPool =
    ryx::Pool<PacketOnStream, PacketInit, ryx::DefaultPoolDeleter<PacketOnStream>, PacketReset, ryx::MutexLockPolicy>;

TEST(PoolAllocations, TheCounterSeesAllocations)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    vexor::test::AllocationCounter counter;
    delete new TRyxMemoryStream;
    EXPECT_EQ(counter.count(), 1);
}

// Takes `held` objects, writes a 1500-byte payload into each, gives them back; `rounds` times. The
// holding vector's own storage is made once, outside the counted part.
template <typename Pool, typename Write>
void cycle(Pool& pool, int rounds, int held, Write write)
{
    static thread_local std::vector<typename Pool::Pointer> out;
    out.reserve(16);
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < held; ++i) {
            out.push_back(pool.acquire());
            write(*out.back());
        }
        out.clear();
    }
}

TEST(PoolAllocations, WarmStreamPoolAllocatesNothing)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    StreamPool pool;
    char payload[1500] = {};
    auto write = [&payload](TRyxMemoryStream& stream) { stream.write(payload, sizeof payload); };
    cycle(pool, 3, 4, write);  // warm-up: four streams with their buffers
    vexor::test::AllocationCounter counter;
    cycle(pool, 10000, 4, write);
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(pool.createdCount(), 4u);
}

TEST(PoolAllocations, WarmFunctionDeleterPoolAllocatesNothing)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    FunctionStreamPool pool;
    char payload[1500] = {};
    auto write = [&payload](TRyxMemoryStream& stream) { stream.write(payload, sizeof payload); };
    cycle(pool, 3, 4, write);
    vexor::test::AllocationCounter counter;
    cycle(pool, 10000, 4, write);
    EXPECT_EQ(counter.count(), 0) << "the deleter function holds its state without allocating";
}

TEST(PoolAllocations, WarmPacketPoolOnAStreamPoolAllocatesNothing)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    FunctionStreamPool streams;
    AllocationPacketPool packets(0, SIZE_MAX, PacketInit{&streams});
    char payload[1500] = {};
    auto write = [&payload](PacketOnStream& packet) { packet.stream->write(payload, sizeof payload); };
    cycle(packets, 3, 4, write);
    vexor::test::AllocationCounter counter;
    cycle(packets, 10000, 4, write);
    EXPECT_EQ(counter.count(), 0);
}

TEST(PoolAllocations, NewAndDeleteAllocateEveryTime)
{
    VEXOR_REQUIRE_COUNTING_NEW();
    // The baseline the pools save: each fresh stream allocates itself and its buffer.
    char payload[1500] = {};
    vexor::test::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        auto stream = std::make_unique<TRyxMemoryStream>();
        stream->write(payload, sizeof payload);
    }
    EXPECT_EQ(counter.count(), 200);
}

}  // namespace
