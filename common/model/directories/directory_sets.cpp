#include "common/model/directories/directory_sets.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/platform/platform_folders.h"

#include <filesystem>
#include <system_error>

namespace vms_common::kova_core {

namespace fs = std::filesystem;

const char* const companyFolderName = "vexor/";

namespace {

// The folder of the running program with a trailing "/".
std::string directoriesProgramFolder()
{
    return kova::ExtractFileDir(kova::GetApplicationFileName()) + "/";
}

// Whether the path has no entries; false when that cannot be told.
bool directoriesNothingIn(const std::string& path)
{
    std::error_code error;
    const bool empty = fs::is_empty(fs::path(path), error);
    return !error && empty;
}

// True when the path's state is known and it exists.
bool directoriesPresent(const std::string& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(fs::path(path), error);
    return !error && status.type() != fs::file_type::not_found;
}

}  // namespace

bool isConfigurationEmpty(const std::string& folder, const std::string& dataFolder)
{
    if (directoriesPresent(folder)) {
        return directoriesNothingIn(folder);
    }
    if (!directoriesPresent(dataFolder)) {
        return true;
    }
    return directoriesNothingIn(dataFolder);
}

Directories::Directories(const std::string& name, const std::string& dataRoot)
    : appDataDirectory(kova::GetCommonAppDataFolder()), companyDirectory(appDataDirectory + companyFolderName),
      name(name)
{
    // The OpenAPI service installs its certificate for all users, wherever this set keeps its data.
    openApiCertificateFile = companyDirectory + "VexorOpenAPI/settings/fullchain.crt";
    openApiPrivateKeyFile = companyDirectory + "VexorOpenAPI/settings/private.key";
    if (!dataRoot.empty()) {
        appDataDirectory = kova::IncludeTrailingPathDelimiter(dataRoot);
        companyDirectory = appDataDirectory + companyFolderName;
    }
    update();
}

Directories::~Directories() = default;

void Directories::update()
{
    rootDirectory = directoriesProgramFolder();
    imagesDirectory = rootDirectory + "Images/";
    dataDirectory = companyDirectory + name + "/";
    tempDirectory = dataDirectory + "temp/";
    // An empty log folder takes the default; a relative one (Linux: not starting at "/") lies below the
    // data folder, appended as it is; an absolute one stays.
    if (logDirectory.empty()) {
        logDirectory = dataDirectory + "log/";
    } else if (!fs::path(logDirectory).is_absolute()) {
        logDirectory = dataDirectory + logDirectory;
    }
    settingsDirectory = dataDirectory + "settings/";
    backupDirectory = dataDirectory + "backup/";
    directoriesToCreate = {dataDirectory, tempDirectory, settingsDirectory, logDirectory, backupDirectory};
}

void Directories::setLogPath(const std::string& path)
{
    if (path == logDirectory) {
        return;
    }
    logDirectory = path;
    update();
}

void Directories::createDirectories()
{
    // What the client keeps there (settings, remembered logins, logs with user names, hosts and what peers
    // wrote) is the user's own: the data folder, and a log folder configured outside it, are closed to other
    // local users, also when an older run left them open. A log folder outside that already exists may be
    // shared with others and stays as it is.
    vexor::platform::makePrivateFolder(dataDirectory);
    if (logDirectory.rfind(dataDirectory, 0) != 0 && !kova::DirectoryExists(logDirectory)) {
        vexor::platform::makePrivateFolder(logDirectory);
    }
    for (const std::string& folder : directoriesToCreate) {
        kova::ForceDirectories(folder);
    }
    if (!kova::DirectoryExists(logDirectory)) {
        logDirectory = dataDirectory + "log/";
    }
}

bool Directories::isEmpty() const
{
    return isConfigurationEmpty(settingsDirectory, dataDirectory);
}

}  // namespace vms_common::kova_core

namespace vms_common::kova_core_client {

BaseClientDirectories::BaseClientDirectories(const std::string& name, const std::string& dataRoot)
    : Directories(name, dataRoot), soundsDirectory(rootDirectory + "sounds/"),
      translationsDirectory(rootDirectory + "Translations/"), playerDirectory(rootDirectory + "vexorplayer/")
{
}

BaseClientDirectories::~BaseClientDirectories() = default;

ClientDirectories::ClientDirectories(const std::string& dataRoot)
    : BaseClientDirectories("vexorclient", dataRoot.empty() ? kova::GetAppDataFolder() : dataRoot)
{
}

ClientDirectories::~ClientDirectories() = default;

PlayerDirectories::PlayerDirectories(const std::string& dataRoot)
    : BaseClientDirectories("vexorplayer", dataRoot.empty() ? kova::GetAppDataFolder() : dataRoot)
{
}

PlayerDirectories::~PlayerDirectories() = default;

}  // namespace vms_common::kova_core_client
