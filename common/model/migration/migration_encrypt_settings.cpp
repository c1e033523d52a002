/*
 * Gathers the whole folder list first and rewrites files second: execute fills the list through
 * collectFolders, then passes each folder to encryptFiles once per mask. A failed file only raises
 * the status while the loops go on, whereas a folder that has disappeared ends the run.
 * isEncryptedByMigration answers for a path alone, without reading the disk, so its selection and
 * the one made by the walk must be changed together.
 */
#include "common/model/migration/migration_encrypt_settings.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/base/process/encryptable_settings.h"
#include "common/base/text/text_conversions.h"
#include "common/model/directories/directory_sets.h"
#include "common/platform/platform_files.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"

#include <cstring>

namespace vms_common::migration {

namespace {

// Both entries have to be dropped from a listing: entering "." would recurse without end, and ".."
// would climb out of the settings folder.
bool encryptIsDotEntry(const std::string& name)
{
    return name == "." || name == "..";
}

}  // namespace

bool isEncryptedByMigration(const std::string& relativePath)
{
    // Only the folder part is searched for "vca", and case counts: "sub/vca1/a.ini" gives
    // "sub/vca1" and is refused, while "vca.ini" gives an empty folder part and passes this test.
    const size_t slash = relativePath.rfind('/');
    const std::string folders = slash == std::string::npos ? std::string() : relativePath.substr(0, slash);
    const std::string extension = kova::lowerCase(kova::ExtractFileExt(relativePath));
    return (extension == ".ini" || extension == ".xml") && folders.find("vca") == std::string::npos &&
           isEncryptableSettingsFile(relativePath);
}

MigrateEncryptSettings::MigrateEncryptSettings(std::ostream& log, kova_core::VersionNumber version,
                                               const kova_core::Directories& directories)
    : MigrationTaskBase(log, std::move(version)), directories_(directories)
{
}

std::string MigrateEncryptSettings::name() const
{
    return "MigrateEncryptSettings";
}

void MigrateEncryptSettings::collectFolders(const std::string& folder, std::vector<std::string>& folders) const
{
    kova::TSearchRec rec;
    for (int rc = kova::FindFirst(folder + "*.*", kova::faDirectory, rec); rc == 0; rc = kova::FindNext(rec)) {
        // Skipping a "vca" folder here leaves out its whole subtree, since its children are
        // reached only through it.
        if (encryptIsDotEntry(rec.name) || !(rec.attributes & kova::faDirectory) ||
            rec.name.find("vca") != std::string::npos) {
            continue;
        }
        const std::string child = folder + rec.name;
        // A link to a folder is not entered: it may lead out of the settings or round in a circle.
        if (vexor::platform::isSymbolicLink(child)) {
            continue;
        }
        folders.push_back(child + "/");
        collectFolders(folders.back(), folders);
    }
    kova::FindClose(rec);
}

int32_t MigrateEncryptSettings::execute()
{
    // The settings folder itself is put in by hand, as collectFolders adds only what lies below
    // it. Being first, it also makes a missing settings folder end the task with status 4 before
    // any file is touched.
    std::vector<std::string> folders{directories_.settingsDirectory};
    collectFolders(directories_.settingsDirectory, folders);
    int32_t result = migrationOk;
    for (const std::string& folder : folders) {
        for (const char* mask : {"*.ini", "*.xml"}) {
            const int32_t status = encryptFiles(folder, mask);
            // This may replace an earlier 6 by 4; both are above 0, so the version stays
            // unrecorded either way.
            if (status == migrationNoConfigDirectory) {
                return status;
            }
            if (status != migrationOk) {
                result = status;
            }
        }
    }
    return result;
}

int32_t MigrateEncryptSettings::encryptFiles(const std::string& folder, const char* mask)
{
    if (!kova::DirectoryExists(folder)) {
        return migrationNoConfigDirectory;
    }
    auto& log = logger::Logger::instance();
    int32_t result = migrationOk;
    kova::TSearchRec rec;
    for (int rc = kova::FindFirst(folder + mask, kova::faAnyFile, rec); rc == 0; rc = kova::FindNext(rec)) {
        if (encryptIsDotEntry(rec.name) || (rec.attributes & kova::faDirectory)) {
            continue;
        }
        const std::string path = folder + rec.name;
        if (!isEncryptableSettingsFile(path)) {
            continue;
        }
        std::string content;
        // An unreadable file gets a warning only: result is not changed, so such a file does not
        // by itself make the task fail.
        if (const int error = vexor::platform::readFileLocked(path, content)) {
            log.warningf("%s: %s left as it is: it cannot be read: %s", "MigrateEncryptSettings", path.c_str(),
                         std::strerror(error));
            continue;
        }
        // Encrypting an encrypted file again would wrap it twice. With this test a repeated run
        // after one failure among three files works on the failed one alone.
        if (content.empty() || crypto::hasEncryptedPrefix(content)) {
            continue;
        }
        const std::optional<std::string> encrypted = crypto::encrypt(content);
        // Stays 0 when encryption fails, because nothing is saved then; the condition below
        // therefore tests both, and strerror is used only when the save was tried.
        int error = 0;
        if (encrypted) {
            error = vexor::platform::saveFileLocked(path, *encrypted);
        }
        if (!encrypted || error != 0) {
            const std::string reason = encrypted ? std::strerror(error) : "it could not be encrypted";
            log.errorf("%s: %s left as it is: %s", "MigrateEncryptSettings", path.c_str(), reason.c_str());
            writeLogLine(name() + " " + path + " left as it is: " + reason);
            result = statusFileNotEncrypted;
        }
    }
    kova::FindClose(rec);
    return result;
}

}  // namespace vms_common::migration
