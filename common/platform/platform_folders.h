// The well-known folders of the user and the system on Linux (XDG base directories), the program's own
// path and private temporary folders. Returned folders carry no trailing "/", except the root itself.
// Nothing here logs; functions that can fail return 0 or an errno value.
#pragma once

#include <string>

namespace vexor::platform {

// $HOME, or the home folder of the user's passwd entry when it is unset.
std::string homeFolder();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string userConfigFolder();
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string userDataFolder();
// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
std::string userCacheFolder();
// XDG_DOCUMENTS_DIR of the user's user-dirs.dirs, else ~/Documents.
std::string userDocumentsFolder();

// The folder for data shared by all users of the machine. It is a setting: setAllUsersDataFolder()
// overrides it for the process ("" restores the default). The default is /var/lib for every user, also
// one who may not write there: the installation prepares the folders below it that users write
// (README, "Machine-wide folders").
std::string allUsersDataFolder();
void setAllUsersDataFolder(const std::string& folder);

// Where installed programs live.
std::string programFilesFolder();

// The per-user runtime folder: $XDG_RUNTIME_DIR when it is a folder owned by this user and closed to
// everyone else; otherwise "vexor-runtime" below the cache folder, created with mode 0700 and checked the
// same way. Never a shared folder such as /tmp.
int userRuntimeFolder(std::string& out);

// A new, empty folder of mode 0700 made by mkdtemp in the per-user runtime folder, named `prefix`
// followed by six random characters.
int makeTempFolder(const std::string& prefix, std::string& out);

// Makes the folder and its missing parents (parents as the umask allows), then closes the folder itself to
// everyone but its owner (mode 0700), also when it already existed open. EPERM when the folder belongs to
// another user, whose folder is left as it is.
int makePrivateFolder(const std::string& path);

// The current working directory; "" when it cannot be read (removed, or too deep).
std::string currentFolder();

}  // namespace vexor::platform
