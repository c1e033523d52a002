// The interface of a connected stream on the accepting side (a plain or TLS socket that a listener
// accepted): received bytes go to the owner's data handler as they come, written blocks are queued and
// written out in order, one at a time.
//
//   std::shared_ptr<ISession> session = ...;      // Session or SSLSession, owned by a shared pointer
//   session->setMaxQueuedWrites(1024);
//   session->setMaxQueuedBytes(16 << 20, std::chrono::seconds(10));
//   session->write(bytes, count, false);          // copied at once; queued until start
//   session->start();                             // reading begins (after the handshake for TLS)
//   session->close();                             // ends the connection
//
// Every operation may be called from any thread; start, write and close only queue a step on the
// session's own executor and return. The session lives as long as a shared pointer to it exists: each
// pending read, write and queued step holds one, so an owner that keeps only a weak reference after
// start sees the session end by itself once reading has stopped and no write is pending.
#pragma once

#include "common/base/streams/memory_stream.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vms_common::tcp::server {

// Called with the session's read buffer and the number of bytes just read; the pointer is valid only
// during the call.
using DataHandler = std::function<void(const char* data, int length)>;

// A write buffer whose deleter returns it to the pool it came from.
using PooledStream = std::unique_ptr<TRyxMemoryStream, std::function<void(TRyxMemoryStream*)>>;

// Bytes that several sessions write (a packet to every peer): each queue holds a reference, none a copy.
using SharedBytes = std::shared_ptr<const std::vector<char>>;

class ISession {
public:
    virtual ~ISession() = default;

    // Begins reading and lets queued writes go out. Throws std::bad_weak_ptr when no shared pointer owns
    // the session.
    virtual void start() = 0;
    // Queues a copy of the bytes; the caller's buffer may be reused as soon as the call returns. A write
    // that is not forced is dropped, silently, when the write-queue limit is set and reached.
    virtual void write(const char* data, uint32_t length, bool force) = 0;
    // Queues the stream itself (its content from the start to its size); the session owns it from now on.
    virtual void write(PooledStream stream, bool force) = 0;
    // Queues the shared bytes in order with every other write, as write does, but leaves starting their
    // write-out to the caller, so that one step can start it for many sessions: true when the caller must
    // call writeQueued (once), false when a step already on its way takes them.
    virtual bool queueShared(SharedBytes bytes, bool force) = 0;
    // Starts writing what queueShared left to the caller: at once on a thread that runs the session's
    // io_context while no step of the session runs elsewhere, else in a step on the session's executor.
    virtual void writeQueued() = 0;
    // Ends the connection; a pending read ends with the aborted error, or with the end of the stream
    // when the shutdown reaches it first.
    virtual void close() = 0;
    // Ends the connection at once, for a peer that is dropped: what is still queued for it and an orderly
    // TLS shutdown are given up.
    virtual void abort() = 0;
    // Limit of the write queue in blocks, the one being written included; 0 means no limit.
    virtual void setMaxQueuedWrites(std::size_t count) = 0;
    // Limit of the write queue in bytes, the block being written included; 0 means no limit. A block is
    // always taken into an empty queue, whatever its size. A queue that refused a write and has not drained
    // to half of its limits within stallTimeout ends the connection at once, with one log line: a peer
    // that stops reading holds neither its answers nor its connection for ever.
    virtual void setMaxQueuedBytes(std::size_t bytes, std::chrono::milliseconds stallTimeout) = 0;
    // While held, no further read is issued (the one in flight completes and is handed over); releasing
    // reads on. Any thread. A held session stays alive until it is released or closed.
    virtual void holdReading(bool hold) = 0;
};

}  // namespace vms_common::tcp::server
