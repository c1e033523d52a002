#include "common/model/directories/video_manager_directories.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"

namespace vms_common::kova_core_server_types {

VideoManagerDirectories::VideoManagerDirectories(const std::string& dataRoot)
    : Directories("vexorvideomanager", dataRoot)
{
    macrosDirectory = settingsDirectory + "macros/";
    viewerMacrosDirectory = settingsDirectory + "viewermacros/";
    viewerMacrosBackupDirectory = dataDirectory + "settingsbackup/viewermacros/";
    profilesDirectory = settingsDirectory + "profiles/";
    devicesDirectory = settingsDirectory + "devices/";
    ioDevicesDirectory = settingsDirectory + "iodevices/";
    mapsDirectory = settingsDirectory + "maps/";
    intercomDevicesDirectory = settingsDirectory + "devicesintercom/";
    camerasDirectory = rootDirectory + "cameras/";
    plavikModuleDirectory = rootDirectory + "PlavikModule/";
    plavikModuleDataDirectory = dataDirectory + "PlavikModule/";
    directoriesToCreate.insert(directoriesToCreate.end(),
                               {macrosDirectory, viewerMacrosDirectory, viewerMacrosBackupDirectory, profilesDirectory,
                                devicesDirectory, ioDevicesDirectory, mapsDirectory, intercomDevicesDirectory});
}

VideoManagerDirectories::~VideoManagerDirectories() = default;

void VideoManagerDirectories::setStoreFolders(const std::string& storeRoot, const std::string& extraFolder)
{
    storeRootDirectory = kova::IncludeTrailingPathDelimiter(storeRoot);
    extraStoreDirectory = extraFolder;
    storeDirectory = storeRootDirectory + "store/";
    storeKovaMatchDirectory = storeRootDirectory + "storeKovaMatch/";
    personsDirectory = storeRootDirectory + "persons/";
    timelineCacheDirectory = storeRootDirectory + "timelineCache/";
    signalImagesDirectory = storeRootDirectory + "signalimages/";
}

void VideoManagerDirectories::createDirectories()
{
    Directories::createDirectories();
    for (const std::string* folder : {&storeDirectory, &storeKovaMatchDirectory, &personsDirectory,
                                      &timelineCacheDirectory, &signalImagesDirectory, &extraStoreDirectory}) {
        if (!folder->empty()) {
            kova::ForceDirectories(*folder);
        }
    }
}

bool VideoManagerDirectories::isEmpty() const
{
    return kova_core::isConfigurationEmpty(devicesDirectory, dataDirectory);
}

}  // namespace vms_common::kova_core_server_types
