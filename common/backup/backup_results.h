// The common base of the client's system backup and system restore: the backup service together with
// the bookkeeping of one run (a line per server that succeeded or failed, the texts of the result
// codes) and the hand-over of both lists to the screen when the run is over. UI thread only.
//
//   backup.onResults = [](const QStringList& succeeded, const QStringList& failed) { ...show... };
//   backup.addFailed(QObject::tr("backup settings"), "10.0.0.5", "Timeout");  // " - backup settings (10.0.0.5) Timeout\n"
//   backup.reportResults();                                                    // both lists, then emptied
#pragma once

#include "common/backup/backup_service.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

class SystemBackupRestore : public vms_common::backup_restore::BackupService {
public:
    using ResultsFunction = std::function<void(const QStringList& succeeded, const QStringList& failed)>;

    SystemBackupRestore();
    ~SystemBackupRestore() override;

    // The translated text of the response's code (context "QCoreApplication"); a null QString for a
    // code the table does not know.
    static QString errorText(const vms_common::data_dict::resources::ErrorResponse& response);
    static QString errorText(int code);

    // " - <action> (<host>) " + detail + "\n", appended to its list.
    void addSucceeded(const QString& action, const QString& host, const QString& detail);
    void addFailed(const QString& action, const QString& host, const QString& detail);
    // Hands both lists to onResults when it is set, then empties them.
    void reportResults();

    const QStringList& succeededLines() const { return succeeded; }
    const QStringList& failedLines() const { return failed; }

    // Installed by the screen before it starts a run; may be empty.
    ResultsFunction onResults;

protected:
    // Wraps a function for the UI thread so that it does nothing once this object is gone (a job may
    // still be handing over when the screen closes).
    template <typename Function>
    auto whileAlive(Function function) const
    {
        return [alive = std::weak_ptr<bool>(alive_), function = std::move(function)](auto&&... arguments) {
            if (alive.lock()) {
                function(std::forward<decltype(arguments)>(arguments)...);
            }
        };
    }

    QStringList succeeded;
    QStringList failed;

private:
    static QString resultLine(const QString& action, const QString& host, const QString& detail);

    std::shared_ptr<bool> alive_;
};
