// Runs one settings backup of one recording server, as the Server Backup page starts it, so that a test
// can kill it while the archiver writes. The login is the backup tests' own ("op", its key file in the
// configuration folder given); the caller provides the network (the login service on its fixed port).
//
//   backup_run_helper <server port> <operator folder> <config folder>
//
// Exit status 0 when the results came, 2 for bad arguments, 3 when they did not within 60 s.
#include "common/backup/system_backup.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "tests/backup/backup_test_support.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        return 2;
    }
    vexor::test::BackupLoginSetup login(argv[3]);
    vms_common::kova_core_client::TKovaServer server;
    server.SetHost("127.0.0.1");
    server.SetPorts(static_cast<uint32_t>(std::atoi(argv[1])), static_cast<uint32_t>(std::atoi(argv[1])));
    server.SetDescription("Big");
    vms_common::kova_core_client::TKovaServerList servers(false);
    servers.Add(&server);

    vexor::test::BackupUiQueue ui;
    SystemBackup backup;
    bool done = false;
    backup.onResults = [&](const QStringList&, const QStringList&) { done = true; };
    backup.backupSettings(servers, argv[2], "S");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        ui.waitFor([](const std::vector<std::string>& posts) { return !posts.empty() && posts.back() == "F"; }, 100);
        ui.runPosted();
    }
    return done ? 0 : 3;
}
