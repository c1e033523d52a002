// Block file names found when a directory without "blocks.index" is scanned, and block names read from
// one: the name parser takes only the digits it expects, and a name accepted as a block name never
// leaves the store's directory.
#include "common/media/storage/storage_block_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vms_common::kova_storage::DeviceDataBlockList;
    const std::string text(reinterpret_cast<const char*>(data), size);
    DeviceDataBlockList::LegacyName name;
    if (DeviceDataBlockList::parseLegacyBlockName(text, name)) {
        if (text.size() <= 21 || text.compare(0, 3, "KVR") != 0 || name.month > 99 || name.day > 99 || name.hour > 99 ||
            name.minute > 99 || name.second > 99 || name.millisecond > 999 || name.year > 9999) {
            std::abort();
        }
    }
    if (DeviceDataBlockList::isValidBlockName(text)) {
        if ((text.size() != 21 && text.size() != 32) || text.find("..") != std::string::npos ||
            text.find('\0') != std::string::npos || text.find('\\') != std::string::npos ||
            text.find('/') != (text.size() == 32 ? 10 : std::string::npos)) {
            std::abort();
        }
    }
    return 0;
}
