// Random bytes as an Annex-B stream: every unit must lie inside the buffer, start at a start code and end
// where the next one begins.
#include "common/network/utils/network_media_receive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vms_common::network;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto units = splitNalUnits(data, size);
    const uint8_t* end = data + size;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const NalUnit& unit = units[i];
        if (unit.startCode < data || unit.payload > end || unit.payloadLength < 0 ||
            unit.payload + unit.payloadLength > end || unit.payload[-1] != 1 || unit.payload[-2] != 0 ||
            unit.payload[-3] != 0) {
            std::abort();
        }
        const uint8_t* next = i + 1 < units.size() ? units[i + 1].startCode : end;
        if (unit.payload + unit.payloadLength != next) {
            std::abort();
        }
    }
    return 0;
}
