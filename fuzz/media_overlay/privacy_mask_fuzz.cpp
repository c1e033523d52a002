// Privacy-mask texts (from servers and stored settings) applied with any zoom (the first 16 bytes: the
// zoom's four floats) to a 64 x 48 frame held in memory of exactly its size.
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/privacy_mask.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    float zoom[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (size >= sizeof zoom) {
        std::memcpy(zoom, data, sizeof zoom);
        data += sizeof zoom;
        size -= sizeof zoom;
    }
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    std::vector<uint8_t> memory(size_t(kWidth) * 3 * kHeight);
    for (size_t i = 0; i < memory.size(); ++i) {
        memory[i] = uint8_t(i * 7);
    }
    vms_common::graphics::RyxBitmap frame(memory.data(), kWidth, kHeight, kWidth * 3, vms_common::graphics::BGR24);
    vms_common::graphics::ImagePrivacyMask mask(0, 0, kWidth, kHeight);
    mask.setZoom(zoom[0], zoom[1], zoom[2], zoom[3]);
    mask.apply(std::string(reinterpret_cast<const char*>(data), size), &frame);
    return 0;
}
