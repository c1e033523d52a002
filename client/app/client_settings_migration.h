// The client's settings migration, run once at every start before anything reads the options: it brings
// the settings folder of an older client up to date. The runner takes one backup of the settings and
// runs each task newer than the version recorded for the folder, writing its progress to "migration.log"
// in the set's log folder:
//
//   2.6.0  MigrateAutoLoginCredentials   the remembered login moves from "VexorClient.ini" (sections
//                                        "DefaultUsername"/"DefaultPassword", key "Value") into
//                                        "kovaclientsettings.ini" ([Settings] DefaultUsername/DefaultPassword)
//   2.6.1  MigrateEncryptSettings        the settings files are stored encrypted
//
//   ClientDirectories dirs(configDir);    // the folder this run reads ("" = the default folder)
//   migrateClientSettings(dirs);
//
// Runs on the starting thread before other threads exist.
#pragma once

#include "common/model/migration/migration_task.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace vms_common::kova_core {
class Directories;
}

class MigrateAutoLoginCredentials : public vms_common::migration::MigrationTaskBase {
public:
    // A file that could not be read whole or written; the task is tried again at the next start.
    static constexpr int32_t statusFileNotWritten = 6;

    // The set is not owned and must outlive the task; its settings folder holds both files.
    MigrateAutoLoginCredentials(std::ostream& log, vms_common::kova_core::VersionNumber version,
                                const vms_common::kova_core::Directories& directories);

    std::string name() const override;
    // Writes the credentials into "kovaclientsettings.ini" first (atomically, encrypted with the local key
    // set) and only then removes the old sections from "VexorClient.ini" (written plain), so that a crash
    // or a failed write never loses them. A key already moved by an earlier, interrupted run is kept when
    // "VexorClient.ini" no longer holds it; keys absent everywhere are written empty. 0, or
    // statusFileNotWritten when a file could not be read or written.
    int32_t execute() override;

private:
    const vms_common::kova_core::Directories& directories_;
};

// Runs the migration over the set's settings folder; the log is "<log folder>migration.log" (folder
// created when missing), appended to. True when the folder's version is recorded afterwards (also when
// nothing needed doing).
bool migrateClientSettings(const vms_common::kova_core::Directories& directories);
