// The framings of camera audio blocks (L16/L24 rate blocks, AAC blocks): every sub-block handed on lies
// inside the block.
#include "common/media/audio/audio_decoders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* end = data + size;
    auto inside = [&](const uint8_t* p, int count) {
        if (count < 0 || p < data || p + count > end) {
            std::abort();
        }
    };
    vms_common::Audio::forEachRateBlock(data, size, [&](int, const uint8_t* pcm, int count) { inside(pcm, count); });
    vms_common::Audio::forEachAacBlock(data, size, [&](const uint8_t* config, const uint8_t* unit, int count) {
        inside(config, 2);
        inside(unit, count);
    });
    return 0;
}
