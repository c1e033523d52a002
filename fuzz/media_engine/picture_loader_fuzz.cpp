// Any bytes as a picture message of a recording server, loaded into a process item of a device viewer:
// the loader must stay within every field whatever its size, and the viewer pools and the after-images of
// live events must stay consistent across messages.
//
// Input: byte 0 picks the display type (even: live, odd: playback); then fields, each a 32-bit id, a
// 16-bit length and that many bytes (a length beyond the input takes the rest).
#include "fuzz/media_engine/picture_message_fuzz_support.h"

#include <cstddef>
#include <cstdint>

// fontconfig keeps its configuration, loaded once when a viewer first finds its label face, until the
// process ends; the leak checker would report that one-time cache at exit on every run.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static picture_message_fuzz::Viewer viewer(5);
    if (size < 1) {
        return 0;
    }
    vms_common::kova_core_client::TProcessItemViewer* item =
        picture_message_fuzz::loadItem(viewer, data, size, 1, data[0] % 2 == 0 ? 1 : 2);
    if (!item) {
        return 0;
    }
    item->decode(1, nullptr);
    item->release();
    return 0;
}
