// The texts of a camera's SETUP reply: the Transport value read for each kind of request (unicast,
// multicast, back channel), the Session value, and the multicast check of the address found.
#include "common/media/rtsp/rtsp_client.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int kind = 0; kind < 3; ++kind) {
        vms_common::network::TRtpStreamInfo request("video", 5000);
        request.multicast = kind == 1;
        request.backChannel = kind == 2;
        const auto transport = vms_common::network::parseTransport(request, text);
        if (transport.destination.size() > 15 || transport.destination.size() > text.size()) {
            std::abort();
        }
        if (transport.isMulticast != vms_common::network::isMulticastAddress(transport.destination)) {
            std::abort();
        }
    }
    vms_common::network::RtspSessionHeader session;
    if (session.parse(text) && session.id.find(';') != std::string::npos) {
        std::abort();
    }
    return 0;
}
