// On-screen-message boxes with any corners, alignment, sizing and colours a user-server document could
// hold, and any frame message text, drawn into a picture of any small size. The picture is a view into a
// larger buffer whose margins (rows above and below, columns right of each row) must stay untouched:
// nothing is drawn outside the picture, also not into the spare bytes a bitmap of its own would have.
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/osm_renderer.h"
#include "common/model/osm/osm_model.h"

#include "fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct OsmRendererFuzzInput {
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

constexpr uint8_t kOsmFuzzGuard = 0xA5;
constexpr int kOsmFuzzMargin = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vms_common::kova_core_client::OsmRenderer renderer;
    OsmRendererFuzzInput input{data, size};
    const int width = 1 + input.take<uint8_t>() % 160;
    const int height = 1 + input.take<uint8_t>() % 120;
    OSMModel config;
    const int boxCount = input.take<uint8_t>() % 6;
    for (int i = 0; i < boxCount; ++i) {
        OSMBox box;
        box.corners.resize(4);
        box.corners[0] = {input.take<int32_t>(), input.take<int32_t>()};
        box.corners[2] = {input.take<int32_t>(), input.take<int32_t>()};
        box.corners[1] = {box.corners[2].x, box.corners[0].y};
        box.corners[3] = {box.corners[0].x, box.corners[2].y};
        box.alignment = input.take<int32_t>();
        box.backgroundColor = input.take<int32_t>();
        box.backgroundOpacity = input.take<int32_t>();
        box.fontColor = input.take<int32_t>();
        const uint8_t flags = input.take<uint8_t>();
        box.autoResize = (flags & 1) != 0;
        box.textOutline = (flags & 2) != 0;
        // Font sizes stay within what a run can render quickly; the size does not move the box.
        box.fontSize = static_cast<int32_t>(input.take<int8_t>()) % 40;
        const uint8_t prefixLength = input.take<uint8_t>() % 24;
        box.textPrefix.assign(reinterpret_cast<const char*>(input.data), std::min<size_t>(prefixLength, input.size));
        input.data += box.textPrefix.size();
        input.size -= box.textPrefix.size();
        config.boxes.push_back(box);
    }
    const std::string frameText(reinterpret_cast<const char*>(input.data), input.size);

    const int stride = (width * 3 + 3) / 4 * 4 + kOsmFuzzMargin;
    std::vector<uint8_t> buffer(static_cast<size_t>(stride) * static_cast<size_t>(height + 2), kOsmFuzzGuard);
    uint8_t* first = buffer.data() + stride;
    for (int y = 0; y < height; ++y) {
        std::memset(first + static_cast<ptrdiff_t>(y) * stride, 0x30, static_cast<size_t>(width) * 3);
    }
    vms_common::graphics::RyxBitmap picture(first, width, height, stride, vms_common::graphics::BGR24);
    renderer.draw(picture, config, frameText, [](const std::string& text) { return text + " %"; });

    for (size_t i = 0; i < buffer.size(); ++i) {
        const ptrdiff_t offset = static_cast<ptrdiff_t>(i) - stride;
        const bool inside =
            offset >= 0 && offset / stride < height && offset % stride < static_cast<ptrdiff_t>(width) * 3;
        if (!inside) {
            fuzzCheck(buffer[i] == kOsmFuzzGuard);
        }
    }
    return 0;
}
