// Packed 24-bit pictures as the 32-bit pixels Qt's raster painting copies without converting:
// QImage::Format_RGB32, each pixel the machine-order word 0xFFRRGGBB (B, G, R, 255 in memory on x86). A
// 24-bit picture drawn with QPainter is converted span by span at every paint instead, several times slower
// than this conversion and the copy together.
#pragma once

#include <cstdint>

namespace vms_common::graphics {

// Converts a width x height BGR24 picture (rows srcStride bytes apart) into RGB32 rows dstStride bytes
// apart; the bytes after each destination row's width x 4 are left alone. Nothing is written when a pointer
// is null or a size is not positive. Uses SSSE3 where the processor has it.
void bgr24ToRgb32(const uint8_t* src, int srcStride, int width, int height, uint8_t* dst, int dstStride);

}  // namespace vms_common::graphics
