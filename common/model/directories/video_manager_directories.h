// The folders of the video manager (the recording-server program) as they lie on this machine: its data
// folder "vexorvideomanager" below the all-users data folder, its configuration folders, two folders
// beside the program and the folders below a recording store root. The client uses it only to find
// "VexorVideoManager.ini" (video_manager_options.h).
#pragma once

#include "common/model/directories/directory_sets.h"

#include <string>

namespace vms_common::kova_core_server_types {

class VideoManagerDirectories : public kova_core::Directories {
public:
    // An empty data root means the all-users data folder. Creates nothing.
    explicit VideoManagerDirectories(const std::string& dataRoot);
    ~VideoManagerDirectories() override;
    VideoManagerDirectories(const VideoManagerDirectories&) = default;
    VideoManagerDirectories& operator=(const VideoManagerDirectories&) = default;

    // The store folders below storeRoot ("/" added unless it ends in a separator; "" stays "", which
    // makes them relative); the extra folder is kept as given.
    void setStoreFolders(const std::string& storeRoot, const std::string& extraFolder);

    // The base's folders, then the store folders and the extra folder (empty ones skipped).
    void createDirectories() override;
    // As the base, but looking at the devices folder instead of the settings folder.
    bool isEmpty() const override;

    std::string storeRootDirectory;
    std::string storeDirectory;
    std::string macrosDirectory;
    std::string viewerMacrosDirectory;
    std::string viewerMacrosBackupDirectory;
    std::string profilesDirectory;
    std::string devicesDirectory;
    std::string personsDirectory;
    std::string storeKovaMatchDirectory;
    std::string ioDevicesDirectory;
    std::string mapsDirectory;
    std::string intercomDevicesDirectory;
    std::string camerasDirectory;
    std::string plavikModuleDirectory;
    std::string plavikModuleDataDirectory;
    std::string timelineCacheDirectory;
    std::string extraStoreDirectory;
    std::string signalImagesDirectory;
};

}  // namespace vms_common::kova_core_server_types
