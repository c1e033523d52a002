// vms_common::graphics::DecoderFramePool: the picture memory of the process's software video decoders. Each
// libavcodec decoder would otherwise keep a pool of its own, zero every new buffer and give its buffers back
// to the heap when it closes, so a new viewer (a layout change, a camera switched back) touched fresh memory
// for every picture it held, and a cold process paid a page fault per 4 KiB for each of them while its first
// frames queued. Here buffers are shared by size:
//
//   DecoderFramePool& pool = DecoderFramePool::instance();
//   pool.reserve(bytes, 4);                      // before the first frame: 4 buffers ready, pages touched
//   AVBufferRef* picture = pool.acquire(bytes, true);  // one of them (claimed), else a reused or new one
//   av_buffer_unref(&picture);                   // back to the pool, from any thread
//
// Reservations are claims on idle buffers of a size: a viewer made where another of the same stream went
// (a layout switched back and forth) is served by the buffers that one gave back, and only the claims no
// idle buffer covers make new ones. Each claim ends when its holder acquires with it, or gives it up
// (unreserve: a decoder that goes, or whose stream has another size after all); until then the buffers it
// counts on are not purged.
//
// A buffer comes from the pool as a reference-counted libavutil buffer, so it lives as long as the last
// reference to it (a decoded picture may outlive its decoder) and goes back to the pool when that is let go.
// Reused buffers keep the bytes of their earlier pictures, as libavcodec's own pools do; new ones are zero.
//
// Idle buffers that have not been used for kIdleLifetime are freed (purge, also run about once a second
// by acquire and by the buffers coming back), so a process that shows fewer cameras gives the memory
// back, and so do the spare pictures a burst made (a cold start, a chain that fell behind for a moment).
// A stream that keeps up holds two pictures (libavcodec's H.264 decoder keeps the one before its
// reference); a chain that lags holds its queued pictures as well, and on a busy machine the spares of
// those bursts stayed resident for as long as a longer lifetime kept them (nine full-HD pictures beside
// sixteen streams). The lifetime still covers a layout switched back and forth;
// a viewer made later readies its first pictures again (reserve), off its frames' way. Each buffer is a
// mapping of its own, so a freed one leaves the resident size at once. A pool that is destroyed frees its
// idle buffers; the ones still out are freed when they come back.
//
// Threads: every function may be called from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct AVBufferRef;

namespace vms_common::graphics {

class DecoderFramePool {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Buffers idle longer than this are freed.
    static constexpr std::chrono::milliseconds kIdleLifetime{3000};
    // Purges run from acquire and from returning buffers at most this often.
    static constexpr std::chrono::milliseconds kPurgeInterval{1000};

    // The pool of the process's decoders: made on first use and never destroyed, so that a picture let go
    // while the process exits still has its pool to go back to.
    static DecoderFramePool& instance();

    // An empty pool; clock is the steady clock when empty (tests pass their own).
    explicit DecoderFramePool(Clock clock = {});
    ~DecoderFramePool();
    DecoderFramePool(const DecoderFramePool&) = delete;
    DecoderFramePool& operator=(const DecoderFramePool&) = delete;

    // A buffer of at least bytes (its size is bytes rounded up to whole pages): the most recently returned
    // idle buffer of that size, else a new one of zeroed memory. Null for 0 bytes or when memory is refused.
    // claimed: the caller holds a claim of reserve on that size, which this ends.
    AVBufferRef* acquire(size_t bytes, bool claimed = false);
    // Claims count buffers of that size for a stream about to start, and makes (with every page touched,
    // so that the pictures decoded into them pay no page fault) as many as the idle buffers do not already
    // cover for all claims. Returns how many were made (fewer when memory is refused).
    int reserve(size_t bytes, int count);
    // Gives up count claims on that size (their holder went, or never needs that size).
    void unreserve(size_t bytes, int count);
    // Claims on buffers of the size that no acquire has ended yet.
    int claimCount(size_t bytes) const;
    // Frees the idle buffers unused for longer than kIdleLifetime, but those that claims count on.
    void purge();

    // The size a request of bytes is served with.
    static size_t bufferSize(size_t bytes);
    int idleCount() const;
    size_t idleBytes() const;
    // Buffers made since construction.
    uint64_t madeCount() const;
    // Buffers handed out and not yet back.
    int outCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vms_common::graphics
