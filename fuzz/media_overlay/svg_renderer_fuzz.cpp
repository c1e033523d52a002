// Analytics overlay markup from servers, drawn with any view (the first 16 bytes: the view's four floats,
// NaN and infinities included) into a 64 x 48 frame. The frame is a view over memory of exactly its size,
// so that a write past it is caught.
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/opencv_painter.h"
#include "common/media/overlay/svg_renderer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    float view[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (size >= sizeof view) {
        std::memcpy(view, data, sizeof view);
        data += sizeof view;
        size -= sizeof view;
    }
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    std::vector<uint8_t> memory(size_t(kWidth) * 3 * kHeight, 90);
    vms_common::graphics::RyxBitmap frame(memory.data(), kWidth, kHeight, kWidth * 3, vms_common::graphics::BGR24);
    vms_common::graphics::OpenCVPainter painter(frame);
    vms_common::graphics::SvgRenderer renderer(&painter, 0, 0, kWidth, kHeight);
    renderer.setView(view[0], view[1], view[2], view[3]);
    static const std::map<std::string, std::string> replacements = {{"person", "Person"}, {"car", "Car"}};
    renderer.render(std::string(reinterpret_cast<const char*>(data), size), kWidth, kHeight, replacements);
    return 0;
}
