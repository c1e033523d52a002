// The client's settings migration on folders as an older client leaves them: the remembered login moves
// into the client settings file, nothing is lost when a step fails, and the migration runs on the folder
// the program reads.
#include "client/app/client_settings_migration.h"

#include "common/base/ini/ini_file.h"
#include "common/model/directories/directory_sets.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using vms_common::kova_core::VersionNumber;
using vms_common::kova_core_client::ClientDirectories;

// "VexorClient.ini" of a 2.5 client: options plus the two credential sections.
const std::string kOldOptions = "[AutoLogoutInterval]\r\nDescription=Interval in minutes to check if user is "
                                "inactive\r\nValue=17\r\n\r\n[DefaultUsername]\r\nValue=operator\r\n\r\n"
                                "[DefaultPassword]\r\nValue=Secret-Pass 1\r\n\r\n";

kova::TIniFile migrationIni(const std::string& path)
{
    kova::TIniFile ini(crypto::settingsIniCipher(), false);
    ini.setText(vexor::test::readFile(path));
    return ini;
}

void migrationWriteVersion(const std::string& settings, const std::string& version)
{
    vexor::test::writeFile(settings + "version.ini", *crypto::encrypt("[Version]\r\nvalue=" + version + "\r\n"));
}

class ClientSettingsMigration : public ::testing::Test {
protected:
    ClientSettingsMigration() : dirs_(root_.path())
    {
        dirs_.createDirectories();
        sink_ = std::make_shared<vexor::test::RecordingLogSink>();
        vms_common::logger::Logger::instance().addSink(sink_);
    }
    ~ClientSettingsMigration() override { vms_common::logger::Logger::instance().removeSink(sink_); }

    std::string options() const { return dirs_.settingsDirectory + "VexorClient.ini"; }
    std::string settings() const { return dirs_.settingsDirectory + "kovaclientsettings.ini"; }

    int32_t runTask()
    {
        MigrateAutoLoginCredentials task(log_, VersionNumber(2, 6, 0), dirs_);
        return task.execute();
    }

    size_t backups() const
    {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(dirs_.backupDirectory)) {
            n += e.is_directory() ? 1 : 0;
        }
        return n;
    }

    vexor::test::TempDir root_;
    ClientDirectories dirs_;
    std::ostringstream log_;
    std::shared_ptr<vexor::test::RecordingLogSink> sink_;
};

TEST_F(ClientSettingsMigration, FolderOfVersion25MovesTheLoginAndRecordsTheVersion)
{
    vexor::test::writeFile(options(), kOldOptions);
    vexor::test::writeFile(dirs_.settingsDirectory + "layouts.ini", "[Layout1]\r\nName=Hall\r\n");
    migrationWriteVersion(dirs_.settingsDirectory, "2.5.0");

    EXPECT_TRUE(migrateClientSettings(dirs_));

    const kova::TIniFile moved = migrationIni(settings());
    EXPECT_EQ(moved.readString("Settings", "DefaultUsername", "?"), "operator");
    EXPECT_EQ(moved.readString("Settings", "DefaultPassword", "?"), "Secret-Pass 1");
    EXPECT_TRUE(crypto::hasEncryptedPrefix(vexor::test::readFile(settings())));
    // The options file loses only the two sections and stays plain for the other programs.
    const std::string optionsText = vexor::test::readFile(options());
    EXPECT_EQ(optionsText.rfind("[AutoLogoutInterval]", 0), 0u) << optionsText;
    EXPECT_EQ(optionsText.find("Default"), std::string::npos);
    EXPECT_NE(optionsText.find("Value=17"), std::string::npos);
    // The other settings are stored encrypted now, the version is recorded, one backup was taken.
    EXPECT_EQ(crypto::decrypt(vexor::test::readFile(dirs_.settingsDirectory + "layouts.ini")),
              "[Layout1]\r\nName=Hall\r\n");
    const VersionNumber recorded = VersionNumber::fromText(
        migrationIni(dirs_.settingsDirectory + "version.ini").readString("Version", "value", ""));
    EXPECT_GE(recorded, VersionNumber(2, 6, 1));
    EXPECT_EQ(backups(), 1u);
    const std::string migrationLog = vexor::test::readFile(dirs_.logDirectory + "migration.log");
    EXPECT_NE(migrationLog.find("End of migration to version, 2.6.0 Ok"), std::string::npos) << migrationLog;
    EXPECT_NE(migrationLog.find("End of migration to version, 2.6.1 Ok"), std::string::npos) << migrationLog;
    EXPECT_EQ(migrationLog.find("Secret-Pass"), std::string::npos);
    EXPECT_FALSE(sink_->contains("Secret-Pass"));

    // A second start finds the folder up to date: no task, no further backup.
    EXPECT_TRUE(migrateClientSettings(dirs_));
    EXPECT_EQ(backups(), 1u);
    EXPECT_EQ(vexor::test::readFile(dirs_.logDirectory + "migration.log"), migrationLog);
}

TEST_F(ClientSettingsMigration, WithoutOldSectionsBothKeysAreWrittenEmpty)
{
    vexor::test::writeFile(options(), "[LogPath]\r\nValue=log\r\n");
    EXPECT_EQ(runTask(), 0);
    const kova::TIniFile moved = migrationIni(settings());
    EXPECT_TRUE(moved.valueExists("Settings", "DefaultUsername"));
    EXPECT_TRUE(moved.valueExists("Settings", "DefaultPassword"));
    EXPECT_EQ(moved.readString("Settings", "DefaultUsername", "?"), "");
    // Nothing to remove: the options file is not rewritten.
    EXPECT_EQ(vexor::test::readFile(options()), "[LogPath]\r\nValue=log\r\n");
}

// The task ran, the encryption after it failed, so the version was not recorded: the next start runs the
// task again on a file without the sections, and that must not blank the credentials it moved.
TEST_F(ClientSettingsMigration, RerunKeepsKeysAlreadyMoved)
{
    vexor::test::writeFile(options(), kOldOptions);
    ASSERT_EQ(runTask(), 0);
    ASSERT_EQ(runTask(), 0);
    const kova::TIniFile moved = migrationIni(settings());
    EXPECT_EQ(moved.readString("Settings", "DefaultUsername", "?"), "operator");
    EXPECT_EQ(moved.readString("Settings", "DefaultPassword", "?"), "Secret-Pass 1");
}

TEST_F(ClientSettingsMigration, OtherKeysOfTheSettingsFileStay)
{
    vexor::test::writeFile(settings(), "[Settings]\r\nUniqueId=905\r\nDefaultPassword=kept\r\n");
    vexor::test::writeFile(options(), "[DefaultUsername]\r\nValue=u2\r\n");
    EXPECT_EQ(runTask(), 0);
    const kova::TIniFile moved = migrationIni(settings());
    EXPECT_EQ(moved.readString("Settings", "UniqueId", ""), "905");
    EXPECT_EQ(moved.readString("Settings", "DefaultUsername", ""), "u2");
    EXPECT_EQ(moved.readString("Settings", "DefaultPassword", ""), "kept");
}

// When the new file cannot be written, the old one keeps the credentials and the task fails, so the
// version is not recorded.
TEST_F(ClientSettingsMigration, FailedWriteLosesNothingAndFails)
{
    vexor::test::writeFile(options(), kOldOptions);
    fs::create_directories(settings());  // a folder where the file belongs: it cannot be replaced
    EXPECT_EQ(runTask(), MigrateAutoLoginCredentials::statusFileNotWritten);
    EXPECT_EQ(vexor::test::readFile(options()), kOldOptions);

    fs::remove(settings());
    migrationWriteVersion(dirs_.settingsDirectory, "2.5.0");
    fs::create_directories(settings());
    EXPECT_FALSE(migrateClientSettings(dirs_));
    EXPECT_EQ(VersionNumber::fromText(
                  migrationIni(dirs_.settingsDirectory + "version.ini").readString("Version", "value", "")),
              VersionNumber(2, 5, 0));
}

// An older migration could leave the options file encrypted whole; it is read and written back plain.
TEST_F(ClientSettingsMigration, EncryptedOptionsFileIsReadAndWrittenPlain)
{
    vexor::test::writeFile(options(), *crypto::encrypt(kOldOptions));
    EXPECT_EQ(runTask(), 0);
    EXPECT_EQ(migrationIni(settings()).readString("Settings", "DefaultUsername", ""), "operator");
    const std::string optionsText = vexor::test::readFile(options());
    EXPECT_FALSE(crypto::hasEncryptedPrefix(optionsText));
    EXPECT_NE(optionsText.find("[AutoLogoutInterval]"), std::string::npos);
}

// Files that do not decrypt with this installation's keys are never overwritten.
TEST_F(ClientSettingsMigration, UndecryptableFilesAreLeftAlone)
{
    std::string foreign = *crypto::encrypt("[Settings]\r\nDefaultPassword=x\r\n");
    foreign.back() ^= 0x11;
    vexor::test::writeFile(settings(), foreign);
    vexor::test::writeFile(options(), kOldOptions);
    EXPECT_EQ(runTask(), MigrateAutoLoginCredentials::statusFileNotWritten);
    EXPECT_EQ(vexor::test::readFile(settings()), foreign);
    EXPECT_EQ(vexor::test::readFile(options()), kOldOptions);
}

// "VexorClient.ini" as an editor on another system saves it, the credentials first.
const std::string kMarkedOptionsText = "[DefaultUsername]\r\nValue=operator\r\n\r\n[DefaultPassword]\r\n"
                                       "Value=Secret-Pass 1\r\n\r\n[AutoLogoutInterval]\r\nValue=17\r\n\r\n";

std::string migrationUtf16(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

class ClientSettingsMigrationMarked : public ClientSettingsMigration,
                                      public ::testing::WithParamInterface<std::string> {};

// A byte-order mark or UTF-16 loses neither the first section nor any other: the login moves whole and the
// log's "Ok" is true.
TEST_P(ClientSettingsMigrationMarked, LoginMovesWhole)
{
    vexor::test::writeFile(options(), GetParam());
    migrationWriteVersion(dirs_.settingsDirectory, "2.5.0");
    EXPECT_TRUE(migrateClientSettings(dirs_));
    const kova::TIniFile moved = migrationIni(settings());
    EXPECT_EQ(moved.readString("Settings", "DefaultUsername", "?"), "operator");
    EXPECT_EQ(moved.readString("Settings", "DefaultPassword", "?"), "Secret-Pass 1");
    const std::string optionsText = vexor::test::readFile(options());
    EXPECT_EQ(optionsText.find("Default"), std::string::npos) << optionsText;
    EXPECT_NE(optionsText.find("Value=17"), std::string::npos) << optionsText;
    const std::string migrationLog = vexor::test::readFile(dirs_.logDirectory + "migration.log");
    EXPECT_NE(migrationLog.find("End of migration to version, 2.6.0 Ok"), std::string::npos) << migrationLog;
}

INSTANTIATE_TEST_SUITE_P(Forms, ClientSettingsMigrationMarked,
                         ::testing::Values("\xEF\xBB\xBF" + kMarkedOptionsText, migrationUtf16(kMarkedOptionsText)));

// An options file that is no ini text cannot say whether it holds a login: it is not rewritten, the task
// fails and the migration runs again at the next start.
TEST_F(ClientSettingsMigration, OptionsFileThatIsNoIniIsLeftAlone)
{
    const std::string garbage("\0\x01\x02 not an ini \xFF", 17);
    vexor::test::writeFile(options(), garbage);
    migrationWriteVersion(dirs_.settingsDirectory, "2.5.0");
    EXPECT_FALSE(migrateClientSettings(dirs_));
    EXPECT_EQ(vexor::test::readFile(options()), garbage);
    EXPECT_FALSE(fs::exists(settings()));
    const std::string migrationLog = vexor::test::readFile(dirs_.logDirectory + "migration.log");
    EXPECT_NE(migrationLog.find("VexorClient.ini cannot be read"), std::string::npos) << migrationLog;
    EXPECT_EQ(migrationLog.find("End of migration to version, 2.6.0 Ok"), std::string::npos) << migrationLog;
    EXPECT_TRUE(sink_->contains("error", "is no ini file"));
}

// The backup taken before the migration is this user's alone and shows no password in the clear, for
// as long as it is kept; decrypted with the local key set it is the old file.
TEST_F(ClientSettingsMigration, BackupKeepsNoPasswordInTheClear)
{
    vexor::test::writeFile(options(), kOldOptions);
    vexor::test::writeFile(dirs_.settingsDirectory + "layouts.ini", "[Layout1]\r\nName=Hall\r\n");
    vexor::test::writeFile(dirs_.settingsDirectory + "notes.txt", "plain notes");
    migrationWriteVersion(dirs_.settingsDirectory, "2.5.0");
    ASSERT_TRUE(migrateClientSettings(dirs_));

    ASSERT_EQ(backups(), 1u);
    struct stat root {};
    ASSERT_EQ(::stat(dirs_.backupDirectory.c_str(), &root), 0);
    EXPECT_EQ(root.st_mode & 07777, 0700u);
    std::string backup;
    for (const auto& entry : fs::recursive_directory_iterator(dirs_.backupDirectory)) {
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, entry.is_directory() ? 0700u : 0600u) << entry.path();
        if (entry.is_directory()) {
            backup = entry.path().string() + "/";
            continue;
        }
        EXPECT_EQ(vexor::test::readFile(entry.path()).find("Secret-Pass"), std::string::npos) << entry.path();
    }
    const std::string kept = vexor::test::readFile(backup + "VexorClient.ini");
    EXPECT_TRUE(crypto::hasEncryptedPrefix(kept));
    EXPECT_EQ(crypto::decrypt(kept), kOldOptions);
    EXPECT_EQ(crypto::decrypt(vexor::test::readFile(backup + "layouts.ini")), "[Layout1]\r\nName=Hall\r\n");
    EXPECT_EQ(vexor::test::readFile(backup + "notes.txt"), "plain notes");
}

// A configuration folder given on the command line is migrated itself; the default folder is not touched.
TEST_F(ClientSettingsMigration, FolderInUseIsMigratedNotTheDefault)
{
    vexor::test::writeFile(options(), kOldOptions);
    migrationWriteVersion(dirs_.settingsDirectory, "2.5.0");
    const ClientDirectories defaults("");
    ASSERT_NE(defaults.settingsDirectory, dirs_.settingsDirectory);
    EXPECT_TRUE(migrateClientSettings(dirs_));
    EXPECT_EQ(migrationIni(settings()).readString("Settings", "DefaultUsername", ""), "operator");
    EXPECT_FALSE(fs::exists(defaults.settingsDirectory + "kovaclientsettings.ini"));
}

}  // namespace
