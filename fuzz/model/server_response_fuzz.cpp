// The recording server's response message: any bytes parsed as a packet and read into a response,
// which must then write again without reading out of bounds.
#include <cstddef>
#include <cstdint>

#include "common/model/analytics/messages/server_response.h"
#include "common/network/nvpacket/nvpacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::network;
    auto stream = makeOwnedNVStream();
    stream->write(data, static_cast<int>(size));
    TNVPacket packet{NVStreamHandle()};
    if (!packet.setStream(std::move(stream))) {
        return 0;
    }
    vms_common::kova_core::ServerResponse response;
    response.readFrom(packet);
    TNVPacket written(0);
    response.writeTo(written);
    written.finish();
    return 0;
}
