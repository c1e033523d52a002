// The client environment: start-up with and without a configuration folder, player mode, the log folder
// and size from the options, and the autostart entry in a private configuration folder.
#include "common/model/environment/client_environment.h"

#include "common/base/files/file_functions.h"
#include "common/platform/platform_autostart.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using vms_common::kova_core_client::ClientEnvironment;
using vms_common::kova_core_client::ClientOption;

namespace {

namespace fs = std::filesystem;

TEST(ClientEnvironment, WithoutConfigurationFolderEverythingLiesBelowTheUsersFolder)
{
    ClientEnvironment env;
    env.init("", 1, "10.0.0.5");
    const std::string data = kova::GetAppDataFolder() + "vexor/vexorclient/";
    EXPECT_EQ(env.directories.settingsDirectory, data + "settings/");
    EXPECT_EQ(env.iniFile, data + "settings/VexorClient.ini");
    EXPECT_TRUE(fs::is_regular_file(env.iniFile));
    EXPECT_EQ(env.host, "10.0.0.5");
    EXPECT_EQ(env.displayName, "Vexor Client");
    EXPECT_EQ(env.clientMode, 1);
    EXPECT_FALSE(env.setupMode);
    EXPECT_EQ(env.logPath(), "log");
    EXPECT_EQ(env.logDirectory(), data + "log");
    EXPECT_TRUE(fs::is_directory(env.logDirectory()));
    EXPECT_EQ(env.maxLogFileSize(), 5242880);
    EXPECT_EQ(&ClientEnvironment::instance(), &ClientEnvironment::instance());
}

TEST(ClientEnvironment, ConfigurationFolderHoldsTheClientsFoldersButNotThePlayers)
{
    vexor::test::TempDir config;
    ClientEnvironment client;
    client.init(config.path(), 1, "");
    EXPECT_EQ(client.directories.settingsDirectory, config.path() + "/vexor/vexorclient/settings/");
    EXPECT_TRUE(fs::is_regular_file(config.path() + "/vexor/vexorclient/settings/VexorClient.ini"));
    for (const char* sub : {"temp", "settings", "log", "backup"}) {
        EXPECT_TRUE(fs::is_directory(config.path() + "/vexor/vexorclient/" + sub)) << sub;
    }

    ClientEnvironment player;
    player.init(config.path(), 0, "");
    EXPECT_EQ(player.displayName, "Vexor Player");
    EXPECT_EQ(player.clientMode, 0);
    EXPECT_EQ(player.directories.name, "vexorplayer");
    EXPECT_EQ(player.directories.settingsDirectory, kova::GetAppDataFolder() + "vexor/vexorplayer/settings/");
    EXPECT_EQ(player.options.fileName(), kova::GetAppDataFolder() + "vexor/vexorplayer/settings/VexorClient.ini");
    EXPECT_EQ(player.iniFile, player.options.fileName());
    // The active set is the client set's object holding the player's folders.
    EXPECT_EQ(&player.directories,
              static_cast<vms_common::kova_core_client::BaseClientDirectories*>(&player.clientDirectories));
}

TEST(ClientEnvironment, LogPathIsTrimmedInMemoryWhileTheFileKeepsItsSpaces)
{
    vexor::test::TempDir config;
    const std::string settings = config.path() + "/vexor/vexorclient/settings/";
    fs::create_directories(settings);
    vexor::test::writeFile(settings + "VexorClient.ini",
                           "[LogPath]\r\nValue= log \r\n\r\n[MaxLogFileSize]\r\nValue=2047\r\n");
    ClientEnvironment env;
    env.init(config.path(), 1, "");
    EXPECT_EQ(env.logPath(), "log");
    EXPECT_EQ(env.options.getString(ClientOption::LogPath), "log");
    EXPECT_EQ(env.logDirectory(), config.path() + "/vexor/vexorclient/log");
    EXPECT_NE(vexor::test::readFile(settings + "VexorClient.ini").find("Value= log \r\n"), std::string::npos);
    EXPECT_EQ(env.maxLogFileSize(), 2146435072);
    env.options.setInt(ClientOption::MaxLogFileSize, 0);
    EXPECT_EQ(env.maxLogFileSize(), 0);
}

TEST(ClientEnvironment, AbsoluteLogPathThatCannotBeCreatedFallsBackToTheDataFolder)
{
    vexor::test::TempDir config;
    vexor::test::writeFile(config.file("file"), "x");
    const std::string settings = config.path() + "/vexor/vexorclient/settings/";
    fs::create_directories(settings);
    vexor::test::writeFile(settings + "VexorClient.ini", "[LogPath]\r\nValue=" + config.file("file") + "/logs\r\n");
    ClientEnvironment env;
    env.init(config.path(), 1, "");
    EXPECT_EQ(env.logDirectory(), config.path() + "/vexor/vexorclient/log/");
    EXPECT_EQ(env.logPath(), config.file("file") + "/logs");
}

TEST(ClientEnvironment, AutostartEntryIsWrittenReadAndDeleted)
{
    vexor::test::TempDir config;
    vexor::test::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
    const std::string entry = config.path() + "/autostart/Vexor Client.desktop";
    EXPECT_FALSE(vms_common::kova_core_client::isAutostartEnabled("Vexor Client"));
    // Deleting an entry that is not there is no error.
    EXPECT_EQ(vms_common::kova_core_client::setAutostart("Vexor Client", "/opt/vexor/VexorClient", false), 0);

    ASSERT_EQ(vms_common::kova_core_client::setAutostart("Vexor Client", "/opt/Vexor Client/VexorClient", true), 0);
    EXPECT_TRUE(vms_common::kova_core_client::isAutostartEnabled("Vexor Client"));
    EXPECT_FALSE(vms_common::kova_core_client::isAutostartEnabled("Vexor Player"));
    EXPECT_EQ(vexor::test::readFile(entry),
              "[Desktop Entry]\nType=Application\nName=Vexor Client\nExec=\"/opt/Vexor Client/VexorClient\"\n");

    EXPECT_EQ(vms_common::kova_core_client::setAutostart("Vexor Client", "/opt/vexor/VexorClient", false), 0);
    EXPECT_FALSE(vms_common::kova_core_client::isAutostartEnabled("Vexor Client"));
    EXPECT_FALSE(fs::exists(entry));
}

TEST(ClientEnvironment, RefusedAutostartWriteReturnsItsErrorAndLeavesNothing)
{
    vexor::test::TempDir config;
    vexor::test::ScopedEnv xdg("XDG_CONFIG_HOME", config.path().c_str());
    // A file where the autostart folder belongs: the write cannot happen, whoever runs the test.
    vexor::test::writeFile(config.file("autostart"), "");
    EXPECT_EQ(vms_common::kova_core_client::setAutostart("Vexor Client", "/opt/vexor/VexorClient", true), ENOTDIR);
    EXPECT_FALSE(vms_common::kova_core_client::isAutostartEnabled("Vexor Client"));
    // Names that cannot be file names in that folder are refused.
    EXPECT_EQ(vms_common::kova_core_client::setAutostart("../evil", "/bin/sh", true), EINVAL);
    EXPECT_EQ(vms_common::kova_core_client::setAutostart(".hidden", "/bin/sh", true), EINVAL);
    EXPECT_EQ(vms_common::kova_core_client::setAutostart("Vexor Client", "/bin/sh\nX-Other=1", true), EINVAL);
    EXPECT_EQ(vms_common::kova_core_client::setAutostart("../evil", "", false), EINVAL);
}

}  // namespace
