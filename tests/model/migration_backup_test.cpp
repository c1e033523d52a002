// The copy of the settings taken before a migration: what it holds, its dated name, the rotation that
// keeps 20 and touches only dated folders, and that an incomplete copy never looks like a backup.
#include "common/model/migration/migration_backup.h"

#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

using vms_common::migration::ConfigurationBackup;
using vms_common::migration::FileHelper;
using vms_common::migration::isBackupFolderName;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> filesBelow(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), folder).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A settings folder with files of every kind.
void makeSettings(const std::string& settings)
{
    fs::create_directories(settings + "/layouts/old");
    fs::create_directories(settings + "/empty");
    for (const char* file :
         {"VexorClient.ini", "layouts.ini", "list.txt", "status.xml", "cache.db", "user.json", "UPPER.INI",
          "client.log", "image.png", "layouts/a.ini", "layouts/old/b.xml", "layouts/notes.log"}) {
        vexor::test::writeFile(settings + "/" + file, std::string("content of ") + file);
    }
}

// Dated folders 20000101-000000-1.0.0 ... for `count` seconds.
void makeDatedFolders(const std::string& root, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "20000101-0000%02d-1.0.0", i);
        fs::create_directories(root + name);
        vexor::test::writeFile(root + name + "/x.ini", "x");
    }
}

TEST(ConfigurationBackup, CopiesTheSettingsFilesIntoOneDatedFolder)
{
    vexor::test::TempDir dir;
    const std::string settings = dir.path() + "/settings";
    const std::string root = dir.path() + "/backup/";
    makeSettings(settings);
    ConfigurationBackup backup("2.4.28", root, settings + "/");
    EXPECT_TRUE(fs::is_directory(root));
    backup.backup();

    const std::vector<std::string> folders = entriesOf(root);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(std::regex_match(folders[0], std::regex("[0-9]{8}-[0-9]{6}-2\\.4\\.28"))) << folders[0];
    EXPECT_EQ(filesBelow(root + folders[0]),
              (std::vector<std::string>{"UPPER.INI", "VexorClient.ini", "cache.db", "layouts.ini", "layouts/a.ini",
                                        "layouts/old/b.xml", "list.txt", "status.xml", "user.json"}));
    EXPECT_TRUE(fs::is_directory(root + folders[0] + "/empty"));
    EXPECT_EQ(vexor::test::readFile(root + folders[0] + "/layouts/old/b.xml"), "content of layouts/old/b.xml");
    EXPECT_EQ(backup.backups(), (std::vector<std::string>{root + folders[0]}));
}

TEST(ConfigurationBackup, NameWithoutVersionEndsInAHyphen)
{
    vexor::test::TempDir dir;
    makeSettings(dir.path() + "/settings");
    ConfigurationBackup backup(std::make_shared<FileHelper>(dir.path() + "/b/"), "", dir.path() + "/b/",
                               dir.path() + "/settings/", "20240102-030405");
    backup.backup();
    EXPECT_EQ(entriesOf(dir.path() + "/b"), (std::vector<std::string>{"20240102-030405-"}));
}

struct RotationCase {
    int existing;
    int removed;
};

class ConfigurationBackupRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(ConfigurationBackupRotation, KeepsTheTwentyNewestDatedFoldersAndNothingElseIsTouched)
{
    vexor::test::TempDir dir;
    const std::string root = dir.path() + "/backup/";
    makeSettings(dir.path() + "/settings");
    makeDatedFolders(root, GetParam().existing);
    // Sorts before every dated folder, but is no backup.
    fs::create_directories(root + "+mine");
    fs::create_directories(root + "20000101-0000-short");
    vexor::test::writeFile(root + "readme.txt", "kept");

    ConfigurationBackup backup(std::make_shared<FileHelper>(root), "2.6.0", root, dir.path() + "/settings/",
                               "20240102-030405");
    backup.backup();

    std::vector<std::string> expected{"+mine", "20000101-0000-short"};
    for (int i = GetParam().removed; i < GetParam().existing; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "20000101-0000%02d-1.0.0", i);
        expected.push_back(name);
    }
    expected.push_back("20240102-030405-2.6.0");
    expected.push_back("readme.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entriesOf(root), expected);
    EXPECT_FALSE(backup.backups().empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, ConfigurationBackupRotation,
                         ::testing::Values(RotationCase{0, 0}, RotationCase{19, 0}, RotationCase{20, 1},
                                           RotationCase{25, 6}));

// A file helper whose copy fails after copying what it could.
class FailingCopyHelper : public FileHelper {
public:
    using FileHelper::FileHelper;
    bool copyFiles(const std::string& source, const std::string& destination,
                   const std::set<std::string>& extensions) override
    {
        FileHelper::copyFiles(source, destination, extensions);
        return false;
    }
};

TEST(ConfigurationBackup, IncompleteCopyLeavesNoDatedFolderAndRemovesNoOldOne)
{
    vexor::test::ScopedLogCapture log;
    vexor::test::TempDir dir;
    const std::string root = dir.path() + "/backup/";
    makeSettings(dir.path() + "/settings");
    makeDatedFolders(root, 20);
    const std::vector<std::string> before = entriesOf(root);
    ConfigurationBackup backup(std::make_shared<FailingCopyHelper>(root), "2.6.0", root, dir.path() + "/settings/",
                               "20240102-030405");
    backup.backup();
    EXPECT_EQ(entriesOf(root), before);
    EXPECT_TRUE(log->contains("error", "no backup of"));
}

TEST(ConfigurationBackup, MissingSettingsFolderGivesNoBackup)
{
    vexor::test::ScopedLogCapture log;
    vexor::test::TempDir dir;
    const std::string root = dir.path() + "/backup/";
    ConfigurationBackup backup("2.4.28", root, dir.path() + "/nothing/");
    backup.backup();
    EXPECT_TRUE(entriesOf(root).empty());
    EXPECT_TRUE(log->contains("error", "could not list"));
}

TEST(ConfigurationBackup, SecondBackupOfTheSameSecondReplacesNothing)
{
    vexor::test::ScopedLogCapture log;
    vexor::test::TempDir dir;
    const std::string root = dir.path() + "/backup/";
    makeSettings(dir.path() + "/settings");
    ConfigurationBackup first(std::make_shared<FileHelper>(root), "2.6.0", root, dir.path() + "/settings/",
                              "20240102-030405");
    first.backup();
    vexor::test::writeFile(dir.path() + "/settings/layouts.ini", "changed");
    ConfigurationBackup second(std::make_shared<FileHelper>(root), "2.6.0", root, dir.path() + "/settings/",
                               "20240102-030405");
    second.backup();
    EXPECT_EQ(entriesOf(root), (std::vector<std::string>{"20240102-030405-2.6.0"}));
    EXPECT_EQ(vexor::test::readFile(root + "20240102-030405-2.6.0/layouts.ini"), "content of layouts.ini");
    EXPECT_TRUE(log->contains("error", "could not rename"));
}

TEST(ConfigurationBackup, LinksToFoldersAreNotFollowed)
{
    vexor::test::TempDir dir;
    const std::string root = dir.path() + "/backup/";
    makeSettings(dir.path() + "/settings");
    fs::create_directories(dir.path() + "/elsewhere");
    vexor::test::writeFile(dir.path() + "/elsewhere/secret.ini", "x");
    fs::create_directory_symlink(dir.path() + "/elsewhere", dir.path() + "/settings/link");
    // A link back up would loop forever if it were followed.
    fs::create_directory_symlink(dir.path() + "/settings", dir.path() + "/settings/layouts/loop");
    ConfigurationBackup backup(std::make_shared<FileHelper>(root), "2.6.0", root, dir.path() + "/settings/",
                               "20240102-030405");
    backup.backup();
    const std::vector<std::string> files = filesBelow(root + "20240102-030405-2.6.0");
    EXPECT_EQ(std::count(files.begin(), files.end(), "link/secret.ini"), 0);
    EXPECT_EQ(files.size(), 9u);
}

TEST(ConfigurationBackup, StampPattern)
{
    EXPECT_TRUE(isBackupFolderName("20240102-030405-2.6.0"));
    EXPECT_TRUE(isBackupFolderName("20240102-030405-"));
    EXPECT_FALSE(isBackupFolderName("20240102-030405"));
    EXPECT_FALSE(isBackupFolderName("2024010-2030405-x"));
    EXPECT_FALSE(isBackupFolderName(".incomplete-20240102-030405-"));
    EXPECT_FALSE(isBackupFolderName("2024a102-030405-x"));
}

}  // namespace
