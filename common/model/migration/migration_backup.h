// The copy of the settings folder taken before the migration tasks touch it: the settings files
// (".txt", ".ini", ".xml", ".db", ".json", with their sub-folders) go into a new folder
// "<yyyymmdd-hhnnss UTC>-<from-version>" below the backup root, and only the 20 newest such folders are
// kept.
//
// The copy is made in a temporary folder of the backup root and gets its dated name only once every file
// is in it, so a dated folder is always a complete backup; old ones are removed only after that, and only
// folders named like a stamp, so nothing else in the backup root is ever touched. A temporary folder that
// a killed run left (no live process holds it, platform_held_folders.h) is removed when the next backup
// object is made, at every start.
//
// The backup is this user's alone: the backup root and its folders are 0700, the copies 0600. The copies
// of the files the migration stores encrypted (isEncryptedByMigration) are encrypted with the local key
// set as the migration would store them, as are the plain-kept ini files that hold a password value, so
// no backup keeps in the clear what the migrated settings keep encrypted.
#pragma once

#include "common/base/files/file_directory.h"
#include "common/model/migration/migration_runner.h"
#include "common/platform/platform_held_folders.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vms_common::migration {

// The file operations of the backup, so that it can be driven against another implementation.
class IFileHelper {
public:
    virtual ~IFileHelper() = default;
    // Creates the folder with its parents and closes it to other users (0700); true when that worked.
    virtual bool createDirectories(const std::string& path) = 0;
    // Copies a whole tree; false when the source is missing or a copy failed.
    virtual bool copyDirectory(const std::string& source, const std::string& destination) = 0;
    // Copies the files of the source tree whose extension (dot included, any letter case) is in the set
    // to the same places below the destination, creating folders (0700), each copy 0600 and encrypted as
    // the header says; false when the source cannot be listed or any copy failed (each failure logged).
    virtual bool copyFiles(const std::string& source, const std::string& destination,
                           const std::set<std::string>& extensions) = 0;
    // Removes the folder with everything below it; false when anything is left.
    virtual bool removeDirectory(const std::string& path) = 0;
    // The listing of the folder the helper was made for.
    virtual IDirectory& directory() = 0;
    // A new empty folder inside `parent`, named `prefix` and six random characters, held until
    // renameDirectory moves it away or removeDirectory removes it; "" on failure.
    virtual std::string createTemporaryDirectory(const std::string& parent, const std::string& prefix) = 0;
    // Removes the folders `prefix`* in `parent` that no live process holds (failures logged).
    virtual void removeStaleTemporaryDirectories(const std::string& parent, const std::string& prefix) = 0;
    // Renames a folder; never replaces an existing destination.
    virtual bool renameDirectory(const std::string& from, const std::string& to) = 0;
};

class FileHelper : public IFileHelper {
public:
    // Lists `folder` (the backup root).
    explicit FileHelper(const std::string& folder);

    bool createDirectories(const std::string& path) override;
    bool copyDirectory(const std::string& source, const std::string& destination) override;
    bool copyFiles(const std::string& source, const std::string& destination,
                   const std::set<std::string>& extensions) override;
    bool removeDirectory(const std::string& path) override;
    IDirectory& directory() override { return directory_; }
    std::string createTemporaryDirectory(const std::string& parent, const std::string& prefix) override;
    void removeStaleTemporaryDirectories(const std::string& parent, const std::string& prefix) override;
    bool renameDirectory(const std::string& from, const std::string& to) override;

private:
    Directory directory_;
    // The temporary folders made here and still held, by path.
    std::map<std::string, vexor::platform::HeldFolder> held_;
};

class ConfigurationBackup : public IConfigurationBackup {
public:
    // name ends every backup folder's name (the from-version); backupRoot ends in a separator and is
    // created; source is the settings folder; a non-empty stamp replaces the time in new names.
    ConfigurationBackup(std::shared_ptr<IFileHelper> fileHelper, const std::string& name, const std::string& backupRoot,
                        const std::string& source, const std::string& stamp);
    ConfigurationBackup(const std::string& name, const std::string& backupRoot, const std::string& source);

    // Copies the settings into a new dated folder, then removes the oldest dated folders beyond 20.
    // A failed copy leaves no dated folder and removes nothing; failures are logged.
    void backup() override;

    // The backup folders known, oldest first (the ones made here last).
    const std::vector<std::string>& backups() const { return backups_; }

    static constexpr size_t maxBackups = 20;

private:
    void listBackups();
    void removeOldest();

    std::string name_;
    std::string backupRoot_;
    std::string source_;
    std::vector<std::string> backups_;
    std::shared_ptr<IFileHelper> fileHelper_;
    std::string stamp_;
};

// True when the folder name starts like a backup's: "yyyymmdd-hhnnss-".
bool isBackupFolderName(const std::string& name);

}  // namespace vms_common::migration
