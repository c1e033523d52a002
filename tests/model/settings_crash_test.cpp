// Every settings file the client writes survives a crash and a full disk: a helper program writes
// "VexorClient.ini", "version.ini", the encrypted settings files, the backup copies and the autostart
// entry in a loop and is killed (SIGKILL) at varying moments, or runs with a file size limit
// (prlimit --fsize). Afterwards each file is its old or its new content, whole; an interrupted backup
// leaves no dated folder; a failed write is reported and records no version.
#include "common/model/directories/directory_sets.h"
#include "common/model/migration/migration_backup.h"
#include "common/model/options/client_options.h"
#include "common/platform/platform_autostart.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/helpers/settings_writer_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

extern char** environ;

using vms_common::kova_core_client::ClientDirectories;
using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::VexorClientOptions;
namespace fixture = vexor::test::settings_writer;

namespace {

namespace fs = std::filesystem;

std::string settingsWriterPath()
{
    if (const char* bin = std::getenv("VEXOR_BINARY_DIR")) {
        return std::string(bin) + "/bin/settings_writer_helper";
    }
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "settings_writer_helper").string();
}

// The helper as a child whose standard output the test reads line by line.
class Helper {
public:
    explicit Helper(const std::vector<std::string>& args)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }
    ~Helper()
    {
        if (pid_ > 0) {
            kill();
        }
        if (out_ >= 0) {
            close(out_);
        }
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    bool started() const { return pid_ > 0; }

    // The next line; "" at the end of the output.
    std::string readLine()
    {
        std::string line;
        char c = 0;
        while (::read(out_, &c, 1) == 1) {
            if (c == '\n') {
                return line;
            }
            line += c;
        }
        return line;
    }

    // Waits for the line that starts with `prefix`; false when the output ends first.
    bool waitFor(const std::string& prefix)
    {
        for (std::string line = readLine(); !line.empty(); line = readLine()) {
            if (line.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    }

    void kill()
    {
        ::kill(pid_, SIGKILL);
        wait();
    }

    // The exit status, or 128 + the signal.
    int wait()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

class SettingsCrash_slow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The helper inherits the key file of this process: make it now, so both use the same keys.
        ASSERT_TRUE(crypto::ensureLocalKeys());
        ASSERT_TRUE(fs::exists(settingsWriterPath())) << settingsWriterPath();
    }

    std::vector<std::string> helperArgs(const std::string& mode, int rounds) const
    {
        return {settingsWriterPath(), mode, config_.path(), std::to_string(rounds)};
    }

    // Runs the helper until its n-th line starting with `prefix`, then kills it.
    void runAndKill(const std::string& mode, const std::string& prefix, int lines)
    {
        Helper helper(helperArgs(mode, 0));
        ASSERT_TRUE(helper.started());
        for (int i = 0; i < lines; ++i) {
            ASSERT_TRUE(helper.waitFor(prefix)) << mode << " ended early";
        }
        helper.kill();
    }

    // Runs the helper to its end, under prlimit --fsize when a limit is given.
    int runToEnd(const std::string& mode, int rounds, const std::string& fileSizeLimit = {})
    {
        std::vector<std::string> args = helperArgs(mode, rounds);
        if (!fileSizeLimit.empty()) {
            args.insert(args.begin(), {prlimit_, "--fsize=" + fileSizeLimit});
        }
        Helper helper(args);
        EXPECT_TRUE(helper.started());
        while (!helper.readLine().empty()) {}
        return helper.wait();
    }

    // The tree files that are neither their plain content nor that content encrypted, and with allEncrypted
    // also those still plain.
    std::vector<std::string> treeFilesNotWhole(bool allEncrypted) const
    {
        std::vector<std::string> broken;
        for (const auto& [path, plain] : fixture::settingsTree()) {
            const std::string content = vexor::test::readFile(dirs_.settingsDirectory + path);
            const bool whole = crypto::hasEncryptedPrefix(content) ? crypto::decrypt(content) == plain
                                                                   : !allEncrypted && content == plain;
            if (!whole) {
                broken.push_back(path);
            }
        }
        return broken;
    }

    void writeTreePlain() const
    {
        for (const auto& [path, content] : fixture::settingsTree()) {
            fs::create_directories(fs::path(dirs_.settingsDirectory + path).parent_path());
            vexor::test::writeFile(dirs_.settingsDirectory + path, content);
        }
    }

    // The complete dated backup folders; fails the test for a dated folder that is not complete.
    size_t completeBackups() const
    {
        size_t count = 0;
        if (!fs::exists(dirs_.backupDirectory)) {
            return 0;
        }
        const auto tree = fixture::settingsTree();
        for (const auto& entry : fs::directory_iterator(dirs_.backupDirectory)) {
            const std::string name = entry.path().filename().string();
            if (!vms_common::migration::isBackupFolderName(name)) {
                EXPECT_EQ(name.rfind(".incomplete-", 0), 0u) << name;
                continue;
            }
            for (const auto& [path, content] : tree) {
                const std::string copy = vexor::test::readFile(entry.path().string() + "/" + path);
                const bool same = copy == content || crypto::decrypt(copy) == content;
                EXPECT_TRUE(same) << name << "/" << path;
            }
            ++count;
        }
        return count;
    }

    // The version a start would migrate from (2.4.28 when none is recorded).
    std::string recordedVersion() const
    {
        return vms_common::migration::VersionChecker("", dirs_.settingsDirectory).fromVersion().toString();
    }

    std::string optionsText(int round) const
    {
        VexorClientOptions options;
        options.setInt(ClientOption::AutoLogoutInterval, fixture::autoLogoutMinutes(round));
        options.setString(ClientOption::VideoDecoderType, fixture::decoderName(round));
        return options.toText();
    }

    std::string autostartText(int round) const
    {
        return "[Desktop Entry]\nType=Application\nName=Vexor Client\nExec=\"" + fixture::autostartProgram(round) +
               "\"\n";
    }

    vexor::test::TempDir config_;
    ClientDirectories dirs_{config_.path()};
    std::string prlimit_ = vexor::test::findProgram("prlimit");
    std::mt19937 random_{18};
};

TEST_F(SettingsCrash_slow, OptionsFileIsAlwaysOneOfItsVersions)
{
    const std::string file = dirs_.settingsDirectory + "VexorClient.ini";
    const std::set<std::string> versions{optionsText(0), optionsText(1)};
    for (int i = 0; i < 20; ++i) {
        runAndKill("options", "done", 1 + static_cast<int>(random_() % 8));
        ASSERT_EQ(versions.count(vexor::test::readFile(file)), 1u) << "after kill " << i;
    }
}

TEST_F(SettingsCrash_slow, VersionFileIsAlwaysWhole)
{
    const std::string file = dirs_.settingsDirectory + "version.ini";
    for (int i = 0; i < 20; ++i) {
        runAndKill("version", "done", 1 + static_cast<int>(random_() % 8));
        ASSERT_EQ(crypto::decrypt(vexor::test::readFile(file)), "[Version]\r\nvalue=2.7.9\r\n\r\n") << i;
    }
}

TEST_F(SettingsCrash_slow, EncryptedSettingsFilesAreAlwaysPlainOrEncryptedWhole)
{
    for (int i = 0; i < 15; ++i) {
        // Killed just as the encryption starts, or somewhere in the rewriting of the plain tree.
        runAndKill("encrypt", random_() % 2 ? "encrypting" : "done", 1 + static_cast<int>(random_() % 3));
        EXPECT_EQ(treeFilesNotWhole(false), std::vector<std::string>()) << "after kill " << i;
    }
}

TEST_F(SettingsCrash_slow, InterruptedBackupLeavesNoDatedFolder)
{
    for (int i = 0; i < 15; ++i) {
        runAndKill("backup", "done", 1 + static_cast<int>(random_() % 4));
        completeBackups();
    }
    EXPECT_GE(completeBackups(), 1u);
}

TEST_F(SettingsCrash_slow, AutostartEntryIsAlwaysOneOfItsVersions)
{
    vexor::test::ScopedEnv xdg("XDG_CONFIG_HOME", config_.path().c_str());
    const std::string file = config_.path() + "/autostart/Vexor Client.desktop";
    const std::set<std::string> versions{autostartText(0), autostartText(1)};
    for (int i = 0; i < 20; ++i) {
        runAndKill("autostart", "done", 1 + static_cast<int>(random_() % 8));
        ASSERT_EQ(versions.count(vexor::test::readFile(file)), 1u) << i;
    }
}

TEST_F(SettingsCrash_slow, FullDiskKeepsEveryFileAndRecordsNoVersion)
{
    if (prlimit_.empty()) {
        if (vexor::test::runningInCi()) {
            FAIL() << "required program missing: prlimit";
        }
        GTEST_SKIP() << "program not installed: prlimit";
    }
    const std::string options = dirs_.settingsDirectory + "VexorClient.ini";
    ASSERT_EQ(runToEnd("options", 1), 0);
    EXPECT_EQ(runToEnd("options", 2, "1000"), 3);
    EXPECT_EQ(vexor::test::readFile(options), optionsText(0));

    EXPECT_EQ(runToEnd("version", 1, "20"), 3);
    EXPECT_EQ(recordedVersion(), "2.4.28");

    {
        vexor::test::ScopedEnv xdg("XDG_CONFIG_HOME", config_.path().c_str());
        EXPECT_EQ(runToEnd("autostart", 1, "100"), 3);
        EXPECT_FALSE(vexor::platform::autostartEntryExists("Vexor Client"));
    }

    // Files up to the limit are encrypted; the bigger ones, and their backup copies, fail.
    writeTreePlain();
    EXPECT_EQ(runToEnd("migration", 1, "3000"), 3);
    EXPECT_EQ(treeFilesNotWhole(false), std::vector<std::string>());
    EXPECT_EQ(recordedVersion(), "2.4.28");
    EXPECT_EQ(completeBackups(), 0u);
    size_t encrypted = 0;
    for (const auto& [path, plain] : fixture::settingsTree()) {
        encrypted += crypto::hasEncryptedPrefix(vexor::test::readFile(dirs_.settingsDirectory + path));
    }
    EXPECT_GT(encrypted, 0u);
    EXPECT_LT(encrypted, fixture::settingsTree().size());

    // With room again, the next start finishes the migration.
    EXPECT_EQ(runToEnd("migration", 1), 0);
    EXPECT_EQ(treeFilesNotWhole(true), std::vector<std::string>()) << "every file is encrypted";
    EXPECT_EQ(crypto::decrypt(vexor::test::readFile(dirs_.settingsDirectory + "version.ini")),
              "[Version]\r\nvalue=2.7.9\r\n\r\n");
    EXPECT_EQ(completeBackups(), 1u);
}

}  // namespace
