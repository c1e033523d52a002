// The migration to settings files stored encrypted as a whole, over a settings tree with every kind of
// folder and file it must treat differently; run twice, and with no key to encrypt with.
#include "common/model/migration/migration_encrypt_settings.h"

#include "common/model/directories/directory_sets.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>

using vms_common::kova_core::VersionNumber;
using vms_common::kova_core_client::ClientDirectories;
using vms_common::migration::MigrateEncryptSettings;

namespace {

namespace fs = std::filesystem;

// What the migration must do with a file: store it encrypted as a whole, or leave its bytes
// untouched.
enum class Expect { encrypted, plain };

struct TreeFile {
    const char* path;  // below the settings folder
    Expect expect;
};

// The rows show how names are matched. Extensions and the names kept plain match in any case, as
// Mixed.Ini and VEXORCLIENT.INI show, and "settings.xml" also counts inside a longer name such as
// mysettings.xml.ini. The "vca" folder rule matches part of a folder name and covers the folders
// below it, but it is case-sensitive: myvcaX/x.ini stays plain while VCA/rules.ini is encrypted. A
// folder named dir.ini is entered like any other.
const TreeFile treeFiles[] = {
    {"layouts.ini", Expect::encrypted},
    {"Status.XML", Expect::encrypted},
    {"Mixed.Ini", Expect::encrypted},
    {"notes.txt", Expect::plain},
    {"VEXORCLIENT.INI", Expect::plain},
    {"vexoropenapiresources.ini", Expect::plain},
    {"Resolutions.ini", Expect::plain},
    {"devices/1.ini", Expect::encrypted},
    {"devices/sub/deep/settings.xml", Expect::plain},
    {"devices/sub/deep/other.xml", Expect::encrypted},
    {"devices/sub/deep/mysettings.xml.ini", Expect::plain},
    {"vca/rules.ini", Expect::plain},
    {"vca/inner/x.xml", Expect::plain},
    {"myvcaX/x.ini", Expect::plain},
    {"VCA/rules.ini", Expect::encrypted},
    {"dir.ini/inside.ini", Expect::encrypted},
};

class MigrateEncryptSettingsTree : public ::testing::Test {
protected:
    // Builds the tree anew for each test. A fatal failure here, such as encrypt() giving no value,
    // keeps the test body from running.
    void SetUp() override
    {
        settings_ = dirs_.settingsDirectory;
        for (const TreeFile& file : treeFiles) {
            const fs::path path = fs::path(settings_) / file.path;
            fs::create_directories(path.parent_path());
            // The content carries the file's own path, so the expected text can be rebuilt from
            // the table alone.
            vexor::test::writeFile(path.string(), std::string("[S]\r\nkey=") + file.path + "\r\n");
        }
        vexor::test::writeFile(settings_ + "empty.ini", "");
        const std::optional<std::string> already = crypto::encrypt("[A]\r\nb=c\r\n");
        ASSERT_TRUE(already);
        already_ = *already;
        vexor::test::writeFile(settings_ + "already.ini", already_);
        // A link out of the settings is not followed.
        fs::create_directories(outside_.path() + "/data");
        vexor::test::writeFile(outside_.path() + "/data/foreign.ini", "[F]\r\n");
        fs::create_directory_symlink(outside_.path() + "/data", settings_ + "linked");
    }

    // Maps each relative path to its bytes, so comparing two snapshots finds added, removed and
    // changed files at once. Linked files are skipped, and linked folders are not entered.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(settings_)) {
            if (entry.is_regular_file() && !entry.is_symlink()) {
                files[fs::relative(entry.path(), settings_).string()] = vexor::test::readFile(entry.path().string());
            }
        }
        return files;
    }

    // Makes a new task for each call, so a second run knows of the first only through the files on
    // disk. The caller's log is appended to, not cleared.
    int32_t run(std::ostringstream& log)
    {
        MigrateEncryptSettings task(log, VersionNumber(2, 6, 1), dirs_);
        task.run();
        EXPECT_EQ(task.name(), "MigrateEncryptSettings");
        return task.status();
    }

    // Has to be declared before dirs_, which is built from its path: members are initialised in
    // the order of their declaration.
    vexor::test::TempDir root_;
    vexor::test::TempDir outside_;
    ClientDirectories dirs_{root_.path()};
    std::string settings_;
    std::string already_;
};

TEST_F(MigrateEncryptSettingsTree, EncryptsIniAndXmlFilesExceptThoseKeptPlain)
{
    std::ostringstream log;
    EXPECT_EQ(run(log), 0);
    for (const TreeFile& file : treeFiles) {
        const std::string content = vexor::test::readFile(settings_ + file.path);
        const std::string original = std::string("[S]\r\nkey=") + file.path + "\r\n";
        if (file.expect == Expect::encrypted) {
            EXPECT_TRUE(crypto::hasEncryptedPrefix(content)) << file.path;
            EXPECT_EQ(crypto::decrypt(content), original) << file.path;
        } else {
            EXPECT_EQ(content, original) << file.path;
        }
    }
    EXPECT_EQ(vexor::test::readFile(settings_ + "empty.ini"), "");
    // A file that already has the encrypted prefix keeps its exact bytes and is not wrapped a
    // second time.
    EXPECT_EQ(vexor::test::readFile(settings_ + "already.ini"), already_);
    EXPECT_EQ(vexor::test::readFile(outside_.path() + "/data/foreign.ini"), "[F]\r\n");
    EXPECT_TRUE(fs::is_directory(settings_ + "dir.ini"));

    // The time takes 19 characters, as in "2024-01-02 03:04:05". The whole log has to match, so a
    // further line for a single file would fail the test.
    const std::regex start("MigrateEncryptSettings - [0-9: -]{19} Start migration to version 2\\.6\\.1\n"
                           "MigrateEncryptSettings - [0-9: -]{19} End of migration to version, 2\\.6\\.1 Ok\n");
    EXPECT_TRUE(std::regex_match(log.str(), start)) << log.str();
}

TEST_F(MigrateEncryptSettingsTree, SecondRunChangesNothing)
{
    std::ostringstream log;
    ASSERT_EQ(run(log), 0);
    const auto first = snapshot();
    EXPECT_EQ(run(log), 0);
    // Encrypting a file again, or writing back a decrypted one, would change its bytes and show up
    // here.
    EXPECT_EQ(snapshot(), first);
}

TEST_F(MigrateEncryptSettingsTree, WithoutKeysNothingIsChangedAndTheTaskFails)
{
    vexor::test::ScopedLogCapture capture;
    const auto before = snapshot();
    // No key file can be made below a file: nothing can be encrypted.
    vexor::test::writeFile(root_.file("blocker"), "x");
    crypto::setKeyFilePath(root_.file("blocker") + "/vexor.keys");
    std::ostringstream log;
    // The status is kept in a variable so that the key path is set back before any check is made.
    const int32_t status = run(log);
    crypto::setKeyFilePath("");
    EXPECT_EQ(status, MigrateEncryptSettings::statusFileNotEncrypted);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(capture->contains("error", "layouts.ini left as it is"));
    // This status has no text of its own, so the end line stops after the version and one space.
    EXPECT_NE(log.str().find("End of migration to version, 2.6.1 \n"), std::string::npos) << log.str();
}

TEST(MigrateEncryptSettings, MissingSettingsFolderIsReported)
{
    vexor::test::TempDir root;
    ClientDirectories dirs(root.path());
    std::ostringstream log;
    MigrateEncryptSettings task(log, VersionNumber(2, 6, 1), dirs);
    task.run();
    // The settings folder was never created, and the task reports this as status 4 instead of
    // treating it as nothing to do.
    EXPECT_EQ(task.status(), 4);
    EXPECT_NE(log.str().find("End of migration to version, 2.6.1 config directory does not exist\n"),
              std::string::npos);
}

TEST(MigrateEncryptSettings, FoldersWithoutSettingsFilesArePassedOver)
{
    vexor::test::TempDir root;
    ClientDirectories dirs(root.path());
    fs::create_directories(dirs.settingsDirectory + "a/b/c");
    vexor::test::writeFile(dirs.settingsDirectory + "a/b/readme.txt", "x");
    std::ostringstream log;
    MigrateEncryptSettings task(log, VersionNumber(2, 6, 1), dirs);
    task.run();
    // Finding no file to encrypt counts as success, unlike a settings folder that does not exist.
    EXPECT_EQ(task.status(), 0);
    EXPECT_EQ(vexor::test::readFile(dirs.settingsDirectory + "a/b/readme.txt"), "x");
}

}  // namespace
