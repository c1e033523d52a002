#include "common/model/environment/client_environment.h"

#include "common/base/files/file_functions.h"
#include "common/base/text/text_conversions.h"
#include "common/platform/platform_autostart.h"

namespace vms_common::kova_core_client {

ClientEnvironment& ClientEnvironment::instance()
{
    static ClientEnvironment environment;
    return environment;
}

ClientEnvironment::ClientEnvironment()
    : clientDirectories(kova::GetAppDataFolder()), playerDirectories(kova::GetAppDataFolder()),
      directories(clientDirectories)
{
}

void ClientEnvironment::init(const std::string& configDir, int32_t mode, const std::string& commandLineHost)
{
    setConfigDir(configDir);
    setClientMode(mode);
    // The timeline cache lies in the temp folder of the folders in use, not of the user's default ones.
    options.setTextDefault(ClientOption::TimelineCacheStorePath, directories.tempDirectory);
    options.setDirectory(directories.settingsDirectory);
    options.loadAndSave();
    iniFile = options.fileName();
    host = commandLineHost;
    const std::string trimmed = kova::trim(options.getString(ClientOption::LogPath));
    options.setString(ClientOption::LogPath, trimmed);
    directories.setLogPath(trimmed);
    directories.createDirectories();
}

void ClientEnvironment::setConfigDir(const std::string& configDir)
{
    if (!configDir.empty()) {
        clientDirectories = ClientDirectories(configDir);
    }
}

void ClientEnvironment::setClientMode(int32_t mode)
{
    clientMode = mode;
    if (mode == 0) {
        directories = playerDirectories;
        displayName = "Vexor Player";
    }
}

int64_t ClientEnvironment::maxLogFileSize() const
{
    return static_cast<int64_t>(options.getInt(ClientOption::MaxLogFileSize)) * 1048576;
}

std::string ClientEnvironment::logPath() const
{
    return options.getString(ClientOption::LogPath);
}

bool isAutostartEnabled(const std::string& name)
{
    return vexor::platform::autostartEntryExists(name);
}

int32_t setAutostart(const std::string& name, const std::string& executablePath, bool enable)
{
    return enable ? vexor::platform::writeAutostartEntry(name, executablePath)
                  : vexor::platform::removeAutostartEntry(name);
}

}  // namespace vms_common::kova_core_client
