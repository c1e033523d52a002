#include "common/media/bitmap/packed_rgb32.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define VEXOR_RGB32_SSSE3 1
#endif

namespace vms_common::graphics {

namespace {

// Pixels from first to the end of the row, one at a time.
void rgb32RowTail(const uint8_t* from, uint8_t* to, int first, int width)
{
    for (int x = first; x < width; ++x) {
        const uint8_t* pixel = from + int64_t(x) * 3;
        const uint32_t value =
            0xFF000000u | (uint32_t(pixel[2]) << 16) | (uint32_t(pixel[1]) << 8) | uint32_t(pixel[0]);
        std::memcpy(to + int64_t(x) * 4, &value, 4);
    }
}

#ifdef VEXOR_RGB32_SSSE3
// Sixteen pixels (48 bytes in, 64 out) per step, reading nothing past the row's last pixel; returns how many
// pixels it converted (a multiple of 16), the rest is the tail's.
__attribute__((target("ssse3"))) int rgb32RowSsse3(const uint8_t* from, uint8_t* to, int width)
{
    // Spreads four 3-byte pixels over four 4-byte words; the -1 lanes (alpha) become 0, then 255.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* in = from + int64_t(x) * 3;
        uint8_t* out = to + int64_t(x) * 4;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        // The four 12-byte groups, each moved to the start of a register, spread and stored. (Written out:
        // an array of the four makes the compiler keep them on the stack.)
        const __m128i group1 = _mm_alignr_epi8(b, a, 12);
        const __m128i group2 = _mm_alignr_epi8(c, b, 8);
        const __m128i group3 = _mm_srli_si128(c, 4);
        auto* words = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(words, _mm_or_si128(_mm_shuffle_epi8(a, spread), alpha));
        _mm_storeu_si128(words + 1, _mm_or_si128(_mm_shuffle_epi8(group1, spread), alpha));
        _mm_storeu_si128(words + 2, _mm_or_si128(_mm_shuffle_epi8(group2, spread), alpha));
        _mm_storeu_si128(words + 3, _mm_or_si128(_mm_shuffle_epi8(group3, spread), alpha));
    }
    return x;
}

bool rgb32HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3") != 0;
    return has;
}
#endif

}  // namespace

void bgr24ToRgb32(const uint8_t* src, int srcStride, int width, int height, uint8_t* dst, int dstStride)
{
    if (!src || !dst || width <= 0 || height <= 0) {
        return;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = src + int64_t(y) * srcStride;
        uint8_t* to = dst + int64_t(y) * dstStride;
        int done = 0;
#ifdef VEXOR_RGB32_SSSE3
        if (rgb32HasSsse3()) {
            done = rgb32RowSsse3(from, to, width);
        }
#endif
        rgb32RowTail(from, to, done, width);
    }
}

}  // namespace vms_common::graphics
