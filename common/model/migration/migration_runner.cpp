/*
 * Decides whether the settings need migrating and drives the tasks that do it. VersionChecker
 * supplies the two versions to compare, and MigrationRunner calls the backup before the first task
 * and walks a map sorted by version. The tasks hand nothing back directly: their outcome is read
 * from status() afterwards, so the failure queries are meaningful only once run() has returned.
 */
#include "common/model/migration/migration_runner.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/logger/logger.h"

#include <filesystem>
#include <system_error>

namespace vms_common::migration {

namespace {

// Shared by the reading and the writing side; if they differed, a recorded version would not be
// found again and the assumed one would be used.
const char* const versionSection = "Version";
const char* const versionKey = "value";

}  // namespace

// A new task needs this raised as well: settings recorded at 2.7.9 do not reach the task loop
// while both versions are equal.
kova_core::VersionNumber migrationCurrentVersion()
{
    return kova_core::VersionNumber(2, 7, 9);
}

kova_core::VersionNumber migrationAssumedVersion()
{
    return kova_core::VersionNumber(2, 4, 28);
}

const std::set<std::string>& settingsFileExtensions()
{
    // Entries are lower case with the dot, because the lookup lower-cases the extension first:
    // "A.INI" is found as ".ini".
    static const std::set<std::string> extensions = {".txt", ".ini", ".xml", ".db", ".json"};
    return extensions;
}

bool holdsSettingsFiles(const std::string& folder)
{
    // The error_code overloads keep the walk's file system errors from throwing; a missing folder
    // sets error at once and gives false.
    std::error_code error;
    using Walk = std::filesystem::recursive_directory_iterator;
    for (Walk it(folder, std::filesystem::directory_options::skip_permission_denied, error); !error && it != Walk();
         it.increment(error)) {
        // Kept apart from error, so that one entry whose type cannot be read is passed over
        // instead of ending the walk.
        std::error_code statusError;
        if (it->is_regular_file(statusError) && settingsFileExtensions().count(kova::lowerCase(
                                                    kova::ExtractFileExt(it->path().filename().string()))) != 0) {
            return true;
        }
    }
    return false;
}

VersionChecker::VersionChecker(const std::string& fromVersionText, const std::string& settingsFolder)
    : requested_(kova_core::VersionNumber::fromText(fromVersionText)), settingsFolder_(settingsFolder)
{
}

kova_core::VersionNumber VersionChecker::fromVersion()
{
    if (!requested_.parts().empty()) {
        return requested_;
    }
    const std::string path = versionFile();
    auto& log = logger::Logger::instance();
    log.debugf("fromVersion empty, trying %s", path.c_str());
    // Serves as the default of readString too, so a "version.ini" without the key also yields
    // 2.4.28.
    std::string text = migrationAssumedVersion().toString();
    if (kova::FileExists(path)) {
        const kova::TIniFile ini(path, crypto::settingsIniCipher(), false);
        text = ini.readString(versionSection, versionKey, text);
    } else {
        log.debugf("%s does not exist", path.c_str());
        // A folder with an "a.ini" but no "version.ini" falls through with 2.4.28 and is migrated
        // from there.
        if (!holdsSettingsFiles(settingsFolder_)) {
            // A first start: no earlier client left settings here, so there is nothing to migrate, and a
            // backup would only be an empty folder named after a version that never ran.
            log.infof("No earlier settings in %s: started fresh at version %s", settingsFolder_.c_str(),
                      currentVersion().toString().c_str());
            return currentVersion();
        }
    }
    return kova_core::VersionNumber::fromText(text);
}

kova_core::VersionNumber VersionChecker::currentVersion()
{
    return migrationCurrentVersion();
}

bool VersionChecker::writeCurrentVersion()
{
    kova::TIniFile ini(versionFile(), crypto::settingsIniCipher(), false);
    ini.writeString(versionSection, versionKey, currentVersion().toString());
    // The result of this call is what run() returns in the end, so a failed write is reported as a
    // version not recorded.
    if (!ini.updateFile()) {
        logger::Logger::instance().errorf("%s: could not record version %s in %s",
                                          "VersionChecker::writeCurrentVersion", currentVersion().toString().c_str(),
                                          versionFile().c_str());
        return false;
    }
    return true;
}

MigrationRunner::MigrationRunner(std::shared_ptr<IVersionChecker> checker, std::shared_ptr<IConfigurationBackup> backup)
    : checker_(std::move(checker)), backup_(std::move(backup))
{
}

void MigrationRunner::addTask(std::shared_ptr<IMigrationTask> task)
{
    // Read before the pointer is moved into the map, since task is empty afterwards.
    const kova_core::VersionNumber version = task->version();
    tasks_[version].push_back(std::move(task));
}

bool MigrationRunner::run()
{
    // Without tasks the checker is not asked and no version is recorded.
    if (tasks_.empty()) {
        return false;
    }
    const kova_core::VersionNumber from = checker_->fromVersion();
    const kova_core::VersionNumber current = checker_->currentVersion();
    // With equal versions, as on a first start, control goes straight on to writeCurrentVersion,
    // which is how a fresh folder gets its "version.ini".
    if (current > from) {
        backup_->backup();
        for (auto& [version, tasks] : tasks_) {
            // A task at exactly the recorded version counts as done: from 2.4.28 the 2.6.1 task
            // runs, from 2.6.1 it is skipped.
            if (version <= from) {
                continue;
            }
            for (const std::shared_ptr<IMigrationTask>& task : tasks) {
                task->run();
            }
        }
    }
    // Returning before the version is written makes the next start select the same tasks again,
    // including those that succeeded, so each task must cope with settings it has already
    // converted.
    if (const IMigrationTask* failed = firstFailedTask()) {
        logger::Logger::instance().errorf("%s: %s failed with status %d; the settings stay at version %s and the "
                                          "migration runs again at the next start",
                                          "MigrationRunner::run", failed->name().c_str(), failed->status(),
                                          from.toString().c_str());
        return false;
    }
    return checker_->writeCurrentVersion();
}

// The pointer is borrowed from tasks_ and valid only while the runner lives. A status of 0 or
// below is no failure.
const IMigrationTask* MigrationRunner::firstFailedTask() const
{
    for (const auto& [version, tasks] : tasks_) {
        for (const std::shared_ptr<IMigrationTask>& task : tasks) {
            if (task->status() > 0) {
                return task.get();
            }
        }
    }
    return nullptr;
}

int32_t MigrationRunner::firstFailedStatus() const
{
    const IMigrationTask* task = firstFailedTask();
    return task ? task->status() : 0;
}

// Empty means that no task failed, matching a firstFailedStatus of 0.
std::string MigrationRunner::failedTaskName() const
{
    const IMigrationTask* task = firstFailedTask();
    return task ? task->name() : std::string();
}

}  // namespace vms_common::migration
