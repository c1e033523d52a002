/*
 * Builds the result lines of a run and hands them over at its end. Successes and failures pass
 * through the same resultLine, so both lists have one layout, and they grow until reportResults
 * swaps them for empty ones and calls onResults. The errorText lookup is static and touches
 * neither list; a caller that wants its text in a line passes it as the detail.
 */
#include "common/backup/backup_results.h"

#include "common/marshalling/data_dict/data_dict_resources.h"

#include <QCoreApplication>

// This object holds the lasting strong reference, while whileAlive captures weak ones, so
// destroying the object turns later calls of the wrapped functions into no-ops. The bool's value
// is never read.
SystemBackupRestore::SystemBackupRestore() : alive_(std::make_shared<bool>(true))
{
}

SystemBackupRestore::~SystemBackupRestore() = default;

QString SystemBackupRestore::errorText(const vms_common::data_dict::resources::ErrorResponse& response)
{
    return errorText(response.code);
}

QString SystemBackupRestore::errorText(int code)
{
    switch (code) {
    case 0:
        return QCoreApplication::translate("QCoreApplication", "Ok");
    case 1:
        return QCoreApplication::translate("QCoreApplication", "Unknown");
    case -1:
        return QCoreApplication::translate("QCoreApplication", "Disconnected");
    case -2:
        return QCoreApplication::translate("QCoreApplication", "Content appears to be empty");
    case -3:
        return QCoreApplication::translate("QCoreApplication", "Unauthorized");
    case -4:
        return QCoreApplication::translate("QCoreApplication", "Invalid parameters");
    case -5:
        return QCoreApplication::translate("QCoreApplication", "7z error");
    case -6:
        return QCoreApplication::translate("QCoreApplication", "Timeout");
    case -7:
        return QCoreApplication::translate("QCoreApplication", "Backup creation error");
    case -8:
        return QCoreApplication::translate("QCoreApplication", "Removing existing settings error");
    case -9:
        return QCoreApplication::translate("QCoreApplication", "Restoring backup failed");
    default:
        return QString();
    }
}

QString SystemBackupRestore::resultLine(const QString& action, const QString& host, const QString& detail)
{
    // One pass over both place-holders, so a "%" in the action cannot disturb the host's.
    QString line = QStringLiteral(" - %1 (%2) ").arg(action, host);
    if (!detail.isEmpty()) {
        line += detail;
    }
    line += QLatin1Char('\n');
    return line;
}

void SystemBackupRestore::addSucceeded(const QString& action, const QString& host, const QString& detail)
{
    succeeded.append(resultLine(action, host, detail));
}

void SystemBackupRestore::addFailed(const QString& action, const QString& host, const QString& detail)
{
    failed.append(resultLine(action, host, detail));
}

void SystemBackupRestore::reportResults()
{
    // Taken first: onResults may start the next run, which fills fresh lists.
    const QStringList doneSucceeded = std::exchange(succeeded, QStringList());
    const QStringList doneFailed = std::exchange(failed, QStringList());
    // With no handler set, the lines taken above are dropped, not kept for a later report.
    if (onResults) {
        onResults(doneSucceeded, doneFailed);
    }
}
