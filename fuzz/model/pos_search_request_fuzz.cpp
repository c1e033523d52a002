// The fuel-pump search request read from any bytes: a form it accepts must encode to the same first
// 56 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/model/analytics/messages/pos_search_request.h"
#include "common/network/nvpacket/nvpacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vms_common::kova_core;
    PosSearchRequest request;
    if (!request.fromBytes(data, static_cast<int32_t>(size))) {
        if (size >= static_cast<size_t>(kPosSearchRequestSize)) {
            std::abort();
        }
        return 0;
    }
    vms_common::network::TNVPacket packet(kCmdPosSearch);
    request.toPacket(packet);
    if (request.stream().size() != static_cast<uint64_t>(kPosSearchRequestSize) ||
        std::memcmp(request.stream().memory(), data, kPosSearchRequestSize) != 0) {
        std::abort();
    }
    return 0;
}
