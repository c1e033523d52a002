// Member functions of SessionBase. Included only by the files that instantiate it for one stream type.
#pragma once

#include "common/network/server/details/server_handler_arena.h"
#include "common/network/server/server_session_base.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

namespace vms_common::tcp::server {

namespace details {

// The strand of a session whose socket runs on the given executor: a new strand of its io_context, or
// the strand it already runs on.
inline SessionStrand sessionStrandFor(const boost::asio::any_io_executor& executor)
{
    if (const auto* context = executor.target<boost::asio::io_context::executor_type>()) {
        return boost::asio::make_strand(*context);
    }
    if (const auto* strand = executor.target<SessionStrand>()) {
        return *strand;
    }
    throw std::invalid_argument("a server session's socket must run on an io_context or one of its strands");
}

}  // namespace details

// Moves the blocks written so far into the write queue.
template <typename Derived, typename Stream>
struct SessionBase<Derived, Stream>::DrainStep {
    std::shared_ptr<Derived> self;
    void operator()() const { self->drainStep(); }
};

template <typename Derived, typename Stream>
SessionBase<Derived, Stream>::SessionBase(Stream&& stream, DataHandler handler, const std::string& name)
    : stream_(std::move(stream)), name_(name), strand_(details::sessionStrandFor(stream_.get_executor())),
      handler_(std::move(handler)), pool_(1), stallTimer_(stream_.get_executor()),
      arena_(std::make_shared<details::HandlerArena>())
{
}

template <typename Derived, typename Stream>
SessionBase<Derived, Stream>::~SessionBase() = default;

template <typename Derived, typename Stream>
template <typename Handler>
auto SessionBase<Derived, Stream>::onStrand(Handler&& handler)
{
    return boost::asio::bind_executor(strand_, details::withArena(arena_, std::forward<Handler>(handler)));
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::start()
{
    std::shared_ptr<Derived> self = this->shared_from_this();
    boost::asio::post(strand_, [self = std::move(self)] { self->startStep(); });
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::startStep()
{
    if (started_) {
        return;
    }
    started_ = true;
    readNext();
    if (queuedCount() > 0) {
        writeFront();
    }
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::write(const char* data, uint32_t length, bool force)
{
    // Checked first, so that a session nobody owns throws before it takes anything from its pool.
    if (this->weak_from_this().expired()) {
        throw std::bad_weak_ptr();
    }
    // A block the queue would refuse is not copied first.
    if (!force && !fits(length)) {
        noteRefused();
        return;
    }
    PooledStream stream = pool_.acquire();
    // The size is set without keeping old bytes: a stream with enough capacity takes the copy in place.
    stream->setSize(length, false);
    if (length > 0) {
        std::memcpy(stream->memory(), data, length);
    }
    queueWrite(std::move(stream), force);
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::write(PooledStream stream, bool force)
{
    if (this->weak_from_this().expired()) {
        throw std::bad_weak_ptr();
    }
    queueWrite(std::move(stream), force);
}

template <typename Derived, typename Stream>
bool SessionBase<Derived, Stream>::queueShared(SharedBytes bytes, bool force)
{
    if (this->weak_from_this().expired()) {
        throw std::bad_weak_ptr();
    }
    return takeIn(QueuedWrite{PooledStream(), std::move(bytes)}, force);
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::writeQueued()
{
    // Dispatched: from a step of the session's io_context, the drain (the TLS record and its send) runs
    // in it, instead of waking another of the context's threads for it.
    boost::asio::dispatch(strand_, details::withArena(arena_, DrainStep{this->shared_from_this()}));
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::setMaxQueuedWrites(std::size_t count)
{
    maxQueuedWrites_.store(count, std::memory_order_relaxed);
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::setMaxQueuedBytes(std::size_t bytes, std::chrono::milliseconds stallTimeout)
{
    maxQueuedBytes_.store(bytes, std::memory_order_relaxed);
    stallTimeoutMs_.store(stallTimeout.count(), std::memory_order_relaxed);
}

template <typename Derived, typename Stream>
bool SessionBase<Derived, Stream>::fits(std::size_t size) const
{
    const std::size_t blocks = pendingBlocks_.load(std::memory_order_relaxed);
    if (blocks == 0) {
        return true;
    }
    const std::size_t blockLimit = maxQueuedWrites_.load(std::memory_order_relaxed);
    const std::size_t byteLimit = maxQueuedBytes_.load(std::memory_order_relaxed);
    return (blockLimit == 0 || blocks < blockLimit) &&
           (byteLimit == 0 || pendingBytes_.load(std::memory_order_relaxed) + size <= byteLimit);
}

template <typename Derived, typename Stream>
bool SessionBase<Derived, Stream>::takeIn(QueuedWrite block, bool force)
{
    {
        std::lock_guard<std::mutex> lock(intakeMutex_);
        const std::size_t size = block.size();
        if (force || fits(size)) {
            pendingBlocks_.fetch_add(1, std::memory_order_relaxed);
            pendingBytes_.fetch_add(size, std::memory_order_relaxed);
            intake_.push_back(PendingWrite{std::move(block), force});
            if (drainQueued_) {
                return false;
            }
            drainQueued_ = true;
            return true;
        }
    }
    // Dropped: a shared block only loses this reference, a pooled one goes back to the pool.
    noteRefused();
    return false;
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::noteRefused()
{
    if (full_.exchange(true)) {
        return;
    }
    if (auto self = this->weak_from_this().lock()) {
        boost::asio::post(strand_, [self = std::move(self)] { self->armStallTimer(); });
    }
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::armStallTimer()
{
    // The queue may have drained meanwhile.
    if (!full_.load() || stallClosed_) {
        return;
    }
    stallTimer_.expires_after(std::chrono::milliseconds(stallTimeoutMs_.load(std::memory_order_relaxed)));
    // The wait holds the session weakly: a session that ends meanwhile is not kept for the time-out.
    stallTimer_.async_wait(
        boost::asio::bind_executor(strand_, [weak = this->weak_from_this()](const boost::system::error_code& error) {
            if (error) {
                return;
            }
            if (auto self = weak.lock()) {
                self->onStallTimer();
            }
        }));
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::onStallTimer()
{
    if (!full_.load() || stallClosed_) {
        return;
    }
    stallClosed_ = true;
    logger::Logger::instance().warningf("%s closed: its write queue stayed full for %lld ms", name_.c_str(),
                                        static_cast<long long>(stallTimeoutMs_.load(std::memory_order_relaxed)));
    static_cast<Derived*>(this)->abort();
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::holdReading(bool hold)
{
    readHeld_.store(hold);
    if (hold) {
        return;
    }
    if (auto self = this->weak_from_this().lock()) {
        boost::asio::post(strand_, [self = std::move(self)] { self->resumeReading(); });
    }
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::resumeReading()
{
    if (!parkedSelf_ || readHeld_.load()) {
        return;
    }
    // The posted step holds the session while the loop goes on.
    parkedSelf_.reset();
    if (!readingEnded_) {
        readNext();
    }
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::endReading()
{
    readingEnded_ = true;
    // Every close step runs from a posted step that holds the session itself.
    parkedSelf_.reset();
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::queueWrite(PooledStream stream, bool force)
{
    if (takeIn(QueuedWrite{std::move(stream), nullptr}, force)) {
        // A drain step that is destroyed without running leaves the blocks in the intake list; they go
        // back to the pool when the session is destroyed.
        boost::asio::post(strand_, details::withArena(arena_, DrainStep{this->shared_from_this()}));
    }
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::drainStep()
{
    {
        std::lock_guard<std::mutex> lock(intakeMutex_);
        intake_.swap(drainBuffer_);
        drainQueued_ = false;
    }
    for (PendingWrite& pending : drainBuffer_) {
        enqueueStep(std::move(pending.block), pending.force);
    }
    drainBuffer_.clear();
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::enqueueStep(QueuedWrite block, bool /*force*/)
{
    // The limits were checked as the block was handed in.
    const bool startNow = started_ && queuedCount() == 0;
    writeQueue_.push_back(std::move(block));
    if (startNow) {
        writeFront();
    }
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::readNext()
{
    stream_.async_read_some(
        boost::asio::buffer(readBuffer_),
        onStrand([self = this->shared_from_this()](const boost::system::error_code& error, std::size_t count) {
            self->onRead(error, count);
        }));
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::onRead(const boost::system::error_code& error, std::size_t count)
{
    if (error) {
        logger::Logger::instance().normalDebugf("%s read error: %s", name_.c_str(), error.message().c_str());
        return;
    }
    // A handler that failed cannot be trusted with the rest of the stream: reading stops, and the
    // session ends once its writes are done.
    try {
        handler_(readBuffer_.data(), static_cast<int>(count));
    } catch (...) {
        vms_common::logger::logCaughtException((name_ + " data handler").c_str());
        return;
    }
    if (readingEnded_) {
        return;
    }
    if (readHeld_.load()) {
        // Parked until holdReading(false); nothing else may hold the session meanwhile.
        parkedSelf_ = this->shared_from_this();
        return;
    }
    readNext();
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::writeFront()
{
    const QueuedWrite& front = writeQueue_[writeHead_];
    // Always started on the strand, by the step before: the completion continues that step.
    boost::asio::async_write(
        stream_, boost::asio::buffer(front.data(), front.size()),
        details::asContinuation(onStrand([self = this->shared_from_this()](const boost::system::error_code& error,
                                                                           std::size_t) { self->onWrite(error); })));
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::onWrite(const boost::system::error_code& error)
{
    if (error) {
        // The failed block stays at the front, so nothing queued after it is written any more.
        logger::Logger::instance().normalDebugf("%s write error: %s", name_.c_str(), error.message().c_str());
        static_cast<Derived*>(this)->writesDone(true);
        this->close();
        return;
    }
    popFront();
    if (queuedCount() > 0) {
        writeFront();
    } else {
        static_cast<Derived*>(this)->writesDone(false);
    }
}

template <typename Derived, typename Stream>
void SessionBase<Derived, Stream>::popFront()
{
    pendingBytes_.fetch_sub(writeQueue_[writeHead_].size(), std::memory_order_relaxed);
    const std::size_t blocks = pendingBlocks_.fetch_sub(1, std::memory_order_relaxed) - 1;
    if (full_.load(std::memory_order_relaxed)) {
        // Drained to half of its limits: the queue is no longer full.
        const std::size_t blockLimit = maxQueuedWrites_.load(std::memory_order_relaxed);
        const std::size_t byteLimit = maxQueuedBytes_.load(std::memory_order_relaxed);
        if ((blockLimit == 0 || blocks * 2 < blockLimit) &&
            (byteLimit == 0 || pendingBytes_.load(std::memory_order_relaxed) * 2 < byteLimit)) {
            full_.store(false);
            stallTimer_.cancel();
        }
    }
    writeQueue_[writeHead_] = QueuedWrite();
    ++writeHead_;
    if (writeHead_ == writeQueue_.size()) {
        writeQueue_.clear();
        writeHead_ = 0;
    } else if (writeHead_ >= 64 && writeHead_ * 2 >= writeQueue_.size()) {
        // Most slots are spent: move the waiting blocks to the front so the vector does not grow.
        writeQueue_.erase(writeQueue_.begin(), writeQueue_.begin() + static_cast<std::ptrdiff_t>(writeHead_));
        writeHead_ = 0;
    }
}

}  // namespace vms_common::tcp::server
