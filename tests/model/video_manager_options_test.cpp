// The video manager's options as the client reads them: every default and range, the file's place
// below the all-users data folder, and that the client never writes the video manager's file.
#include "common/model/options/video_manager_options.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/platform/platform_folders.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using vms_common::kova_core_server_types::VexorVideoManagerOptions;
using vms_common::kova_core_server_types::VideoManagerOption;

namespace {

// Tells the test which of the three option maps must hold the row's id and how the default text is
// to be read.
enum class Kind { boolean, integer, text };

// One expected option. The id is the key in its map, and the key is the section name in the ini
// file. Defaults are text for all kinds so that one table can hold them.
struct VideoManagerRow {
    int id;
    const char* key;
    Kind kind;
    const char* defaultValue;  // "0"/"1" for bools; "@PROGRAM@" is the program's folder
    // The range is only checked for integer rows; boolean and text rows carry 0, 0 as filler.
    int minimum;
    int maximum;
};

// The ids run from 0 to 76 without a gap. A new option needs a row here and also a change to the
// totals in the tests below, which count the rows, the options of each kind and the descriptions.
const VideoManagerRow videoManagerRows[] = {
    {0, "IniVersion", Kind::text, "2", 0, 0},
    {1, "ActiJpegStreamingMethod", Kind::text, "", 0, 0},
    {2, "AxisJpegStreamingMethod", Kind::text, "", 0, 0},
    {3, "BoschJpegStreamingMethod", Kind::text, "", 0, 0},
    {4, "PlavikCountriesReplacement", Kind::text, "", 0, 0},
    {5, "PlavikMaxQueue", Kind::integer, "8", 1, 32},
    {6, "CommendAudioStreamDelay", Kind::integer, "0", 0, 2147483647},
    {7, "CommendVideoStreamDelay", Kind::integer, "0", 0, 2147483647},
    {8, "DefaultProfileColor", Kind::text, "0x23CDC2", 0, 0},
    {9, "DisableMotionEvents", Kind::boolean, "0", 0, 0},
    {10, "DisableEventsForStorage", Kind::text, "", 0, 0},
    {11, "DisablePelmarEventConnection", Kind::boolean, "0", 0, 0},
    {12, "DisplayTrackingLines", Kind::boolean, "0", 0, 0},
    {13, "DummyDir", Kind::text, "@PROGRAM@/DummyThread", 0, 0},
    {14, "DummyClockWidth", Kind::integer, "640", 190, 3840},
    {15, "DummyClockHeight", Kind::integer, "480", 120, 2160},
    {16, "EnableMinimumStorageSetting", Kind::boolean, "0", 0, 0},
    {17, "ForceStartupStallSeconds", Kind::integer, "0", 0, 2147483647},
    {18, "IgnoreProfileInMacros", Kind::boolean, "0", 0, 0},
    {19, "IgnoreSuspendedMacros", Kind::boolean, "0", 0, 0},
    {20, "LicensePlateCheck", Kind::boolean, "0", 0, 0},
    {21, "LicensePlateCheckFormat", Kind::text, "", 0, 0},
    {22, "LimitActiConfigurationCommands", Kind::boolean, "0", 0, 0},
    {23, "PosDebug", Kind::boolean, "0", 0, 0},
    {24, "PosImageDimensionsHeight", Kind::integer, "0", 0, 2147483647},
    {25, "PosImageDimensionsWidth", Kind::integer, "0", 0, 2147483647},
    {26, "PTZTimeout", Kind::integer, "60", 0, 2147483647},
    {27, "ReplacePlavikCountries", Kind::text, "", 0, 0},
    {28, "RestartH264DecoderOnError", Kind::boolean, "0", 0, 0},
    {29, "ShowStorageStatus", Kind::boolean, "0", 0, 0},
    {30, "Pelmar2WireRS485Enabled", Kind::boolean, "0", 0, 0},
    {31, "PelmarExcludedCustomEvents", Kind::text, "", 0, 0},
    {32, "PelmarVcaEnabled", Kind::boolean, "0", 0, 0},
    {33, "StorageBlockTimeLimit", Kind::integer, "0", 0, 2147483647},
    {34, "StorePath", Kind::text, "D:/", 0, 0},
    {35, "RyxCamStreamingMethod", Kind::text, "", 0, 0},
    {36, "EnableClientHeartbeatCheck", Kind::boolean, "1", 0, 0},
    {37, "EngineCount", Kind::integer, "0", 0, 2147483647},
    {38, "VerintVideoDestination", Kind::text, "", 0, 0},
    {39, "ClipsPath", Kind::text, "D:/Clips", 0, 0},
    {40, "RtspClientType", Kind::integer, "0", 0, 2147483647},
    {41, "CpuTaskQueueSize", Kind::integer, "128", 64, 1024},
    {42, "DiskTaskQueueSize", Kind::integer, "128", 64, 1024},
    {43, "DorskTaskQueueSize", Kind::integer, "64", 1, 1024},
    {44, "DorskGPUMemoryCheck", Kind::boolean, "1", 0, 0},
    {45, "DorskMinGPUMemorySize", Kind::integer, "3072", 0, 2147483647},
    {46, "EnableWatchdog", Kind::boolean, "1", 0, 0},
    {47, "LegacyStorageScan", Kind::boolean, "0", 0, 0},
    {48, "CommandPort", Kind::integer, "51410", 0, 2147483647},
    {49, "StreamPort", Kind::integer, "51411", 0, 2147483647},
    {50, "StorageDebug", Kind::boolean, "0", 0, 0},
    {51, "TempStartOnDemandDevices", Kind::boolean, "0", 0, 0},
    {52, "OpenApiHttpListenAddress", Kind::text, "127.0.0.1", 0, 0},
    {53, "OpenApiHttpListenPort", Kind::integer, "10000", 0, 65536},
    {54, "OpenApiWebSocketListenAddress", Kind::text, "127.0.0.1", 0, 0},
    {55, "OpenApiWebSocketListenPort", Kind::integer, "10001", 0, 65536},
    {56, "MetaDataExpirationMillis", Kind::integer, "200", 0, 2147483647},
    {57, "ReUseMetaData", Kind::boolean, "0", 0, 0},
    {58, "IdentityProviderTimout", Kind::integer, "30000", 3000, 2147483647},
    {59, "RtspUserAgentToken", Kind::text, "", 0, 0},
    {60, "PresetOnTimeOut", Kind::integer, "30", 1, 2147483647},
    {61, "PresetErrorTimeOut", Kind::integer, "30", 1, 2147483647},
    {62, "InvertIOInputs", Kind::boolean, "0", 0, 0},
    {63, "ForceDorskOnCPU", Kind::boolean, "0", 0, 0},
    {64, "MaxLogFileSize", Kind::integer, "5", 0, 2147483647},
    {65, "LogPath", Kind::text, "log", 0, 0},
    {66, "OptSysImageWidth", Kind::integer, "720", 1, 2147483647},
    {67, "OptSysImageHeight", Kind::integer, "576", 1, 2147483647},
    {68, "ClearTimelineCache", Kind::boolean, "1", 0, 0},
    {69, "StorageDataInputBufferSize", Kind::integer, "1", 1, 10},
    {70, "StorageVideoOutputBufferSize", Kind::integer, "1", 1, 30},
    {71, "StorageDataOutputBufferSize", Kind::integer, "128", 128, 1024},
    {72, "ClipUrlExpirationTime", Kind::integer, "60", 1, 1440},
    {73, "EnterpriseLogin", Kind::boolean, "0", 0, 0},
    {74, "KeycloakADLogin", Kind::boolean, "1", 0, 0},
    {75, "MinimumFreeDiskSpaceOverride", Kind::boolean, "0", 0, 0},
    {76, "MinimumFreeDiskSpace", Kind::integer, "1024", 1024, 2147483647},
};

class VideoManagerOptions_numbers : public ::testing::TestWithParam<VideoManagerRow> {};

TEST_P(VideoManagerOptions_numbers, FreshSetHoldsTheDefaultAndClampsIntoTheRange)
{
    const VideoManagerRow& row = GetParam();
    // Nothing is loaded before the first checks, so the values they see are those the constructor
    // sets.
    VexorVideoManagerOptions options("");
    switch (row.kind) {
    case Kind::boolean: {
        // An assertion and not an expectation, because at() on the next lines throws when the id
        // is not in the map.
        ASSERT_EQ(options.boolOptions().count(row.id), 1u);
        EXPECT_EQ(options.boolOptions().at(row.id).key, row.key);
        EXPECT_EQ(options.getBool(row.id), std::string(row.defaultValue) == "1");
        break;
    }
    case Kind::integer: {
        // Finding the id here also proves the kind: an option registered as text or bool would not
        // be in the integer map.
        ASSERT_EQ(options.intOptions().count(row.id), 1u);
        const auto& option = options.intOptions().at(row.id);
        EXPECT_EQ(option.key, row.key);
        EXPECT_EQ(options.getInt(row.id), std::stoi(row.defaultValue));
        EXPECT_EQ(option.minimum, row.minimum);
        EXPECT_EQ(option.maximum, row.maximum);
        // Each option has a section of its own with a single Value entry. For PlavikMaxQueue the
        // two loads below read "Value=0" and "Value=33", which are moved to the limits 1 and 32.
        const std::string section = std::string("[") + row.key + "]\r\nValue=";
        // The cast makes the subtraction happen in long long, so it cannot overflow for any int
        // minimum. For the rows with minimum 0 the text is "-1", which has to read as 0.
        options.loadFromText(section + std::to_string(static_cast<long long>(row.minimum) - 1) + "\r\n");
        EXPECT_EQ(options.getInt(row.id), row.minimum);
        // Adding 1 to the largest int would overflow, so rows with that maximum have no upper
        // check. The second load goes into the same object and has to replace the value of the
        // first.
        if (row.maximum < 2147483647) {
            options.loadFromText(section + std::to_string(row.maximum + 1) + "\r\n");
            EXPECT_EQ(options.getInt(row.id), row.maximum);
        }
        break;
    }
    case Kind::text: {
        ASSERT_EQ(options.textOptions().count(row.id), 1u);
        EXPECT_EQ(options.textOptions().at(row.id).key, row.key);
        std::string expected = row.defaultValue;
        const std::string program = "@PROGRAM@";
        // Searching backwards from position 0 can only match at the start, so this asks whether
        // the text begins with the placeholder.
        if (expected.rfind(program, 0) == 0) {
            // The program's folder depends on where the test binary lies, so the expected path is
            // put together at run time: that folder followed by "/DummyThread".
            expected = kova::ExtractFileDir(kova::GetApplicationFileName()) + expected.substr(program.size());
        }
        EXPECT_EQ(options.getString(row.id), expected);
        break;
    }
    }
}

// The option key becomes the name of the test. GoogleTest accepts only letters, digits and
// underscores there and wants each name once, so a key with other characters would need converting
// first.
INSTANTIATE_TEST_SUITE_P(AllOptions, VideoManagerOptions_numbers, ::testing::ValuesIn(videoManagerRows),
                         [](const ::testing::TestParamInfo<VideoManagerRow>& info) { return info.param.key; });

TEST(VideoManagerOptions, EveryIdOnceAndTheCountsOfEachKind)
{
    // Ties the table to the totals below: 19 texts, 32 integers and 26 bools make 77. A row added
    // or removed without adapting the number stops the build.
    static_assert(sizeof(videoManagerRows) / sizeof(videoManagerRows[0]) == 77);
    VexorVideoManagerOptions options("");
    EXPECT_EQ(options.textOptions().size(), 19u);
    EXPECT_EQ(options.intOptions().size(), 32u);
    EXPECT_EQ(options.boolOptions().size(), 26u);
    EXPECT_TRUE(options.doubleOptions().empty());
    // The sum is 0 for an id nobody registered and 2 for one registered under two kinds. The sizes
    // above would not show such a pair of mistakes if they cancelled out.
    for (int id = 0; id < VideoManagerOption::count; ++id) {
        const size_t maps =
            options.textOptions().count(id) + options.intOptions().count(id) + options.boolOptions().count(id);
        EXPECT_EQ(maps, 1u) << id;
    }
}

TEST(VideoManagerOptions, DescriptionsKeepTheirOwnQuotes)
{
    VexorVideoManagerOptions options("");
    EXPECT_EQ(options.textOptions().at(VideoManagerOption::RtspUserAgentToken).description,
              "Only the name of the rtsp client, do not add version information, i.e. good : \"VexorRtspClient\", "
              "bad : \"VexorRtspClient/1.1\"");
    // The description repeats the range as text, so a change of the minimum or maximum in the
    // table has to be made here as well.
    EXPECT_EQ(options.intOptions().at(VideoManagerOption::MinimumFreeDiskSpace).description,
              "Minimum amount of free space left on disk before Vexor starts removing \u2018old\u2019 recording data. "
              "Value in MByte. Minimum = 1024, maximum = 2147483647");
    EXPECT_EQ(options.intOptions().at(VideoManagerOption::IdentityProviderTimout).description,
              "HTTP timeout in milliseconds to wait for the identity provider response");
    EXPECT_EQ(options.textOptions().at(VideoManagerOption::DummyDir).description, "");
    // Descriptions with a text: 46 of the 77.
    size_t described = 0;
    for (const auto& entry : options.boolOptions()) {
        // The bool adds 1 for a description with text and 0 for an empty one, so the three loops
        // together count the options that are described.
        described += !entry.second.description.empty();
    }
    for (const auto& entry : options.intOptions()) {
        described += !entry.second.description.empty();
    }
    for (const auto& entry : options.textOptions()) {
        described += !entry.second.description.empty();
    }
    EXPECT_EQ(described, 46u);
}

TEST(VideoManagerOptions_parser_numbers, PresetTimeOutsComeFromTheAllUsersFile)
{
    vexor::test::TempDir allUsers;
    // This setting lies outside the options object and would carry over to other tests in the
    // process, so it is set back at the end.
    vexor::platform::setAllUsersDataFolder(allUsers.path());
    const std::string settings = allUsers.path() + "/vexor/vexorvideomanager/settings/";
    {
        // The first object lives in a block of its own. The checks after the file is written use a
        // new object, so they cannot see anything left from this load.
        VexorVideoManagerOptions options("");
        EXPECT_EQ(options.fileName(), settings + "VexorVideoManager.ini");
        options.load();  // no file: the defaults
        EXPECT_EQ(options.getInt(VideoManagerOption::PresetOnTimeOut), 30);
        EXPECT_EQ(options.getInt(VideoManagerOption::PresetErrorTimeOut), 30);
        // Loading the options creates no folder.
        EXPECT_FALSE(std::filesystem::exists(allUsers.path() + "/vexor"));
    }
    // Loading creates no folder, so the test has to make the whole path before it can write the
    // file.
    std::filesystem::create_directories(settings);
    // The four values cover the cases of the range: 0 lies below the minimum 1, 45 is inside, 100
    // lies below the minimum 3000, and 65536 is exactly the maximum.
    const std::string text = "[PresetOnTimeOut]\r\nValue=0\r\n\r\n[PresetErrorTimeOut]\r\nValue=45\r\n\r\n"
                             "[IdentityProviderTimout]\r\nValue=100\r\n\r\n[OpenApiHttpListenPort]\r\nValue=65536\r\n";
    vexor::test::writeFile(settings + "VexorVideoManager.ini", text);
    VexorVideoManagerOptions options("");
    options.load();
    EXPECT_EQ(options.getInt(VideoManagerOption::PresetOnTimeOut), 1);
    EXPECT_EQ(options.getInt(VideoManagerOption::PresetErrorTimeOut), 45);
    EXPECT_EQ(options.getInt(VideoManagerOption::IdentityProviderTimout), 3000);
    EXPECT_EQ(options.getInt(VideoManagerOption::OpenApiHttpListenPort), 65536);
    // The option's own range admits 65536, but a port has 16 bits. getInt gives the stored number,
    // while getPortOption limits it to 65535, so code that opens a port needs the second one.
    EXPECT_EQ(vms_common::kova_core::getPortOption(options, VideoManagerOption::OpenApiHttpListenPort), 65535);

    // The file belongs to the video manager: neither save nor loadAndSave touches it.
    EXPECT_FALSE(options.save());
    EXPECT_FALSE(options.loadAndSave());
    // The values in memory differ from the file by now, 1 for 0 and 3000 for 100, so writing the
    // options would have changed this text.
    EXPECT_EQ(vexor::test::readFile(settings + "VexorVideoManager.ini"), text);
    // Ends the redirection to the temporary folder before other tests build their paths.
    vexor::platform::setAllUsersDataFolder("");
}

TEST(VideoManagerOptions, DataRootMovesTheFile)
{
    // A data root given to the constructor takes the place of the all-users folder; the subfolders
    // below it stay the same.
    VexorVideoManagerOptions options("/srv/vm");
    EXPECT_EQ(options.fileName(), "/srv/vm/vexor/vexorvideomanager/settings/VexorVideoManager.ini");
    // setDirectory names the final folder, so no subfolders are added. The trailing backslash
    // already counts as a separator, and the file name follows it without a slash, even though
    // Linux treats the backslash as an ordinary character.
    options.setDirectory("/etc/x\\");
    EXPECT_EQ(options.fileName(), "/etc/x\\VexorVideoManager.ini");
}

}  // namespace
