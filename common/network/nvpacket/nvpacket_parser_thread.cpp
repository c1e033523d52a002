#include "common/network/nvpacket/nvpacket_parser_thread.h"

namespace vms_common::network {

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
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.push_back(std::move(chunk));
    }
    // After the append: a thread that found the queue empty paused under the same mutex, so this wakes it.
    SetActive(true);
}

void TNVPacketParserThread::reset()
{
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.clear();
    queue_.shrink_to_fit();
    resetPending_ = true;
}

void TNVPacketParserThread::Execute()
{
    std::unique_lock<std::mutex> lock(queueMutex_);
    if (resetPending_) {
        TNVPacketParser::reset();
        resetPending_ = false;
    }
    if (queue_.empty()) {
        SetActive(false);
        return;
    }
    NVChunkPool::Pointer chunk = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
        TNVPacketParser::feed(chunk->memory(), static_cast<uint32_t>(chunk->size()));
    } catch (...) {
        // The parser is ready for the next chunk; nothing escapes the thread.
    }
}

}  // namespace vms_common::network
