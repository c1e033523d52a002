#include "common/platform/platform_folders.h"

#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"
#include "tests/common/unprivileged_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

namespace vp = vexor::platform;
using vexor::test::ScopedEnv;
using vexor::test::TempDir;

namespace {

mode_t folderModeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

struct XdgCase {
    const char* variable;
    const char* value;  // nullptr: unset
    std::string (*folder)();
    const char* expected;  // "~" stands for $HOME
};

class PlatformFolders_Xdg : public ::testing::TestWithParam<XdgCase> {};

TEST_P(PlatformFolders_Xdg, FollowsTheBaseDirectoryRules)
{
    const XdgCase& c = GetParam();
    ScopedEnv home("HOME", "/home/tester");
    ScopedEnv var(c.variable, c.value);
    std::string expected = c.expected;
    if (expected[0] == '~') {
        expected = "/home/tester" + expected.substr(1);
    }
    EXPECT_EQ(c.folder(), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PlatformFolders_Xdg,
                         ::testing::Values(XdgCase{"XDG_CONFIG_HOME", "/etc/cfg", vp::userConfigFolder, "/etc/cfg"},
                                           XdgCase{"XDG_CONFIG_HOME", "/etc/cfg/", vp::userConfigFolder, "/etc/cfg"},
                                           XdgCase{"XDG_CONFIG_HOME", nullptr, vp::userConfigFolder, "~/.config"},
                                           XdgCase{"XDG_CONFIG_HOME", "", vp::userConfigFolder, "~/.config"},
                                           XdgCase{"XDG_CONFIG_HOME", "relative/cfg", vp::userConfigFolder,
                                                   "~/.config"},
                                           XdgCase{"XDG_DATA_HOME", "/data", vp::userDataFolder, "/data"},
                                           XdgCase{"XDG_DATA_HOME", nullptr, vp::userDataFolder, "~/.local/share"},
                                           XdgCase{"XDG_CACHE_HOME", nullptr, vp::userCacheFolder, "~/.cache"},
                                           XdgCase{"XDG_CACHE_HOME", "/c", vp::userCacheFolder, "/c"}));

TEST(PlatformFolders, HomeFallsBackToThePasswdEntry)
{
    ScopedEnv home("HOME", nullptr);
    const std::string folder = vp::homeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder[0], '/');
}

TEST(PlatformFolders, DocumentsComeFromUserDirs)
{
    TempDir dir;
    ScopedEnv home("HOME", dir.path().c_str());
    ScopedEnv config("XDG_CONFIG_HOME", dir.file("cfg").c_str());
    EXPECT_EQ(vp::userDocumentsFolder(), dir.path() + "/Documents");
    std::filesystem::create_directory(dir.file("cfg"));
    vexor::test::writeFile(dir.file("cfg/user-dirs.dirs"),
                           "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                           "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(vp::userDocumentsFolder(), dir.path() + "/Dokumente");
}

TEST(PlatformFolders, AllUsersFolderIsASettingWithADefault)
{
    EXPECT_EQ(vp::allUsersDataFolder(), "/var/lib");
    vp::setAllUsersDataFolder("/srv/vexor/");
    EXPECT_EQ(vp::allUsersDataFolder(), "/srv/vexor");
    vp::setAllUsersDataFolder("");
    EXPECT_EQ(vp::allUsersDataFolder(), "/var/lib");
}

// The all-users folder is the machine's for every user, also for one who may not write to it: a folder
// of each user's own would make users read different files.
TEST(PlatformFolders, AllUsersFolderIsTheSameForAUserWhoCannotWriteThere)
{
    const std::string seen = vexor::test::runUnprivileged([] {
        return std::string(access("/var/lib", W_OK) == 0 ? "writable " : "read-only ") + vp::allUsersDataFolder();
    });
    EXPECT_EQ(seen, "read-only /var/lib");
}

TEST(PlatformFolders, RuntimeFolderIsTheXdgOneWhenPrivate)
{
    TempDir dir;
    const std::string runtime = dir.file("run");
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ScopedEnv var("XDG_RUNTIME_DIR", runtime.c_str());
    std::string out;
    ASSERT_EQ(vp::userRuntimeFolder(out), 0);
    EXPECT_EQ(out, runtime);
}

TEST(PlatformFolders, RuntimeFolderOpenToOthersIsNotUsed)
{
    TempDir dir;
    const std::string runtime = dir.file("run");
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    ASSERT_EQ(chmod(runtime.c_str(), 0777), 0);
    ScopedEnv var("XDG_RUNTIME_DIR", runtime.c_str());
    ScopedEnv cache("XDG_CACHE_HOME", dir.file("cache").c_str());
    std::string out;
    ASSERT_EQ(vp::userRuntimeFolder(out), 0);
    EXPECT_EQ(out, dir.file("cache") + "/vexor-runtime");
    EXPECT_EQ(folderModeOf(out), 0700u);

    // Opened up later by someone: closed again rather than used as it is.
    ASSERT_EQ(chmod(out.c_str(), 0755), 0);
    ASSERT_EQ(vp::userRuntimeFolder(out), 0);
    EXPECT_EQ(folderModeOf(out), 0700u);
}

TEST(PlatformFolders, RuntimeFallbackThatIsALinkIsRefused)
{
    TempDir dir;
    ScopedEnv var("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv cache("XDG_CACHE_HOME", dir.file("cache").c_str());
    std::filesystem::create_directories(dir.file("cache"));
    std::filesystem::create_directories(dir.file("elsewhere"));
    ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), dir.file("cache/vexor-runtime").c_str()), 0);
    std::string out = "unchanged";
    EXPECT_EQ(vp::userRuntimeFolder(out), ENOTDIR);
    EXPECT_EQ(out, "unchanged");
}

TEST(PlatformFolders, TempFoldersArePrivateAndDistinct)
{
    std::string runtime;
    ASSERT_EQ(vp::userRuntimeFolder(runtime), 0);
    std::set<std::string> made;
    for (int i = 0; i < 3; ++i) {
        std::string folder;
        ASSERT_EQ(vp::makeTempFolder("export-", folder), 0);
        EXPECT_EQ(folder.rfind(runtime + "/export-", 0), 0u) << folder;
        EXPECT_EQ(folderModeOf(folder), 0700u);
        made.insert(folder);
    }
    EXPECT_EQ(made.size(), 3u);
    for (const auto& folder : made) {
        std::filesystem::remove(folder);
    }
}

TEST(PlatformFolders, CurrentFolder)
{
    EXPECT_EQ(vp::currentFolder(), std::filesystem::current_path().string());
}

}  // namespace
