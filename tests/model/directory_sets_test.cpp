// Directory sets of the client, the player and the video manager: where each folder lies for a given
// data root, the log folder rules, folder creation with the log fallback, and the emptiness test.
#include "common/model/directories/directory_sets.h"
#include "common/model/directories/video_manager_directories.h"

#include "common/base/files/file_functions.h"
#include "common/platform/platform_folders.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

using vms_common::kova_core_client::ClientDirectories;
using vms_common::kova_core_client::PlayerDirectories;
using vms_common::kova_core_server_types::VideoManagerDirectories;

namespace {

namespace fs = std::filesystem;

std::string programFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
}

// The all-users data folder of the test, so nothing depends on /var/lib.
class AllUsersFolder {
public:
    AllUsersFolder() { vexor::platform::setAllUsersDataFolder(dir_.path()); }
    ~AllUsersFolder() { vexor::platform::setAllUsersDataFolder(""); }
    std::string path() const { return dir_.path() + "/"; }

private:
    vexor::test::TempDir dir_;
};

TEST(DirectorySets, ClientFoldersLieBelowTheUsersConfigurationFolder)
{
    AllUsersFolder allUsers;
    const ClientDirectories dirs("");
    const std::string data = kova::GetAppDataFolder() + "vexor/vexorclient/";
    EXPECT_EQ(dirs.appDataDirectory, kova::GetAppDataFolder());
    EXPECT_EQ(dirs.companyDirectory, kova::GetAppDataFolder() + "vexor/");
    EXPECT_EQ(dirs.dataDirectory, data);
    EXPECT_EQ(dirs.tempDirectory, data + "temp/");
    EXPECT_EQ(dirs.logDirectory, data + "log/");
    EXPECT_EQ(dirs.settingsDirectory, data + "settings/");
    EXPECT_EQ(dirs.backupDirectory, data + "backup/");
    EXPECT_EQ(dirs.name, "vexorclient");
    EXPECT_EQ(dirs.rootDirectory, programFolder());
    EXPECT_EQ(dirs.imagesDirectory, programFolder() + "Images/");
    EXPECT_EQ(dirs.soundsDirectory, programFolder() + "sounds/");
    EXPECT_EQ(dirs.translationsDirectory, programFolder() + "Translations/");
    EXPECT_EQ(dirs.playerDirectory, programFolder() + "vexorplayer/");
    EXPECT_EQ(dirs.directoriesToCreate,
              (std::vector<std::string>{data, data + "temp/", data + "settings/", data + "log/", data + "backup/"}));
    EXPECT_EQ(dirs.openApiCertificateFile, allUsers.path() + "vexor/VexorOpenAPI/settings/fullchain.crt");
    EXPECT_EQ(dirs.openApiPrivateKeyFile, allUsers.path() + "vexor/VexorOpenAPI/settings/private.key");
}

TEST(DirectorySets, DataRootReplacesTheApplicationDataFolderButNotTheCertificatePlace)
{
    AllUsersFolder allUsers;
    const ClientDirectories dirs("/srv/cfg");
    EXPECT_EQ(dirs.appDataDirectory, "/srv/cfg/");
    EXPECT_EQ(dirs.settingsDirectory, "/srv/cfg/vexor/vexorclient/settings/");
    EXPECT_EQ(dirs.openApiCertificateFile, allUsers.path() + "vexor/VexorOpenAPI/settings/fullchain.crt");
    // A root that ends in a separator gets none added, whichever separator it is.
    EXPECT_EQ(ClientDirectories("/srv/cfg/").appDataDirectory, "/srv/cfg/");
    EXPECT_EQ(ClientDirectories("/srv/cfg\\").appDataDirectory, "/srv/cfg\\");
    const PlayerDirectories player("/srv/cfg");
    EXPECT_EQ(player.name, "vexorplayer");
    EXPECT_EQ(player.dataDirectory, "/srv/cfg/vexor/vexorplayer/");
    EXPECT_EQ(PlayerDirectories("").dataDirectory, kova::GetAppDataFolder() + "vexor/vexorplayer/");
}

struct LogPathCase {
    const char* path;
    const char* expected;  // "@" stands for the data folder
};

class DirectorySets_logPath : public ::testing::TestWithParam<LogPathCase> {};

TEST_P(DirectorySets_logPath, RelativePathsLieBelowTheDataFolderAbsoluteOnesStay)
{
    ClientDirectories dirs("/srv/cfg");
    dirs.setLogPath(GetParam().path);
    std::string expected = GetParam().expected;
    if (!expected.empty() && expected[0] == '@') {
        expected = dirs.dataDirectory + expected.substr(1);
    }
    EXPECT_EQ(dirs.logDirectory, expected);
    EXPECT_EQ(dirs.directoriesToCreate.at(3), expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, DirectorySets_logPath,
                         ::testing::Values(LogPathCase{"log", "@log"}, LogPathCase{"", "@log/"},
                                           LogPathCase{"logs/today", "@logs/today"}, LogPathCase{"./x", "@./x"},
                                           // Windows forms are relative on Linux.
                                           LogPathCase{"C:logs", "@C:logs"}, LogPathCase{"\\logs", "@\\logs"},
                                           LogPathCase{"/var/log/vexor/", "/var/log/vexor/"},
                                           LogPathCase{"/var/log/vexor", "/var/log/vexor"}));

TEST(DirectorySets, SameLogPathRecomputesNothing)
{
    ClientDirectories dirs("/srv/cfg");
    dirs.setLogPath("/var/log/vexor/");
    dirs.tempDirectory = "changed";
    dirs.setLogPath("/var/log/vexor/");
    EXPECT_EQ(dirs.tempDirectory, "changed");
    dirs.setLogPath("log");
    EXPECT_EQ(dirs.tempDirectory, "/srv/cfg/vexor/vexorclient/temp/");
}

TEST(DirectorySets, CreatesEveryFolderAndFallsBackForALogFolderThatCannotExist)
{
    vexor::test::TempDir root;
    vexor::test::writeFile(root.file("file"), "x");
    ClientDirectories dirs(root.path());
    const std::string impossible = root.file("file") + "/log/";
    dirs.setLogPath(impossible);
    dirs.createDirectories();
    for (const char* sub : {"", "temp", "settings", "backup"}) {
        EXPECT_TRUE(fs::is_directory(dirs.dataDirectory + sub)) << sub;
    }
    EXPECT_EQ(dirs.logDirectory, dirs.dataDirectory + "log/");
    // The fallback is not created, and the list of folders stays as it was.
    EXPECT_FALSE(fs::exists(dirs.dataDirectory + "log"));
    EXPECT_EQ(dirs.directoriesToCreate.at(3), impossible);

    ClientDirectories relative(root.path());
    relative.setLogPath("log");
    relative.createDirectories();
    EXPECT_EQ(relative.logDirectory, relative.dataDirectory + "log");
    EXPECT_TRUE(fs::is_directory(relative.logDirectory));
}

TEST(DirectorySets, EmptyUntilTheSettingsOrDataFolderHoldsSomething)
{
    vexor::test::TempDir root;
    const ClientDirectories dirs(root.path());
    EXPECT_TRUE(dirs.isEmpty());  // nothing there yet
    fs::create_directories(dirs.dataDirectory);
    vexor::test::writeFile(dirs.dataDirectory + "note.txt", "x");
    EXPECT_FALSE(dirs.isEmpty());  // no settings folder, data folder not empty
    fs::create_directories(dirs.settingsDirectory);
    EXPECT_TRUE(dirs.isEmpty());  // an empty settings folder decides
    vexor::test::writeFile(dirs.settingsDirectory + "VexorClient.ini", "");
    EXPECT_FALSE(dirs.isEmpty());
    fs::remove(dirs.settingsDirectory + "VexorClient.ini");
    fs::remove(dirs.dataDirectory + "note.txt");
    fs::remove(dirs.settingsDirectory);
    EXPECT_TRUE(dirs.isEmpty());  // only an empty data folder
}

TEST(DirectorySets, CopiesCarryEveryField)
{
    ClientDirectories client("/srv/a");
    client.setLogPath("/var/log/a/");
    const PlayerDirectories player("/srv/b");
    vms_common::kova_core_client::BaseClientDirectories& active = client;
    active = player;
    EXPECT_EQ(client.name, "vexorplayer");
    EXPECT_EQ(client.settingsDirectory, "/srv/b/vexor/vexorplayer/settings/");
    EXPECT_EQ(client.logDirectory, "/srv/b/vexor/vexorplayer/log/");
    EXPECT_EQ(client.directoriesToCreate, player.directoriesToCreate);
    EXPECT_EQ(client.playerDirectory, player.playerDirectory);
}

TEST(VideoManagerDirectories, ConfigurationFoldersFollowTheSettingsFolder)
{
    AllUsersFolder allUsers;
    const VideoManagerDirectories dirs("");
    const std::string data = allUsers.path() + "vexor/vexorvideomanager/";
    const std::string settings = data + "settings/";
    EXPECT_EQ(dirs.dataDirectory, data);
    EXPECT_EQ(dirs.macrosDirectory, settings + "macros/");
    EXPECT_EQ(dirs.viewerMacrosDirectory, settings + "viewermacros/");
    EXPECT_EQ(dirs.viewerMacrosBackupDirectory, data + "settingsbackup/viewermacros/");
    EXPECT_EQ(dirs.profilesDirectory, settings + "profiles/");
    EXPECT_EQ(dirs.devicesDirectory, settings + "devices/");
    EXPECT_EQ(dirs.ioDevicesDirectory, settings + "iodevices/");
    EXPECT_EQ(dirs.mapsDirectory, settings + "maps/");
    EXPECT_EQ(dirs.intercomDevicesDirectory, settings + "devicesintercom/");
    EXPECT_EQ(dirs.camerasDirectory, programFolder() + "cameras/");
    EXPECT_EQ(dirs.plavikModuleDirectory, programFolder() + "PlavikModule/");
    EXPECT_EQ(dirs.plavikModuleDataDirectory, data + "PlavikModule/");
    for (const std::string* store :
         {&dirs.storeRootDirectory, &dirs.storeDirectory, &dirs.personsDirectory, &dirs.storeKovaMatchDirectory,
          &dirs.timelineCacheDirectory, &dirs.extraStoreDirectory, &dirs.signalImagesDirectory}) {
        EXPECT_EQ(*store, "");
    }
    EXPECT_EQ(dirs.directoriesToCreate,
              (std::vector<std::string>{
                  data, data + "temp/", settings, data + "log/", data + "backup/", settings + "macros/",
                  settings + "viewermacros/", data + "settingsbackup/viewermacros/", settings + "profiles/",
                  settings + "devices/", settings + "iodevices/", settings + "maps/", settings + "devicesintercom/"}));
}

struct StoreCase {
    const char* root;
    const char* extra;
    const char* storeRoot;
};

class VideoManagerDirectories_store : public ::testing::TestWithParam<StoreCase> {};

TEST_P(VideoManagerDirectories_store, StoreFoldersLieBelowTheStoreRoot)
{
    VideoManagerDirectories dirs("/srv/vm");
    dirs.setStoreFolders(GetParam().root, GetParam().extra);
    const std::string root = GetParam().storeRoot;
    EXPECT_EQ(dirs.storeRootDirectory, root);
    EXPECT_EQ(dirs.storeDirectory, root + "store/");
    EXPECT_EQ(dirs.storeKovaMatchDirectory, root + "storeKovaMatch/");
    EXPECT_EQ(dirs.personsDirectory, root + "persons/");
    EXPECT_EQ(dirs.timelineCacheDirectory, root + "timelineCache/");
    EXPECT_EQ(dirs.signalImagesDirectory, root + "signalimages/");
    EXPECT_EQ(dirs.extraStoreDirectory, GetParam().extra);
}

// The client's folder holds remembered logins and logs with user names and hosts: other local users may
// not even list it, whatever the umask, also when an older run left it open; a log folder configured
// elsewhere is made closed too, while one that already exists (perhaps shared) is left as it is.
TEST(DirectorySets, TheDataFolderAndANewLogFolderElsewhereAreTheOwnersAlone)
{
    const auto modeOf = [](const std::string& path) {
        return static_cast<int>(fs::status(path).permissions() & fs::perms::all);
    };
    vexor::test::TempDir root;
    const mode_t previous = ::umask(022);
    ClientDirectories dirs(root.path());
    const std::string elsewhere = root.file("logs-elsewhere");
    dirs.setLogPath(elsewhere + "/");
    dirs.createDirectories();
    EXPECT_EQ(modeOf(dirs.dataDirectory), 0700);
    EXPECT_EQ(modeOf(elsewhere), 0700);

    ClientDirectories opened(root.path());
    fs::permissions(opened.dataDirectory, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);
    const std::string shared = root.file("shared-logs");
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all);
    opened.setLogPath(shared + "/");
    opened.createDirectories();
    ::umask(previous);
    EXPECT_EQ(modeOf(opened.dataDirectory), 0700) << "an open folder of an older run is closed";
    EXPECT_EQ(modeOf(shared), 0777) << "an existing log folder elsewhere is left as it is";
}

INSTANTIATE_TEST_SUITE_P(Roots, VideoManagerDirectories_store,
                         ::testing::Values(StoreCase{"/d", "/d/Clips", "/d/"}, StoreCase{"/d/", "/d/Clips", "/d/"},
                                           StoreCase{"/d\\", "", "/d\\"}, StoreCase{"", "", ""}));

TEST(VideoManagerDirectories, CreatesItsFoldersAndOnlyStoreFoldersThatAreSet)
{
    vexor::test::TempDir root;
    VideoManagerDirectories dirs(root.path());
    dirs.createDirectories();
    for (const std::string& folder : dirs.directoriesToCreate) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
    EXPECT_FALSE(fs::exists(dirs.plavikModuleDataDirectory));
    size_t entries = 0;
    for (auto it = fs::recursive_directory_iterator(root.path()); it != fs::recursive_directory_iterator(); ++it) {
        ++entries;
    }
    EXPECT_EQ(entries, 15u);  // the 13 folders of the list, "vexor/" and "settingsbackup/"

    dirs.setStoreFolders(root.file("store"), root.file("clips"));
    dirs.createDirectories();
    for (const std::string* folder :
         {&dirs.storeDirectory, &dirs.storeKovaMatchDirectory, &dirs.personsDirectory, &dirs.timelineCacheDirectory,
          &dirs.signalImagesDirectory, &dirs.extraStoreDirectory}) {
        EXPECT_TRUE(fs::is_directory(*folder)) << *folder;
    }
}

TEST(VideoManagerDirectories, EmptyUntilTheDevicesOrDataFolderHoldsSomething)
{
    vexor::test::TempDir root;
    const VideoManagerDirectories dirs(root.path());
    EXPECT_TRUE(dirs.isEmpty());  // neither folder exists
    fs::create_directories(dirs.devicesDirectory);
    vexor::test::writeFile(dirs.settingsDirectory + "VexorVideoManager.ini", "x");
    EXPECT_TRUE(dirs.isEmpty());  // the empty devices folder decides
    vexor::test::writeFile(dirs.devicesDirectory + "1.ini", "x");
    EXPECT_FALSE(dirs.isEmpty());
    fs::remove_all(dirs.devicesDirectory);
    EXPECT_FALSE(dirs.isEmpty());  // no devices folder, the data folder holds the settings
}

}  // namespace
