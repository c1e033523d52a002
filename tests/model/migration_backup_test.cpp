// The copy of the settings taken before a migration: what it holds, its dated name, the rotation that
// keeps 20 and touches only dated folders, and that an incomplete copy never looks like a backup.
#include "common/model/migration/migration_backup.h"

#include "common/platform/platform_held_folders.h"
#include "common/system/crypto/crypto_keys.h"
#include "common/system/crypto/crypto_settings.h"
#include "tests/common/recording_log_sink.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Lists only the direct children, dot names and plain files included, so a leftover staging folder
// or lock file shows up as an extra entry. The names are sorted because directory_iterator
// promises no order and the tests compare whole vectors. The iterator throws when the folder does
// not exist, so the folder has to be there before the call.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Gives paths relative to the folder, such as "layouts/old/b.xml", so a copy can be compared with
// the settings it came from. Folders are left out, so an empty folder has to be checked
// separately. The iterator does not enter folders reached through a symbolic link, which is its
// default.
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
    // A folder without files, to see that the copy keeps the folder structure and not just the
    // files.
    fs::create_directories(settings + "/empty");
    // Nine of these twelve files are of a kind that is copied. The two .log files and image.png
    // are not, and UPPER.INI shows that the case of the extension does not matter.
    for (const char* file :
         {"VexorClient.ini", "layouts.ini", "list.txt", "status.xml", "cache.db", "user.json", "UPPER.INI",
          "client.log", "image.png", "layouts/a.ini", "layouts/old/b.xml", "layouts/notes.log"}) {
        // Each file holds its own relative path, so a copy stored under the wrong name is noticed.
        vexor::test::writeFile(settings + "/" + file, std::string("content of ") + file);
    }
}

// Dated folders 20000101-000000-1.0.0 ... for `count` seconds.
void makeDatedFolders(const std::string& root, int count)
{
    // The counter becomes the seconds of the stamp, so i = 7 gives 20000101-000007-1.0.0 and a
    // higher i is a newer folder. Two digits keep the order by name the same as the order by time.
    // The root must end in a slash, because the name is appended directly, and with a count of 0
    // not even the root is created.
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
    // The root ends in a slash here and in the other tests, since folder names are appended to it
    // as they are.
    const std::string root = dir.path() + "/backup/";
    makeSettings(settings);
    ConfigurationBackup backup("2.4.28", root, settings + "/");
    // The constructor already creates the root, before any backup is made. Tests of failed backups
    // rely on this when they list the root afterwards.
    EXPECT_TRUE(fs::is_directory(root));
    backup.backup();

    const std::vector<std::string> folders = entriesOf(root);
    // This has to stop the test on failure, because folders[0] is read from here on.
    ASSERT_EQ(folders.size(), 1u);
    // This constructor takes no stamp, so only the form of the name can be checked: eight digits,
    // six digits, then the version.
    EXPECT_TRUE(std::regex_match(folders[0], std::regex("[0-9]{8}-[0-9]{6}-2\\.4\\.28"))) << folders[0];
    // The expected order is by byte value: capitals come before small letters, and "layouts.ini"
    // comes before "layouts/a.ini" because '.' is 0x2E and '/' is 0x2F.
    EXPECT_EQ(filesBelow(root + folders[0]),
              (std::vector<std::string>{"UPPER.INI", "VexorClient.ini", "cache.db", "layouts.ini", "layouts/a.ini",
                                        "layouts/old/b.xml", "list.txt", "status.xml", "user.json"}));
    EXPECT_TRUE(fs::is_directory(root + folders[0] + "/empty"));
    // The files the migration encrypts are kept encrypted as it stores them, the others as they are.
    // "VexorClient.ini" is kept plain by the migration, but this one is no ini text: nobody can tell
    // whether it holds a password.
    for (const char* encrypted :
         {"UPPER.INI", "VexorClient.ini", "layouts.ini", "layouts/a.ini", "layouts/old/b.xml", "status.xml"}) {
        const std::string copy = vexor::test::readFile(root + folders[0] + "/" + encrypted);
        // Both checks are needed: the prefix shows that the copy is not plain, and decrypting
        // shows that nothing was lost on the way.
        EXPECT_TRUE(crypto::hasEncryptedPrefix(copy)) << encrypted;
        EXPECT_EQ(crypto::decrypt(copy), std::string("content of ") + encrypted);
    }
    for (const char* plain : {"cache.db", "list.txt", "user.json"}) {
        EXPECT_EQ(vexor::test::readFile(root + folders[0] + "/" + plain), std::string("content of ") + plain);
    }
    // backups() returns full paths without a slash at the end, not bare folder names.
    EXPECT_EQ(backup.backups(), (std::vector<std::string>{root + folders[0]}));
}

// The backup is its owner's alone; a plain-kept ini holding a password is encrypted whole, one already
// stored encrypted is kept as it is, and files in "vca" folders stay as the migration leaves them.
TEST(ConfigurationBackup, CopiesAreOwnerOnlyAndHideWhatTheMigrationEncrypts)
{
    vexor::test::TempDir dir;
    const std::string settings = dir.path() + "/settings/";
    fs::create_directories(settings + "vca");
    const std::string withPassword = "[DefaultPassword]\r\nValue=Secret-Pass 1\r\n";
    const std::string keyedPassword = "[Server]\r\nHost=h\r\nAdminPassword=Secret-Pass 2\r\n";
    // Encrypted beforehand, so the copy can be compared byte for byte. A second layer of
    // encryption would change the stored text.
    const std::string stored = *crypto::encrypt("[Layout]\r\nPassword=Secret-Pass 3\r\n");
    vexor::test::writeFile(settings + "VexorClient.ini", withPassword);
    vexor::test::writeFile(settings + "resolutions.ini", keyedPassword);
    // A password key without a value hides nothing, so this file is expected to stay readable in
    // the copy.
    vexor::test::writeFile(settings + "statuscolors.ini", "[Colors]\r\nOk=green\r\nPassword=\r\n");
    vexor::test::writeFile(settings + "layouts.ini", stored);
    // An .xml file would normally be encrypted, so only its folder can keep this one plain.
    vexor::test::writeFile(settings + "vca/rules.xml", "<rules/>");
    // Whatever the umask lets through.
    const mode_t umask = ::umask(0);
    // The constructor with a given stamp fixes the folder name, so the paths below can be written
    // out in full.
    ConfigurationBackup backup(std::make_shared<FileHelper>(dir.path() + "/b/"), "2.6.0", dir.path() + "/b/", settings,
                               "20240102-030405");
    backup.backup();
    ::umask(umask);

    const std::string copy = dir.path() + "/b/20240102-030405-2.6.0/";
    for (const std::string& folder : {dir.path() + "/b", copy, copy + "vca"}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        // The mask drops the file type bits and keeps the permissions along with the set-id and
        // sticky bits, so an extra special bit fails the check too.
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    }
    for (const std::string& file : filesBelow(copy)) {
        struct stat info {};
        ASSERT_EQ(::stat((copy + file).c_str(), &info), 0) << file;
        EXPECT_EQ(info.st_mode & 07777, 0600u) << file;
        // All three passwords begin with "Secret-Pass", so one search covers each of them in
        // whichever file it might turn up.
        EXPECT_EQ(vexor::test::readFile(copy + file).find("Secret-Pass"), std::string::npos) << file;
    }
    EXPECT_EQ(crypto::decrypt(vexor::test::readFile(copy + "VexorClient.ini")), withPassword);
    EXPECT_EQ(crypto::decrypt(vexor::test::readFile(copy + "resolutions.ini")), keyedPassword);
    EXPECT_EQ(vexor::test::readFile(copy + "statuscolors.ini"), "[Colors]\r\nOk=green\r\nPassword=\r\n");
    EXPECT_EQ(vexor::test::readFile(copy + "layouts.ini"), stored);
    EXPECT_EQ(vexor::test::readFile(copy + "vca/rules.xml"), "<rules/>");
}

// A copy that could not be encrypted is not kept in the clear: the backup fails as a whole.
TEST(ConfigurationBackup, FileThatCannotBeEncryptedFailsTheBackup)
{
    vexor::test::ScopedLogCapture log;
    vexor::test::TempDir dir;
    // The key file lives in a folder of its own, so it is neither part of the settings nor an
    // entry of the backup root.
    vexor::test::TempDir keys;
    makeSettings(dir.path() + "/settings");
    const std::string root = dir.path() + "/backup/";
    // A local set that is there but unusable: it is neither replaced nor used.
    vexor::test::writeFile(keys.file("broken.keys"), "[local]\nblock=00\n");
    ::chmod(keys.file("broken.keys").c_str(), 0600);
    // The key path is not tied to this test's objects, so it is set back below, after the backup
    // object is gone. Later tests that encrypt would otherwise meet the broken set.
    crypto::setKeyFilePath(keys.file("broken.keys"));
    {
        ConfigurationBackup backup(std::make_shared<FileHelper>(root), "2.6.0", root, dir.path() + "/settings/",
                                   "20240102-030405");
        backup.backup();
    }
    crypto::setKeyFilePath("");
    // An empty root means that the staging folder was removed as well, not just that no dated
    // folder appeared.
    EXPECT_TRUE(entriesOf(root).empty());
    EXPECT_TRUE(log->contains("error", "could not be encrypted"));
}

// The copy of a run that was killed (it holds the old settings, passwords included) goes when the next
// backup object is made, at the next start; the copy a live process is making stays.
TEST(ConfigurationBackup, StagingFoldersOfKilledRunsGoAtTheNextStart)
{
    vexor::test::TempDir dir;
    const std::string root = dir.path() + "/backup/";
    fs::create_directories(root);
    makeSettings(dir.path() + "/settings");
    vexor::platform::HeldFolder live;
    // create() returns 0 on success. The object stays alive to the end of the test and holds its
    // folder the way a running process would.
    ASSERT_EQ(live.create(dir.path() + "/backup", ".incomplete-"), 0);
    fs::create_directories(root + ".incomplete-legacy");  // left by a version without locks
    vexor::test::writeFile(root + ".incomplete-legacy/VexorClient.ini", "[DefaultPassword]\r\nValue=x\r\n");
    const pid_t child = ::fork();
    // The child leaves through _exit, which runs no destructors, so its folder and lock file stay
    // on disk while the system drops its lock. That is the state a killed run leaves behind.
    if (child == 0) {
        vexor::platform::HeldFolder killed;
        killed.create(dir.path() + "/backup", ".incomplete-");
        ::_exit(0);
    }
    int status = 0;
    // Waiting makes sure that the child has created its folder and has ended before the root is
    // listed.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Five entries: the live folder and its lock file, the child's folder and its lock file, and
    // the legacy folder, which has no lock file.
    ASSERT_EQ(entriesOf(root).size(), 5u);

    // Construction alone does the clean-up. The root is compared once before backup() is called to
    // show this.
    ConfigurationBackup backup(std::make_shared<FileHelper>(root), "2.6.0", root, dir.path() + "/settings/",
                               "20240102-030405");
    const std::string liveName = fs::path(live.path()).filename().string();
    EXPECT_EQ(entriesOf(root), (std::vector<std::string>{liveName, liveName + ".lock"}));
    backup.backup();
    // Names with a leading dot sort before digits ('.' is 0x2E, '2' is 0x32), so the new dated
    // folder comes last.
    EXPECT_EQ(entriesOf(root), (std::vector<std::string>{liveName, liveName + ".lock", "20240102-030405-2.6.0"}));
}

// An empty version still leaves the hyphen after the time, and isBackupFolderName accepts that
// form, so such folders count as backups.
TEST(ConfigurationBackup, NameWithoutVersionEndsInAHyphen)
{
    vexor::test::TempDir dir;
    makeSettings(dir.path() + "/settings");
    ConfigurationBackup backup(std::make_shared<FileHelper>(dir.path() + "/b/"), "", dir.path() + "/b/",
                               dir.path() + "/settings/", "20240102-030405");
    backup.backup();
    EXPECT_EQ(entriesOf(dir.path() + "/b"), (std::vector<std::string>{"20240102-030405-"}));
}

// One row of the rotation table: how many dated folders exist beforehand, and how many of the
// oldest must be gone after one more backup. With a limit of 20 that is existing + 1 - 20, but not
// less than 0: 25 existing folders give 6.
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
    // Begins like a stamp but has only four digits after the first hyphen, so it does not match
    // the pattern and must survive although it sorts among the oldest.
    fs::create_directories(root + "20000101-0000-short");
    vexor::test::writeFile(root + "readme.txt", "kept");

    ConfigurationBackup backup(std::make_shared<FileHelper>(root), "2.6.0", root, dir.path() + "/settings/",
                               "20240102-030405");
    backup.backup();

    std::vector<std::string> expected{"+mine", "20000101-0000-short"};
    // The oldest folders go first, so the survivors start at index `removed`. With 25 existing and
    // 6 removed, those of seconds 06 to 24 stay: 19 folders, and the new one makes 20.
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

// The counts sit around the limit: no folders, one that just fits (19 + 1), the first removal (20
// + 1), and several removals at once.
INSTANTIATE_TEST_SUITE_P(Counts, ConfigurationBackupRotation,
                         ::testing::Values(RotationCase{0, 0}, RotationCase{19, 0}, RotationCase{20, 1},
                                           RotationCase{25, 6}));

// A file helper whose copy fails after copying what it could.
class FailingCopyHelper : public FileHelper {
public:
    using FileHelper::FileHelper;
    // The real copy runs first and its result is dropped, so backup() has a filled staging folder
    // to clear away when it is told of the failure.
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
    // With 20 folders a successful backup would remove the oldest. An unchanged listing therefore
    // shows that nothing is rotated out for a copy that failed.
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
    // The settings folder is never created, while the root is made by the constructor and can be
    // listed afterwards.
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
    // Changed between the two backups, so the content of the copy tells which of them wrote it.
    vexor::test::writeFile(dir.path() + "/settings/layouts.ini", "changed");
    ConfigurationBackup second(std::make_shared<FileHelper>(root), "2.6.0", root, dir.path() + "/settings/",
                               "20240102-030405");
    second.backup();
    // The single entry also shows that the second backup cleared its staging folder after the
    // rename failed.
    EXPECT_EQ(entriesOf(root), (std::vector<std::string>{"20240102-030405-2.6.0"}));
    EXPECT_EQ(crypto::decrypt(vexor::test::readFile(root + "20240102-030405-2.6.0/layouts.ini")),
              "content of layouts.ini");
    EXPECT_TRUE(log->contains("error", "could not rename"));
}

TEST(ConfigurationBackup, LinksToFoldersAreNotFollowed)
{
    vexor::test::TempDir dir;
    const std::string root = dir.path() + "/backup/";
    makeSettings(dir.path() + "/settings");
    fs::create_directories(dir.path() + "/elsewhere");
    // Has an extension that is copied, so only the link can keep it out of the backup.
    vexor::test::writeFile(dir.path() + "/elsewhere/secret.ini", "x");
    fs::create_directory_symlink(dir.path() + "/elsewhere", dir.path() + "/settings/link");
    // A link back up would loop forever if it were followed.
    fs::create_directory_symlink(dir.path() + "/settings", dir.path() + "/settings/layouts/loop");
    ConfigurationBackup backup(std::make_shared<FileHelper>(root), "2.6.0", root, dir.path() + "/settings/",
                               "20240102-030405");
    backup.backup();
    const std::vector<std::string> files = filesBelow(root + "20240102-030405-2.6.0");
    EXPECT_EQ(std::count(files.begin(), files.end(), "link/secret.ini"), 0);
    // The same nine files as without links: neither the linked folder nor the loop adds one.
    EXPECT_EQ(files.size(), 9u);
}

// The form that the rotation relies on: eight digits, a hyphen, six digits and a second hyphen,
// which is required even when no version follows. The third negative case has the right length but
// its first hyphen comes one digit early. A staging name is refused because of its prefix, so an
// unfinished copy is not counted as a backup.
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
