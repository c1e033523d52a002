// Stream framing on a thread of its own: feed copies each chunk into a pooled buffer and queues it; the
// thread "NVPacketParserThread" parses the queue in order and calls the handler there.
//
//   TNVPacketParserThread parser([](TNVPacket* packet) { ... on "NVPacketParserThread" ... });
//   parser.feed(bytes, count);   // from the network thread; starts the thread on first use
//   parser.reset();              // drops what is queued; the partial packet is forgotten before anything
//                                // fed later is parsed
//
// The queue has no upper bound; the thread pauses whenever it runs empty. OnFramingError, when set, is
// called on the parser thread.
#pragma once

#include "common/base/guarded/guarded_object.h"
#include "common/base/pools/object_pool.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/system/threads/named_thread.h"

#include <atomic>
#include <functional>
#include <vector>

namespace vms_common::network {

// Copies of received chunks; they come back as their last user left them.
using NVChunkPool =
    ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, std::function<void(TRyxMemoryStream*)>,
              ryx::NoOpResetPolicy<TRyxMemoryStream>, ryx::MutexLockPolicy>;

class TNVPacketParserThread : public kova::TThread, public TNVPacketParser {
public:
    explicit TNVPacketParserThread(std::function<void(TNVPacket*)> handler);
    // Terminates and joins the thread before the queue and the pool go.
    ~TNVPacketParserThread() override;

    // Queues a copy of the bytes and activates the thread.
    void feed(const void* bytes, uint32_t count) override;
    // Drops every queued chunk and marks a reset as pending for the thread's next step.
    void reset() override;

protected:
    void Execute() override;

private:
    // First in, first out, no upper bound. A ring over slots that are kept once grown, so that steady
    // traffic queues and takes chunks without allocating.
    class ChunkQueue {
    public:
        bool empty() const { return count_ == 0; }
        void push(NVChunkPool::Pointer chunk);
        NVChunkPool::Pointer pop();
        // Gives every chunk back; keeps the slots unless a backlog made them many.
        void clear();

        bool resetPending = false;

    private:
        std::vector<NVChunkPool::Pointer> slots_;
        size_t head_ = 0;
        size_t count_ = 0;
    };

    NVChunkPool chunkPool_;
    // Declared after the pool: queued chunks go back to it when the queue goes.
    ProtectedObject<ChunkQueue> queue_;
    // The queue's length, changed under its lock, read without it while the thread watches for more.
    std::atomic<int> queued_{0};
};

}  // namespace vms_common::network
