/*
 * Finds NAL units in one pass without copying their bytes, and decides from a stop flag and an
 * activity tick whether a blocking read must end.
 */
#include "common/network/utils/network_media_receive.h"

#include "common/system/os/os_utilities.h"

namespace vms_common::network {

std::vector<NalUnit> splitNalUnits(const uint8_t* data, std::size_t length)
{
    std::vector<NalUnit> units;
    if (data == nullptr) {
        return units;
    }
    NalUnit open;
    bool isOpen = false;
    for (std::size_t i = 2; i < length; ++i) {
        if (data[i] != 0x01 || data[i - 1] != 0 || data[i - 2] != 0) {
            continue;
        }
        // For 00 00 00 01 65 the match is at i = 3: the code is 4 long, starts at 0, and the
        // payload at 4. The extra zero thus stays out of the previous unit.
        const std::size_t codeLength = (i >= 3 && data[i - 3] == 0) ? 4 : 3;
        const uint8_t* startCode = data + i + 1 - codeLength;
        if (isOpen) {
            open.payloadLength = startCode - open.payload;
            units.push_back(open);
        }
        open = NalUnit();
        open.startCode = startCode;
        open.payload = data + i + 1;
        isOpen = true;
    }
    // The last unit runs to the buffer's end; its length is 0 when the buffer ends with a start
    // code.
    if (isOpen) {
        open.payloadLength = (data + length) - open.payload;
        units.push_back(open);
    }
    return units;
}

void HttpStreamInterrupt::touch()
{
    activityTick.store(kova::tickCount());
}

int HttpStreamInterrupt::test(uint32_t now) const
{
    if (stop.load()) {
        return 1;
    }
    // Exactly kLimitMs still continues.
    return kova::tickDiff(activityTick.load(), now) > kLimitMs ? 1 : 0;
}

int httpStreamInterruptCallback(void* opaque)
{
    if (opaque == nullptr) {
        return 1;
    }
    return static_cast<const HttpStreamInterrupt*>(opaque)->test(kova::tickCount());
}

}  // namespace vms_common::network
