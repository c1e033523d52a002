// Start-up over the settings of an older version, in the order the program runs it: the migration
// first (its credentials task leaves "VexorClient.ini" stored encrypted whole), then the client
// environment, which reads the encrypted file, keeps every option and writes it back plain.
#include "common/base/ini/ini_file.h"
#include "common/model/directories/directory_sets.h"
#include "common/model/environment/client_environment.h"
#include "common/model/migration/migration_backup.h"
#include "common/model/migration/migration_encrypt_settings.h"
#include "common/model/migration/migration_runner.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"
#include "tests/foundation/crypto_test_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using vms_common::kova_core::VersionNumber;
using vms_common::kova_core_client::ClientDirectories;
using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;
using vms_common::migration::ConfigurationBackup;
using vms_common::migration::MigrateEncryptSettings;
using vms_common::migration::MigrationRunner;
using vms_common::migration::MigrationTaskBase;
using vms_common::migration::VersionChecker;

namespace {

namespace fs = std::filesystem;

// Stands in for the shell's 2.6.0 task: takes the remembered credentials out of "VexorClient.ini" and
// writes the file back through an encrypted ini, which stores it encrypted as a whole.
class CredentialsTask : public MigrationTaskBase {
public:
    // The log is handed to the base class by reference, and the task is returned from migrate()
    // after that stream has been closed. Afterwards the tests read only the two public strings,
    // user and password.
    CredentialsTask(std::ostream& log, const std::string& settings)
        : MigrationTaskBase(log, VersionNumber(2, 6, 0)), settings_(settings)
    {
    }
    std::string name() const override { return "MigrateAutoLoginCredentials"; }
    // Both values have to be read before their sections are erased, because after that the reads
    // would give the empty fallback. The results stay in the public fields so that the test can
    // compare them with olderClientIni. A return of 0 stands for success, and 3 is returned when
    // updateFile() reports that the file was not written.
    int32_t execute() override
    {
        // The path is joined without a separator, so settings_ must already end with one. The
        // fixture joins its own paths in the same way.
        kova::TIniFile ini(settings_ + "VexorClient.ini", crypto::settingsIniCipher(), false);
        user = ini.readString("DefaultUsername", "Value", "");
        password = ini.readString("DefaultPassword", "Value", "");
        ini.eraseSection("DefaultUsername");
        ini.eraseSection("DefaultPassword");
        return ini.updateFile() ? 0 : 3;
    }
    std::string user;
    std::string password;

private:
    std::string settings_;
};

// The sections carry no Description lines, so one that appears after the start was added by the
// save. AutoLogoutInterval is 30 and not the default 5, which tells a kept value from a lost one.
// The backup check compares against this text byte for byte, so a change to its line ends or its
// order counts as well.
const char* const olderClientIni = "[IniVersion]\r\nDescription=old\r\nValue=2\r\n\r\n"
                                   "[AutoLogoutInterval]\r\nValue=30\r\n\r\n"
                                   "[EnableAutoLogout]\r\nValue=1\r\n\r\n"
                                   "[EnableTimelinePanel]\r\nValue=0\r\n\r\n"
                                   "[VideoDecoderType]\r\nValue=vaapi\r\n\r\n"
                                   "[DefaultLanguage]\r\nValue=de\r\n\r\n"
                                   "[OpenApiHttpPort]\r\nValue=8443\r\n\r\n"
                                   "[CameraSequenceInterval]\r\nValue=12\r\n\r\n"
                                   "[LogPath]\r\nValue=logs\r\n\r\n"
                                   "[DefaultUsername]\r\nValue=operator\r\n\r\n"
                                   "[DefaultPassword]\r\nValue=RYXENC_stored-elsewhere\r\n";

// Runs after the first and after the second start, so both are measured against the same values.
// The expectations mirror olderClientIni by hand, and a value changed there has to be changed here
// too.
void expectOlderOptionsKept(const ClientEnvironment& env)
{
    const auto& options = env.options;
    EXPECT_EQ(options.getInt(ClientOption::AutoLogoutInterval), 30);
    EXPECT_TRUE(options.getBool(ClientOption::EnableAutoLogout));
    EXPECT_FALSE(options.getBool(ClientOption::EnableTimelinePanel));
    EXPECT_EQ(options.getString(ClientOption::VideoDecoderType), "vaapi");
    EXPECT_EQ(options.getString(ClientOption::DefaultLanguage), "de");
    EXPECT_EQ(options.getInt(ClientOption::OpenApiHttpPort), 8443);
    EXPECT_EQ(options.getInt(ClientOption::CameraSequenceInterval), 12);
    // The stored LogPath is the relative text "logs", and the environment resolves it below the
    // data directory.
    EXPECT_EQ(env.logDirectory(), env.directories.dataDirectory + "logs");
}

class StartupOverOlderSettings : public ::testing::Test {
protected:
    // The folders must exist before the files are written into them. "layouts.ini" is there as a
    // second settings file, to show that the encryption task reaches more than the options file.
    // No version is recorded in the settings folder, and the migration then takes 2.4.28 as the
    // version it starts from.
    void SetUp() override
    {
        fs::create_directories(dirs_.settingsDirectory);
        fs::create_directories(dirs_.logDirectory);
        vexor::test::writeFile(clientIni(), olderClientIni);
        vexor::test::writeFile(dirs_.settingsDirectory + "layouts.ini", "[Layout1]\r\nName=Hall\r\n");
    }

    std::string clientIni() const { return dirs_.settingsDirectory + "VexorClient.ini"; }

    // The migration as the program runs it before the environment.
    bool migrate(std::shared_ptr<CredentialsTask>& credentials)
    {
        // Opened for appending because one test calls migrate() twice on the same file. The stream
        // is declared before the runner and so is destroyed after it. It is closed when the
        // function returns, and the test can then read the complete log.
        std::ofstream log(dirs_.logDirectory + "migration.log", std::ios::app);
        auto checker = std::make_shared<VersionChecker>("", dirs_.settingsDirectory);
        // The version found by the checker becomes part of the backup folder's name, which is why
        // the checker has to be built first.
        auto backup = std::make_shared<ConfigurationBackup>(checker->fromVersion().toString(), dirs_.backupDirectory,
                                                            dirs_.settingsDirectory);
        MigrationRunner runner(checker, backup);
        credentials = std::make_shared<CredentialsTask>(log, dirs_.settingsDirectory);
        // The credentials task is added ahead of the encryption task, in rising version order:
        // 2.6.0, then 2.6.1. The caller keeps a shared pointer to the first one to read what it
        // found.
        runner.addTask(credentials);
        runner.addTask(std::make_shared<MigrateEncryptSettings>(log, VersionNumber(2, 6, 1), dirs_));
        return runner.run();
    }

    // Must stay declared above dirs_. Members are initialised in the order of declaration, and
    // dirs_ is built from config_.path().
    vexor::test::TempDir config_;
    ClientDirectories dirs_{config_.path()};
};

TEST_F(StartupOverOlderSettings, OptionsSurviveTheMigrationAndTheFileIsPlainAgain)
{
    std::shared_ptr<CredentialsTask> credentials;
    // An assertion and not an expectation, since the checks below have no meaning after a failed
    // migration.
    ASSERT_TRUE(migrate(credentials));
    EXPECT_EQ(credentials->user, "operator");
    // The password comes out exactly as it was stored, prefix included: reading the ini does not
    // try to decode a single value.
    EXPECT_EQ(credentials->password, "RYXENC_stored-elsewhere");
    // What the older version's migration leaves: the options file encrypted whole, other settings too.
    EXPECT_TRUE(crypto::hasEncryptedPrefix(vexor::test::readFile(clientIni())));
    EXPECT_TRUE(crypto::hasEncryptedPrefix(vexor::test::readFile(dirs_.settingsDirectory + "layouts.ini")));
    // The backup holds the files as they were, credentials included, and, since the file holds a password,
    // encrypted with the local key set.
    std::vector<std::string> backups;
    // The iterator throws when the folder does not exist, so a migration that made no backup fails
    // the test here.
    for (const auto& entry : fs::directory_iterator(dirs_.backupDirectory)) {
        backups.push_back(entry.path().string());
    }
    ASSERT_EQ(backups.size(), 1u);
    // The first 15 characters of the folder name are skipped, and what is left must be a dash and
    // the old version.
    EXPECT_EQ(fs::path(backups[0]).filename().string().substr(15), "-2.4.28");
    // Equality with the whole original text, both credential sections included, proves that the
    // backup was taken before CredentialsTask erased them.
    EXPECT_EQ(crypto::decrypt(vexor::test::readFile(backups[0] + "/VexorClient.ini")), olderClientIni);
    const std::string log = vexor::test::readFile(dirs_.logDirectory + "migration.log");
    EXPECT_NE(log.find("End of migration to version, 2.6.0 Ok"), std::string::npos);
    EXPECT_NE(log.find("End of migration to version, 2.6.1 Ok"), std::string::npos);

    ClientEnvironment env;
    env.init(config_.path(), 1, "");
    expectOlderOptionsKept(env);
    const std::string text = vexor::test::readFile(clientIni());
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with a section header.
    EXPECT_EQ(text.rfind("[", 0), 0u) << "written back plain";
    EXPECT_EQ(text.find("[DefaultUsername]"), std::string::npos);
    EXPECT_EQ(text.find("[DefaultPassword]"), std::string::npos);
    // The old file had no Description here. Finding the three lines together shows that the save
    // filled in the declared text and still kept the value vaapi.
    EXPECT_NE(text.find("[VideoDecoderType]\r\nDescription=The type of videodecoder to use, available options "
                        "depend on system hardware\r\nValue=vaapi\r\n"),
              std::string::npos);

    // The next start neither migrates nor loses anything.
    std::shared_ptr<CredentialsTask> again;
    ASSERT_TRUE(migrate(again));
    // The field starts empty in the new task object, and the section it would be read from is gone
    // from the file.
    EXPECT_EQ(again->user, "");
    ClientEnvironment next;
    next.init(config_.path(), 1, "");
    // This environment reads the plain file that the first one wrote, so it covers the way back in
    // as well.
    expectOlderOptionsKept(next);
}

TEST_F(StartupOverOlderSettings, OptionsFileThatDoesNotDecryptIsKeptAside)
{
    // Encrypting happens in an inner block so that the other key set is gone again before the
    // environment starts with the process's own keys. The folder is declared before the key file
    // object and therefore outlives it. If encrypting fails, the text stays empty and the
    // assertion after the block stops the test.
    std::string stored;
    {
        vexor::test::TempDir keys;
        vexor::test::ScopedTestKeyFile other(keys, true, false);
        stored = crypto::encrypt(olderClientIni).value_or("");
    }
    ASSERT_TRUE(crypto::hasEncryptedPrefix(stored));
    vexor::test::writeFile(clientIni(), stored);

    vexor::test::ScopedLogCapture capture;
    ClientEnvironment env;
    env.init(config_.path(), 1, "");
    // The encrypted text holds 30, so 5 shows that the default was used in its place.
    EXPECT_EQ(env.options.getInt(ClientOption::AutoLogoutInterval), 5);
    EXPECT_TRUE(capture->contains("error", "kept as"));
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(dirs_.settingsDirectory)) {
        const std::string name = entry.path().filename().string();
        // The dot at the end of the prefix leaves out "VexorClient.ini" itself, and "layouts.ini"
        // does not match at all.
        if (name.rfind("VexorClient.ini.", 0) == 0) {
            aside.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(vexor::test::readFile(aside[0]), stored);
    // After the old file was moved away, a new plain one has been written under the original name.
    EXPECT_FALSE(crypto::hasEncryptedPrefix(vexor::test::readFile(clientIni())));
}

}  // namespace
