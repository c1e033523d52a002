// File and folder functions: queries, single operations, whole-file reads and writes, tree copies and
// removals, and the well-known folders. Paths are UTF-8; results report failure as false, -1, 0 or an
// empty text, and only the functions documented so write a log line.
//
// Whole-file writes never leave a truncated file: the bytes go to a temporary file beside the target,
// which is synced and renamed over it. writeBufferToFile also takes the exclusive lock that readers of
// the same file take (flock on the target, see platform::FileLock), so it waits for them and they for it.
//
// Tree walks do not enter links to folders: a removal deletes the link, a copy recreates it.
#pragma once

#include "common/base/files/file_paths.h"
#include "common/base/files/file_search.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

namespace kova {

// ---- Queries and single operations ---------------------------------------------------------------

// The path exists (links followed) and is not a folder.
bool FileExists(const std::string& path);
// The path exists (links followed) and is a folder.
bool DirectoryExists(const std::string& path);
// Deletes one file (or link); never a folder.
bool DeleteFile(const std::string& path);
// Moves or renames a file or folder; never replaces an existing destination. Across file systems a file
// is copied, checked and only then deleted at its old place.
bool RenameFile(const std::string& oldPath, const std::string& newPath);
// Copies one file over the destination (which is either replaced whole or left as it was).
bool CopyFile(const std::string& source, const std::string& destination);
// Creates one folder; on failure logs "CreateDir <path> error <errno>" at critical level.
bool CreateDir(const std::string& path);
// Removes one empty folder.
bool RemoveDir(const std::string& path);
// Creates the folder and every missing parent; true when it exists afterwards. An empty path and a
// relative path whose first component is missing fail.
bool ForceDirectories(const std::string& path);
// The same; `path` is left without a trailing "/" and `errorCode` receives errno after a creation
// attempt.
bool ForceDirectories(std::string& path, int& errorCode);
// The same through std::filesystem::create_directories; the second form stores the error value.
bool createDirectories(const std::string& path);
bool createDirectories(const std::string& path, int& errorCode);
// Size of the volume holding the path and its free bytes in all, including those kept for root (either
// pointer may be null); both 0 and false on failure.
bool GetDiskSpace(const std::string& path, uint64_t* totalBytes, uint64_t* freeBytes);
// Size of a file; 0 and a warning "FileSize Exception: <text>" on a file system error.
int64_t FileSize(const std::string& path);
// True when the folder has no entry; false and a warning "DirectoryEmpty Exception: <text>" when it
// cannot be listed.
bool DirectoryEmpty(const std::string& path);

// ---- Whole files ------------------------------------------------------------------------------------

// The whole file; empty when it cannot be opened or read, or is empty.
std::string readFileToString(const std::string& path);
// Writes the bytes as the file's new content under the exclusive lock; true when all were written.
// Failures are logged at debug level.
bool writeBufferToFile(const std::string& path, const void* data, size_t length);
// The same without the lock; true when every byte reached the file.
bool writeDataToFile(const std::string& path, std::string_view data);
bool writeStringToFile(const std::string& path, const std::string& text);

// ---- Trees ---------------------------------------------------------------------------------------------

// Copies a folder tree, overwriting files; creates the destination. False when the source is not a
// folder (the destination is still created) or any copy failed; goes on after a failed entry.
bool CopyDirectory(const std::string& source, const std::string& destination);
// Copies the files of a tree whose extension ("." included, case-sensitive) is in the set, overwriting.
// The first exception ends the copy and is logged at critical level.
void copyDirWithFilter(const std::string& source, const std::string& destination,
                       const std::set<std::string>& extensions);
// Copies through std::filesystem, replacing existing files; reports only through `error`.
void copyRecurivlyOverwrite(const std::filesystem::path& from, const std::filesystem::path& to,
                            std::filesystem::copy_options options, std::error_code& error);
void doCopyFile(const std::filesystem::path& from, const std::filesystem::path& to,
                std::filesystem::copy_options options, std::error_code& error);
// Deletes every file directly inside the folder, then the folder; false when anything is left.
bool DeleteDirectory(const std::string& folder);
// Deletes the folder with everything below it; true when nothing is left (a missing folder included).
bool RemoveDirRecursive(const std::string& folder);
// folder + name (no separator added) in canonical absolute form when it exists; else empty.
std::string canonicalPath(const std::string& name, const std::string& folder);

// ---- Well-known folders and program paths ---------------------------------------------------------

// Kinds of GetSpecialFolder.
enum SpecialFolderKind : int {
    SpecialFolderSystemAppData = 1,  // data of system services: the all-users folder
    SpecialFolderAppData = 2,  // per-user configuration ($XDG_CONFIG_HOME)
    SpecialFolderLocalAppData = 3,  // per-user data ($XDG_DATA_HOME)
    SpecialFolderProgramFilesX86 = 4,  // installed programs
    SpecialFolderDocuments = 5,  // the user's documents
    SpecialFolderProgramFiles = 6,  // installed programs
    SpecialFolderCommonAppData = 7,  // data shared by all users (a setting, see platform)
    SpecialFolderProfile = 8,  // the user's home folder
    SpecialFolderCommonAppDataAlt = 9,  // same as 7
};

// The folder of a kind 1..9, ending in "/"; empty for any other kind.
std::string GetSpecialFolder(int kind);
std::string GetAppDataFolder();  // kind 2
std::string GetCommonAppDataFolder();  // kind 7

// Full path of the running executable.
std::string GetApplicationFileName();
std::string GetApplicationFileNameUtf8();
// The per-user temporary folder (never a folder shared with other users), ending in "/"; empty when
// none can be had.
std::string GetTempDirectory();
// The current directory; empty when it cannot be read.
std::string GetCurrentDir();
// The system's library folder.
std::string GetSystemDir();

}  // namespace kova
