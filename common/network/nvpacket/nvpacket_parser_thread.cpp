#include "common/network/nvpacket/nvpacket_parser_thread.h"

#include "common/system/logger/logger_exception.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vms_common::network {

namespace {

// Slots a reset keeps; a ring grown beyond by a backlog is given back then.
constexpr size_t kParserThreadKeptSlots = 1024;
// Packets up to this size are gathered in buffers of the pool that grows with a backlog.
constexpr uint32_t kParserThreadSmallBuffer = 64 * 1024;
// The bytes the buffers of larger packets may keep together (a 1080p picture is some 200 KB).
constexpr uint64_t kParserThreadLargeBytes = 16u * 1024u * 1024u;

// How long an emptied queue is watched before the thread pauses. A burst arrives as a run of chunks a
// few microseconds apart; pausing between them costs a wake-up each (tens of microseconds on a virtual
// machine) and made a burst of small packets take 1.4 times as long as on the network thread. Watching
// for this long costs at most this much CPU at the end of each burst. Where packets come further apart
// than that (large packets, each as long as the kernel takes to copy it in), a watch that ends without
// one is wasted: the next watch is half as long, down to kParserThreadMinSpin, and grows again while
// packets arrive within it.
constexpr auto kParserThreadSpin = std::chrono::microseconds(50);
constexpr auto kParserThreadMinSpin = std::chrono::microseconds(3);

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

TNVPacketParserThread::LargeBuffers::LargeBuffers()
{
    // Each kept buffer holds more than a small packet: room for all of them, so giving one back never
    // allocates.
    free_.reserve(kParserThreadLargeBytes / kParserThreadSmallBuffer);
}

TNVPacketParserThread::LargeBuffers::~LargeBuffers()
{
    for (TRyxMemoryStream* buffer : free_) {
        delete buffer;
    }
}

NVStreamHandle TNVPacketParserThread::LargeBuffers::acquire()
{
    TRyxMemoryStream* buffer = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!free_.empty()) {
            buffer = free_.back();
            free_.pop_back();
            freeBytes_ -= buffer->capacity();
        }
    }
    if (buffer == nullptr) {
        buffer = new TRyxMemoryStream();
    }
    return NVStreamHandle(buffer, [this](TRyxMemoryStream* given) { giveBack(given); });
}

void TNVPacketParserThread::LargeBuffers::giveBack(TRyxMemoryStream* buffer)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (freeBytes_ + buffer->capacity() <= kParserThreadLargeBytes) {
            free_.push_back(buffer);
            freeBytes_ += buffer->capacity();
            return;
        }
    }
    delete buffer;
}

TNVPacketParserThread::TNVPacketParserThread(std::function<void(TNVPacket*)> handler)
    : TNVPacketParser(std::move(handler), kDefaultReuseThreshold), spin_(kParserThreadSpin)
{
    setName("NVPacketParserThread");
}

TNVPacketParserThread::~TNVPacketParserThread()
{
    Terminate();
    // The partial packet's buffer goes back to its pool while the pool is there.
    TNVPacketParser::reset();
}

NVStreamHandle TNVPacketParserThread::packetBuffer(uint32_t size)
{
    NVStreamHandle buffer(nullptr, NVChunkPool::get_empty_deleter());
    if (size <= kParserThreadSmallBuffer) {
        buffer = smallBuffers_.acquire();
    } else if (size <= reuseThreshold()) {
        buffer = largeBuffers_.acquire();
    }
    if (!buffer) {
        return makeOwnedNVStream();
    }
    buffer->setSize(0, true);
    return buffer;
}

void TNVPacketParserThread::releaseBuffer(NVStreamHandle buffer, uint32_t /*size*/)
{
    // A pooled buffer goes back to its pool, another is deleted: its handle knows which.
    buffer.reset();
}

uint64_t TNVPacketParserThread::chargeOf(const NVStreamHandle& bytes)
{
    return bytes ? bytes->capacity() : 0;
}

bool TNVPacketParserThread::hasRoomLocked() const
{
    return queuedBytes_ + handlingBytes_ < backlogBytesLimit_ &&
           queuedPackets_ + handlingPackets_ < backlogPacketsLimit_;
}

void TNVPacketParserThread::setBacklogLimits(uint64_t bytes, size_t packets)
{
    {
        std::lock_guard<ProtectedObject<ChunkQueue>> lock(queue_);
        backlogBytesLimit_ = std::max<uint64_t>(bytes, 1);
        backlogPacketsLimit_ = std::max<size_t>(packets, 1);
    }
    roomFreed_.notify_all();
}

bool TNVPacketParserThread::waitForRoom(std::chrono::milliseconds timeout)
{
    std::unique_lock<ProtectedObject<ChunkQueue>> lock(queue_);
    if (hasRoomLocked()) {
        return true;
    }
    ++roomWaiters_;
    const bool room = roomFreed_.wait_for(lock, timeout, [this] { return hasRoomLocked(); });
    --roomWaiters_;
    return room;
}

TNVPacketParserThread::Backlog TNVPacketParserThread::backlog() const
{
    std::lock_guard<ProtectedObject<ChunkQueue>> lock(queue_);
    Backlog backlog;
    backlog.bytes = queuedBytes_ + handlingBytes_;
    backlog.packets = queuedPackets_ + handlingPackets_;
    backlog.peakBytes = peakBytes_;
    backlog.peakPackets = peakPackets_;
    return backlog;
}

void TNVPacketParserThread::push(NVStreamHandle bytes)
{
    std::lock_guard<ProtectedObject<ChunkQueue>> lock(queue_);
    queuedBytes_ += chargeOf(bytes);
    ++queuedPackets_;
    peakBytes_ = std::max(peakBytes_, queuedBytes_ + handlingBytes_);
    peakPackets_ = std::max(peakPackets_, queuedPackets_ + handlingPackets_);
    queue_.value.push(std::move(bytes));
    queued_.fetch_add(1, std::memory_order_release);
    if (paused_) {
        paused_ = false;
        wakeInFeed_ = true;
    }
}

void TNVPacketParserThread::deliverPacket(NVStreamHandle bytes)
{
    push(std::move(bytes));
}

void TNVPacketParserThread::reportFramingError()
{
    push(NVStreamHandle(nullptr, NVChunkPool::get_empty_deleter()));
}

void TNVPacketParserThread::feed(const void* bytes, uint32_t count)
{
    wakeInFeed_ = false;
    TNVPacketParser::feed(bytes, count);
    if (wakeInFeed_) {
        // After the appends: the thread paused under the queue's lock before the first of them found it
        // paused, so this wakes it.
        SetActive(true);
    }
}

void TNVPacketParserThread::reset()
{
    {
        std::lock_guard<ProtectedObject<ChunkQueue>> lock(queue_);
        queue_.value.clear();
        queued_.store(0, std::memory_order_relaxed);
        queuedBytes_ = 0;
        queuedPackets_ = 0;
    }
    roomFreed_.notify_all();
    TNVPacketParser::reset();
}

void TNVPacketParserThread::Execute()
{
    std::unique_lock<ProtectedObject<ChunkQueue>> lock(queue_);
    ChunkQueue& queue = queue_.value;
    if (queue.empty()) {
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + spin_;
        bool arrived = false;
        while (!(arrived = queued_.load(std::memory_order_acquire) != 0) && std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
        spin_ = arrived ? std::min<std::chrono::nanoseconds>(spin_ * 2, kParserThreadSpin)
                        : std::max<std::chrono::nanoseconds>(spin_ / 2, kParserThreadMinSpin);
        lock.lock();
        if (queue.empty()) {
            paused_ = true;
            SetActive(false);
            return;
        }
    }
    NVStreamHandle bytes = queue.pop();
    queued_.fetch_sub(1, std::memory_order_relaxed);
    // The packet stays in the backlog until its handler is done with it: the handler holds its bytes.
    const uint64_t charge = chargeOf(bytes);
    queuedBytes_ -= charge;
    --queuedPackets_;
    handlingBytes_ = charge;
    handlingPackets_ = 1;
    lock.unlock();
    try {
        if (!bytes) {
            if (OnFramingError) {
                OnFramingError();
            }
        } else {
            handOver(parsed_, bytes);
        }
    } catch (...) {
        // Exceptions of the standard kind were logged by the parser already; the parser is ready for the
        // next packet and nothing escapes the thread.
        vms_common::logger::logCaughtException(name());
    }
    // Back to its pool before the room is announced, so that the next packet finds its buffer there.
    bytes.reset();
    lock.lock();
    handlingBytes_ = 0;
    handlingPackets_ = 0;
    const bool waiting = roomWaiters_ > 0;
    lock.unlock();
    if (waiting) {
        roomFreed_.notify_all();
    }
}

}  // namespace vms_common::network
