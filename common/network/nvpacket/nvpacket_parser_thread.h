// Packets parsed and handled on a thread of their own: feed frames the bytes on the feeding thread,
// gathering each packet into a pooled buffer, and queues every whole packet; the thread
// "NVPacketParserThread" parses the queue in order and calls the handler there. Each byte is copied once,
// into its packet, and crosses to the parser thread with it.
//
//   TNVPacketParserThread parser([](TNVPacket* packet) { ... on "NVPacketParserThread" ... });
//   parser.setBacklogLimits(4 << 20, 4096);
//   while (parser.waitForRoom(20ms)) parser.feed(bytes, count);   // network thread; starts the thread
//   parser.reset();              // from the same thread: drops what is queued and the partial packet
//
// The backlog (the packets queued and the one in its handler) is what a peer makes the client hold: it is
// counted in the bytes its buffers take and in packets. feed never refuses bytes, so the feeder asks
// waitForRoom before it reads more from its peer: beyond either limit it stops reading and the peer's
// sending is held back by TCP, so the backlog stays within the limits plus what one read completes. The
// thread pauses whenever it runs empty, and only a feed activates it again (its activity is its own, not
// the owner's). OnFramingError, when set, is called on the parser thread, after the packets framed before
// the error.
#pragma once

#include "common/base/guarded/guarded_object.h"
#include "common/base/pools/object_pool.h"
#include "common/network/nvpacket/nvpacket_parser.h"
#include "common/system/threads/named_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace vms_common::network {

// Buffers of received packets; they come back as their last user left them.
using NVChunkPool =
    ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, std::function<void(TRyxMemoryStream*)>,
              ryx::NoOpResetPolicy<TRyxMemoryStream>, ryx::MutexLockPolicy>;

class TNVPacketParserThread : public kova::TThread, public TNVPacketParser {
public:
    // The backlog's limits unless set: steady traffic of a server link (signals, lists, pictures) keeps a
    // few packets queued; these hold bursts of hundreds of kilobytes without holding back the reads.
    static constexpr uint64_t kDefaultBacklogBytes = 4u * 1024u * 1024u;
    static constexpr size_t kDefaultBacklogPackets = 4096;

    struct Backlog {
        uint64_t bytes = 0;  // the capacity of the buffers of the packets queued and in the handler
        size_t packets = 0;
        uint64_t peakBytes = 0;  // the most bytes since the parser was made
        size_t peakPackets = 0;
    };

    explicit TNVPacketParserThread(std::function<void(TNVPacket*)> handler);
    // Terminates and joins the thread before the queue and the pool go.
    ~TNVPacketParserThread() override;

    // Frames the bytes, queues the packets they complete and activates the thread.
    void feed(const void* bytes, uint32_t count) override;
    // Drops every queued packet and the partial one.
    void reset() override;
    // From any thread; at least one byte and one packet.
    void setBacklogLimits(uint64_t bytes, size_t packets);
    // Returns at once while the backlog is within both limits, else when the handler has taken it back
    // below them, or false when the time is up first.
    bool waitForRoom(std::chrono::milliseconds timeout) override;
    Backlog backlog() const;

protected:
    void Execute() override;
    NVStreamHandle packetBuffer(uint32_t size) override;
    void releaseBuffer(NVStreamHandle buffer, uint32_t size) override;
    void deliverPacket(NVStreamHandle bytes) override;
    void reportFramingError() override;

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

    private:
        std::vector<NVChunkPool::Pointer> slots_;
        size_t head_ = 0;
        size_t count_ = 0;
    };

    void push(NVStreamHandle bytes);
    bool hasRoomLocked() const;
    // The backlog's share of a packet's buffer (a framing error's empty slot takes none).
    static uint64_t chargeOf(const NVStreamHandle& bytes);

    // Buffers of larger packets, up to the reuse threshold, kept while they hold no more than
    // kParserThreadLargeBytes together: a backlog of large packets must not keep its megabytes.
    class LargeBuffers {
    public:
        LargeBuffers();
        LargeBuffers(const LargeBuffers&) = delete;
        LargeBuffers& operator=(const LargeBuffers&) = delete;
        ~LargeBuffers();
        NVStreamHandle acquire();

    private:
        void giveBack(TRyxMemoryStream* buffer);

        std::mutex mutex_;
        std::vector<TRyxMemoryStream*> free_;
        uint64_t freeBytes_ = 0;
    };

    // Buffers of packets up to 64 KiB, as many as a backlog needs.
    NVChunkPool smallBuffers_;
    LargeBuffers largeBuffers_;
    // Declared after the pools: queued packets go back to them when the queue goes. An empty slot stands
    // for a framing error.
    mutable ProtectedObject<ChunkQueue> queue_;
    // The queue's length, changed under its lock, read without it while the thread watches for more.
    std::atomic<int> queued_{0};
    // Guarded by queue_'s lock: the bytes and packets queued, and those of the packet in the handler.
    uint64_t queuedBytes_ = 0;
    size_t queuedPackets_ = 0;
    uint64_t handlingBytes_ = 0;
    size_t handlingPackets_ = 0;
    uint64_t peakBytes_ = 0;
    size_t peakPackets_ = 0;
    uint64_t backlogBytesLimit_ = kDefaultBacklogBytes;
    size_t backlogPacketsLimit_ = kDefaultBacklogPackets;
    // Feeders waiting in waitForRoom.
    int roomWaiters_ = 0;
    // Signalled under queue_'s lock when the handler gave back a packet while a feeder waits.
    std::condition_variable_any roomFreed_;
    // Guarded by queue_'s lock: from the thread's pause (or before its start) until a feed wakes it. Only a
    // feed that finds it set wakes the thread, so a steady flow of packets to a running thread takes no
    // lock of the thread's own (its pause and wake-up state) and wakes nobody.
    bool paused_ = true;
    // Set by the feed in progress, on the feeding thread, when it must activate the thread (once a feed).
    bool wakeInFeed_ = false;
    // The parser thread's packet.
    TNVPacket parsed_{NVStreamHandle()};
    // How long the parser thread watches an emptied queue before it pauses; its own.
    std::chrono::nanoseconds spin_;
};

}  // namespace vms_common::network
