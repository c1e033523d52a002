// JPEG pictures from cameras and servers: header reading and decoding at full and reduced size into
// packed and planar bitmaps must stay within the data and the bitmap, whatever the header claims.
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/decoders/jpeg_codec.h"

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
    return 0;
}
