// Writes the client's settings files in a loop, as start-up and the settings screens do, so that tests
// can kill it at any moment or run it with a file size limit. One line on standard output after each
// step; exit status 0 when every write worked, 3 after the first failed one (reported on standard
// error), 2 for bad arguments. SIGXFSZ is ignored, so writes beyond a size limit fail with EFBIG instead
// of ending the program.
//
//   settings_writer_helper options   <config folder> <rounds>   VexorClient.ini, alternating two values
//   settings_writer_helper version   <config folder> <rounds>   version.ini
//   settings_writer_helper encrypt   <config folder> <rounds>   the settings tree written plain, then encrypted
//   settings_writer_helper backup    <config folder> <rounds>   one dated backup of the settings tree per round
//   settings_writer_helper autostart <config folder> <rounds>   the autostart entry, alternating two programs
//   settings_writer_helper migration <config folder> 1          the whole migration over the settings folder
//
// Rounds 0 means until killed.
#include "common/model/directories/directory_sets.h"
#include "common/model/migration/migration_backup.h"
#include "common/model/migration/migration_encrypt_settings.h"
#include "common/model/migration/migration_runner.h"
#include "common/model/options/client_options.h"
#include "common/platform/platform_autostart.h"
#include "common/platform/platform_files.h"
#include "tests/helpers/settings_writer_fixture.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

namespace kova_core = vms_common::kova_core;
namespace kova_core_client = vms_common::kova_core_client;
namespace migration = vms_common::migration;

namespace {

void step(const char* what, int round)
{
    std::printf("%s %d\n", what, round);
    std::fflush(stdout);
}

int fail(const char* what, int round)
{
    std::fprintf(stderr, "%s failed in round %d\n", what, round);
    return 3;
}

bool writeTreePlain(const std::string& settings)
{
    for (const auto& [path, content] : vexor::test::settings_writer::settingsTree()) {
        std::filesystem::create_directories(std::filesystem::path(settings + path).parent_path());
        if (vexor::platform::saveFileAtomically(settings + path, content) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        return 2;
    }
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string mode = argv[1];
    const kova_core_client::ClientDirectories dirs(argv[2]);
    const int rounds = std::atoi(argv[3]);
    std::ostringstream log;
    for (int round = 0; rounds == 0 || round < rounds; ++round) {
        if (mode == "options") {
            kova_core_client::VexorClientOptions options;
            options.setDirectory(dirs.settingsDirectory);
            options.setInt(kova_core_client::ClientOption::AutoLogoutInterval,
                           vexor::test::settings_writer::autoLogoutMinutes(round));
            options.setString(kova_core_client::ClientOption::VideoDecoderType,
                              vexor::test::settings_writer::decoderName(round));
            if (!options.save()) {
                return fail("options", round);
            }
        } else if (mode == "version") {
            std::filesystem::create_directories(dirs.settingsDirectory);
            if (!migration::VersionChecker("", dirs.settingsDirectory).writeCurrentVersion()) {
                return fail("version", round);
            }
        } else if (mode == "encrypt") {
            if (!writeTreePlain(dirs.settingsDirectory)) {
                return fail("plain tree", round);
            }
            step("encrypting", round);
            migration::MigrateEncryptSettings task(log, kova_core::VersionNumber(2, 6, 1), dirs);
            if (task.execute() != 0) {
                return fail("encryption", round);
            }
        } else if (mode == "backup") {
            if (round == 0 && !writeTreePlain(dirs.settingsDirectory)) {
                return fail("plain tree", round);
            }
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "20240101-%06d", round);
            migration::ConfigurationBackup backup(std::make_shared<migration::FileHelper>(dirs.backupDirectory),
                                                  "2.4.28", dirs.backupDirectory, dirs.settingsDirectory, stamp);
            backup.backup();
            if (!std::filesystem::is_directory(dirs.backupDirectory + stamp + "-2.4.28")) {
                return fail("backup", round);
            }
        } else if (mode == "autostart") {
            if (const int error = vexor::platform::writeAutostartEntry(
                    "Vexor Client", vexor::test::settings_writer::autostartProgram(round))) {
                std::fprintf(stderr, "%s\n", std::strerror(error));
                return fail("autostart", round);
            }
        } else if (mode == "migration") {
            auto checker = std::make_shared<migration::VersionChecker>("", dirs.settingsDirectory);
            auto backup = std::make_shared<migration::ConfigurationBackup>(
                checker->fromVersion().toString(), dirs.backupDirectory, dirs.settingsDirectory);
            migration::MigrationRunner runner(checker, backup);
            runner.addTask(
                std::make_shared<migration::MigrateEncryptSettings>(log, kova_core::VersionNumber(2, 6, 1), dirs));
            if (!runner.run()) {
                return fail("migration", round);
            }
        } else {
            return 2;
        }
        step("done", round);
    }
    return 0;
}
