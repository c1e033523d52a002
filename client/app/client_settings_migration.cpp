/*
 * Moves the remembered login out of the options file into the client's own settings file and
 * queues a second task that encrypts the settings. migrateClientSettings sets up the log, the
 * version checker, the backup and the runner, which decides the tasks to run. execute loads both
 * files through migrationLoad, merges the values in memory, saves the new file and only then
 * rewrites the old one. A return before the first save leaves both files as they were.
 */
#include "client/app/client_settings_migration.h"

#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/model/directories/directory_sets.h"
#include "common/model/migration/migration_backup.h"
#include "common/model/migration/migration_encrypt_settings.h"
#include "common/model/migration/migration_runner.h"
#include "common/platform/platform_files.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/crypto/crypto_wipe.h"
#include "common/system/logger/logger.h"

#include <fstream>
#include <memory>

namespace {

constexpr char kMigrationOptionsFile[] = "VexorClient.ini";
constexpr char kMigrationSettingsFile[] = "kovaclientsettings.ini";
// Each name serves twice: as a section name in the old file and as a key name under "Settings" in
// the new one.
constexpr const char* kMigrationKeys[] = {"DefaultUsername", "DefaultPassword"};

// Loads an ini stored plain or encrypted as a whole. False when the file exists but cannot be read, is
// stored encrypted and does not decrypt with this installation's keys, or holds no ini text: writing it
// back would destroy it.
bool migrationLoad(const std::string& path, kova::TIniFile& ini)
{
    // A missing file counts as loaded and leaves the ini empty, so a folder with neither file
    // still gets a settings file with both keys empty.
    if (!kova::FileExists(path)) {
        return true;
    }
    std::string stored;
    if (vexor::platform::readFileLocked(path, stored) != 0) {
        return false;
    }
    // The result is kept until the raw text is wiped, so the stored bytes, which may hold the
    // password in plain, are cleared whether the text was accepted or not.
    const bool read = ini.setTextChecked(stored);
    crypto::wipe(stored);
    return read;
}

}  // namespace

MigrateAutoLoginCredentials::MigrateAutoLoginCredentials(std::ostream& log,
                                                         vms_common::kova_core::VersionNumber version,
                                                         const vms_common::kova_core::Directories& directories)
    : MigrationTaskBase(log, std::move(version)), directories_(directories)
{
}

std::string MigrateAutoLoginCredentials::name() const
{
    return "MigrateAutoLoginCredentials";
}

int32_t MigrateAutoLoginCredentials::execute()
{
    auto& logger = vms_common::logger::Logger::instance();
    // The file names are appended directly, so the folder's path must end with a separator.
    const std::string optionsPath = directories_.settingsDirectory + kMigrationOptionsFile;
    const std::string settingsPath = directories_.settingsDirectory + kMigrationSettingsFile;

    // The old file is read through an encrypted ini: an older migration may have left it encrypted whole.
    kova::TIniFile options(crypto::settingsIniCipher(), false);
    if (!migrationLoad(optionsPath, options)) {
        logger.errorf("%s: %s cannot be read, does not decrypt or is no ini file; the remembered login is not moved",
                      "MigrateAutoLoginCredentials", optionsPath.c_str());
        writeLogLine(name() + " " + optionsPath + " cannot be read");
        return statusFileNotWritten;
    }
    kova::TIniFile settings(crypto::settingsIniCipher(), false);
    if (!migrationLoad(settingsPath, settings)) {
        logger.errorf("%s: %s cannot be read, does not decrypt or is no ini file; it is not overwritten",
                      "MigrateAutoLoginCredentials", settingsPath.c_str());
        writeLogLine(name() + " " + settingsPath + " cannot be read");
        return statusFileNotWritten;
    }

    bool oldSectionsFound = false;
    for (const char* key : kMigrationKeys) {
        if (options.sectionExists(key)) {
            oldSectionsFound = true;
            // The old file wins over a value already in the settings, and a section without
            // "Value" moves as an empty text. With [DefaultUsername] Value=anna and no
            // [DefaultPassword] section, the user name becomes "anna" and a password already in
            // the settings stays.
            std::string value = options.readString(key, "Value", "");
            settings.writeString("Settings", key, value);
            crypto::wipe(value);
        } else if (!settings.valueExists("Settings", key)) {
            settings.writeString("Settings", key, "");
        }
    }

    // First the new home of the credentials, and only once it is safely on disk the old one goes.
    if (!settings.saveToFile(settingsPath)) {
        writeLogLine(name() + " " + settingsPath + " could not be written");
        return statusFileNotWritten;
    }
    if (!oldSectionsFound) {
        return vms_common::migration::migrationOk;
    }
    // "VexorClient.ini" stays a plain file: other programs of the installation read it.
    kova::TIniFile plain(nullptr, false);
    for (const std::string& section : options.getSections()) {
        if (section == kMigrationKeys[0] || section == kMigrationKeys[1]) {
            continue;
        }
        for (const std::string& key : options.getKeys(section)) {
            plain.writeString(section, key, options.readString(section, key, ""));
        }
    }
    // When this write fails the old sections are still there, so the next run moves the same
    // values again and then retries the removal.
    if (!plain.saveToFile(optionsPath)) {
        writeLogLine(name() + " " + optionsPath + " could not be written");
        return statusFileNotWritten;
    }
    return vms_common::migration::migrationOk;
}

bool migrateClientSettings(const vms_common::kova_core::Directories& directories)
{
    namespace migration = vms_common::migration;
    kova::ForceDirectories(directories.logDirectory);
    // Declared ahead of the runner, the stream is destroyed after it; the tasks take it by
    // reference. If it cannot be opened, its writes do nothing and the migration still runs.
    std::ofstream log(directories.logDirectory + "migration.log", std::ios::app | std::ios::binary);
    auto checker = std::make_shared<migration::VersionChecker>("", directories.settingsDirectory);
    // The checker must exist first: the backup is given the version the folder has before a task
    // runs.
    auto backup = std::make_shared<migration::ConfigurationBackup>(
        checker->fromVersion().toString(), directories.backupDirectory, directories.settingsDirectory);
    migration::MigrationRunner runner(checker, backup);
    runner.addTask(
        std::make_shared<MigrateAutoLoginCredentials>(log, vms_common::kova_core::VersionNumber(2, 6, 0), directories));
    runner.addTask(std::make_shared<migration::MigrateEncryptSettings>(
        log, vms_common::kova_core::VersionNumber(2, 6, 1), directories));
    return runner.run();
}
