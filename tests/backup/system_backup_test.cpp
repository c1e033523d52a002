// System backup and restore end to end: the recording-server stand-ins and the login service inside a
// network namespace, the real archiver (7zz) packing and unpacking the archives.
#include "common/backup/system_backup.h"
#include "common/backup/system_restore.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/platform/platform_folders.h"
#include "common/platform/platform_held_folders.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/backup/backup_test_support.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/peers/http_peers.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/peer_process.h"

#include <dirent.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using vexor::test::BackupLoginSetup;
using vexor::test::BackupPeers;
using vexor::test::backupSettingsReply;
using vexor::test::BackupUiQueue;
using vexor::test::NvRecordingServer;
using vms_common::kova_core_client::TKovaServer;
using vms_common::kova_core_client::TKovaServerList;

namespace {

// Bytes that are no valid zip on purpose: the archive must carry what the server sent, byte for byte.
const std::string kSystemBackupMainBytes = std::string("main settings \0\x01\x02\xFF", 18) + std::string(3000, 'm');
// Differs from the main server's bytes, so an archive that got the other server's reply shows up
// as "different".
const std::string kSystemBackupGateBytes = "gate settings";

std::vector<uint8_t> systemRestoreReply(int32_t result)
{
    vms_common::network::TNVPacket packet(vms_common::backup_restore::kCmdRestoreReply);
    packet.addField(vms_common::backup_restore::kFieldBackupInteger, &result, 4, vms_common::network::NVKind::Field);
    return NvRecordingServer::packetBytes(packet);
}

// Hidden names are listed too, so temporary files count as leftovers. A folder that cannot be
// opened gives the same empty list as an empty one, and the sort makes reports independent of the
// order readdir returns.
std::vector<std::string> systemBackupListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The one member of a zip archive, unpacked by the archiver itself: "<name>=<bytes>" or why not.
std::string systemBackupZipMember(const std::string& archive)
{
    vexor::test::TempDir out;
    const std::string program = vexor::test::findProgram("7zz");
    const int status = vexor::test::runQuietly(program, {"x", "-y", "-o" + out.path(), archive});
    if (status != 0) {
        return "7zz x failed";
    }
    const auto names = systemBackupListFolder(out.path());
    if (names.size() != 1) {
        return std::to_string(names.size()) + " members";
    }
    return names.front() + "=" + vexor::test::readFile(out.file(names.front()));
}

std::string systemBackupJoin(const QStringList& lines)
{
    return lines.join("").toStdString();
}

// A server entry of the client's list for a stand-in.
std::unique_ptr<TKovaServer> systemBackupServer(const std::string& description, uint16_t port)
{
    auto server = std::make_unique<TKovaServer>();
    server->SetHost("127.0.0.1");
    server->SetPorts(port, port + 1);
    server->SetDescription(description);
    return server;
}

struct SystemBackupRun {
    std::string posts;
    std::string succeeded;
    std::string failed;
    int reports = 0;
};

// Runs the backup (or restore) until its results are reported, playing the UI thread meanwhile.
template <typename Start>
SystemBackupRun systemBackupRunToEnd(SystemBackupRestore& worker, BackupUiQueue& ui, Start start)
{
    SystemBackupRun run;
    bool done = false;
    // run and done are plain locals without a lock, so the results have to arrive from a function
    // that runPosted() calls on this thread.
    worker.onResults = [&](const QStringList& succeeded, const QStringList& failed) {
        run.succeeded = systemBackupJoin(succeeded);
        run.failed = systemBackupJoin(failed);
        ++run.reports;
        done = true;
    };
    start();
    // A run that never reports ends after 30 seconds with reports at 0 and empty results, so the
    // comparison fails and shows the posts collected so far instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        // Posts are kept after their functions ran, so a trailing "F" only hints at work;
        // runPosted() finds out whether any is queued. The 100 ms limit covers a function followed
        // by a message, where the last post is not "F", and lets the deadline be checked again.
        ui.waitFor([](const std::vector<std::string>& posts) { return !posts.empty() && posts.back() == "F"; }, 100);
        ui.runPosted();
    }
    for (const std::string& post : ui.posts()) {
        run.posts += (run.posts.empty() ? "" : " ") + post;
    }
    return run;
}

// The run folders this process left in the per-user runtime folder.
int systemBackupScratchLeft()
{
    std::string runtime;
    if (vexor::platform::userRuntimeFolder(runtime) != 0) {
        return -1;
    }
    int left = 0;
    for (const std::string& name : systemBackupListFolder(runtime)) {
        // rfind at position 0 is a prefix test; a lock file named after its folder has the prefix
        // as well and counts on its own.
        left += name.rfind("vexor-scratch-", 0) == 0 ? 1 : 0;
    }
    return left;
}

// Backs up two servers, compares each archive with what its server sent, then restores the gate's
// archive to the gate. Each step adds its finding to one line of text, which the test compares as
// a whole.
std::string backupThenRestore()
{
    vexor::test::TempDir dir;
    vexor::test::TempDir operatorFolder;
    BackupLoginSetup login(dir.path());
    BackupPeers peers;
    if (!peers.ok()) {
        return "peers did not start";
    }
    NvRecordingServer::Options options;
    options.accounts = {{vexor::test::kBackupUser, "", "", vexor::test::kBackupUserId, true}};
    NvRecordingServer gate(options);
    peers.server().on(vms_common::backup_restore::kCmdSettingsBackupRequest,
                      NvRecordingServer::Action{{backupSettingsReply(0, kSystemBackupMainBytes)}, false});
    gate.on(vms_common::backup_restore::kCmdSettingsBackupRequest,
            NvRecordingServer::Action{{backupSettingsReply(0, kSystemBackupGateBytes)}, false});
    gate.on(vms_common::backup_restore::kCmdRestoreRequest, NvRecordingServer::Action{{systemRestoreReply(0)}, false});

    // The colon and the asterisk are there to be dropped from the file names: "Main: hall" has to
    // become "Main hall" and "Gate*2" has to become "Gate2" in the patterns below.
    auto main = systemBackupServer("Main: hall", peers.server().commandPort());
    auto gateEntry = systemBackupServer("Gate*2", gate.commandPort());
    // The entries stay owned by the unique_ptrs, which are declared first, so the list is gone
    // before what it points to.
    TKovaServerList servers(false);
    servers.Add(main.get());
    servers.Add(gateEntry.get());

    std::string report;
    BackupUiQueue ui;
    SystemBackup backup;
    const SystemBackupRun backupRun =
        systemBackupRunToEnd(backup, ui, [&] { backup.backupSettings(servers, operatorFolder.path(), "Site A"); });
    report += "backup: " + backupRun.posts + " | " + backupRun.succeeded + "|" + backupRun.failed + "|";

    // The time of the backup is matched only by its shape, four digits and then pairs, since its
    // value changes from run to run.
    const std::regex mainName(R"(Site A - settings - Main hall - 127\.0\.0\.1 - \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.zip)");
    const std::regex gateName(R"(Site A - settings - Gate2 - 127\.0\.0\.1 - \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.zip)");
    // Sorted, so the gate's archive comes first ("Gate2" before "Main hall") and the report reads
    // "gate:same main:same" whichever was written first.
    const auto names = systemBackupListFolder(operatorFolder.path());
    std::string gateArchive;
    for (const std::string& name : names) {
        if (std::regex_match(name, mainName)) {
            // The whole text is compared, "settings.zip=" and the bytes, so a wrong member name, a
            // second member or a failed unpacking counts as "different" too.
            report += " main:" + std::string(systemBackupZipMember(operatorFolder.file(name)) ==
                                                     "settings.zip=" + kSystemBackupMainBytes
                                                 ? "same"
                                                 : "different");
        } else if (std::regex_match(name, gateName)) {
            gateArchive = operatorFolder.file(name);
            report +=
                " gate:" + std::string(systemBackupZipMember(gateArchive) == "settings.zip=" + kSystemBackupGateBytes
                                           ? "same"
                                           : "different");
        } else {
            report += " other:" + name;
        }
    }
    report += " scratch:" + std::to_string(systemBackupScratchLeft());

    BackupUiQueue restoreUi;
    SystemRestore restore;
    const SystemBackupRun restoreRun = systemBackupRunToEnd(
        restore, restoreUi, [&] { restore.restoreSettings("127.0.0.1", gateArchive, gate.commandPort()); });
    report += " || restore: " + restoreRun.posts + " | " + restoreRun.succeeded + "|" + restoreRun.failed + "|";
    // The follow-up command goes out after the results were handed over.
    gate.waitForPacket(vms_common::backup_restore::kCmdRestoreAccepted, 5s);
    for (const auto& packet : gate.received()) {
        if (packet.command == vms_common::backup_restore::kCmdRestoreRequest) {
            TRyxMemoryStream data;
            packet.packet().getData(vms_common::backup_restore::kFieldBackupBytes, data, 0,
                                    static_cast<int32_t>(kSystemBackupGateBytes.size()));
            report += std::string(" sent:") +
                      (std::string(data.memory(), data.size()) == kSystemBackupGateBytes ? "same" : "different");
        } else if (packet.command == vms_common::backup_restore::kCmdRestoreAccepted) {
            report += " accepted";
        }
    }
    // Still the two archives: the restore may neither remove its source nor unpack into the
    // operator's folder.
    report += " files:" + std::to_string(systemBackupListFolder(operatorFolder.path()).size()) +
              " scratch:" + std::to_string(systemBackupScratchLeft());
    return report;
}

TEST(SystemBackup_peer_netns, BackupTwoServersThenRestoreOne)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(archiver, "7zz");
    const auto run = vexor::test::runInNetworkNamespace(backupThenRestore, 90s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // The posts have to come in exactly this order: the first server's messages and its two
    // functions come before anything of the second server, and the closing message follows both.
    EXPECT_EQ(run.text,
              "backup: 18:7:2 17:8:0 20:0:0 F F 17:8:1 20:0:1 F F 21:7:1 F | "
              " - backup settings (127.0.0.1) \n - backup settings (127.0.0.1) \n||"
              " gate:same main:same scratch:0"
              " || restore: 18:7:0 17:8:0 20:0:0 F F 21:7:0 F |  - restore settings (127.0.0.1) \n|| sent:same accepted"
              " files:2 scratch:0");
}

// A server that fails leaves a failure line and no archive; an archiver that cannot run turns a server
// that answered into "7z error", and neither leaves anything in the operator's folder.
TEST(SystemBackup_peer_netns, FailuresLeaveNoArchive)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const auto run = vexor::test::runInNetworkNamespace(
        [] {
            vexor::test::TempDir dir;
            vexor::test::TempDir operatorFolder;
            BackupLoginSetup login(dir.path());
            BackupPeers peers;
            if (!peers.ok()) {
                return std::string("peers did not start");
            }
            NvRecordingServer::Options options;
            options.accounts = {{vexor::test::kBackupUser, "", "", vexor::test::kBackupUserId, true}};
            NvRecordingServer refusing(options);
            peers.server().on(vms_common::backup_restore::kCmdLogsBackupRequest,
                              NvRecordingServer::Action{{backupSettingsReply(0, "logs")}, false});
            refusing.on(vms_common::backup_restore::kCmdLogsBackupRequest,
                        NvRecordingServer::Action{{backupSettingsReply(-9, "")}, false});
            auto first = systemBackupServer("First", peers.server().commandPort());
            auto second = systemBackupServer("Second", refusing.commandPort());
            TKovaServerList servers(false);
            servers.Add(first.get());
            servers.Add(nullptr);  // an empty entry: skipped, and the run still ends
            servers.Add(second.get());

            // Set once the peers are up, so the backup searches a PATH without the archiver. This
            // hits the first server, the only one whose reply gets as far as packing.
            vexor::test::ScopedEnv noArchiver("PATH", "/nonexistent");
            BackupUiQueue ui;
            SystemBackup backup;
            const SystemBackupRun result =
                systemBackupRunToEnd(backup, ui, [&] { backup.backupLogs(servers, operatorFolder.path(), "S"); });
            return result.posts + " | " + result.succeeded + "|" + result.failed +
                   "| files:" + std::to_string(systemBackupListFolder(operatorFolder.path()).size()) +
                   " scratch:" + std::to_string(systemBackupScratchLeft()) +
                   " reports:" + std::to_string(result.reports);
        },
        90s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // The list has three entries, yet the posts are those of a run over two servers: the empty one
    // is neither announced nor numbered. Both failures come in list order, nothing is listed as
    // succeeded, and reports:1 shows that the results were handed over once.
    EXPECT_EQ(run.text, "18:7:2 17:8:0 20:0:0 F F 17:8:1 20:0:1 F F 21:7:1 F | |"
                        " - backup settings (127.0.0.1) 7z error\n"
                        " - backup settings (127.0.0.1) Restoring backup failed\n| files:0 scratch:0 reports:1");
}

struct RestoreFailureCase {
    const char* name;
    // "expanding" is a further kind, and "missing" matches no branch of the test, so no file is
    // created for it.
    const char* archive;  // "missing", "empty", "garbage", "other member", "link"
    const char* expected;
};

class SystemRestoreFailure_peer_netns : public ::testing::TestWithParam<RestoreFailureCase> {};

// An archive that cannot give a settings file fails at once; nothing reaches the server.
TEST_P(SystemRestoreFailure_peer_netns, NothingSent)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(archiver, "7zz");
    const RestoreFailureCase c = GetParam();
    const auto run = vexor::test::runInNetworkNamespace(
        [&] {
            vexor::test::TempDir dir;
            vexor::test::TempDir operatorFolder;
            BackupLoginSetup login(dir.path());
            BackupPeers peers;
            if (!peers.ok()) {
                return std::string("peers did not start");
            }
            // The server would accept a restore, so a request sent by mistake would show as a
            // success and a connection instead of being hidden by a refusal.
            peers.server().on(vms_common::backup_restore::kCmdRestoreRequest,
                              NvRecordingServer::Action{{systemRestoreReply(0)}, false});
            const std::string kind = c.archive;
            const std::string archive = operatorFolder.file("backup.zip");
            if (kind == "expanding") {
                // About 1 MB that unpacks to 1 GiB: more than one packet could carry.
                vexor::test::runQuietly("/usr/bin/python3",
                                        {vexor::test::peersDir() + "/zip_bomb.py", archive, "settings.zip", "1024"});
            } else if (kind == "empty") {
                vexor::test::writeFile(archive, "");
            } else if (kind == "garbage") {
                vexor::test::writeFile(archive, "this is no zip archive");
            } else if (kind == "other member" || kind == "link") {
                vexor::test::TempDir source;
                if (kind == "link") {
                    // The link's target exists and has content, so a restore that followed the
                    // link would find bytes to send. -snl makes the archiver store the link itself
                    // rather than the file behind it.
                    vexor::test::writeFile(dir.file("secret"), "secret");
                    vexor::test::runQuietly("/bin/ln", {"-s", dir.file("secret"), source.file("settings.zip")});
                    vexor::test::runQuietly(archiver, {"a", "-tzip", "-snl", archive, source.file("settings.zip")});
                } else {
                    // A valid archive that lacks only the expected name, so the failure comes from
                    // the missing settings file and not from the archiver.
                    vexor::test::writeFile(source.file("other.txt"), "x");
                    vexor::test::runQuietly(archiver, {"a", "-tzip", archive, source.file("other.txt")});
                }
            }
            BackupUiQueue ui;
            SystemRestore restore;
            const SystemBackupRun result = systemBackupRunToEnd(
                restore, ui, [&] { restore.restoreSettings("127.0.0.1", archive, peers.server().commandPort()); });
            // The count of accepted command connections shows whether anything reached the server.
            // The file count stays at 1, the archive itself, or at 0 where none was made, so
            // unpacking into the operator's folder would show too.
            return result.succeeded + "|" + result.failed + "| connections:" +
                   std::to_string(peers.server().acceptedCount(NvRecordingServer::Channel::Command)) +
                   " files:" + std::to_string(systemBackupListFolder(operatorFolder.path()).size()) +
                   " scratch:" + std::to_string(systemBackupScratchLeft());
        },
        60s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, c.expected);
}

// A file that is no zip and one that unpacks too large end in "7z error"; a missing or empty
// archive, one without the member and one with a link in its place end in "Content appears to be
// empty". The first field becomes part of the test's name, so GoogleTest needs it unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemRestoreFailure_peer_netns,
    ::testing::Values(
        RestoreFailureCase{
            "Missing", "missing",
            "| - restore settings (127.0.0.1) Content appears to be empty\n| connections:0 files:0 scratch:0"},
        RestoreFailureCase{
            "Empty", "empty",
            "| - restore settings (127.0.0.1) Content appears to be empty\n| connections:0 files:1 scratch:0"},
        RestoreFailureCase{"NotAZip", "garbage",
                           "| - restore settings (127.0.0.1) 7z error\n| connections:0 files:1 scratch:0"},
        RestoreFailureCase{
            "NoSettingsInside", "other member",
            "| - restore settings (127.0.0.1) Content appears to be empty\n| connections:0 files:1 scratch:0"},
        RestoreFailureCase{
            "SettingsIsALink", "link",
            "| - restore settings (127.0.0.1) Content appears to be empty\n| connections:0 files:1 scratch:0"},
        RestoreFailureCase{"SettingsUnpacksBeyondOnePacket", "expanding",
                           "| - restore settings (127.0.0.1) 7z error\n| connections:0 files:1 scratch:0"}),
    [](const ::testing::TestParamInfo<RestoreFailureCase>& info) { return std::string(info.param.name); });

// Unpacks the settings file of an archive whose other member alone would fill the small disk the
// runtime folder lies on (a tmpfs of 96 MiB in a mount namespace of the test's own): only "settings.zip"
// is unpacked, so the restore goes through and the disk stays empty.
std::string restoreOnASmallDisk()
{
    vexor::test::TempDir dir;
    vexor::test::TempDir operatorFolder;
    vexor::test::TempDir small;
    // The order matters: a mount namespace of its own first, then the mounts made private so that
    // nothing propagates back, then the tmpfs. The chain stops at the first failure, so the errno
    // reported below belongs to that call.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", small.path().c_str(), "tmpfs", 0, "size=96m,mode=0700") != 0) {
        return std::string("no tmpfs: ") + std::strerror(errno);
    }
    // Set after the mount and before the restore, so the scratch folder is created on the tmpfs
    // and not on the disk under it.
    vexor::test::ScopedEnv runtime("XDG_RUNTIME_DIR", small.path().c_str());
    BackupLoginSetup login(dir.path());
    BackupPeers peers;
    if (!peers.ok()) {
        return "peers did not start";
    }
    peers.server().on(vms_common::backup_restore::kCmdRestoreRequest,
                      NvRecordingServer::Action{{systemRestoreReply(0)}, false});
    const std::string archive = operatorFolder.file("backup.zip");
    // The first member unpacks to 1024 MiB, over ten times the 96 MiB of the tmpfs, so unpacking
    // the whole archive would fail; the second holds the 12 bytes that the server should get.
    vexor::test::runQuietly("/usr/bin/python3", {vexor::test::peersDir() + "/zip_bomb.py", archive, "recordings.bin",
                                                 "1024", "settings.zip", "the settings"});
    BackupUiQueue ui;
    SystemRestore restore;
    const SystemBackupRun result = systemBackupRunToEnd(
        restore, ui, [&] { restore.restoreSettings("127.0.0.1", archive, peers.server().commandPort()); });
    std::string sent;
    for (const auto& packet : peers.server().received()) {
        if (packet.command == vms_common::backup_restore::kCmdRestoreRequest) {
            TRyxMemoryStream data;
            packet.packet().getData(vms_common::backup_restore::kFieldBackupBytes, data, 0, 12);
            sent = std::string(data.memory(), data.size());
        }
    }
    // Counted before the unmount: afterwards the path shows the empty folder beneath the tmpfs,
    // and the count would be 0 whatever was left.
    const std::string left = std::to_string(systemBackupListFolder(small.path()).size());
    ::umount(small.path().c_str());
    return result.succeeded + "|" + result.failed + "| sent:" + sent + " left:" + left;
}

TEST(SystemRestore_peer_netns, OnlyTheSettingsFileIsUnpacked)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(archiver, "7zz");
    const auto run = vexor::test::runInNetworkNamespace(restoreOnASmallDisk, 90s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, " - restore settings (127.0.0.1) \n|| sent:the settings left:0");
}

}  // namespace

namespace {

// Processes whose command line names the path (the archiver left behind by a killed backup).
std::vector<pid_t> systemBackupProcessesUsing(const std::string& path)
{
    std::vector<pid_t> found;
    for (const std::string& name : systemBackupListFolder("/proc")) {
        // Processes are the entries of /proc whose names are all digits; this skips "self",
        // "meminfo" and the like, which stoi below could not turn into a process id.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // The arguments are separated by null bytes, which does not disturb a search for a path
        // within one of them. A process that has ended but is not yet reaped has an empty command
        // line and is not found.
        const std::string commandLine = vexor::test::readFile("/proc/" + name + "/cmdline");
        if (commandLine.find(path) != std::string::npos) {
            found.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return found;
}

// Whether the process (not necessarily a child) ends within the time.
bool systemBackupEndsWithin(pid_t pid, std::chrono::milliseconds timeout)
{
    // waitpid would serve only for a child of this process; a pidfd can be polled for other
    // processes too, and it keeps meaning the same one even if the id is reused.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) {
        // ESRCH means the process is gone already, which counts as ended; with any other error its
        // end is unknown and the answer is false.
        return errno == ESRCH;
    }
    pollfd ended{fd, POLLIN, 0};
    // The pidfd becomes readable when the process terminates; a timeout (0) and a failed poll (-1)
    // both give false.
    const bool done = ::poll(&ended, 1, static_cast<int>(timeout.count())) == 1;
    ::close(fd);
    return done;
}

// The scratch folders of backups in the runtime folder (with their lock files).
std::vector<std::string> systemBackupScratchIn(const std::string& runtime)
{
    std::vector<std::string> names;
    for (const std::string& name : systemBackupListFolder(runtime)) {
        if (name.rfind("vexor-scratch-backup-", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// The backup of one server whose archive takes the archiver a while, in a process of its own that is
// killed (SIGKILL) while the archiver writes: the archiver dies with it (it is stopped first, so it could
// not end by itself), no file carries an archive's name, and the next run of a backup removes the scratch
// folder the killed one left, but not one that a live process holds.
std::string killDuringArchiver()
{
    // This folder is also the mark by which the processes are found: its path belongs to this run
    // alone and stands in the command lines of the helper and the archiver.
    vexor::test::TempDir operatorFolder;
    vexor::test::TempDir config;
    vexor::test::TempDir runtime;
    std::string report;
    BackupPeers peers;
    // Incompressible bytes, so the archiver takes its time.
    std::string big(48 * 1024 * 1024, '\0');
    // A fixed seed gives the same bytes in each run. The unsigned arithmetic wraps at 32 bits, and
    // the highest byte is taken because the low bits of such a generator repeat after short
    // periods.
    uint32_t state = 12345;
    for (char& c : big) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    peers.server().on(vms_common::backup_restore::kCmdSettingsBackupRequest,
                      NvRecordingServer::Action{{backupSettingsReply(0, big)}, false});
    if (!peers.ok()) {
        return "peers did not start";
    }
    const std::vector<std::string> helperArguments = {std::to_string(peers.server().commandPort()),
                                                      operatorFolder.path(), config.path()};
    // A runtime folder of its own: the killed run cannot remove its scratch folder.
    const std::vector<std::string> helperEnvironment = {"XDG_RUNTIME_DIR=" + runtime.path()};
    {
        // Watched before the helper starts, so no write can be missed.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ::inotify_add_watch(watch, operatorFolder.path().c_str(), IN_MODIFY);
        vexor::test::PeerProcess helper(VEXOR_BACKUP_RUN_HELPER, helperArguments, helperEnvironment);
        // Kill as soon as the archiver writes into its temporary file.
        bool seen = false;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!seen && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 1000) <= 0) {
                continue;
            }
            alignas(inotify_event) char events[4096];
            const ssize_t length = ::read(watch, events, sizeof events);
            // One read may bring several events of different lengths: each is a header followed by
            // len bytes of name, and the offset advances by both. A failed read gives -1 and skips
            // the loop.
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                // An event without a name has len 0 and nothing to read after its header.
                // Otherwise the name is padded with null bytes and the string ends at the first of
                // them.
                seen = seen || (event->len > 0 && std::string(event->name).rfind(".backup-", 0) == 0);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
        // The helper names the folder too.
        std::vector<pid_t> archivers = systemBackupProcessesUsing(operatorFolder.path());
        archivers.erase(std::remove(archivers.begin(), archivers.end(), helper.pid()), archivers.end());
        for (const pid_t archiver : archivers) {
            ::kill(archiver, SIGSTOP);
        }
        ::kill(helper.pid(), SIGKILL);
        helper.stop();
        // Unless a write was seen and exactly one archiver found, the kill did not fall into the
        // archiving and the rest would prove nothing; the helper's output is returned to tell why.
        if (!seen || archivers.size() != 1) {
            return "archiver not seen (" + std::to_string(archivers.size()) + "): " + helper.output();
        }
        report += "killed while archiving";
        // A stopped archiver would not end by itself, so one that outlives the client is killed
        // here and does not stay behind after the test.
        if (!systemBackupEndsWithin(archivers.front(), 20s)) {
            report += ", the archiver outlived the client";
            ::kill(archivers.front(), SIGKILL);
        }
    }
    // The process list afterwards.
    report += " processes:" + std::to_string(systemBackupProcessesUsing(operatorFolder.path()).size());
    // A temporary file that starts with ".backup-" may remain, since a killed process cannot
    // remove it; any other name would be taken for an archive and is reported.
    for (const std::string& name : systemBackupListFolder(operatorFolder.path())) {
        if (name.rfind(".backup-", 0) != 0) {
            report += " left:" + name;
        }
    }
    report += " stale:" + std::to_string(systemBackupScratchIn(runtime.path()).size());

    // A live process (this one) holds a backup scratch folder of its own; then a backup starts again.
    vexor::platform::HeldFolder held;
    // It has the same prefix as the scratch folders of backups, so the next run has to consider it
    // and spare it only because it is held.
    if (held.create(runtime.path(), "vexor-scratch-backup-") != 0) {
        return report + " no folder held";
    }
    peers.server().on(vms_common::backup_restore::kCmdSettingsBackupRequest,
                      NvRecordingServer::Action{{backupSettingsReply(0, "small")}, false});
    vexor::test::PeerProcess again(VEXOR_BACKUP_RUN_HELPER, helperArguments, helperEnvironment);
    again.waitForLine("the helper prints nothing", 60s);  // returns when it ends
    report += " next run:" + std::to_string(again.stop());
    const std::string heldName = held.path().substr(runtime.path().size() + 1);
    const std::vector<std::string> scratch = systemBackupScratchIn(runtime.path());
    // Exactly these two names, in sorted order, mean three things: the stale folder and its lock
    // are gone, the held pair is still there, and the second run removed its own scratch folder.
    report += scratch == std::vector<std::string>{heldName, heldName + ".lock"}
                  ? " held kept, stale removed"
                  : " scratch:" + std::to_string(scratch.size());
    return report;
}

TEST(SystemBackup_peer_netns_slow, KillDuringArchiverLeavesNoArchive)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    VEXOR_REQUIRE_PROGRAM(archiver, "7zz");
    const auto run = vexor::test::runInNetworkNamespace(killDuringArchiver, 90s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // stale:2, the scratch folder and its lock file, is counted before the second run and is
    // expected: a process ended by SIGKILL cannot clean up, so its leftovers are the next run's
    // work.
    EXPECT_EQ(run.text, "killed while archiving processes:0 stale:2 next run:0 held kept, stale removed");
}

}  // namespace
