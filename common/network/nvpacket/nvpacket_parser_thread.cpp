#include "common/network/nvpacket/nvpacket_parser_thread.h"

#include "common/system/logger/logger.h"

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
        std::lock_guard<ProtectedObject<ChunkQueue>> lock(queue_);
        queue_.value.chunks.push_back(std::move(chunk));
    }
    // After the append: a thread that found the queue empty paused under the same mutex, so this wakes it.
    SetActive(true);
}

void TNVPacketParserThread::reset()
{
    std::lock_guard<ProtectedObject<ChunkQueue>> lock(queue_);
    queue_.value.chunks.clear();
    queue_.value.chunks.shrink_to_fit();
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
    if (queue.chunks.empty()) {
        SetActive(false);
        return;
    }
    NVChunkPool::Pointer chunk = std::move(queue.chunks.front());
    queue.chunks.pop_front();
    lock.unlock();
    try {
        TNVPacketParser::feed(chunk->memory(), static_cast<uint32_t>(chunk->size()));
    } catch (...) {
        // Exceptions of the standard kind were logged by the parser already; the parser is ready for the
        // next chunk and nothing escapes the thread.
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", name().c_str(),
                                                      "unknown exception");
    }
}

}  // namespace vms_common::network
