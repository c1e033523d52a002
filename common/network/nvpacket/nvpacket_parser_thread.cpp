#include "common/network/nvpacket/nvpacket_parser_thread.h"

#include "common/system/logger/logger_exception.h"

#include <chrono>
#include <thread>

namespace vms_common::network {

namespace {

// Slots a reset keeps; a ring grown beyond by a backlog is given back then.
constexpr size_t kParserThreadKeptSlots = 1024;

// How long an emptied queue is watched before the thread pauses. A burst arrives as a run of chunks a
// few microseconds apart; pausing between them costs a wake-up each (tens of microseconds on a virtual
// machine) and made a burst of small packets take 1.4 times as long as on the network thread. Watching
// for this long costs at most this much CPU at the end of each burst.
constexpr auto kParserThreadSpin = std::chrono::microseconds(50);

}  // namespace

void TNVPacketParserThread::ChunkQueue::push(NVChunkPool::Pointer chunk)
{
    if (count_ == slots_.size()) {
        // Full: the chunks move in order into twice the slots.
        std::vector<NVChunkPool::Pointer> grown;
        grown.reserve(slots_.empty() ? 16 : slots_.size() * 2);
        for (size_t i = 0; i < count_; ++i) {
            grown.push_back(std::move(slots_[(head_ + i) % slots_.size()]));
        }
        grown.resize(grown.capacity());
        slots_.swap(grown);
        head_ = 0;
    }
    slots_[(head_ + count_) % slots_.size()] = std::move(chunk);
    ++count_;
}

NVChunkPool::Pointer TNVPacketParserThread::ChunkQueue::pop()
{
    NVChunkPool::Pointer chunk = std::move(slots_[head_]);
    head_ = (head_ + 1) % slots_.size();
    --count_;
    return chunk;
}

void TNVPacketParserThread::ChunkQueue::clear()
{
    for (; count_ > 0; --count_) {
        slots_[head_] = nullptr;
        head_ = (head_ + 1) % slots_.size();
    }
    head_ = 0;
    if (slots_.size() > kParserThreadKeptSlots) {
        std::vector<NVChunkPool::Pointer>().swap(slots_);
    }
}

TNVPacketParserThread::TNVPacketParserThread(std::function<void(TNVPacket*)> handler)
    : TNVPacketParser(std::move(handler), kDefaultReuseThreshold)
{
    setName("NVPacketParserThread");
}

TNVPacketParserThread::~TNVPacketParserThread()
{
    Terminate();
}

void TNVPacketParserThread::feed(const void* bytes, uint32_t count)
{
    NVChunkPool::Pointer chunk = chunkPool_.acquire();
    chunk->setSize(0, true);
    chunk->write(bytes, static_cast<int>(count));
    {
        std::lock_guard<ProtectedObject<ChunkQueue>> lock(queue_);
        queue_.value.push(std::move(chunk));
        queued_.fetch_add(1, std::memory_order_release);
    }
    // After the append: a thread that found the queue empty paused under the same mutex, so this wakes it.
    SetActive(true);
}

void TNVPacketParserThread::reset()
{
    std::lock_guard<ProtectedObject<ChunkQueue>> lock(queue_);
    queue_.value.clear();
    queued_.store(0, std::memory_order_relaxed);
    queue_.value.resetPending = true;
}

void TNVPacketParserThread::Execute()
{
    std::unique_lock<ProtectedObject<ChunkQueue>> lock(queue_);
    ChunkQueue& queue = queue_.value;
    if (queue.resetPending) {
        TNVPacketParser::reset();
        queue.resetPending = false;
    }
    if (queue.empty()) {
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kParserThreadSpin;
        while (queued_.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
        lock.lock();
        if (queue.empty()) {
            SetActive(false);
            return;
        }
    }
    NVChunkPool::Pointer chunk = queue.pop();
    queued_.fetch_sub(1, std::memory_order_relaxed);
    lock.unlock();
    try {
        TNVPacketParser::feed(chunk->memory(), static_cast<uint32_t>(chunk->size()));
    } catch (...) {
        // Exceptions of the standard kind were logged by the parser already; the parser is ready for the
        // next chunk and nothing escapes the thread.
        vms_common::logger::logCaughtException(name());
    }
}

}  // namespace vms_common::network
