// "blocks.index" of a recording store copied in with a bundle: loading it never reads past its records,
// and every block it lists lies in the store's own directory under one of the two block name forms.
#include "common/media/storage/storage_block_list.h"
#include "fuzz/media_storage/storage_fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vms_common::kova_storage::DeviceDataBlockList;
    const std::string directory = vexor::fuzz::storage::scratchFolder() + "/blocks/";
    static const bool made = [&directory] {
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        return !error;
    }();
    if (!made) {
        std::abort();
    }
    vexor::fuzz::storage::writeScratch(directory + "blocks.index", data, size);
    DeviceDataBlockList list;
    // As the player opens a bundle: nothing on disk changes.
    list.setReadOnly(true);
    list.addDirectory(directory);
    list.scanDirectories(false, false);
    double previous = -1e300;
    for (int i = 0; i < list.blockCount(); ++i) {
        const std::string& path = list.block(i)->path;
        if (path.compare(0, directory.size(), directory) != 0 ||
            !DeviceDataBlockList::isValidBlockName(path.substr(directory.size())) ||
            path.find("..") != std::string::npos) {
            std::abort();
        }
        const double start = list.block(i)->start;
        if (start < previous) {
            std::abort();
        }
        previous = start;
    }
    return 0;
}
