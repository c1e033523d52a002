#include "common/network/nvpacket/nvpacket_factory.h"

namespace vms_common::network {

TNVPacket* NVPacketInitPolicy::create()
{
    if (streamPool_ == nullptr) {
        return new TNVPacket(NVStreamHandle());
    }
    return new TNVPacket(streamPool_->acquire());
}

NVPacketFactory::NVPacketFactory(size_t count)
    : streamPool_(0, SIZE_MAX), packetPool_(count, SIZE_MAX, NVPacketInitPolicy(&streamPool_))
{
}

NVPacketHandle NVPacketFactory::create()
{
    NVPacketHandle packet = packetPool_.acquire();
    if (packet && packet->stream() == nullptr) {
        // The previous user took the stream for sending; the parse of an empty stream fails by design.
        packet->setStream(streamPool_.acquire());
    }
    return packet;
}

NVPacketHandle NVPacketFactory::create(uint32_t command)
{
    NVPacketHandle packet = create();
    if (packet) {
        packet->setCommand(command);
    }
    return packet;
}

}  // namespace vms_common::network
