// The mechanics shared by the plain and the TLS server session: the read loop into a buffer inside the
// session, the write queue with its optional limit, and the pool of write buffers.
//
// The write queue's limits (blocks and bytes) are checked as a block is handed in, before it is copied, and
// count what waits in the intake list too; a queue that stays full past its stall time-out ends the
// connection. Reading can be held (holdReading): the read loop then parks after the read in flight, and the
// session keeps itself alive until it is released or closed.
//
// Threads: start, write, close, holdReading and the limits may be called from any thread. Everything else (the
// write queue, the started flag, the stream, the read buffer) is touched only by steps running on the
// session's strand, which the session makes on its socket's io_context (or takes over when the socket
// already runs on such a strand). Written blocks first land in a small intake list under intakeMutex_
// and are moved into the write queue by one drain step on the strand: a steady flow of writes posts at
// most one step at a time, and the blocks still leave in the order they were written. Bytes shared by
// many sessions (queueShared) join the same list; their caller starts the drains of all of them from one
// step of the io_context (writeQueued), so a packet to every peer wakes one thread, not one per session.
//
// Once warm, writing allocates nothing: write buffers come from the session's pool, the drain step's
// memory from a small arena of the session, and every completion runs on the strand's concrete type
// rather than through a type-erased executor.
//
// The member functions are defined in details/server_session_base_impl.h and instantiated once per
// stream type (server_plain_session.cpp, server_ssl_session.cpp).
#pragma once

#include "common/base/pools/object_pool.h"
#include "common/network/server/server_session.h"
#include "common/network/server/server_socket.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/system/error_code.hpp>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vms_common::tcp::server {

namespace details {
class HandlerArena;
}

// The executor every step of a session runs on.
using SessionStrand = boost::asio::strand<boost::asio::io_context::executor_type>;

template <typename Derived, typename Stream>
class SessionBase : public ISession, public std::enable_shared_from_this<Derived> {
public:
    static constexpr std::size_t kReadBufferSize = 65536;

    using StreamPool =
        ryx::Pool<TRyxMemoryStream, ryx::DefaultInitPolicy<TRyxMemoryStream>, std::function<void(TRyxMemoryStream*)>,
                  ryx::NoOpResetPolicy<TRyxMemoryStream>, ryx::MutexLockPolicy>;

    void start() override;
    void write(const char* data, uint32_t length, bool force) override;
    void write(PooledStream stream, bool force) override;
    bool queueShared(SharedBytes bytes, bool force) override;
    void writeQueued() override;
    void setMaxQueuedWrites(std::size_t count) override;
    void setMaxQueuedBytes(std::size_t bytes, std::chrono::milliseconds stallTimeout) override;
    void holdReading(bool hold) override;

    const std::string& name() const { return name_; }
    // The executor every step of the session runs on.
    boost::asio::any_io_executor executor() const { return strand_; }
    // A write buffer from this session's pool, for the stream form of write.
    PooledStream takeStream() { return pool_.acquire(); }

protected:
    SessionBase(Stream&& stream, DataHandler handler, const std::string& name);
    ~SessionBase() override;

    // The start step itself: sets started, issues the first read and starts writing blocks queued before.
    // Runs on the strand. The TLS session calls it once its handshake is done.
    void startStep();
    // On the strand: true while a block is being written (the session has started and its queue holds
    // one). Once the queue has run empty, or a write has failed, the derived session's writesDone(failed)
    // is called there.
    bool writing() const { return started_ && queuedCount() > 0; }
    // On the strand, from the derived session's close steps: reading does not start again, and a parked
    // read loop lets go of the session.
    void endReading();

    // The handler bound to the session's strand, its operations' memory taken from the session's arena.
    // Defined in details/server_session_base_impl.h.
    template <typename Handler>
    auto onStrand(Handler&& handler);

    Stream stream_;
    const std::string name_;
    // Made from the stream's executor, so declared after it.
    SessionStrand strand_;

private:
    // A block of the write queue: a stream of the session's own, or bytes shared with other sessions.
    struct QueuedWrite {
        PooledStream stream;
        SharedBytes shared;
        const char* data() const { return stream ? stream->memory() : shared->data(); }
        std::size_t size() const { return stream ? static_cast<std::size_t>(stream->size()) : shared->size(); }
    };
    struct PendingWrite {
        QueuedWrite block;
        bool force;
    };
    struct DrainStep;

    // Into the intake list: true when no drain step is on its way, and the caller must post or run one.
    // A block the limits refuse is dropped (false).
    bool takeIn(QueuedWrite block, bool force);
    // Whether a block of that size fits the limits now. Under intakeMutex_, or as a first look before a copy.
    bool fits(std::size_t size) const;
    // A write was refused: the stall timer starts unless it runs.
    void noteRefused();
    void armStallTimer();
    void onStallTimer();
    void resumeReading();
    void queueWrite(PooledStream stream, bool force);
    void drainStep();
    void enqueueStep(QueuedWrite block, bool force);
    void readNext();
    void onRead(const boost::system::error_code& error, std::size_t count);
    void writeFront();
    void onWrite(const boost::system::error_code& error);
    std::size_t queuedCount() const { return writeQueue_.size() - writeHead_; }
    void popFront();

    std::array<char, kReadBufferSize> readBuffer_{};
    DataHandler handler_;
    StreamPool pool_;

    // On the executor only. Blocks waiting to be written, oldest first, from writeHead_ on; the block at
    // writeHead_ is the one being written. Emptied slots are reused, so the vector keeps its capacity.
    std::vector<QueuedWrite> writeQueue_;
    std::size_t writeHead_ = 0;
    std::atomic<std::size_t> maxQueuedWrites_{0};
    std::atomic<std::size_t> maxQueuedBytes_{0};
    std::atomic<int64_t> stallTimeoutMs_{10000};
    // Blocks and bytes in the intake list and the write queue: added under intakeMutex_, taken off on the
    // strand as blocks are written.
    std::atomic<std::size_t> pendingBlocks_{0};
    std::atomic<std::size_t> pendingBytes_{0};
    // Set by the first refused write, cleared on the strand once the queue has drained to half its limits.
    std::atomic<bool> full_{false};
    // On the strand only.
    boost::asio::steady_timer stallTimer_;
    bool stallClosed_ = false;
    std::atomic<bool> readHeld_{false};
    // On the strand only: the read loop waits for a release, holding the session meanwhile.
    std::shared_ptr<Derived> parkedSelf_;
    bool readingEnded_ = false;
    bool started_ = false;
    // Blocks handed over by drainStep, reused so that draining allocates nothing.
    std::vector<PendingWrite> drainBuffer_;

    // Memory of the drain steps posted from other threads.
    std::shared_ptr<details::HandlerArena> arena_;

    // Guarded by intakeMutex_.
    std::mutex intakeMutex_;
    std::vector<PendingWrite> intake_;
    bool drainQueued_ = false;
};

}  // namespace vms_common::tcp::server
