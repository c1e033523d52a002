// The configuration migration: brings the settings files written by an older client up to date once.
// A version checker knows the version the settings were last migrated to ("version.ini" in the settings
// folder, stored encrypted) and the program's own; the runner takes one backup of the settings folder,
// runs every task newer than the recorded version in version order, and records the program's version
// only when no task failed, so a failed migration is tried again at the next start.
//
// It runs at start-up before anything reads the options (ClientEnvironment::init rewrites
// "VexorClient.ini"), on the starting thread, with a directory set built from the configuration folder:
//
//   ClientDirectories dirs(configDir);
//   std::ofstream log(dirs.logDirectory + "migration.log", std::ios::app);
//   auto checker = std::make_shared<VersionChecker>("", dirs.settingsDirectory);
//   auto backup = std::make_shared<ConfigurationBackup>(checker->fromVersion().toString(),
//                                                       dirs.backupDirectory, dirs.settingsDirectory);
//   MigrationRunner runner(checker, backup);
//   runner.addTask(std::make_shared<MigrateEncryptSettings>(log, VersionNumber(2, 6, 1), dirs));
//   runner.run();
#pragma once

#include "common/model/migration/migration_task.h"
#include "common/model/version/version_number.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vms_common::migration {

class IVersionChecker {
public:
    virtual ~IVersionChecker() = default;
    virtual kova_core::VersionNumber fromVersion() = 0;
    virtual kova_core::VersionNumber currentVersion() = 0;
    // True when the version is recorded (failures are logged).
    virtual bool writeCurrentVersion() = 0;
};

// The program's own version, the one migrations bring the settings to.
kova_core::VersionNumber migrationCurrentVersion();  // 2.7.9
// The version assumed when nothing is recorded but earlier settings are there.
kova_core::VersionNumber migrationAssumedVersion();  // 2.4.28

// The settings files, by extension (any letter case): those a backup copies, and those that mark a folder
// as holding earlier settings.
const std::set<std::string>& settingsFileExtensions();
// True when the folder or one below it (links not followed) holds a settings file.
bool holdsSettingsFiles(const std::string& folder);

class VersionChecker : public IVersionChecker {
public:
    // A non-empty fromVersionText overrides the recorded version; settingsFolder ends in a separator.
    VersionChecker(const std::string& fromVersionText, const std::string& settingsFolder);

    // The requested version, else [Version] value of "version.ini", else 2.4.28 when the folder holds
    // earlier settings; a folder without any (a first start) is at the current version: there is nothing
    // to migrate or back up, and that it started fresh is logged.
    kova_core::VersionNumber fromVersion() override;
    kova_core::VersionNumber currentVersion() override;
    // Writes the current version to "version.ini" (encrypted, atomically).
    bool writeCurrentVersion() override;

    std::string versionFile() const { return settingsFolder_ + "version.ini"; }

private:
    kova_core::VersionNumber requested_;
    std::string settingsFolder_;
};

class IConfigurationBackup {
public:
    virtual ~IConfigurationBackup() = default;
    // Takes one copy of the settings; failures are logged, the migration goes on.
    virtual void backup() = 0;
};

class MigrationRunner {
public:
    MigrationRunner(std::shared_ptr<IVersionChecker> checker, std::shared_ptr<IConfigurationBackup> backup);

    // Appends the task to those of its version.
    void addTask(std::shared_ptr<IMigrationTask> task);

    // With tasks registered: when the program's version is above the recorded one, takes the backup and
    // runs every task above the recorded version (a failure does not stop the others); then records the
    // program's version unless a task failed. True when the version was recorded.
    bool run();

    // The status of the first task (version order, then registration order) above 0; 0 when none.
    int32_t firstFailedStatus() const;
    std::string failedTaskName() const;

private:
    const IMigrationTask* firstFailedTask() const;

    std::shared_ptr<IVersionChecker> checker_;
    std::shared_ptr<IConfigurationBackup> backup_;
    std::map<kova_core::VersionNumber, std::vector<std::shared_ptr<IMigrationTask>>> tasks_;
};

}  // namespace vms_common::migration
