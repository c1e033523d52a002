// A settings backup of 10 recording servers, each sending a 20 MiB archive (incompressible, as a zip
// is): SystemBackup from backupSettings until the screen has the results (one task per server on the
// "BackupWorker" thread, the archive saved through a temporary file, 7zz on the worker, the rename, the
// scratch folders, the hand-over to the UI thread) against the bare work: per server one NVMessageClient
// with the same login that sends the request, takes the reply in its packet handler and writes the bytes,
// then "7zz a -tzip" of that file, one server after another.
//
// The login service needs its fixed port, so run it in a network namespace of its own:
//   unshare -rn sh -c 'ip link set lo up && build/bench/backup_bench'
#include "common/backup/system_backup.h"
#include "common/http/auth/http_default_authenticator.h"
#include "common/network/client/nv_message_client.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/platform/platform_files.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/messages/message_poster.h"
#include "tests/backup/backup_test_support.h"
#include "tests/common/test_support.h"
#include "tests/peers/peer_process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kBackupBenchServers = 10;
// 20 MiB: 7zz and the transfer still take nearly all of the time, and the program runs a third as long as
// with 50.
constexpr size_t kBackupBenchArchiveBytes = 20u * 1024u * 1024u;

std::vector<uint8_t> backupBenchReply()
{
    std::string data(kBackupBenchArchiveBytes, '\0');
    uint32_t state = 2463534242u;
    for (char& c : data) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state);
    }
    vms_common::network::TNVPacket packet(vms_common::backup_restore::kCmdSettingsBackupReply);
    int32_t result = 0;
    const auto size = static_cast<int32_t>(data.size());
    packet.addField(vms_common::backup_restore::kFieldBackupInteger, &result, 4, vms_common::network::NVKind::Field);
    packet.addField(vms_common::backup_restore::kFieldBackupInteger, &size, 4, vms_common::network::NVKind::Field);
    packet.addField(vms_common::backup_restore::kFieldBackupBytes, data.data(), size,
                    vms_common::network::NVKind::Field);
    return vexor::test::NvRecordingServer::packetBytes(packet);
}

// The login, the stand-ins and the server list, for the whole program.
struct BackupBenchPeers {
    BackupBenchPeers()
    {
        if (!std::getenv("VEXOR_TEST_DATA")) {
            setenv("VEXOR_TEST_DATA", VEXOR_TEST_DATA_DIR, 1);
        }
        login = std::make_unique<vexor::test::BackupLoginSetup>(dir.path());
        peers = std::make_unique<vexor::test::BackupPeers>();
        if (!peers->ok()) {
            return;
        }
        peers->server().on(vms_common::backup_restore::kCmdSettingsBackupRequest,
                           vexor::test::NvRecordingServer::Action{{backupBenchReply()}, false});
        for (int n = 0; n < kBackupBenchServers; ++n) {
            auto server = std::make_unique<vms_common::kova_core_client::TKovaServer>();
            server->SetHost("127.0.0.1");
            server->SetPorts(peers->server().commandPort(), peers->server().commandPort());
            server->SetDescription("Server " + std::to_string(n));
            list.Add(server.get());
            servers.push_back(std::move(server));
        }
        archiver = vexor::test::findProgram("7zz");
        ok = !archiver.empty();
    }

    vexor::test::TempDir dir;
    std::unique_ptr<vexor::test::BackupLoginSetup> login;
    std::unique_ptr<vexor::test::BackupPeers> peers;
    std::vector<std::unique_ptr<vms_common::kova_core_client::TKovaServer>> servers;
    vms_common::kova_core_client::TKovaServerList list{false};
    std::string archiver;
    bool ok = false;
};

BackupBenchPeers& backupBenchPeers()
{
    static BackupBenchPeers instance;
    return instance;
}

void BM_SystemBackup(benchmark::State& state)
{
    BackupBenchPeers& peers = backupBenchPeers();
    if (!peers.ok) {
        state.SkipWithError("no peers (run in a network namespace) or no 7zz");
        return;
    }
    vexor::test::BackupUiQueue ui;
    for (auto _ : state) {
        vexor::test::TempDir folder;
        SystemBackup backup;
        bool done = false;
        int succeeded = 0;
        backup.onResults = [&](const QStringList& ok, const QStringList&) {
            succeeded = ok.size();
            done = true;
        };
        backup.backupSettings(peers.list, folder.path(), "Site");
        while (!done) {
            ui.waitFor([](const std::vector<std::string>& posts) { return !posts.empty() && posts.back() == "F"; },
                       100);
            ui.runPosted();
        }
        if (succeeded != kBackupBenchServers) {
            state.SkipWithError("a server failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kBackupBenchServers * static_cast<int64_t>(kBackupBenchArchiveBytes));
}

// One server the bare way: connect with the same login, ask, write the reply's bytes, pack them.
bool backupBenchBareServer(const std::string& scratch, const std::string& zip, const std::string& archiver)
{
    vms_common::network::NVMessageClient client(false);
    std::mutex mutex;
    std::condition_variable arrived;
    bool written = false;
    bool replied = false;
    client.packetHandler = [&](vms_common::network::TNVPacket* packet) {
        if (packet->commandId() != vms_common::backup_restore::kCmdSettingsBackupReply) {
            return;
        }
        int32_t size = 0;
        int32_t index = 2;
        packet->getValue(vms_common::backup_restore::kFieldBackupInteger, size, 1);
        const auto* data = packet->findNextItem(vms_common::backup_restore::kFieldBackupBytes, index);
        const bool ok =
            data != nullptr && size > 0 && size <= data->size &&
            vexor::platform::saveFileAtomically(
                scratch + "/settings.zip",
                std::string_view(reinterpret_cast<const char*>(data->data), static_cast<size_t>(size)), 0600) == 0;
        std::lock_guard<std::mutex> lock(mutex);
        written = ok;
        replied = true;
        arrived.notify_all();
    };
    client.authenticationHandler = [&](const std::optional<vms_common::network::AuthenticationResponse>& answer) {
        if (answer && answer->success) {
            vms_common::network::TNVPacket request(vms_common::backup_restore::kCmdSettingsBackupRequest);
            client.send(request);
        }
    };
    client.setHost("127.0.0.1", "");
    client.setPort(backupBenchPeers().peers->server().commandPort());
    client.setAuthenticator(std::make_unique<vms_common::network::DefaultAuthenticator>(
        vexor::test::kBackupUser, "", crypto::hashPassword(vexor::test::kBackupPassword), 0));
    if (!client.connect(vms_common::network::NVMessageClient::Connected, 3000)) {
        return false;
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait_for(lock, std::chrono::seconds(60), [&] { return replied; });
    }
    client.stop();
    return written && vexor::test::runQuietly(archiver, {"a", "-tzip", zip, scratch + "/*"}) == 0;
}

void BM_BareTransferAndArchiver(benchmark::State& state)
{
    BackupBenchPeers& peers = backupBenchPeers();
    if (!peers.ok) {
        state.SkipWithError("no peers (run in a network namespace) or no 7zz");
        return;
    }
    for (auto _ : state) {
        vexor::test::TempDir folder;
        vexor::test::TempDir scratch;
        for (int n = 0; n < kBackupBenchServers; ++n) {
            if (!backupBenchBareServer(scratch.path(), folder.file("server" + std::to_string(n) + ".zip"),
                                       peers.archiver)) {
                state.SkipWithError("the bare transfer failed");
                return;
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * kBackupBenchServers * static_cast<int64_t>(kBackupBenchArchiveBytes));
}

}  // namespace

BENCHMARK(BM_SystemBackup)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_BareTransferAndArchiver)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
