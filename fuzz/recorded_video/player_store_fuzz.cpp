// An export folder tree opened by the player: any device folder names, any "Device.ini" texts, any
// store index and any mask file beside them. Loading must skip what is not a device, never overflow a
// folder number, write nothing into the bundle, leave a device without mask file masked, and the
// questions asked of the loaded store (ranges, sizes, still pictures) must stay within what is on disk.
//
// Input: chunks separated by the byte 0xFF, taken four at a time: a device folder name (made safe for a
// path), the text of its "Device.ini", the "blocks.index" of the store of the number the name starts
// with (when it starts with one below 1000), and the text of its "blur/settings.xml" (none when empty).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/base/threads/thread_locks.h"
#include "common/media/frames/video_data_stream.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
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

// Every path below the folder.
std::set<std::string> playerFuzzFiles(const std::string& folder)
{
    std::set<std::string> found;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        found.insert(it->path().string());
    }
    return found;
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
    // Per device number: whether one of its folders has a mask file.
    std::map<int32_t, bool> masked;
    for (size_t i = 0; i + 1 < chunks.size() && i < 4 * 8; i += 4) {
        const std::string name = playerFuzzFolderName(chunks[i]);
        fs::create_directories(devices + name, ignored);
        const std::string& ini = chunks[i + 1];
        vexor::fuzz::storage::writeScratch(devices + name + "/Device.ini", reinterpret_cast<const uint8_t*>(ini.data()),
                                           ini.size());
        const bool maskFile = i + 3 < chunks.size() && !chunks[i + 3].empty();
        if (maskFile) {
            fs::create_directories(devices + name + "/blur", ignored);
            const std::string& mask = chunks[i + 3];
            vexor::fuzz::storage::writeScratch(devices + name + "/blur/settings.xml",
                                               reinterpret_cast<const uint8_t*>(mask.data()), mask.size());
        }
        int32_t number = 0;
        if (LocalStorageCtrl::parseDeviceFolderName(name, number)) {
            numbers.push_back(number);
            masked[number] = masked[number] || maskFile;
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
    const std::set<std::string> bundle = playerFuzzFiles(root);
    player.loadStore(devices, store);
    if (playerFuzzFiles(root) != bundle) {
        std::abort();  // the player only reads a bundle
    }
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
        if (!masked[number]) {
            // Without its mask file a device's regions are not known: it stays masked whole.
            vms_common::kova_core_client::TDeviceSettingsList& list = player.deviceList();
            list.lockShared();
            const vms_common::kova_core::TDeviceSettings* device = list.findById(number);
            bool shownUnmasked = false;
            if (device) {
                kova::TReadLocker reader(*device->lock);
                shownUnmasked = !device->isPrivacyMaskEnabled();
            }
            list.unlockShared();
            if (shownUnmasked) {
                std::abort();
            }
        }
        player.deviceSnapshot(number);
    }
    return 0;
}
