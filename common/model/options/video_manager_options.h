// The video manager's options ("VexorVideoManager.ini" in the video manager's settings folder below the
// all-users data folder): 77 options the recording-server program keeps. The client only reads the file
// (the PTZ domes take their preset time-outs from it) and never writes it.
//
//   VexorVideoManagerOptions options("");
//   options.load();
//   int seconds = options.getInt(VideoManagerOption::PresetOnTimeOut);   // 30 without a file
#pragma once

#include "common/model/options/options_store.h"

#include <string>

namespace vms_common::kova_core_server_types {

// Ids of the video-manager options, named by their keys.
struct VideoManagerOption {
    enum Id : int {
        IniVersion = 0,
        ActiJpegStreamingMethod = 1,
        AxisJpegStreamingMethod = 2,
        BoschJpegStreamingMethod = 3,
        PlavikCountriesReplacement = 4,
        PlavikMaxQueue = 5,
        CommendAudioStreamDelay = 6,
        CommendVideoStreamDelay = 7,
        DefaultProfileColor = 8,
        DisableMotionEvents = 9,
        DisableEventsForStorage = 10,
        DisablePelmarEventConnection = 11,
        DisplayTrackingLines = 12,
        DummyDir = 13,
        DummyClockWidth = 14,
        DummyClockHeight = 15,
        EnableMinimumStorageSetting = 16,
        ForceStartupStallSeconds = 17,
        IgnoreProfileInMacros = 18,
        IgnoreSuspendedMacros = 19,
        LicensePlateCheck = 20,
        LicensePlateCheckFormat = 21,
        LimitActiConfigurationCommands = 22,
        PosDebug = 23,
        PosImageDimensionsHeight = 24,
        PosImageDimensionsWidth = 25,
        PTZTimeout = 26,
        ReplacePlavikCountries = 27,
        RestartH264DecoderOnError = 28,
        ShowStorageStatus = 29,
        Pelmar2WireRS485Enabled = 30,
        PelmarExcludedCustomEvents = 31,
        PelmarVcaEnabled = 32,
        StorageBlockTimeLimit = 33,
        StorePath = 34,
        RyxCamStreamingMethod = 35,
        EnableClientHeartbeatCheck = 36,
        EngineCount = 37,
        VerintVideoDestination = 38,
        ClipsPath = 39,
        RtspClientType = 40,
        CpuTaskQueueSize = 41,
        DiskTaskQueueSize = 42,
        DorskTaskQueueSize = 43,
        DorskGPUMemoryCheck = 44,
        DorskMinGPUMemorySize = 45,
        EnableWatchdog = 46,
        LegacyStorageScan = 47,
        CommandPort = 48,
        StreamPort = 49,
        StorageDebug = 50,
        TempStartOnDemandDevices = 51,
        OpenApiHttpListenAddress = 52,
        OpenApiHttpListenPort = 53,
        OpenApiWebSocketListenAddress = 54,
        OpenApiWebSocketListenPort = 55,
        MetaDataExpirationMillis = 56,
        ReUseMetaData = 57,
        IdentityProviderTimout = 58,
        RtspUserAgentToken = 59,
        PresetOnTimeOut = 60,
        PresetErrorTimeOut = 61,
        InvertIOInputs = 62,
        ForceDorskOnCPU = 63,
        MaxLogFileSize = 64,
        LogPath = 65,
        OptSysImageWidth = 66,
        OptSysImageHeight = 67,
        ClearTimelineCache = 68,
        StorageDataInputBufferSize = 69,
        StorageVideoOutputBufferSize = 70,
        StorageDataOutputBufferSize = 71,
        ClipUrlExpirationTime = 72,
        EnterpriseLogin = 73,
        KeycloakADLogin = 74,
        MinimumFreeDiskSpaceOverride = 75,
        MinimumFreeDiskSpace = 76,
    };
    static constexpr int count = 77;
};

class VexorVideoManagerOptions : public kova_core::IniOptions {
public:
    // Every option at its default; the file lies in the settings folder of a video-manager directory set
    // built with the data root ("" means the all-users data folder). Reads nothing, creates nothing.
    explicit VexorVideoManagerOptions(const std::string& dataRoot);
    ~VexorVideoManagerOptions() override;

    // The file becomes directory + "/" (unless it ends in a separator) + "VexorVideoManager.ini".
    void setDirectory(const std::string& directory);

    // The file belongs to the video manager: the client never writes it. Refused (logged), so
    // loadAndSave only loads.
    bool save() override;

    const std::string& directory() const { return directory_; }

private:
    std::string directory_;
};

}  // namespace vms_common::kova_core_server_types
