// ExportFiles: the names and files of a native export that do not depend on a run: its folder's name, the
// safe form of a title, the player bundle's copies and a device's new store.
#pragma once

#include "client/export/video/export_format.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vms_common::kova_storage {
class DeviceDataStorage;
}

struct ExportFiles {
    // Beside the program: the libraries and Qt plug-ins of the player bundle, one "<source>\t<target>" a line,
    // written by the build (scripts/player-manifest.py).
    static constexpr const char* playerManifestName = "player-bundle.txt";
    // Each store's blocks.
    static constexpr uint64_t storeBlockBytes = 104857600;
    // The player launcher in the player folder, which every native export puts at its top.
    static constexpr const char* launcherName = "VexorPlayerShortcut";

    // The export folder's name for a time stamp and suffix below the destination: "VexorExport_T" (or
    // "VexorClip_T"), "_" and the suffix kept to a safe set of characters, then " (1)", " (2)" ... until
    // neither the folder nor its ".zip" exists. The suffix is cut in whole characters so that the name and
    // its archive's stay within the file system's 255 bytes; shortened (may be null) tells whether it was.
    static std::string exportFolderName(const std::string& destination, const std::string& timeStamp,
                                        ExportFormat format, const std::string& suffix, bool* shortened = nullptr);
    // Copies the bundle's files (pairs of a source and a path below the program folder, whose folders
    // exist) one by one with their modes; folders and missing sources are skipped. copied hears the index
    // after each pair. False at the first failed copy (logged, its errno in failure), whose partial file is
    // removed.
    static bool copyBundleFiles(const std::vector<std::string>& sources, const std::vector<std::string>& targets,
                                const std::string& programFolder, const std::function<void(size_t)>& copied,
                                int* failure = nullptr);
    // A suffix from a macro or a server's tag title as part of one file name: no '/', '\\', NUL or control
    // characters, no leading dots.
    static std::string safeNameSuffix(const std::string& suffix);
    // A device's new store in the bundle, as every store of a run is made: blocks of up to storeBlockBytes,
    // the "Blur" records sealed with the site's keys (a bundle carried to another computer masks from its
    // mask file instead; without site keys no "Blur" record is kept at all, never one in the clear).
    static std::unique_ptr<vms_common::kova_storage::DeviceDataStorage> newDeviceStore(int32_t deviceId,
                                                                                       const std::string& folder);
};
