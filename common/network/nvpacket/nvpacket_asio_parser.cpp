/*
 * Both overrides wrap the base class's call in a closure that owns the parser. A feed's closure
 * also owns its copy of the bytes, so the caller may reuse its buffer once feed returns.
 */
#include "common/network/nvpacket/nvpacket_asio_parser.h"

#include <boost/asio/dispatch.hpp>

namespace vms_common::network {

AsioNVPacketParser::AsioNVPacketParser(boost::asio::any_io_executor executor, std::function<void(TNVPacket*)> handler)
    : TNVPacketParser(std::move(handler), kDefaultReuseThreshold), executor_(std::move(executor))
{
}

void AsioNVPacketParser::feed(const void* bytes, uint32_t count)
{
    NVChunkPool::Pointer chunk = chunkPool_.acquire();
    // A pooled buffer still holds its last user's bytes, so it is emptied before the write.
    chunk->setSize(0, true);
    chunk->write(bytes, static_cast<int>(count));
    std::shared_ptr<AsioNVPacketParser> self = shared_from_this();
    boost::asio::dispatch(executor_, [self = std::move(self), chunk = std::move(chunk)]() {
        // The qualified name bypasses the virtual override, which would dispatch again without
        // end.
        self->TNVPacketParser::feed(chunk->memory(), static_cast<uint32_t>(chunk->size()));
    });
}

void AsioNVPacketParser::reset()
{
    std::shared_ptr<AsioNVPacketParser> self = shared_from_this();
    boost::asio::dispatch(executor_, [self = std::move(self)]() { self->TNVPacketParser::reset(); });
}

}  // namespace vms_common::network
