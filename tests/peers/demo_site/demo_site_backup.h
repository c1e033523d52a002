// The system backup and restore of the site's recording server, as a recording server answers them
// (commands of the backup tasks, common/backup/backup_tasks.h):
// - 0x4011017C (settings) and 0x40110180 (logs): result 0, the archive's size and the archive, a zip that
//   holds the server's settings file "vexorserver.ini" (or its log "vexorserver.log");
// - 0x4011017E (restore, with the archive's size and the archive): a zip holding a settings file is taken,
//   its settings text logged, and answered 0; anything else is refused with -9 ("Restoring backup failed");
// - 0x4011014C after an accepted restore: logged.
// It also holds a restorable backup of that server, as the client's backup writes one (a zip holding the
// server's settings.zip), in the site's folder: "backups/<server> - settings - <host>.zip".
//
//   DemoBackup backup(recorder, log, folder, "Demonstration site", "127.0.0.2");
//   if (!backup.start()) { ... the archiver (7zz) failed ... }
//
// The archives are made once at the start by the archiver; the responders run on the server's thread.
#pragma once

#include <memory>
#include <string>

namespace vexor::test {
class NvRecordingServer;
}

namespace vexor::demo {

class DemoReceivedLog;

class DemoBackup {
public:
    // None is owned; all outlive this object. The archives are made in folder/backup.
    DemoBackup(vexor::test::NvRecordingServer& server, DemoReceivedLog& log, std::string folder, std::string serverName,
               std::string host);
    ~DemoBackup();
    DemoBackup(const DemoBackup&) = delete;
    DemoBackup& operator=(const DemoBackup&) = delete;

    // Makes the archives and the restorable backup and answers from then on; false when one was not made.
    bool start();
    // The restorable backup's path.
    std::string restorableBackup() const;
    // The server's settings text, as its archive holds it.
    std::string settingsText() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    vexor::test::NvRecordingServer& server_;
};

}  // namespace vexor::demo
