#include "common/model/options/video_manager_options.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/model/directories/video_manager_directories.h"
#include "common/model/options/option_table.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core_server_types {

namespace {

using kova_core::OptionKind;
using kova_core::OptionRow;

constexpr int videoManagerIntMax = 2147483647;

// The video manager's options as its file documents them (texts as the video manager writes them).
// DummyDir has no fixed default: it is the program's folder followed by "/DummyThread".
const OptionRow videoManagerOptionRows[] = {
    {0, OptionKind::text, "IniVersion", 0, "2", 0, 0,
     "Checks the version of the formatting of this file. Do not change this Value."},
    {1, OptionKind::text, "ActiJpegStreamingMethod", 0, "", 0, 0, ""},
    {2, OptionKind::text, "AxisJpegStreamingMethod", 0, "", 0, 0, ""},
    {3, OptionKind::text, "BoschJpegStreamingMethod", 0, "", 0, 0, ""},
    {4, OptionKind::text, "PlavikCountriesReplacement", 0, "", 0, 0, ""},
    {5, OptionKind::integer, "PlavikMaxQueue", 8, nullptr, 1, 32,
     "Maximum number of license plates to check in queue."},
    {6, OptionKind::integer, "CommendAudioStreamDelay", 0, nullptr, 0, videoManagerIntMax, ""},
    {7, OptionKind::integer, "CommendVideoStreamDelay", 0, nullptr, 0, videoManagerIntMax, ""},
    {8, OptionKind::text, "DefaultProfileColor", 0, "0x23CDC2", 0, 0, "Determines the default profile color"},
    {9, OptionKind::boolean, "DisableMotionEvents", 0, nullptr, 0, 0,
     "Set to 1 to disable sending motion events to clients and storing motion events in database."},
    {10, OptionKind::text, "DisableEventsForStorage", 0, "", 0, 0, ""},
    {11, OptionKind::boolean, "DisablePelmarEventConnection", 0, nullptr, 0, 0, ""},
    {12, OptionKind::boolean, "DisplayTrackingLines", 0, nullptr, 0, 0,
     "Set to 1 to enable rendering of tracking lines for Quiro targets."},
    {13, OptionKind::text, "DummyDir", 0, nullptr, 0, 0, ""},
    {14, OptionKind::integer, "DummyClockWidth", 640, nullptr, 190, 3840, ""},
    {15, OptionKind::integer, "DummyClockHeight", 480, nullptr, 120, 2160, ""},
    {16, OptionKind::boolean, "EnableMinimumStorageSetting", 0, nullptr, 0, 0, ""},
    {17, OptionKind::integer, "ForceStartupStallSeconds", 0, nullptr, 0, videoManagerIntMax, ""},
    {18, OptionKind::boolean, "IgnoreProfileInMacros", 0, nullptr, 0, 0, ""},
    {19, OptionKind::boolean, "IgnoreSuspendedMacros", 0, nullptr, 0, 0,
     "Set to 1 to enable if suspended macros should be executed."},
    {20, OptionKind::boolean, "LicensePlateCheck", 0, nullptr, 0, 0,
     "Set to 1 to enable checking of licenseplates which are scanned by the XXX Plavik module"},
    {21, OptionKind::text, "LicensePlateCheckFormat", 0, "", 0, 0,
     "Format string for checking licenseplates which are scanned by the XXX Plavik module, d=decimal, c=character, "
     "x=character or decimal Ignore delimiters."},
    {22, OptionKind::boolean, "LimitActiConfigurationCommands", 0, nullptr, 0, 0, ""},
    {23, OptionKind::boolean, "PosDebug", 0, nullptr, 0, 0, "Set to 1 to dump pos information to debug log."},
    {24, OptionKind::integer, "PosImageDimensionsHeight", 0, nullptr, 0, videoManagerIntMax, ""},
    {25, OptionKind::integer, "PosImageDimensionsWidth", 0, nullptr, 0, videoManagerIntMax, ""},
    {26, OptionKind::integer, "PTZTimeout", 60, nullptr, 0, videoManagerIntMax,
     "Time in seconds that a PTZ control stays available for a user after the last movement. Used with PTZ "
     "priorities."},
    {27, OptionKind::text, "ReplacePlavikCountries", 0, "", 0, 0, ""},
    {28, OptionKind::boolean, "RestartH264DecoderOnError", 0, nullptr, 0, 0, ""},
    {29, OptionKind::boolean, "ShowStorageStatus", 0, nullptr, 0, 0,
     "Set to 1 to dump free space information to debug log."},
    {30, OptionKind::boolean, "Pelmar2WireRS485Enabled", 0, nullptr, 0, 0, ""},
    {31, OptionKind::text, "PelmarExcludedCustomEvents", 0, "", 0, 0, ""},
    {32, OptionKind::boolean, "PelmarVcaEnabled", 0, nullptr, 0, 0, ""},
    {33, OptionKind::integer, "StorageBlockTimeLimit", 0, nullptr, 0, videoManagerIntMax, ""},
    {34, OptionKind::text, "StorePath", 0, "D:/", 0, 0,
     "Path to the store directory. This value is set during installation."},
    {35, OptionKind::text, "RyxCamStreamingMethod", 0, "", 0, 0, ""},
    {36, OptionKind::boolean, "EnableClientHeartbeatCheck", 1, nullptr, 0, 0,
     "Set to 1 to enable the heartbeat check for clients"},
    {37, OptionKind::integer, "EngineCount", 0, nullptr, 0, videoManagerIntMax, "Set to 0 for default"},
    {38, OptionKind::text, "VerintVideoDestination", 0, "", 0, 0, "Target IP address for Verint encoders"},
    {39, OptionKind::text, "ClipsPath", 0, "D:/Clips", 0, 0,
     "Path to the clips directory. This value is set during installation."},
    {40, OptionKind::integer, "RtspClientType", 0, nullptr, 0, videoManagerIntMax,
     "Set to 0 for legacyRtspClient or 1 for newRtspClient"},
    {41, OptionKind::integer, "CpuTaskQueueSize", 128, nullptr, 64, 1024, ""},
    {42, OptionKind::integer, "DiskTaskQueueSize", 128, nullptr, 64, 1024, ""},
    {43, OptionKind::integer, "DorskTaskQueueSize", 64, nullptr, 1, 1024, ""},
    {44, OptionKind::boolean, "DorskGPUMemoryCheck", 1, nullptr, 0, 0, ""},
    {45, OptionKind::integer, "DorskMinGPUMemorySize", 3072, nullptr, 0, videoManagerIntMax,
     "Minimum GPU memory size in MB"},
    {46, OptionKind::boolean, "EnableWatchdog", 1, nullptr, 0, 0, ""},
    {47, OptionKind::boolean, "LegacyStorageScan", 0, nullptr, 0, 0, ""},
    {48, OptionKind::integer, "CommandPort", 51410, nullptr, 0, videoManagerIntMax, "Set to 51410 for default"},
    {49, OptionKind::integer, "StreamPort", 51411, nullptr, 0, videoManagerIntMax, "Set to 51411 for default"},
    {50, OptionKind::boolean, "StorageDebug", 0, nullptr, 0, 0, ""},
    {51, OptionKind::boolean, "TempStartOnDemandDevices", 0, nullptr, 0, 0,
     "Set to 1 to temporarily enable devices with on demand streaming enabled to obtain stream information for RTSP "
     "plugin"},
    {52, OptionKind::text, "OpenApiHttpListenAddress", 0, "127.0.0.1", 0, 0,
     "HTTP listen address for the OpenAPI services"},
    {53, OptionKind::integer, "OpenApiHttpListenPort", 10000, nullptr, 0, 65536,
     "HTTP listen port for the OpenAPI services"},
    {54, OptionKind::text, "OpenApiWebSocketListenAddress", 0, "127.0.0.1", 0, 0,
     "WebSocket listen address for the OpenAPI services"},
    {55, OptionKind::integer, "OpenApiWebSocketListenPort", 10001, nullptr, 0, 65536,
     "WebSocket listen port for the OpenAPI services"},
    {56, OptionKind::integer, "MetaDataExpirationMillis", 200, nullptr, 0, videoManagerIntMax,
     "Expiration time for metadata for multistreaming"},
    {57, OptionKind::boolean, "ReUseMetaData", 0, nullptr, 0, 0, "Allow Re-use of metadata for multistreaming"},
    {58, OptionKind::integer, "IdentityProviderTimout", 30000, nullptr, 3000, videoManagerIntMax,
     "HTTP timeout in milliseconds to wait for the identity provider response"},
    {59, OptionKind::text, "RtspUserAgentToken", 0, "", 0, 0,
     "Only the name of the rtsp client, do not add version information, i.e. good : \"VexorRtspClient\", bad : "
     "\"VexorRtspClient/1.1\""},
    {60, OptionKind::integer, "PresetOnTimeOut", 30, nullptr, 1, videoManagerIntMax,
     "Preset on signal will be send when position is reached in time"},
    {61, OptionKind::integer, "PresetErrorTimeOut", 30, nullptr, 1, videoManagerIntMax,
     "Preset error signal will be send when position is not reached in time"},
    {62, OptionKind::boolean, "InvertIOInputs", 0, nullptr, 0, 0, "Invert IO inputs"},
    {63, OptionKind::boolean, "ForceDorskOnCPU", 0, nullptr, 0, 0,
     "Set to 1 to force Dorsk to run on CPU, significantly reduces performance"},
    {64, OptionKind::integer, "MaxLogFileSize", 5, nullptr, 0, videoManagerIntMax,
     "Set maximum log file size in Megabytes. Default value: 5"},
    {65, OptionKind::text, "LogPath", 0, "log", 0, 0,
     "Log path. Default value: 'log', alternatively point to any alternative folder"},
    {66, OptionKind::integer, "OptSysImageWidth", 720, nullptr, 1, videoManagerIntMax, "Image width for OptSys camera"},
    {67, OptionKind::integer, "OptSysImageHeight", 576, nullptr, 1, videoManagerIntMax,
     "Image height for OptSys camera"},
    {68, OptionKind::boolean, "ClearTimelineCache", 1, nullptr, 0, 0,
     "Clear Timeline cache, automatically switches off after cleaning."},
    {69, OptionKind::integer, "StorageDataInputBufferSize", 1, nullptr, 1, 10,
     "Buffer size to read data from disk, increase this number to reduce number of reads. Value in MB, min 1, max 10."},
    {70, OptionKind::integer, "StorageVideoOutputBufferSize", 1, nullptr, 1, 30,
     "Buffer size to flush video to disk, increase this number to reduce number of writes. Value in MB, min 1, max "
     "30."},
    {71, OptionKind::integer, "StorageDataOutputBufferSize", 128, nullptr, 128, 1024,
     "Buffer size to flush data to disk, increase this number to reduce number of writes. Value in KB, min 128, max "
     "1024."},
    {72, OptionKind::integer, "ClipUrlExpirationTime", 60, nullptr, 1, 1440,
     "Expiration time for clip's urls provided in minutes. Default value: 60 minutes, maximum 24 hour"},
    {73, OptionKind::boolean, "EnterpriseLogin", 0, nullptr, 0, 0,
     "Enable Enterprise Login to be able to authenticate on EntraID or Keycloak with OpenID Connect"},
    {74, OptionKind::boolean, "KeycloakADLogin", 1, nullptr, 0, 0,
     "Legacy Keycloak integration to be able to authenticate on Keycloak with Active Directory"},
    {75, OptionKind::boolean, "MinimumFreeDiskSpaceOverride", 0, nullptr, 0, 0,
     "Set to 1 to override minimum free space calculation and use MinimumFreeDiskSpace value instead"},
    {76, OptionKind::integer, "MinimumFreeDiskSpace", 1024, nullptr, 1024, videoManagerIntMax,
     "Minimum amount of free space left on disk before Vexor starts removing ‘old’ recording data. Value in MByte. "
     "Minimum = 1024, maximum = 2147483647"},
};

static_assert(sizeof(videoManagerOptionRows) / sizeof(videoManagerOptionRows[0]) == VideoManagerOption::count);

}  // namespace

VexorVideoManagerOptions::VexorVideoManagerOptions(const std::string& dataRoot)
{
    const VideoManagerDirectories directories(dataRoot);
    setDirectory(directories.settingsDirectory);
    const std::string dummyDir = kova::ExtractFileDir(kova::GetApplicationFileName()) + "/DummyThread";
    kova_core::declareOptions(*this, videoManagerOptionRows, [&dummyDir](int id) {
        return id == VideoManagerOption::DummyDir ? dummyDir : std::string();
    });
}

VexorVideoManagerOptions::~VexorVideoManagerOptions() = default;

bool VexorVideoManagerOptions::save()
{
    logger::Logger::instance().warningf("%s: %s belongs to the video manager and is not written by the client",
                                        "VexorVideoManagerOptions::save", fileName().c_str());
    return false;
}

void VexorVideoManagerOptions::setDirectory(const std::string& directory)
{
    directory_ = directory;
    fileName_ = kova::IncludeTrailingPathDelimiter(directory) + "VexorVideoManager.ini";
}

}  // namespace vms_common::kova_core_server_types
