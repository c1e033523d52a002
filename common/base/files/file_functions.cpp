#include "common/base/files/file_functions.h"

#include "common/base/files/file_handle.h"
#include "common/base/files/file_locked_io.h"
#include "common/base/logging/base_log.h"
#include "common/platform/platform_files.h"
#include "common/platform/platform_folders.h"
#include "common/platform/platform_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

namespace kova {

namespace fs = std::filesystem;

namespace {

bool isFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
        path.pop_back();
    }
    return path;
}

bool isDotEntry(const std::string& name)
{
    return name == "." || name == "..";
}

// A link to a folder met in a tree copy is recreated, not entered.
bool copyLink(const std::string& source, const std::string& destination)
{
    std::error_code error;
    if (fs::symlink_status(destination, error).type() != fs::file_type::not_found) {
        fs::remove(destination, error);
    }
    error.clear();
    fs::copy_symlink(source, destination, error);
    return !error;
}

}  // namespace

// ---- Queries and single operations ---------------------------------------------------------------

bool FileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    return isFolder(path);
}

bool DeleteFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& oldPath, const std::string& newPath)
{
    return vexor::platform::moveNoReplace(oldPath, newPath) == 0;
}

bool CopyFile(const std::string& source, const std::string& destination)
{
    return vexor::platform::copyFile(source, destination, true) == 0;
}

bool CreateDir(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) == 0) {
        return true;
    }
    const int err = errno;
    kova::base_log::criticalf("%s %s error %d", "CreateDir", path.c_str(), err);
    errno = err;
    return false;
}

bool RemoveDir(const std::string& path)
{
    return ::rmdir(path.c_str()) == 0;
}

bool ForceDirectories(std::string& path, int& errorCode)
{
    if (path.empty()) {
        return false;
    }
    path = ExcludeTrailingPathDelimiter(path);
    if (DirectoryExists(path)) {
        return true;
    }
    std::string parent = ExtractFileDir(path);
    if (parent == path) {
        return true;
    }
    if (!ForceDirectories(parent, errorCode)) {
        return false;
    }
    const bool created = CreateDir(path);
    errorCode = created ? 0 : errno;
    return created;
}

bool ForceDirectories(const std::string& path)
{
    std::string copy = path;
    int errorCode = 0;
    return ForceDirectories(copy, errorCode);
}

bool createDirectories(const std::string& path, int& errorCode)
{
    std::error_code error;
    if (fs::is_directory(path, error)) {
        return true;
    }
    error.clear();
    if (fs::create_directories(path, error) || (!error && fs::is_directory(path, error))) {
        return true;
    }
    errorCode = error.value();
    return false;
}

bool createDirectories(const std::string& path)
{
    int errorCode = 0;
    return createDirectories(path, errorCode);
}

bool GetDiskSpace(const std::string& path, uint64_t* totalBytes, uint64_t* freeBytes)
{
    vexor::platform::DiskSpace space;
    const bool ok = vexor::platform::diskSpace(path, space) == 0;
    // The volume's free bytes as a whole, the blocks kept for root included (what an unprivileged process
    // may still write is vexor::platform::diskSpace's availableBytes).
    if (totalBytes) {
        *totalBytes = ok ? space.totalBytes : 0;
    }
    if (freeBytes) {
        *freeBytes = ok ? space.freeBytes : 0;
    }
    return ok;
}

int64_t FileSize(const std::string& path)
{
    try {
        return static_cast<int64_t>(fs::file_size(path));
    } catch (const fs::filesystem_error& e) {
        kova::base_log::warningf("%s Exception: %s", "FileSize", e.what());
        return 0;
    }
}

bool DirectoryEmpty(const std::string& path)
{
    try {
        return fs::directory_iterator(path) == fs::directory_iterator();
    } catch (const fs::filesystem_error& e) {
        kova::base_log::warningf("%s Exception: %s", "DirectoryEmpty", e.what());
        return false;
    }
}

// ---- Whole files ------------------------------------------------------------------------------------

std::string readFileToString(const std::string& path)
{
    FileHandle file = fileOpen(path, "rb", 0);
    if (!file) {
        return {};
    }
    std::string data;
    const int64_t size = fileSeek(file, 0, 2);
    if (size > 0 && fileRewind(file) == 0) {
        data.resize(static_cast<size_t>(size));
        // A file that shrank since its size was taken gives what it still holds.
        data.resize(fileRead(&data[0], 1, data.size(), file));
    }
    fileCloseAndClear(file);
    return data;
}

bool writeBufferToFile(const std::string& path, const void* data, size_t length)
{
    return reportLockedIo(saveLockedFile(path, data, length), "writeBufferToFile", "write to file", &path);
}

bool writeDataToFile(const std::string& path, std::string_view data)
{
    return vexor::platform::saveFileAtomically(path, data) == 0;
}

bool writeStringToFile(const std::string& path, const std::string& text)
{
    return writeDataToFile(path, text);
}

// ---- Trees ---------------------------------------------------------------------------------------------

bool CopyDirectory(const std::string& source, const std::string& destination)
{
    const std::string from = IncludeTrailingPathDelimiter(source);
    const std::string to = IncludeTrailingPathDelimiter(destination);
    if (!DirectoryExists(to)) {
        ForceDirectories(to);
    }
    bool result = DirectoryExists(from);
    if (!result) {
        return false;
    }
    TSearchRec rec;
    for (int rc = FindFirst(from + "*.*", faAnyFile, rec); rc == 0; rc = FindNext(rec)) {
        if (isDotEntry(rec.name)) {
            continue;
        }
        const std::string entry = from + rec.name;
        bool ok;
        if ((rec.attributes & faDirectory) && vexor::platform::isSymbolicLink(entry)) {
            ok = copyLink(entry, to + rec.name);
        } else if (rec.attributes & faDirectory) {
            ok = CopyDirectory(entry + "/", to + rec.name + "/");
        } else {
            ok = CopyFile(entry, to + rec.name);
        }
        if (!ok) {
            result = false;
        }
    }
    FindClose(rec);
    return result;
}

void copyDirWithFilter(const std::string& source, const std::string& destination,
                       const std::set<std::string>& extensions)
{
    try {
        const std::string from = IncludeTrailingPathDelimiter(source);
        const std::string to = IncludeTrailingPathDelimiter(destination);
        if (!DirectoryExists(to)) {
            ForceDirectories(to);
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(from))) {
            const std::string entryPath = entry.path().string();
            const std::string name = entry.path().filename().string();
            if (entry.is_symlink() && entry.is_directory()) {
                continue;  // never walk out of the tree through a link
            }
            if (entry.is_directory()) {
                copyDirWithFilter(entryPath + "/", to + name + "/", extensions);
            } else if (entry.is_regular_file()) {
                if (extensions.count(ExtractFileExt(entryPath)) == 0) {
                    continue;
                }
                CopyFile(entryPath, to + name);
            }
        }
    } catch (const std::exception& e) {
        kova::base_log::criticalf("%s  Exception: %s", "copyDirWithFilter", e.what());
    }
}

void doCopyFile(const fs::path& from, const fs::path& to, fs::copy_options options, std::error_code& error)
{
    const fs::file_status target = fs::status(to, error);
    if (target.type() == fs::file_type::not_found) {
        error.clear();  // nothing to replace
    } else if (fs::is_regular_file(target)) {
        fs::remove(to, error);
    }
    if (error) {
        kova::base_log::errorf("%s recursive copy: %s (%d)", "doCopyFile", error.message().c_str(), error.value());
        return;
    }
    fs::copy_file(from, to, options, error);
}

void copyRecurivlyOverwrite(const fs::path& from, const fs::path& to, fs::copy_options options, std::error_code& error)
{
    const fs::file_status fromStatus = fs::status(from, error);
    if (error) {
        return;
    }
    if (fs::is_regular_file(fromStatus)) {
        std::error_code ignored;
        if (fs::is_directory(to, ignored)) {
            doCopyFile(from, to / from.filename(), options, error);
        } else {
            doCopyFile(from, to, options, error);
        }
        return;
    }
    if (!fs::is_directory(fromStatus)) {
        return;
    }
    std::error_code linkError;
    if (fs::is_symlink(fs::symlink_status(from, linkError))) {
        if (!fs::exists(to, linkError)) {
            fs::copy_symlink(from, to, error);
        }
        return;
    }
    if (fs::exists(to, error)) {
        fs::directory_iterator it(from, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            copyRecurivlyOverwrite(it->path(), to / it->path().filename(), options, error);
            if (error) {
                kova::base_log::errorf("%s recursive copy: %s (%d)", "copyRecurivlyOverwrite", error.message().c_str(),
                                       error.value());
                return;
            }
        }
        return;
    }
    if (error) {
        return;
    }
    // A whole new tree: links inside it are copied as links, not followed.
    fs::copy(from, to, options | fs::copy_options::copy_symlinks, error);
}

bool DeleteDirectory(const std::string& folder)
{
    const std::string bare = withoutTrailingSlashes(folder);
    if (vexor::platform::isSymbolicLink(bare)) {
        return isFolder(bare) && DeleteFile(bare);  // the link goes, what it names stays
    }
    if (!DirectoryExists(bare)) {
        return false;
    }
    const std::string prefix = IncludeTrailingPathDelimiter(folder);
    TSearchRec rec;
    for (int rc = FindFirst(prefix + "*.*", faAnyFile, rec); rc == 0; rc = FindNext(rec)) {
        if (!isDotEntry(rec.name)) {
            DeleteFile(prefix + rec.name);  // sub-folders stay, and so the folder itself
        }
    }
    FindClose(rec);
    return RemoveDir(bare);
}

bool RemoveDirRecursive(const std::string& folder)
{
    if (folder.empty()) {
        return false;  // never the current folder by accident
    }
    const std::string bare = withoutTrailingSlashes(folder);
    struct stat st {};
    if (lstat(bare.c_str(), &st) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) {
        return true;  // not a folder: nothing of a folder to remove, and a file is left alone
    }
    return vexor::platform::removeTree(bare) == 0;
}

std::string canonicalPath(const std::string& name, const std::string& folder)
{
    const std::string joined = folder + name;
    try {
        if (!fs::exists(joined)) {
            return {};
        }
        return fs::canonical(joined).string();
    } catch (const std::exception& e) {
        kova::base_log::warningf("%s Exception: %s", "canonicalPath", e.what());
        return {};
    }
}

// ---- Well-known folders and program paths ---------------------------------------------------------

std::string GetSpecialFolder(int kind)
{
    std::string folder;
    switch (kind) {
    case SpecialFolderSystemAppData:
    case SpecialFolderCommonAppData:
    case SpecialFolderCommonAppDataAlt:
        folder = vexor::platform::allUsersDataFolder();
        break;
    case SpecialFolderAppData:
        folder = vexor::platform::userConfigFolder();
        break;
    case SpecialFolderLocalAppData:
        folder = vexor::platform::userDataFolder();
        break;
    case SpecialFolderProgramFilesX86:
    case SpecialFolderProgramFiles:
        folder = vexor::platform::programFilesFolder();
        break;
    case SpecialFolderDocuments:
        folder = vexor::platform::userDocumentsFolder();
        break;
    case SpecialFolderProfile:
        folder = vexor::platform::homeFolder();
        break;
    default:
        return {};
    }
    return IncludeTrailingPathDelimiter(folder);
}

std::string GetAppDataFolder()
{
    return GetSpecialFolder(SpecialFolderAppData);
}

std::string GetCommonAppDataFolder()
{
    return GetSpecialFolder(SpecialFolderCommonAppData);
}

std::string GetApplicationFileName()
{
    return vexor::platform::executablePath();
}

std::string GetApplicationFileNameUtf8()
{
    return vexor::platform::executablePath();
}

std::string GetTempDirectory()
{
    std::string folder;
    if (vexor::platform::userRuntimeFolder(folder) != 0) {
        return {};
    }
    return IncludeTrailingPathDelimiter(folder);
}

std::string GetCurrentDir()
{
    return vexor::platform::currentFolder();
}

std::string GetSystemDir()
{
    return "/usr/lib";
}

}  // namespace kova
