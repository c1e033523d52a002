// Lens and perspective correction with any parameters a server could send (NaN, infinities, corners far
// outside the picture, any zoom and proportions) on pictures of any size up to 3840 x 2160, several frames
// in a row so that cached maps and homographies are reused and rebuilt. Nothing may be written outside the
// bitmaps, and a coefficient that is not a number or above 0 leaves the picture exactly as it was.
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/correction/frame_correction.h"

#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using vms_common::graphics::FrameCorrection;
using vms_common::graphics::RyxBitmap;

namespace {

struct FrameCorrectionFuzzInput {
    const uint8_t* data;
    size_t size;

    template <typename T>
    T take()
    {
        T value{};
        const size_t n = size < sizeof(T) ? size : sizeof(T);
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

// Mostly small pictures, so that a run stays fast; one selector value in 32 gives a size up to 3840 x 2160.
int frameCorrectionFuzzSide(uint8_t selector, uint16_t value, int largest)
{
    const int limit = (selector & 31) == 0 ? largest : 96;
    return 1 + value % limit;
}

bool frameCorrectionFuzzSame(const RyxBitmap& a, const RyxBitmap& b)
{
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.plane(0) + static_cast<ptrdiff_t>(y) * a.stride(0),
                        b.plane(0) + static_cast<ptrdiff_t>(y) * b.stride(0),
                        static_cast<size_t>(a.width()) * 3) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FrameCorrectionFuzzInput input{data, size};
    FrameCorrection correction;
    RyxBitmap frame;
    RyxBitmap before;
    for (int round = 0; round < 3 && input.size > 0; ++round) {
        const uint8_t selector = input.take<uint8_t>();
        const int width = frameCorrectionFuzzSide(selector, input.take<uint16_t>(), 3840);
        const int height = frameCorrectionFuzzSide(selector, input.take<uint16_t>(), 2160);
        const uint8_t flags = input.take<uint8_t>();
        if ((flags & 1) != 0 || round == 0) {
            correction.parameters.distortion = input.take<float>();
            correction.parameters.perspectiveEnabled = (flags & 2) != 0;
            for (float& corner : correction.parameters.corners) {
                corner = input.take<float>();
            }
            correction.parameters.zoom = input.take<float>();
            correction.parameters.frameWidth = input.take<float>();
            correction.parameters.frameHeight = input.take<float>();
        }
        fuzzCheck(frame.resize(width, height, false));
        for (int y = 0; y < height; ++y) {
            std::memset(frame.plane(0) + static_cast<ptrdiff_t>(y) * frame.stride(0), (y * 37 + round) & 0xff,
                        static_cast<size_t>(width) * 3);
        }
        fuzzCheck(before.copyFrom(frame));
        if ((flags & 4) != 0) {
            RyxBitmap output;
            correction.apply(frame, output);
            fuzzCheck(frameCorrectionFuzzSame(frame, before));
        } else {
            correction.apply(frame, frame);
        }
        const float k = correction.parameters.distortion;
        if (!(k <= 0)) {
            fuzzCheck(frameCorrectionFuzzSame(frame, before));
        }
    }
    return 0;
}
