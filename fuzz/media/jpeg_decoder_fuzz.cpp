// JPEG pictures from cameras and servers: header reading and decoding at full and reduced size into
// packed and planar bitmaps must stay within the data and the bitmap, whatever the header claims, and no
// header makes the bitmap hold more than the picture size limit (a few hundred bytes can claim 16384 x 16384).
#include "common/base/scaling/picture_size_limit.h"
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/jpeg_codec.h"
#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>

using namespace vms_common::graphics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    static JpegDecoder decoder;
    static RyxBitmap bitmap;
    const int format = data[0] & 3;  // BGR24, RGB24, GRAY8, YUV420P
    const int scale = 1 << ((data[0] >> 2) & 3);  // 1, 2, 4, 8
    decoder.imageInfo(data + 1, size - 1);
    decoder.decodeBuffer(data + 1, size - 1, bitmap, scale, nullptr, format);
    // The bitmap only grows: its planes hold the largest picture any input has made so far.
    fuzzCheck(int64_t{bitmap.planeCapacity(0)} <= kova::kMaxPicturePixels * 3);
    return 0;
}
