// The backup service over several servers: the order of its progress posts and of the caller's functions
// on the (played) UI thread, with the stand-ins and the login service inside a network namespace.
#include "common/backup/backup_service.h"
#include "common/marshalling/data_dict/data_dict_resources.h"
#include "common/system/threads/task.h"
#include "common/system/threads/task_thread.h"
#include "tests/backup/backup_test_support.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/peer_process.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using vexor::test::BackupLoginSetup;
using vexor::test::BackupPeers;
using vexor::test::backupSettingsReply;
using vexor::test::BackupUiQueue;
using vexor::test::NvRecordingServer;
using vms_common::backup_restore::BackupService;
using vms_common::backup_restore::BackupTaskProperties;
using vms_common::backup_restore::RestoreTaskProperties;

namespace {

std::string backupServiceJoin(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : " ") + part;
    }
    return text;
}

// Three servers: the first answers 0 with an archive, the second 7, the third is silent (the reply
// limit is shortened). Returns the posts, then what the functions saw, in order.
std::string runThreeServers()
{
    vexor::test::TempDir dir;
    BackupLoginSetup login(dir.path());
    BackupPeers peers;
    if (!peers.ok()) {
        return "peers did not start";
    }
    NvRecordingServer::Options options;
    options.accounts = {{vexor::test::kBackupUser, "", "", vexor::test::kBackupUserId, true}};
    NvRecordingServer second(options);
    NvRecordingServer third(options);
    peers.server().on(vms_common::backup_restore::kCmdSettingsBackupRequest,
                      NvRecordingServer::Action{{backupSettingsReply(0, "zip-0")}, false});
    second.on(vms_common::backup_restore::kCmdSettingsBackupRequest,
              NvRecordingServer::Action{{backupSettingsReply(7, "")}, false});
    const int ports[] = {peers.server().commandPort(), second.commandPort(), third.commandPort()};

    BackupUiQueue ui;
    std::vector<std::string> seen;
    {
        BackupService service;
        service.setReplyLimit(1000ms);
        BackupTaskProperties run;
        run.archiveName = "settings.zip";
        run.serverCount = 3;
        for (int n = 0; n < 3; ++n) {
            BackupTaskProperties job = run;
            job.sequenceId = n;
            job.host = "127.0.0.1";
            job.port = ports[n];
            job.tempDirectory = dir.path();
            service.backupVideoManagerAsync(
                job,
                [&seen, n](const vms_common::data_dict::resources::ErrorResponse& response) {
                    seen.push_back("result" + std::to_string(n) + "=" + std::to_string(response.code));
                },
                [&seen, n] { seen.push_back("finished" + std::to_string(n)); },
                [&seen, n] { seen.push_back("sequence" + std::to_string(n)); });
        }
        // The caller's changes after queueing do not reach the queued jobs.
        run.serverCount = 1;
        if (!ui.waitFor(
                [](const std::vector<std::string>& posts) {
                    return !posts.empty() && posts.back() == "F" && posts.size() >= 14;
                },
                30000)) {
            return "not finished: " + backupServiceJoin(ui.posts());
        }
        ui.runPosted();
    }
    return backupServiceJoin(ui.posts()) + " | " + backupServiceJoin(seen) +
           " | file:" + vexor::test::readFile(dir.file("settings.zip"));
}

TEST(BackupService_peer_netns, ThreeServersInOrder)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const auto run = vexor::test::runInNetworkNamespace(runThreeServers, 60s);
    VEXOR_REQUIRE_NAMESPACE(run);
    // Per server: step label 17 (kind 8), step value 20, the result, the task's end; only the last server
    // ends the run (21 with kind 7) and calls onSequenceFinished. All of a server comes before the next.
    EXPECT_EQ(run.text, "17:8:0 20:0:0 F F 17:8:1 20:0:1 F F 17:8:2 20:0:2 F F 21:7:2 F | "
                        "result0=0 finished0 result1=7 finished1 result2=-6 finished2 sequence2 | file:zip-0");
}

// A restore always ends its sequence, and posts the end with index 0 (here the archive is missing, so
// the task ends before connecting).
TEST(BackupService, RestoreEndsItsSequence)
{
    vexor::test::TempDir dir;
    BackupLoginSetup login(dir.path());
    BackupUiQueue ui;
    std::vector<std::string> seen;
    {
        BackupService service;
        RestoreTaskProperties job;
        job.folder = dir.path();
        job.archiveName = "settings.zip";
        job.host = "127.0.0.1";
        service.restoreVideoManagerAsync(
            job,
            [&seen](const vms_common::data_dict::resources::ErrorResponse& response) {
                seen.push_back("result=" + std::to_string(response.code));
            },
            [&seen] { seen.push_back("finished"); }, [&seen] { seen.push_back("sequence"); });
        ASSERT_TRUE(ui.waitFor([](const std::vector<std::string>& posts) { return posts.size() >= 6; }, 10000));
        ui.runPosted();
    }
    EXPECT_EQ(backupServiceJoin(ui.posts()), "17:8:0 20:0:0 F F 21:7:0 F");
    EXPECT_EQ(backupServiceJoin(seen), "result=-2 finished sequence");
}

// The worker's steps run on "BackupWorker": before may change the job's copy, and after decides the
// result the caller sees.
TEST(BackupService, WorkerStepsAroundTheTask)
{
    vexor::test::TempDir dir;
    BackupUiQueue ui;
    std::vector<std::string> seen;
    std::string beforeThread;
    {
        BackupService service;
        RestoreTaskProperties job;
        job.folder = "/nonexistent-folder";
        job.archiveName = "settings.zip";
        vms_common::backup_restore::BackupWorkerSteps<RestoreTaskProperties> steps;
        steps.before = [&](RestoreTaskProperties& properties) {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            beforeThread = name;
            properties.archiveName = "changed.zip";
        };
        steps.after = [&](const RestoreTaskProperties& properties, int32_t result) {
            seen.push_back("after " + properties.archiveName + " " + std::to_string(result));
            return -5;
        };
        service.restoreVideoManagerAsync(
            job,
            [&seen](const vms_common::data_dict::resources::ErrorResponse& response) {
                seen.push_back("result=" + std::to_string(response.code));
            },
            [] {}, [] {}, steps);
        ASSERT_TRUE(ui.waitFor([](const std::vector<std::string>& posts) { return posts.size() >= 6; }, 10000));
        ui.runPosted();
    }
    EXPECT_EQ(beforeThread, "BackupWorker");
    EXPECT_EQ(backupServiceJoin(seen), "after changed.zip -2 result=-5");
}

// A function missing from a job is left out with a log line; the others still come.
TEST(BackupService, EmptyFunctionIsSkipped)
{
    vexor::test::TempDir dir;
    BackupUiQueue ui;
    std::vector<std::string> seen;
    {
        BackupService service;
        RestoreTaskProperties job;
        job.folder = dir.path();
        job.archiveName = "settings.zip";
        service.restoreVideoManagerAsync(
            job, nullptr, [&seen] { seen.push_back("finished"); }, nullptr);
        ASSERT_TRUE(ui.waitFor([](const std::vector<std::string>& posts) { return posts.size() >= 4; }, 10000));
        ui.runPosted();
    }
    EXPECT_EQ(backupServiceJoin(ui.posts()), "17:8:0 20:0:0 F 21:7:0");
    EXPECT_EQ(backupServiceJoin(seen), "finished");
}

}  // namespace

namespace {

// Queues the settings backups of `count` servers, all the stand-in on 127.0.0.1:port, with functions that
// do nothing.
void backupServiceQueueBackups(BackupService& service, int count, const std::string& folder, int port,
                               const vms_common::backup_restore::BackupWorkerSteps<BackupTaskProperties>& steps)
{
    for (int n = 0; n < count; ++n) {
        BackupTaskProperties job;
        job.archiveName = "settings.zip";
        job.tempDirectory = folder;
        job.serverCount = count;
        job.sequenceId = n;
        job.host = "127.0.0.1";
        job.port = port;
        service.backupVideoManagerAsync(
            job, [](const vms_common::data_dict::resources::ErrorResponse&) {}, [] {}, [] {}, steps);
    }
}

// A service going away does not wait out a silent server's reply limit: the running task ends at once
// with -6, and the queued jobs are dropped.
TEST(BackupService_peer_netns, StopsWithoutWaitingForTheReply)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const auto run = vexor::test::runInNetworkNamespace(
        [] {
            vexor::test::TempDir dir;
            BackupLoginSetup login(dir.path());
            BackupPeers peers;  // answers no backup request
            if (!peers.ok()) {
                return std::string("peers did not start");
            }
            BackupUiQueue ui;
            std::chrono::steady_clock::duration stopping{};
            {
                auto service = std::make_unique<BackupService>();  // the full reply limit
                backupServiceQueueBackups(*service, 2, dir.path(), peers.server().commandPort(), {});
                if (!peers.server().waitForPacket(vms_common::backup_restore::kCmdSettingsBackupRequest, 20s)) {
                    return std::string("no request");
                }
                const auto start = std::chrono::steady_clock::now();
                service.reset();
                stopping = std::chrono::steady_clock::now() - start;
            }
            return backupServiceJoin(ui.posts()) + (stopping < 10s ? " quick" : " slow");
        },
        60s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "17:8:0 20:0:0 F F quick");
}

}  // namespace

namespace {

class BackupServiceProbe : public BackupService {
public:
    const vms_common::KovaTask::TaskThread& thread() const { return worker; }
    void stop() { stopWorker(); }
};

// Stopping the service lets no queued job start, not even in the moment after the running task was
// cancelled: once the task ends, the worker must not take the next job before the stop has ended it.
// The race is tilted the worker's way (the worker and the stopping thread share one CPU, the stopping
// thread at idle priority) and run for many rounds, so that a stop that cancels first and ends the
// worker second is caught.
TEST(BackupService_peer_netns, QueuedJobDoesNotStartWhileStopping)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const auto run = vexor::test::runInNetworkNamespace(
        [] {
            vexor::test::TempDir dir;
            BackupLoginSetup login(dir.path());
            BackupPeers peers;  // answers no backup request
            if (!peers.ok()) {
                return std::string("peers did not start");
            }
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(::sched_getcpu(), &one);
            if (::sched_setaffinity(0, sizeof one, &one) != 0) {
                return std::string("no affinity");
            }
            constexpr int kRounds = 25;
            int roundsWithLateJobs = 0;
            for (int round = 1; round <= kRounds; ++round) {
                BackupUiQueue ui;
                std::atomic<int> started{0};
                BackupServiceProbe service;  // its worker starts on this CPU only
                vms_common::backup_restore::BackupWorkerSteps<BackupTaskProperties> steps;
                steps.before = [&started](BackupTaskProperties&) { ++started; };
                backupServiceQueueBackups(service, 3, dir.path(), peers.server().commandPort(), steps);
                if (!peers.server().waitForPacketCount(vms_common::backup_restore::kCmdSettingsBackupRequest,
                                                       static_cast<size_t>(round), 20s)) {
                    return "no request in round " + std::to_string(round);
                }
                std::thread([&service] {
                    const sched_param idle{};
                    ::sched_setscheduler(0, SCHED_IDLE, &idle);
                    service.stop();
                }).join();
                roundsWithLateJobs += started.load() > 1 ? 1 : 0;
            }
            return "rounds in which a queued job started: " + std::to_string(roundsWithLateJobs);
        },
        120s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "rounds in which a queued job started: 0");
}

// The worker is the named thread the watchdog watches; a job may hold it for a whole exchange without
// being taken for a hang.
TEST(BackupService, WorkerIsTheWatchedBackupWorker)
{
    BackupServiceProbe service;
    EXPECT_EQ(service.thread().name(), "BackupWorker");
    EXPECT_GE(std::chrono::milliseconds(service.thread().timeout()),
              vms_common::backup_restore::TaskBackupRestore::kConnectLimit +
                  vms_common::backup_restore::TaskBackupRestore::kReplyLimit);
}

// An archive too big for one packet is refused before anything is sent.
TEST(BackupService, RestoreOfOversizedArchiveSendsNothing)
{
    vexor::test::TempDir dir;
    BackupLoginSetup login(dir.path());
    const std::string path = dir.file("settings.zip");
    vexor::test::writeFile(path, "PK");
    ASSERT_EQ(::truncate(path.c_str(), 65 * 1024 * 1024), 0);  // sparse: no real space used
    vms_common::backup_restore::TaskSystemRestore task;
    task.connectTo("127.0.0.1", vexor::test::freeLoopbackPort());
    task.folder = dir.path();
    task.fileName = "settings.zip";
    const auto start = std::chrono::steady_clock::now();
    task.run();
    EXPECT_EQ(task.result, vms_common::backup_restore::BackupNoResult);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "no connection was tried";
}

}  // namespace
