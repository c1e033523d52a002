// Any bytes as a picture message, loaded into a process item and drawn by every overlay viewer into a
// 64 x 48 target with any window, source size and rotation: drawing must stay inside the target, convert
// no out-of-range number to an integer and end in bounded time, whatever the records hold.
//
// Input: 8 bytes of window (four int16), 4 bytes of source size (two uint16), one byte picking the
// rotation (0, 90, 180, 270 or a stray value) and the display type; then fields, each a 32-bit id, a
// 16-bit length and that many bytes (a length beyond the input takes the rest).
#include "common/media/bitmap/ryx_bitmap.h"
#include "common/media_engine/process_data_viewers.h"
#include "fuzz/media_engine/picture_message_fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t overlayFuzzHeader = 13;

struct OverlayFuzzViewer : picture_message_fuzz::Viewer {
    OverlayFuzzViewer() : Viewer(6) { target.resize(64, 48, false); }
    vms_common::graphics::RyxBitmap target;
};

}  // namespace

// fontconfig keeps its configuration, loaded once when the first label finds its face, until the process
// ends; the leak checker would report that one-time cache at exit on every run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vms_common::kova_core_client::TProcessDataViewer;
    using vms_common::kova_core_client::TProcessItemViewer;
    using vms_common::kova_core_client::ViewerWindow;
    static OverlayFuzzViewer viewer;
    if (size < overlayFuzzHeader) {
        return 0;
    }
    int16_t edges[4];
    std::memcpy(edges, data, sizeof edges);
    uint16_t source[2];
    std::memcpy(source, data + 8, sizeof source);
    const ViewerWindow window{edges[0], edges[1], edges[2], edges[3]};
    static const int32_t rotations[] = {0, 90, 180, 270, 45, -90, 360, 2147483647};
    const int32_t rotation = rotations[data[12] % 8];

    TProcessItemViewer* item =
        picture_message_fuzz::loadItem(viewer, data, size, overlayFuzzHeader, data[12] & 0x80 ? 2 : 1);
    if (!item) {
        return 0;
    }
    for (const auto& entry : item->processData()) {
        if (auto* overlay = dynamic_cast<TProcessDataViewer*>(entry.get())) {
            overlay->draw(viewer.target, window, source[0], source[1], rotation, nullptr);
        }
    }
    item->release();
    return 0;
}
