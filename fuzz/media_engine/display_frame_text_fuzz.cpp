// Any bytes as the markup of a frame's SVG or on-screen-message data: the "<frame" wrapper is stripped,
// the box tokens are replaced with a device name taken from the input, and the stripped markup is drawn
// into a small picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media/overlay/opencv_painter.h"
#include "common/media/overlay/svg_renderer.h"
#include "common/media_engine/display_osd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace osd = vms_common::kova_core_client::osd;
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The first line names the device, the rest is the frame's text.
    const size_t newline = input.find('\n');
    const std::string name = newline == std::string::npos ? std::string() : input.substr(0, newline);
    const std::string text = newline == std::string::npos ? input : input.substr(newline + 1);

    const std::string stripped = osd::stripFrameElement(text);
    if (stripped.size() > text.size()) {
        __builtin_trap();
    }
    const std::string box = osd::replaceMessageTokens(text, 18446744073709551615u, name, -2147483647 - 1, "1.1.2026");
    // Each token grows the text by at most its value (the longest is the server id's 20 digits or the name).
    const size_t growth = std::max<size_t>(name.size(), 20);
    if (box.size() > text.size() * (growth + 1) + 1) {
        __builtin_trap();
    }

    vms_common::graphics::RyxBitmap picture;
    picture.resize(64, 48, false);
    picture.clear();
    vms_common::graphics::OpenCVPainter painter(picture);
    vms_common::graphics::SvgRenderer renderer(&painter, 0, 0, picture.width(), picture.height());
    renderer.setView(0.25f, 0.25f, 0.5f, 0.5f);
    static const std::map<std::string, std::string> names{{"person", "Person"}, {"car", "Car"}};
    renderer.render(stripped, 640, 480, names);
    return 0;
}
