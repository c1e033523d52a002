// The backup and restore tasks against the recording-server stand-in and the login service, both on
// loopback inside a network namespace (the login service's port is fixed).
#include "common/backup/backup_tasks.h"
#include "common/network/nvpacket/nvpacket.h"
#include "tests/backup/backup_test_support.h"
#include "tests/common/test_support.h"
#include "tests/peers/netns_runner.h"
#include "tests/peers/peer_process.h"

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using vexor::test::BackupLoginSetup;
using vexor::test::BackupPeers;
using vexor::test::NvRecordingServer;
using vms_common::backup_restore::TaskSystemBackup;
using vms_common::backup_restore::TaskSystemRestore;
using vms_common::KovaTask::Task;

namespace {

using Bytes = std::vector<uint8_t>;

// Replies typed in word by word: length word (size - 4), four reserved words, the command item
// (descriptor 0x2000000n, n words follow, then the command id) and the field items (descriptor
// 0x2000000n, the id, the data padded to 4 bytes), every word little-endian.

// 0x4011017D: result 0, size 10, 12 data bytes ("0123456789" and two bytes of fill).
const Bytes kGoldenTenOfTwelve = {
    0x44, 0x00, 0x00, 0x00,  // length 68
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x20, 0x7D, 0x01, 0x11, 0x40,  // command item, 12 words: 0x4011017D
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // 0x40110005 = 0
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x0A, 0x00, 0x00, 0x00,  // 0x40110005 = 10
    0x04, 0x00, 0x00, 0x20, 0x08, 0x00, 0x11, 0x40,  // 0x40110008, 12 bytes
    '0',  '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  0xEE, 0xEE};

// 0x4011017D: result 7 and nothing else.
const Bytes kGoldenResultSeven = {
    0x24, 0x00, 0x00, 0x00,  // length 36
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x20, 0x7D, 0x01, 0x11, 0x40,  // command item, 4 words: 0x4011017D
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x07, 0x00, 0x00, 0x00};  // 0x40110005 = 7

// 0x40110181: result 0, size 0, 4 data bytes.
const Bytes kGoldenSizeZero = {
    0x3C, 0x00, 0x00, 0x00,  // length 60
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x20, 0x81, 0x01, 0x11, 0x40,  // command item, 10 words: 0x40110181
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // 0x40110005 = 0
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00,  // 0x40110005 = 0
    0x02, 0x00, 0x00, 0x20, 0x08, 0x00, 0x11, 0x40, 'a',  'b',  'c',  'd'};  // 0x40110008, 4 bytes

// 0x4011017F: result 0.
const Bytes kGoldenRestoreAccepted = {
    0x24, 0x00, 0x00, 0x00,  // length 36
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x20, 0x7F, 0x01, 0x11, 0x40,  // command item, 4 words: 0x4011017F
    0x02, 0x00, 0x00, 0x20, 0x05, 0x00, 0x11, 0x40, 0x00, 0x00, 0x00, 0x00};  // 0x40110005 = 0

// Other replies, built with the codec (the golden ones above pin its form).
Bytes backupTestReply(uint32_t command, const std::vector<int32_t>& integers, const std::string& data)
{
    vms_common::network::TNVPacket packet(command);
    for (int32_t value : integers) {
        packet.addField(vms_common::backup_restore::kFieldBackupInteger, &value, 4, vms_common::network::NVKind::Field);
    }
    if (!data.empty()) {
        packet.addField(vms_common::backup_restore::kFieldBackupBytes, data.data(), static_cast<int32_t>(data.size()),
                        vms_common::network::NVKind::Field);
    }
    return NvRecordingServer::packetBytes(packet);
}

// The order of the callbacks and their values, as one text.
void backupTestWatch(Task& task, std::string& calls)
{
    auto record = [&calls](const char* name) {
        return [&calls, name](Task*, int value) { calls += std::string(name) + ":" + std::to_string(value) + " "; };
    };
    task.onStarted = record("started");
    task.onProgress = record("progress");
    task.onResult = record("result");
    task.onTaskFinished = record("finished");
    task.onSequenceFinished = record("sequence");
}

struct BackupTaskCase {
    const char* name;
    int32_t kind;
    std::vector<Bytes> reply;  // the stand-in's answer to the request
    bool listening;  // false: nothing listens on the port
    bool loginRefused;
    long fileSizeLimit;  // > 0: writes above this many bytes fail (a full disk)
    const char* expected;
};

// Far beyond the time a case that is answered takes on a loaded machine, so that waiting it out shows.
constexpr std::chrono::milliseconds kBackupCaseReplyLimit{8000};

std::string runBackupTaskCase(const BackupTaskCase& c)
{
    vexor::test::TempDir dir;
    BackupLoginSetup login(dir.path());
    BackupPeers peers(c.loginRefused ? vexor::test::kBackupLoginRefused : vexor::test::kBackupLoginAccepted);
    if (!peers.ok()) {
        return "peers did not start";
    }
    for (uint32_t command :
         {vms_common::backup_restore::kCmdSettingsBackupRequest, vms_common::backup_restore::kCmdLogsBackupRequest}) {
        if (!c.reply.empty()) {
            peers.server().on(command, NvRecordingServer::Action{c.reply, false});
        }
    }
    const int port = c.listening ? peers.server().commandPort() : vexor::test::freeLoopbackPort();
    if (c.fileSizeLimit > 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(c.fileSizeLimit), static_cast<rlim_t>(c.fileSizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::string calls;
    const auto start = std::chrono::steady_clock::now();
    {
        TaskSystemBackup task;
        task.connectTo("127.0.0.1", port);
        task.folder = dir.path();
        task.fileName = "settings.zip";
        task.kind = c.kind;
        task.sequenceId = 2;
        task.isLast = true;
        task.replyLimit = kBackupCaseReplyLimit;
        backupTestWatch(task, calls);
        task.run();
        calls += "=" + std::to_string(task.result);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    std::string report = calls;
    const std::string file = vexor::test::readFile(dir.file("settings.zip"));
    report += " file:" + std::to_string(file.size());
    if (!file.empty()) {
        report += ":" + file;
    }
    const auto requests = peers.server().received();
    for (const auto& packet : requests) {
        if (packet.command == vms_common::backup_restore::kCmdSettingsBackupRequest) {
            report += " sent:settings";
        } else if (packet.command == vms_common::backup_restore::kCmdLogsBackupRequest) {
            report += " sent:logs";
        }
    }
    // The login goes to the login service with the user name and the hash, never the password itself.
    for (const auto& request : peers.rest().requests()) {
        const bool hashOnly = request.body.find("\"hashedpassword\"") != std::string::npos &&
                              request.body.find("\"password\"") == std::string::npos;
        report += std::string(" login:") + (hashOnly ? "hash" : "other");
    }
    // Quick: settled by what came, without waiting out the connection limit (3 s) or the reply limit.
    if (took < 2500ms) {
        report += " quick";
    }
    return report;
}

class BackupTask_peer_netns : public ::testing::TestWithParam<BackupTaskCase> {};

TEST_P(BackupTask_peer_netns, Outcome)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const BackupTaskCase c = GetParam();
    const auto run = vexor::test::runInNetworkNamespace([&] { return runBackupTaskCase(c); }, 60s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, c.expected);
}

const std::vector<Bytes> kNoReply;

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupTask_peer_netns,
    ::testing::Values(
        // The callbacks come in order, and the last of a series also ends the sequence.
        BackupTaskCase{"TenOfTwelve",
                       11,
                       {kGoldenTenOfTwelve},
                       true,
                       false,
                       0,
                       "started:2 progress:2 result:0 finished:2 sequence:2 =0 file:10:0123456789 sent:settings "
                       "login:hash quick"},
        BackupTaskCase{"ResultSeven",
                       11,
                       {kGoldenResultSeven},
                       true,
                       false,
                       0,
                       "started:2 progress:2 result:7 finished:2 sequence:2 =7 file:0 sent:settings login:hash quick"},
        // Either kind takes either reply command.
        BackupTaskCase{"LogsSizeZero",
                       14,
                       {kGoldenSizeZero},
                       true,
                       false,
                       0,
                       "started:2 progress:2 result:-2 finished:2 sequence:2 =-2 file:0 sent:logs login:hash quick"},
        BackupTaskCase{"LogsKindTenOfTwelve",
                       14,
                       {kGoldenTenOfTwelve},
                       true,
                       false,
                       0,
                       "started:2 progress:2 result:0 finished:2 sequence:2 =0 file:10:0123456789 sent:logs "
                       "login:hash quick"},
        BackupTaskCase{
            "NoListener", 11, {}, false, false, 0, "started:2 progress:2 result:-1 finished:2 sequence:2 =-1 file:0"},
        BackupTaskCase{"Silence",
                       11,
                       {},
                       true,
                       false,
                       0,
                       "started:2 progress:2 result:-6 finished:2 sequence:2 =-6 file:0 sent:settings login:hash"},
        BackupTaskCase{"LoginRefused",
                       11,
                       {kGoldenTenOfTwelve},
                       true,
                       true,
                       0,
                       "started:2 progress:2 result:-3 finished:2 sequence:2 =-3 file:0 login:hash quick"},
        BackupTaskCase{"NoIntegerItem",
                       11,
                       {backupTestReply(0x4011017D, {}, "zip")},
                       true,
                       false,
                       0,
                       "started:2 progress:2 result:-4 finished:2 sequence:2 =-4 file:0 sent:settings login:hash "
                       "quick"},
        BackupTaskCase{"NoSizeItem",
                       11,
                       {backupTestReply(0x4011017D, {0}, "zip")},
                       true,
                       false,
                       0,
                       "started:2 progress:2 result:-2 finished:2 sequence:2 =-2 file:0 sent:settings login:hash "
                       "quick"},
        BackupTaskCase{"NoDataItem",
                       11,
                       {backupTestReply(0x4011017D, {0, 3}, "")},
                       true,
                       false,
                       0,
                       "started:2 progress:2 result:-2 finished:2 sequence:2 =-2 file:0 sent:settings login:hash "
                       "quick"},
        // A size beyond the bytes sent would be padded with zeros: no usable archive.
        BackupTaskCase{"SizeBeyondData",
                       11,
                       {backupTestReply(0x4011017D, {0, 20}, "0123456789ab")},
                       true,
                       false,
                       0,
                       "started:2 progress:2 result:-2 finished:2 sequence:2 =-2 file:0 sent:settings login:hash "
                       "quick"},
        // Another command first is ignored; the reply after it counts.
        BackupTaskCase{"OtherCommandFirst",
                       11,
                       {backupTestReply(0x4011017F, {5}, ""), kGoldenTenOfTwelve},
                       true,
                       false,
                       0,
                       "started:2 progress:2 result:0 finished:2 sequence:2 =0 file:10:0123456789 sent:settings "
                       "login:hash quick"},
        // A full disk: the archive cannot be written, which is a failure, not a success.
        BackupTaskCase{"FullDisk",
                       11,
                       {backupTestReply(0x4011017D, {0, 4096}, std::string(4096, 'z'))},
                       true,
                       false,
                       1000,
                       "started:2 progress:2 result:-7 finished:2 sequence:2 =-7 file:0 sent:settings login:hash "
                       "quick"}),
    [](const ::testing::TestParamInfo<BackupTaskCase>& info) { return std::string(info.param.name); });

// ---- restore

struct RestoreTaskCase {
    const char* name;
    const char* archive;  // null: no file
    std::vector<Bytes> reply;
    const char* expected;
};

std::string runRestoreTaskCase(const RestoreTaskCase& c)
{
    vexor::test::TempDir dir;
    BackupLoginSetup login(dir.path());
    BackupPeers peers;
    if (!peers.ok()) {
        return "peers did not start";
    }
    peers.server().on(vms_common::backup_restore::kCmdRestoreRequest, NvRecordingServer::Action{c.reply, false});
    if (c.archive != nullptr) {
        vexor::test::writeFile(dir.file("settings.zip"), c.archive);
    }
    std::string calls;
    {
        TaskSystemRestore task;
        task.connectTo("127.0.0.1", peers.server().commandPort());
        task.folder = dir.path();
        task.fileName = "settings.zip";
        task.replyLimit = 1500ms;
        backupTestWatch(task, calls);
        task.run();
        calls += "=" + std::to_string(task.result);
        if (task.result == 0) {
            // Sent last; the stand-in may still be reading it.
            peers.server().waitForPacket(vms_common::backup_restore::kCmdRestoreAccepted, 5s);
        }
    }
    std::string report =
        calls + " connections:" + std::to_string(peers.server().acceptedCount(NvRecordingServer::Channel::Command));
    for (const auto& packet : peers.server().received()) {
        if (packet.command == vms_common::backup_restore::kCmdRestoreRequest) {
            vms_common::network::TNVPacket parsed = packet.packet();
            int32_t size = -1;
            TRyxMemoryStream data;
            parsed.getValue(vms_common::backup_restore::kFieldBackupInteger, size, 0);
            parsed.getData(vms_common::backup_restore::kFieldBackupBytes, data, 0, size);
            report += " request:" + std::to_string(size) + ":" + std::string(data.memory(), data.size());
        } else if (packet.command == vms_common::backup_restore::kCmdRestoreAccepted) {
            report += " accepted";
        }
    }
    return report;
}

class RestoreTask_peer_netns : public ::testing::TestWithParam<RestoreTaskCase> {};

TEST_P(RestoreTask_peer_netns, Outcome)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const RestoreTaskCase c = GetParam();
    const auto run = vexor::test::runInNetworkNamespace(
        [&] {
            std::string report = runRestoreTaskCase(c);
            return report;
        },
        60s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreTask_peer_netns,
    ::testing::Values(RestoreTaskCase{"Accepted",
                                      "PK-settings",
                                      {kGoldenRestoreAccepted},
                                      "started:0 progress:0 result:0 finished:0 sequence:0 =0 connections:1 "
                                      "request:11:PK-settings accepted"},
                      RestoreTaskCase{"Refused",
                                      "PK-settings",
                                      {backupTestReply(0x4011017F, {-9}, "")},
                                      "started:0 progress:0 result:-9 finished:0 sequence:0 =-9 connections:1 "
                                      "request:11:PK-settings"},
                      RestoreTaskCase{
                          "NoIntegerItem",
                          "PK",
                          {backupTestReply(0x4011017F, {}, "x")},
                          "started:0 progress:0 result:-4 finished:0 sequence:0 =-4 connections:1 request:2:PK"},
                      // Nothing reaches the server without an archive to send.
                      RestoreTaskCase{"MissingArchive",
                                      nullptr,
                                      {kGoldenRestoreAccepted},
                                      "started:0 progress:0 result:-2 finished:0 sequence:0 =-2 connections:0"},
                      RestoreTaskCase{"EmptyArchive",
                                      "",
                                      {kGoldenRestoreAccepted},
                                      "started:0 progress:0 result:-2 finished:0 sequence:0 =-2 connections:0"}),
    [](const ::testing::TestParamInfo<RestoreTaskCase>& info) { return std::string(info.param.name); });

// A token login goes to the token service; its refusal ends the run at once.
TEST(BackupTaskLogin_peer_netns, TokenLogin)
{
    VEXOR_REQUIRE_PROGRAM(python, "/usr/bin/python3");
    const auto run = vexor::test::runInNetworkNamespace(
        [] {
            vexor::test::TempDir dir;
            BackupLoginSetup login(dir.path(), "token-1");
            BackupPeers peers;
            if (!peers.ok()) {
                return std::string("peers did not start");
            }
            peers.server().on(vms_common::backup_restore::kCmdSettingsBackupRequest,
                              NvRecordingServer::Action{{kGoldenTenOfTwelve}, false});
            TaskSystemBackup task;
            task.connectTo("127.0.0.1", peers.server().commandPort());
            task.folder = dir.path();
            task.fileName = "settings.zip";
            task.replyLimit = 5s;
            task.run();
            std::string report = std::to_string(task.result);
            for (const auto& request : peers.rest().requests()) {
                report += " " + request.path + (request.body.find("token-1") != std::string::npos ? " token" : "");
            }
            return report;
        },
        60s);
    VEXOR_REQUIRE_NAMESPACE(run);
    EXPECT_EQ(run.text, "0 /authentication/v1/token token");
}

}  // namespace
