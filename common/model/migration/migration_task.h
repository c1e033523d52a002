// A configuration migration task: one change of the settings format, tagged with the version that
// brought it in. The runner (migration_runner.h) runs every task newer than the recorded version; each
// run writes a start and an end line to the migration log:
//
//   MigrateEncryptSettings - 2024-05-01 10:20:30 Start migration to version 2.6.1
//   MigrateEncryptSettings - 2024-05-01 10:20:31 End of migration to version, 2.6.1 Ok
#pragma once

#include "common/model/version/version_number.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace vms_common::migration {

class IMigrationTask {
public:
    virtual ~IMigrationTask() = default;
    virtual std::string name() const = 0;
    virtual kova_core::VersionNumber version() const = 0;
    // logStart, execute (its result becomes the status), logEnd.
    virtual void run() = 0;
    virtual int32_t status() const = 0;
    virtual std::string statusText() const = 0;
    virtual void logStart() = 0;
    // 0 on success; above 0 on failure, so the version is not recorded and the next start tries again.
    virtual int32_t execute() = 0;
    virtual void logEnd() = 0;
};

// Status codes of the tasks.
enum MigrationStatus : int32_t {
    migrationOk = 0,
    migrationNothingDone = 1,
    migrationNoConnection = 2,
    migrationServerError = 3,
    migrationNoConfigDirectory = 4,
    migrationAuthorizationFailed = 5,
};

// "Ok", "instance of MigrationTaskBase does not do anything!", ... for 0..5; "" for any other code.
std::string migrationStatusText(int32_t status);

class MigrationTaskBase : public IMigrationTask {
public:
    // The log is not owned and must stay open while the task lives.
    MigrationTaskBase(std::ostream& log, kova_core::VersionNumber version);

    std::string name() const override;
    kova_core::VersionNumber version() const override;
    void run() override;
    int32_t status() const override { return status_; }
    std::string statusText() const override;
    void logStart() override;
    // Writes that it does nothing and returns 1: a task must override it.
    int32_t execute() override;
    void logEnd() override;

protected:
    // Writes one line (a line break is added) and flushes, so the log is whole up to a crash.
    void writeLogLine(const std::string& line);

    std::ostream& log_;

private:
    kova_core::VersionNumber version_;
    int32_t status_ = 0;
};

}  // namespace vms_common::migration
