// Any text as the ini text of an analytics profile in a server's profile list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/media_engine/profile_viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vms_common::kova_core_client::TProfileViewer profile;
    profile.load(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
