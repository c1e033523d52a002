// An export folder tree opened by the player: any device folder names, any "Device.ini" texts and any
// store index beside them. Loading must skip what is not a device, never overflow a folder number, and
// the questions asked of the loaded store (ranges, sizes, still pictures) must stay within what is on
// disk.
//
// Input: chunks separated by the byte 0xFF, taken three at a time: a device folder name (made safe for a
// path), the text of its "Device.ini", and the "blocks.index" of the store of the number the name starts
// with (when it starts with one below 1000).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/media/frames/video_data_stream.h"
#include "common/recorded_video/player/local_storage_ctrl.h"
#include "common/system/datetime/date_time.h"
#include "fuzz/media_storage/storage_fuzz_support.h"

namespace {

std::vector<std::string> playerFuzzChunks(const uint8_t* data, size_t size)
{
    std::vector<std::string> chunks(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF) {
            chunks.emplace_back();
        } else {
            chunks.back().push_back(static_cast<char>(data[i]));
        }
    }
    return chunks;
}

// A name that stays one folder below the settings folder.
std::string playerFuzzFolderName(std::string name)
{
    if (name.size() > 64) {
        name.resize(64);
    }
    for (char& c : name) {
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    if (name.empty() || name == "." || name == "..") {
        name = "_";
    }
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace fs = std::filesystem;
    using vms_common::kova_core_client::LocalStorageCtrl;
    const std::string root = vexor::fuzz::storage::scratchFolder() + "/export";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    const std::string devices = root + "/Settings/Devices/";
    const std::string store = root + "/Store/";
    fs::create_directories(devices, ignored);
    fs::create_directories(store, ignored);

    const std::vector<std::string> chunks = playerFuzzChunks(data, size);
    std::vector<int32_t> numbers;
    for (size_t i = 0; i + 1 < chunks.size() && i < 3 * 8; i += 3) {
        const std::string name = playerFuzzFolderName(chunks[i]);
        fs::create_directories(devices + name, ignored);
        const std::string& ini = chunks[i + 1];
        vexor::fuzz::storage::writeScratch(devices + name + "/Device.ini", reinterpret_cast<const uint8_t*>(ini.data()),
                                           ini.size());
        int32_t number = 0;
        if (LocalStorageCtrl::parseDeviceFolderName(name, number)) {
            numbers.push_back(number);
            if (i + 2 < chunks.size() && number < 1000) {
                const std::string folder = LocalStorageCtrl::deviceStoreFolder(store, number);
                fs::create_directories(folder, ignored);
                const std::string& index = chunks[i + 2];
                vexor::fuzz::storage::writeScratch(folder + "blocks.index",
                                                   reinterpret_cast<const uint8_t*>(index.data()), index.size());
            }
        }
    }

    // One store for every input, as the player keeps one: each load must replace all of the last.
    static LocalStorageCtrl player;
    player.loadStore(devices, store);
    if (player.deviceCount() > static_cast<int32_t>(numbers.size())) {
        std::abort();  // only folders whose names are numbers become devices
    }
    const kova::TDateTime first = player.earliestStart();
    const kova::TDateTime last = player.latestEnd();
    player.exportDataSize(first, last, numbers);
    for (int32_t number : numbers) {
        if (!player.hasDevice(number)) {
            std::abort();
        }
        player.deviceSnapshot(number);
    }
    return 0;
}
