// The client's options: 57 options kept in "VexorClient.ini" in the settings folder of the active
// directory set. The one instance lives in the client environment, which points it at its folder and
// loads and rewrites the file at start-up; everyone else reads options by id:
//
//   auto& options = vms_common::kova_core_client::ClientEnvironment::instance().options;
//   int minutes = options.getInt(ClientOption::AutoLogoutInterval);       // 1..1440
//   uint16_t port = getPortOption(options, ClientOption::OpenApiHttpPort);  // never above 65535
#pragma once

#include "common/model/options/options_store.h"

#include <string>

namespace vms_common::kova_core_client {

// Ids of the client options, named by their keys.
struct ClientOption {
    enum Id : int {
        IniVersion = 0,
        AutoAdminLogon = 1,
        CameraSequenceInterval = 2,
        DefaultLanguage = 3,
        DelayedVideoIndicatorBorderWidth = 4,
        DelayedVideoIndicatorEnabled = 5,
        DualLoginInterval = 6,
        DummyGetThread = 7,
        EnableAudioPanel = 8,
        EnableDualLogin = 9,
        EnableOperatorMapSignal = 10,
        EnableVideoWall = 11,
        EventHandlingEnabled = 12,
        EventTimeInMilliSeconds = 13,
        HideApplicationLogo = 14,
        HighlightColor = 15,
        KeepPanelSelection = 16,
        RestartH264DecoderOnError = 17,
        ShowCroppedResolutions = 18,
        ShowFrameRateInPanel = 19,
        ShowFrameRateInStatistics = 20,
        ShowLiveVideoDateTime = 21,
        ShowStorageStatus = 22,
        TimelineCacheStorePath = 23,
        EnableTimelinePanel = 24,
        ShowAlarmStatus = 25,
        Webcam = 26,
        LoadViewerPanelFromStatus = 27,
        DeviceLatencyInterval = 28,
        EnableAutoLogout = 29,
        AutoLogoutInterval = 30,
        OpenApiHttpPort = 31,
        ActiveDirectoryNetbiosName = 32,
        MediaOutputDebug = 33,
        MediaServiceLogLevel = 34,
        EnableCommendSpeaker = 35,
        PluginManangerHttpScheme = 36,
        PluginManangerHttpPort = 37,
        VideoDecoderType = 38,
        HardwareDecoderAllowProfileMismatch = 39,
        EnableSSO = 40,
        EnablePersonExportPath = 41,
        MultipleCameraAudio = 42,
        ForceRtspClientType = 43,
        RtspClientType = 44,
        MaxLogFileSize = 45,
        LogPath = 46,
        EnableEdgeRecordingView = 47,
        // Path of the key file of stored-settings encryption; empty: "vexor.keys" in the configuration
        // folder. Start-up reads it before anything is decrypted.
        KeyFile = 48,
        // The program that opens the enterprise login's pages in an application window (it gets one
        // "--app=..." argument); empty: the desktop's default browser through xdg-open. A browser path that
        // an identity provider names is never run.
        EnterpriseLoginBrowser = 49,
        // The street map of the geographic map panels: the tile server (tiles "<zoom>/<x>/<y>.png" below
        // it), the map provider repository the plugin asks which tile servers exist (empty: none is asked,
        // the tile server serves the map), and the centre a page starts at before it is fitted to the pins.
        GeoMapTileHost = 50,
        GeoMapProvidersRepository = 51,
        GeoMapCenterLatitude = 52,
        GeoMapCenterLongitude = 53,
        // The host of the installation's own identity provider, which a new identity provider row of the
        // setup screens points at (its token and user-query addresses on port 8080).
        IdentityProviderHost = 54,
        // The web map service the macro action "showgpscoordinates" opens a place of (host of the address
        // "<host>/maps/place/<latitude>,<longitude>").
        WebMapHost = 55,
        // Seconds a peer of the command API has to authenticate before its connection is closed.
        ApiAuthenticationTimeout = 56,
    };
    static constexpr int count = 57;
};

class VexorClientOptions : public kova_core::IniOptions {
public:
    // Every option at its default, the file in the settings folder of the default client directory set.
    // Reads nothing.
    VexorClientOptions();
    ~VexorClientOptions() override;

    // The file becomes directory + "/" (unless it ends in a separator) + "VexorClient.ini". Does not load.
    void setDirectory(const std::string& directory);

    const std::string& directory() const { return directory_; }

private:
    std::string directory_;
};

}  // namespace vms_common::kova_core_client
