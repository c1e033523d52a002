/*
 * Gives tasks their common frame: run() puts a log line before and after execute() and keeps its
 * result as the status. Since name() and execute() are virtual, a derived task supplies just these
 * two and the lines carry its own name.
 */
#include "common/model/migration/migration_task.h"

#include "common/system/datetime/date_time.h"

#include <ostream>

namespace vms_common::migration {

// Codes a task defines for itself, such as 6 of MigrateEncryptSettings, give "", so its end line
// stops after the version.
std::string migrationStatusText(int32_t status)
{
    switch (status) {
    case migrationOk:
        return "Ok";
    case migrationNothingDone:
        return "instance of MigrationTaskBase does not do anything!";
    case migrationNoConnection:
        return "Connection can't be made";
    case migrationServerError:
        return "Internal Server Error";
    case migrationNoConfigDirectory:
        return "config directory does not exist";
    case migrationAuthorizationFailed:
        return "authorization failed";
    default:
        return {};
    }
}

MigrationTaskBase::MigrationTaskBase(std::ostream& log, kova_core::VersionNumber version)
    : log_(log), version_(std::move(version))
{
}

std::string MigrationTaskBase::name() const
{
    return "MigrationTaskBase";
}

kova_core::VersionNumber MigrationTaskBase::version() const
{
    return version_;
}

void MigrationTaskBase::run()
{
    logStart();
    // Must be stored before logEnd, which prints the text of status_. If execute throws, there is
    // no end line and the status keeps its former value.
    status_ = execute();
    logEnd();
}

std::string MigrationTaskBase::statusText() const
{
    return migrationStatusText(status_);
}

void MigrationTaskBase::writeLogLine(const std::string& line)
{
    log_ << line << '\n';
    log_.flush();
}

void MigrationTaskBase::logStart()
{
    writeLogLine(name() + " - " + kova::TDateTime::now().format("yyyy-mm-dd hh:nn:ss") +
                 " Start migration to version " + version_.toString());
}

int32_t MigrationTaskBase::execute()
{
    writeLogLine(name() + " instance of MigrationTaskBase does not do anything!");
    // Being above 0, this counts as a failure and keeps the version from being recorded.
    return migrationNothingDone;
}

void MigrationTaskBase::logEnd()
{
    writeLogLine(name() + " - " + kova::TDateTime::now().format("yyyy-mm-dd hh:nn:ss") +
                 " End of migration to version, " + version_.toString() + " " + statusText());
}

}  // namespace vms_common::migration
