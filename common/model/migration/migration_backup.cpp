#include "common/model/migration/migration_backup.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/text/text_conversions.h"
#include "common/platform/platform_files.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vms_common::migration {

namespace fs = std::filesystem;

namespace {

std::string backupWithoutTrailingSeparator(std::string path)
{
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
        path.pop_back();
    }
    return path;
}

std::string backupFolderName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool backupCopyTree(const fs::path& from, const fs::path& to, const std::set<std::string>& extensions)
{
    std::error_code error;
    if (!fs::is_directory(to, error) && !fs::create_directories(to, error) && error) {
        logger::Logger::instance().errorf("%s: could not create %s: %s", "FileHelper::copyFiles", to.c_str(),
                                          error.message().c_str());
        return false;
    }
    fs::directory_iterator it(from, error);
    if (error) {
        logger::Logger::instance().errorf("%s: could not list %s: %s", "FileHelper::copyFiles", from.c_str(),
                                          error.message().c_str());
        return false;
    }
    bool complete = true;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const fs::path& entry = it->path();
        std::error_code statusError;
        const fs::file_status link = fs::symlink_status(entry, statusError);
        const fs::file_status target = fs::status(entry, statusError);
        if (fs::is_directory(target)) {
            // Never walk out of the tree through a link.
            if (!fs::is_symlink(link) && !backupCopyTree(entry, to / entry.filename(), extensions)) {
                complete = false;
            }
            continue;
        }
        if (!fs::is_regular_file(target)) {
            continue;
        }
        const std::string name = entry.filename().string();
        if (extensions.count(kova::lowerCase(kova::ExtractFileExt(name))) == 0) {
            continue;
        }
        const std::string destination = (to / entry.filename()).string();
        if (const int copyError = vexor::platform::copyFile(entry.string(), destination, true)) {
            logger::Logger::instance().errorf("%s: could not copy %s to %s: %s", "FileHelper::copyFiles", entry.c_str(),
                                              destination.c_str(), std::strerror(copyError));
            complete = false;
        }
    }
    if (error) {
        logger::Logger::instance().errorf("%s: could not list %s: %s", "FileHelper::copyFiles", from.c_str(),
                                          error.message().c_str());
        complete = false;
    }
    return complete;
}

}  // namespace

bool isBackupFolderName(const std::string& name)
{
    if (name.size() < 16) {
        return false;
    }
    for (size_t i = 0; i < 16; ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        const bool hyphen = i == 8 || i == 15;
        if (hyphen ? name[i] != '-' : !digit) {
            return false;
        }
    }
    return true;
}

FileHelper::FileHelper(const std::string& folder) : directory_(folder)
{
}

bool FileHelper::createDirectories(const std::string& path)
{
    return kova::ForceDirectories(path);
}

bool FileHelper::copyDirectory(const std::string& source, const std::string& destination)
{
    return kova::CopyDirectory(source, destination);
}

bool FileHelper::copyFiles(const std::string& source, const std::string& destination,
                           const std::set<std::string>& extensions)
{
    std::set<std::string> lowered;
    for (const std::string& extension : extensions) {
        lowered.insert(kova::lowerCase(extension));
    }
    try {
        return backupCopyTree(fs::path(source), fs::path(destination), lowered);
    } catch (const std::exception& e) {
        logger::Logger::instance().errorf("%s  Exception: %s", "copyDirWithFilter", e.what());
        return false;
    }
}

bool FileHelper::removeDirectory(const std::string& path)
{
    return kova::RemoveDirRecursive(path);
}

std::string FileHelper::createTemporaryDirectory(const std::string& parent, const std::string& prefix)
{
    std::string pattern = kova::IncludeTrailingPathDelimiter(parent) + prefix + "XXXXXX";
    if (!mkdtemp(pattern.data())) {
        logger::Logger::instance().errorf("%s: could not create a folder in %s: %s",
                                          "FileHelper::createTemporaryDirectory", parent.c_str(), std::strerror(errno));
        return {};
    }
    return pattern;
}

bool FileHelper::renameDirectory(const std::string& from, const std::string& to)
{
    if (const int error = vexor::platform::moveNoReplace(from, to)) {
        logger::Logger::instance().errorf("%s: could not rename %s to %s: %s", "FileHelper::renameDirectory",
                                          from.c_str(), to.c_str(), std::strerror(error));
        return false;
    }
    vexor::platform::syncFolderOf(to);
    return true;
}

ConfigurationBackup::ConfigurationBackup(std::shared_ptr<IFileHelper> fileHelper, const std::string& name,
                                         const std::string& backupRoot, const std::string& source,
                                         const std::string& stamp)
    : name_(name), backupRoot_(kova::IncludeTrailingPathDelimiter(backupRoot)), source_(source),
      fileHelper_(std::move(fileHelper)), stamp_(stamp)
{
    fileHelper_->createDirectories(backupRoot_);
    listBackups();
}

ConfigurationBackup::ConfigurationBackup(const std::string& name, const std::string& backupRoot,
                                         const std::string& source)
    : ConfigurationBackup(std::make_shared<FileHelper>(backupRoot), name, backupRoot, source, std::string())
{
}

void ConfigurationBackup::listBackups()
{
    backups_.clear();
    IDirectory& directory = fileHelper_->directory();
    for (DirIterator it = directory.begin(), end = directory.end(); it != end; ++it) {
        const DirEntry& entry = it.entry();
        if (entry.isDirectory) {
            backups_.push_back(backupWithoutTrailingSeparator(entry.path));
        }
    }
    std::sort(backups_.begin(), backups_.end());
}

void ConfigurationBackup::backup()
{
    const std::string stamp = stamp_.empty() ? kova::TDateTime::nowUtc().format("yyyymmdd-hhnnss") : stamp_;
    const std::string path = backupRoot_ + stamp + "-" + name_ + "/";
    const std::string staging = fileHelper_->createTemporaryDirectory(backupRoot_, ".incomplete-");
    if (staging.empty()) {
        logger::Logger::instance().errorf("%s: no backup of %s taken: no folder could be made in %s",
                                          "ConfigurationBackup::backup", source_.c_str(), backupRoot_.c_str());
        return;
    }
    const char* failure = nullptr;
    if (!fileHelper_->copyFiles(source_, staging, settingsFileExtensions())) {
        failure = "the copy is incomplete";
    } else if (!fileHelper_->renameDirectory(staging, backupWithoutTrailingSeparator(path))) {
        failure = "the copy could not be given its dated name";
    }
    if (failure) {
        logger::Logger::instance().errorf("%s: no backup of %s taken: %s", "ConfigurationBackup::backup",
                                          source_.c_str(), failure);
        fileHelper_->removeDirectory(staging);
        return;
    }
    backups_.push_back(backupWithoutTrailingSeparator(path));
    removeOldest();
}

void ConfigurationBackup::removeOldest()
{
    size_t dated = std::count_if(backups_.begin(), backups_.end(),
                                 [](const std::string& path) { return isBackupFolderName(backupFolderName(path)); });
    for (auto it = backups_.begin(); dated > maxBackups && it != backups_.end();) {
        if (!isBackupFolderName(backupFolderName(*it))) {
            ++it;
            continue;
        }
        if (!fileHelper_->removeDirectory(*it)) {
            logger::Logger::instance().errorf("%s: could not remove the old backup %s", "ConfigurationBackup::backup",
                                              it->c_str());
        }
        it = backups_.erase(it);
        --dated;
    }
}

}  // namespace vms_common::migration
