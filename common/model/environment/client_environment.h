// How this run of the client is set up: client or player mode, the client options, the client and
// player directory sets and the active one, the program version, the display name, the options file, the
// host from the command line and whether the main window is in setup mode. The entry point initialises
// it once; everyone else reads it:
//
//   auto& env = vms_common::kova_core_client::ClientEnvironment::instance();
//   env.init(configDir, isPlayer ? 0 : 1, host);   // once, on the UI thread, before other threads start
//   std::string settings = env.directories.settingsDirectory;
//
// No lock: init and every change of the options and of setupMode happen on the UI thread; other threads
// only read (the options store says which options may be read off the UI thread).
#pragma once

#include "common/base/process/version_info.h"
#include "common/model/directories/directory_sets.h"
#include "common/model/options/client_options.h"

#include <cstdint>
#include <string>

namespace vms_common::kova_core_client {

class ClientEnvironment {
public:
    // The one environment of the program, created on first use.
    static ClientEnvironment& instance();

    // Client defaults: options at their defaults, both directory sets below the user's configuration
    // folder, the client set active. The program uses instance(); tests build their own.
    ClientEnvironment();
    ClientEnvironment(const ClientEnvironment&) = delete;
    ClientEnvironment& operator=(const ClientEnvironment&) = delete;

    // setConfigDir(configDir), setClientMode(mode), then the options are read from and written back to
    // the active settings folder, the trimmed LogPath becomes the log folder and the folders are created.
    // The configuration migration must have run before: this rewrites "VexorClient.ini" complete.
    void init(const std::string& configDir, int32_t mode, const std::string& host);
    // A non-empty folder becomes the data root of the client set (the player set stays).
    void setConfigDir(const std::string& configDir);
    // 0 is the player: its folders become the active ones and the display name "Vexor Player".
    void setClientMode(int32_t mode);

    // MaxLogFileSize in bytes.
    int64_t maxLogFileSize() const;
    // The LogPath option as init left it (trimmed).
    std::string logPath() const;
    // The log folder in use.
    const std::string& logDirectory() const { return directories.logDirectory; }

    int32_t clientMode = 1;
    VexorClientOptions options;
    ClientDirectories clientDirectories;
    PlayerDirectories playerDirectories;
    // The active set: the client set's object, holding the player's folders in player mode.
    BaseClientDirectories& directories;
    VersionInfo versionInfo;
    std::string displayName = "Vexor Client";
    std::string iniFile;
    std::string host;
    bool setupMode = false;
};

// Whether the desktop session starts the program named `name` at login (its autostart entry exists).
bool isAutostartEnabled(const std::string& name);

// Writes (enable) or deletes the autostart entry named `name` that starts `executablePath`. 0 on success
// (deleting an entry that does not exist included), else the errno of the write or delete.
int32_t setAutostart(const std::string& name, const std::string& executablePath, bool enable);

}  // namespace vms_common::kova_core_client
