// The migration to settings files stored encrypted as a whole (version 2.6.1): every ".ini" and ".xml"
// file of the settings folder and its sub-folders is rewritten as one encrypted value (local key set),
// except the files other programs of the installation read in plain text and everything below a folder
// whose name contains "vca".
//
// Each file is replaced atomically: it is either the old plain file or the new encrypted one. A file
// already stored encrypted, or empty, is left as it is, so a second run changes nothing. A file that
// cannot be encrypted or written stays as it was and the task ends with a status above 0, so the
// version is not recorded and the next start tries again.
#pragma once

#include "common/model/migration/migration_task.h"

#include <string>
#include <vector>

namespace vms_common::kova_core {
class Directories;
}

namespace vms_common::migration {

// Whether the migration stores this file of the settings folder (path relative to it, "/"-separated)
// encrypted: an ".ini" or ".xml" file (any letter case) that other programs do not read in plain text,
// in no folder whose name contains "vca".
bool isEncryptedByMigration(const std::string& relativePath);

class MigrateEncryptSettings : public MigrationTaskBase {
public:
    // The set is not owned and must outlive the task; its settingsDirectory is converted.
    MigrateEncryptSettings(std::ostream& log, kova_core::VersionNumber version,
                           const kova_core::Directories& directories);

    std::string name() const override;
    // 0 when every file is done; 4 when a folder to search does not exist; 6 when a file could not be
    // encrypted or written (the others are still done).
    int32_t execute() override;

    static constexpr int32_t statusFileNotEncrypted = 6;

private:
    void collectFolders(const std::string& folder, std::vector<std::string>& folders) const;
    int32_t encryptFiles(const std::string& folder, const char* mask);

    const kova_core::Directories& directories_;
};

}  // namespace vms_common::migration
