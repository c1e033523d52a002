/*
 * Takes dated copies of a settings folder under a backup root and deletes the oldest beyond a
 * limit. ConfigurationBackup decides the steps and does its disk work through IFileHelper, which
 * FileHelper implements. Construction prepares the root, clears what interrupted runs left and
 * lists the existing backups; backup() then copies into a staging folder, renames that to its
 * dated name and prunes. Files that hold secrets are encrypted on the way into the copy.
 * FileHelper tracks its staging folders by path in held_, from creation until they are removed or
 * renamed.
 */
#include "common/model/migration/migration_backup.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/model/migration/migration_encrypt_settings.h"
#include "common/platform/platform_files.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/datetime/date_time.h"
#include "common/system/logger/logger.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace vms_common::migration {

namespace fs = std::filesystem;

namespace {

// The folder a copy is made in until it is complete.
constexpr const char* kBackupStagingPrefix = ".incomplete-";

std::string backupWithoutTrailingSeparator(std::string path)
{
    // The size test keeps a lone "/" from becoming an empty path; "/a//" becomes "/a". held_ is
    // searched by paths in this form.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) {
        path.pop_back();
    }
    return path;
}

// Expects no trailing separator: "/a/b" gives "b", but "/a/b/" would give an empty name, so the
// paths in backups_ are stored stripped.
std::string backupFolderName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether any section or key of the ini names a password that has a value, or the text does not read as
// an ini (then nobody can tell what it holds).
bool backupIniHoldsSecret(const std::string& text)
{
    kova::TIniFile ini(nullptr, false);
    if (!ini.setTextChecked(text)) {
        return true;
    }
    const auto namesPassword = [](const std::string& name) {
        return kova::lowerCase(name).find("password") != std::string::npos;
    };
    for (const std::string& section : ini.getSections()) {
        for (const std::string& key : ini.getKeys(section)) {
            // A match in the section name is enough: User1=x under [Passwords] counts, as does
            // DbPassword=x in another section, while DbPassword without a value does not.
            if ((namesPassword(section) || namesPassword(key)) && !ini.readString(section, key, "").empty()) {
                return true;
            }
        }
    }
    return false;
}

// What the backup keeps of one settings file (path relative to the settings folder): the files the
// migration stores encrypted are encrypted as it stores them (local key set), and so are the ini files it
// keeps plain when they hold a password (the migration moves those into an encrypted file); the rest is
// copied as it is. Nothing when the text cannot be encrypted: a copy never shows in the clear what the
// migrated settings keep encrypted.
std::optional<std::string> backupContent(const std::string& relative, std::string content)
{
    const bool encrypted = isEncryptedByMigration(relative) ||
                           (kova::lowerCase(kova::ExtractFileExt(relative)) == ".ini" && backupIniHoldsSecret(content));
    // Content that already carries the encrypted prefix is kept as it is, so it is not encrypted
    // twice, and an empty file stays empty.
    if (!encrypted || content.empty() || crypto::hasEncryptedPrefix(content)) {
        return content;
    }
    std::optional<std::string> stored = crypto::encrypt(content);
    // Clears the plain text whether or not encryption succeeded; it must follow encrypt(), which
    // reads it.
    crypto::wipe(content);
    return stored;
}

// Copies one file to a new owner-only (0600) file.
bool backupCopyFile(const fs::path& source, const fs::path& destination, const std::string& relative)
{
    std::string content;
    if (const int error = vexor::platform::readFileLocked(source.string(), content)) {
        logger::Logger::instance().errorf("%s: could not read %s: %s", "FileHelper::copyFiles", source.c_str(),
                                          std::strerror(error));
        return false;
    }
    std::optional<std::string> kept = backupContent(relative, std::move(content));
    if (!kept) {
        logger::Logger::instance().errorf("%s: %s could not be encrypted; no copy of it is kept",
                                          "FileHelper::copyFiles", source.c_str());
        return false;
    }
    // The error is held until the text is wiped, so that a failed save wipes it as well.
    const int error = vexor::platform::saveFileAtomically(destination.string(), *kept, 0600);
    crypto::wipe(*kept);
    if (error != 0) {
        logger::Logger::instance().errorf("%s: could not copy %s to %s: %s", "FileHelper::copyFiles", source.c_str(),
                                          destination.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

// relative: the folder `from` below the top of the copy, "" or ending in "/".
bool backupCopyTree(const fs::path& from, const fs::path& to, const std::string& relative,
                    const std::set<std::string>& extensions)
{
    std::error_code error;
    if (!fs::is_directory(to, error) && ::mkdir(to.c_str(), 0700) != 0) {
        logger::Logger::instance().errorf("%s: could not create %s: %s", "FileHelper::copyFiles", to.c_str(),
                                          std::strerror(errno));
        return false;
    }
    fs::directory_iterator it(from, error);
    if (error) {
        logger::Logger::instance().errorf("%s: could not list %s: %s", "FileHelper::copyFiles", from.c_str(),
                                          error.message().c_str());
        return false;
    }
    // A failed entry does not stop the walk, so one run can log several failures, but the result
    // is false and backup() then discards the whole copy.
    bool complete = true;
    // A failing increment() sets error and turns the iterator into the end, so the loop stops as
    // if finished; the test after it tells the two apart.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const fs::path& entry = it->path();
        const std::string name = entry.filename().string();
        std::error_code statusError;
        const fs::file_status link = fs::symlink_status(entry, statusError);
        // status() follows a link, symlink_status() does not. A link to a regular file is
        // therefore copied as a file with that content, and a broken link is neither folder nor
        // file and is passed over without failing the copy.
        const fs::file_status target = fs::status(entry, statusError);
        if (fs::is_directory(target)) {
            // Never walk out of the tree through a link.
            if (!fs::is_symlink(link) &&
                !backupCopyTree(entry, to / entry.filename(), relative + name + "/", extensions)) {
                complete = false;
            }
            continue;
        }
        if (!fs::is_regular_file(target)) {
            continue;
        }
        // The set must hold lower-case extensions with their dot. copyFiles() lowers the case, so
        // ".INI" given by a caller matches "a.Ini".
        if (extensions.count(kova::lowerCase(kova::ExtractFileExt(name))) == 0) {
            continue;
        }
        if (!backupCopyFile(entry, to / entry.filename(), relative + name)) {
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

// Checks only the shape: digits at 0 to 7 and 9 to 14, hyphens at 8 and 15, anything after that.
// "12345678-123456-x" passes although it is no real date, while "12345678-1234567" fails at index
// 15. removeOldest() deletes only folders that pass.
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
    // The backups hold the settings of this user, passwords included: nobody else may look inside.
    return kova::ForceDirectories(path) && ::chmod(backupWithoutTrailingSeparator(path).c_str(), 0700) == 0;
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
    // The walk mostly uses error codes, but building paths and strings may still throw. That
    // becomes an ordinary failure, so backup() gets to remove its staging folder.
    try {
        return backupCopyTree(fs::path(source), fs::path(destination), std::string(), lowered);
    } catch (const std::exception& e) {
        logger::Logger::instance().errorf("%s  Exception: %s", "copyDirWithFilter", e.what());
        return false;
    }
}

bool FileHelper::removeDirectory(const std::string& path)
{
    const auto held = held_.find(backupWithoutTrailingSeparator(path));
    if (held != held_.end()) {
        // The result is taken before erase() ends the life of the held folder. The entry goes even
        // when removal fails, so a second call would use RemoveDirRecursive().
        const bool removed = held->second.remove() == 0;
        held_.erase(held);
        return removed;
    }
    return kova::RemoveDirRecursive(path);
}

std::string FileHelper::createTemporaryDirectory(const std::string& parent, const std::string& prefix)
{
    vexor::platform::HeldFolder folder;
    if (const int error = folder.create(backupWithoutTrailingSeparator(parent), prefix)) {
        logger::Logger::instance().errorf("%s: could not create a folder in %s: %s",
                                          "FileHelper::createTemporaryDirectory", parent.c_str(), std::strerror(error));
        return {};
    }
    const std::string path = folder.path();
    held_[path] = std::move(folder);
    return path;
}

void FileHelper::removeStaleTemporaryDirectories(const std::string& parent, const std::string& prefix)
{
    int removed = 0;
    if (const int error =
            vexor::platform::removeStaleHeldFolders(backupWithoutTrailingSeparator(parent), prefix, &removed)) {
        logger::Logger::instance().errorf("%s: could not remove every stale folder %s* in %s: %s",
                                          "FileHelper::removeStaleTemporaryDirectories", prefix.c_str(), parent.c_str(),
                                          std::strerror(error));
    }
    // Tested apart from the error, since some folders may have been removed although another could
    // not be.
    if (removed > 0) {
        logger::Logger::instance().infof("%s: removed %d folders %s* that an interrupted run left in %s",
                                         "FileHelper::removeStaleTemporaryDirectories", removed, prefix.c_str(),
                                         parent.c_str());
    }
}

bool FileHelper::renameDirectory(const std::string& from, const std::string& to)
{
    if (const int error = vexor::platform::moveNoReplace(from, to)) {
        logger::Logger::instance().errorf("%s: could not rename %s to %s: %s", "FileHelper::renameDirectory",
                                          from.c_str(), to.c_str(), std::strerror(error));
        return false;
    }
    vexor::platform::syncFolderOf(to);
    // The folder is no working folder any more: its lock goes (the folder itself is not followed).
    const auto held = held_.find(backupWithoutTrailingSeparator(from));
    if (held != held_.end()) {
        // removeDirectory() uses this same call to delete a folder at its original path, so here
        // it may come only after the move has succeeded. When the move fails the entry stays, and
        // backup() can still remove the folder through it.
        held->second.remove();
        held_.erase(held);
    }
    return true;
}

ConfigurationBackup::ConfigurationBackup(std::shared_ptr<IFileHelper> fileHelper, const std::string& name,
                                         const std::string& backupRoot, const std::string& source,
                                         const std::string& stamp)
    : name_(name), backupRoot_(kova::IncludeTrailingPathDelimiter(backupRoot)), source_(source),
      fileHelper_(std::move(fileHelper)), stamp_(stamp)
{
    fileHelper_->createDirectories(backupRoot_);
    // Copies of a run that was killed (with passwords in them) go before anything else.
    fileHelper_->removeStaleTemporaryDirectories(backupRoot_, kBackupStagingPrefix);
    // Comes last, so that the root exists and the stale folders just removed are not listed.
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
    // The paths share one root and a stamp has fixed-width fields from year down to second, so for
    // dated folders text order is age order. removeOldest() relies on this and deletes from the
    // front.
    std::sort(backups_.begin(), backups_.end());
}

void ConfigurationBackup::backup()
{
    // The format gives 15 characters, and the hyphen added below is the 16th that
    // isBackupFolderName() expects. UTC has no daylight-saving shift that could sort a later
    // backup before an earlier one.
    const std::string stamp = stamp_.empty() ? kova::TDateTime::nowUtc().format("yyyymmdd-hhnnss") : stamp_;
    const std::string path = backupRoot_ + stamp + "-" + name_ + "/";
    // Staging lies in the backup root itself, so the rename need not cross file systems, and its
    // prefix lets the next construction find it if this run is killed.
    const std::string staging = fileHelper_->createTemporaryDirectory(backupRoot_, kBackupStagingPrefix);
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
        // The old backups are untouched on this path: pruning is reached only once the new copy
        // has its final name.
        fileHelper_->removeDirectory(staging);
        return;
    }
    // Added at the end without sorting, so it counts as the newest, whatever its stamp, until the
    // list is read again.
    backups_.push_back(backupWithoutTrailingSeparator(path));
    removeOldest();
}

void ConfigurationBackup::removeOldest()
{
    size_t dated = std::count_if(backups_.begin(), backups_.end(),
                                 [](const std::string& path) { return isBackupFolderName(backupFolderName(path)); });
    // Folders with other names are neither counted nor deleted. If maxBackups were 3 with four
    // dated entries, the first would be removed, dated would fall to 3 and the loop would end.
    for (auto it = backups_.begin(); dated > maxBackups && it != backups_.end();) {
        if (!isBackupFolderName(backupFolderName(*it))) {
            ++it;
            continue;
        }
        if (!fileHelper_->removeDirectory(*it)) {
            logger::Logger::instance().errorf("%s: could not remove the old backup %s", "ConfigurationBackup::backup",
                                              it->c_str());
        }
        // The entry is dropped even if removal failed, so the loop moves on; a folder left on disk
        // is found again by the next listBackups().
        it = backups_.erase(it);
        --dated;
    }
}

}  // namespace vms_common::migration
