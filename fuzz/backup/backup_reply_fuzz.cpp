// Random packets through the reply handlers of the backup and restore tasks while a run waits: the
// first byte chooses the task, the rest is the packet as the connection's parser would hand it over. A
// backup reply that holds an archive writes it into a folder of the target's own.
#include "common/backup/backup_tasks.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/platform/platform_files.h"
#include "common/platform/platform_folders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class FuzzBackupTask : public vms_common::backup_restore::TaskSystemBackup {
public:
    using TaskBackupRestore::expectReply;
};

class FuzzRestoreTask : public vms_common::backup_restore::TaskSystemRestore {
public:
    using TaskBackupRestore::expectReply;
};

std::string fuzzBackupFolder()
{
    // A private folder in the per-user runtime folder, removed when the target ends. Kept in a string
    // that is never destroyed, so the exit handler still finds it after static destructors ran.
    static const std::string* folder = [] {
        auto* made = new std::string;
        if (vexor::platform::makeTempFolder("backup-reply-fuzz-", *made) != 0) {
            *made = "/nonexistent";
            return made;
        }
        std::atexit([] { vexor::platform::removeTree(*folder); });
        return made;
    }();
    return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzBackupTask backup;
    static FuzzRestoreTask restore;
    if (size < 1) {
        return 0;
    }
    auto stream = vms_common::network::makeOwnedNVStream();
    stream->write(data + 1, static_cast<int>(size - 1));
    vms_common::network::TNVPacket packet(0);
    if (!packet.setStream(std::move(stream))) {
        return 0;
    }
    if ((data[0] & 1) == 0) {
        backup.folder = fuzzBackupFolder();
        backup.fileName = "settings.zip";
        backup.expectReply();
        backup.handleReply(&packet);
        // A second reply after the first has settled changes nothing.
        backup.handleReply(&packet);
    } else {
        restore.expectReply();
        restore.handleReply(&packet);
    }
    return 0;
}
