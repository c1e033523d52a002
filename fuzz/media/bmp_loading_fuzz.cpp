// BMP files read by their pixel offset and size fields: any header must leave the bitmap either as it was
// or filled from inside the file.
#include "common/media/bitmap/ryx_bitmap.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vms_common::graphics::RyxBitmap bitmap;
    bitmap.loadBmpData(data, size);
    return 0;
}
