#include "common/model/options/client_options.h"

#include "common/base/files/file_functions.h"
#include "common/base/files/file_paths.h"
#include "common/model/directories/directory_sets.h"
#include "common/model/options/option_table.h"

namespace vms_common::kova_core_client {

namespace {

using kova_core::OptionKind;
using kova_core::OptionRow;

constexpr int clientOptionsIntMax = 2147483647;

// The client's options as its file documents them. TimelineCacheStorePath has no fixed default: it is
// the temp folder of the default client directory set, worked out at construction.
const OptionRow clientOptionRows[] = {
    {0, OptionKind::text, "IniVersion", 0, "2", 0, 0,
     "Checks the version of the formatting of this file. Do not change this Value."},
    {1, OptionKind::boolean, "AutoAdminLogon", 0, nullptr, 0, 0,
     "Set to 1 when Vexor is to be autologged on, using DefaultServerAddress, DefaultUserName and DefaultPassword. "
     "This is set in the login window."},
    {2, OptionKind::integer, "CameraSequenceInterval", 5000, nullptr, 0, clientOptionsIntMax,
     "Interval in seconds to change camera of sequence on live video panel"},
    {3, OptionKind::text, "DefaultLanguage", 0, "", 0, 0, ""},
    {4, OptionKind::integer, "DelayedVideoIndicatorBorderWidth", 0, nullptr, 0, clientOptionsIntMax, ""},
    {5, OptionKind::boolean, "DelayedVideoIndicatorEnabled", 0, nullptr, 0, 0, ""},
    {6, OptionKind::integer, "DualLoginInterval", 30, nullptr, 0, clientOptionsIntMax,
     "Interval in seconds between first and second user login"},
    {7, OptionKind::boolean, "DummyGetThread", 0, nullptr, 0, 0, "Set to 1 to enable the dummy device."},
    {8, OptionKind::boolean, "EnableAudioPanel", 0, nullptr, 0, 0, "Set to 1 to enable the audio panel."},
    {9, OptionKind::boolean, "EnableDualLogin", 0, nullptr, 0, 0, "Set to 1 to enable the dual login."},
    {10, OptionKind::boolean, "EnableOperatorMapSignal", 0, nullptr, 0, 0, ""},
    {11, OptionKind::boolean, "EnableVideoWall", 0, nullptr, 0, 0, "Set to 1 to run the client in wallmode."},
    {12, OptionKind::boolean, "EventHandlingEnabled", 0, nullptr, 0, 0, ""},
    {13, OptionKind::boolean, "EventTimeInMilliSeconds", 0, nullptr, 0, 0,
     "If set to 1, event times appear with milliseconds."},
    {14, OptionKind::boolean, "HideApplicationLogo", 0, nullptr, 0, 0,
     "Set to 1 to hide the application logo from the title bar."},
    {15, OptionKind::text, "HighlightColor", 0, "0x23CDC2", 0, 0, "Determines the color for drawing text in images."},
    {16, OptionKind::boolean, "KeepPanelSelection", 0, nullptr, 0, 0,
     "Set to 1 to keep the panel selected if layout on another monitor is selected. This will keep ptz control "
     "active for that panel."},
    {17, OptionKind::boolean, "RestartH264DecoderOnError", 0, nullptr, 0, 0, ""},
    {18, OptionKind::boolean, "ShowCroppedResolutions", 0, nullptr, 0, 0, ""},
    {19, OptionKind::boolean, "ShowFrameRateInPanel", 0, nullptr, 0, 0, "Set to 1, shows frame rate in video panel"},
    {20, OptionKind::boolean, "ShowFrameRateInStatistics", 0, nullptr, 0, 0,
     "Set to 1 to shows the frame rate in statistics."},
    {21, OptionKind::boolean, "ShowLiveVideoDateTime", 0, nullptr, 0, 0, ""},
    {22, OptionKind::boolean, "ShowStorageStatus", 0, nullptr, 0, 0, ""},
    {23, OptionKind::text, "TimelineCacheStorePath", 0, nullptr, 0, 0, "Path to the timelineCache store directory"},
    {24, OptionKind::boolean, "EnableTimelinePanel", 1, nullptr, 0, 0, "Set to 1 to enable the timeline panel."},
    {25, OptionKind::boolean, "ShowAlarmStatus", 1, nullptr, 0, 0,
     "Set to 0 to hide the alarm status notification in the primary monitor bar."},
    {26, OptionKind::boolean, "Webcam", 0, nullptr, 0, 0, "Set to 1 to enable the webcam device."},
    {27, OptionKind::boolean, "LoadViewerPanelFromStatus", 1, nullptr, 0, 0,
     "Set to 1 to load the viewer panel from status when switching a layout"},
    {28, OptionKind::integer, "DeviceLatencyInterval", 550, nullptr, 0, clientOptionsIntMax,
     "Interval in milliseconds before latency will be triggered"},
    {29, OptionKind::boolean, "EnableAutoLogout", 0, nullptr, 0, 0, "Set to 1 to enable the auto logout."},
    {30, OptionKind::integer, "AutoLogoutInterval", 5, nullptr, 1, 1440,
     "Interval in minutes to check if user is inactive"},
    {31, OptionKind::integer, "OpenApiHttpPort", 443, nullptr, 0, 65536, "HTTP port for the OpenAPI services"},
    {32, OptionKind::text, "ActiveDirectoryNetbiosName", 0, "", 0, 0,
     "The netbios name of the active directory service host"},
    {33, OptionKind::boolean, "MediaOutputDebug", 0, nullptr, 0, 0, "Set to 1 to enable the mediaoutput debugging."},
    {34, OptionKind::integer, "MediaServiceLogLevel", 0, nullptr, 0, clientOptionsIntMax,
     "0-3 (off, warnings, info, verbose)"},
    {35, OptionKind::boolean, "EnableCommendSpeaker", 0, nullptr, 0, 0,
     "Set to 1 to view the commend speaker settings."},
    // The misspelt keys and the OpenAPI descriptions are what existing files hold.
    {36, OptionKind::text, "PluginManangerHttpScheme", 0, "https", 0, 0, "HTTP scheme for the OpenAPI services"},
    {37, OptionKind::integer, "PluginManangerHttpPort", 443, nullptr, 0, 65536, "HTTP port for the OpenAPI services"},
    {38, OptionKind::text, "VideoDecoderType", 0, "software", 0, 0,
     "The type of videodecoder to use, available options depend on system hardware"},
    {39, OptionKind::boolean, "HardwareDecoderAllowProfileMismatch", 1, nullptr, 0, 0,
     "Hardware acceleration should still be attempted for decoding when the codec profile does not match the "
     "reported capabilities of the hardware"},
    {40, OptionKind::boolean, "EnableSSO", 0, nullptr, 0, 0, "Set to 1 to enable the single sign on."},
    {41, OptionKind::boolean, "EnablePersonExportPath", 0, nullptr, 0, 0,
     "Add option to choose export location based on a reference"},
    {42, OptionKind::boolean, "MultipleCameraAudio", 0, nullptr, 0, 0,
     "Add option to play multi audio from cameras without selection 1 is on 0 is off"},
    {43, OptionKind::boolean, "ForceRtspClientType", 0, nullptr, 0, 0,
     "Set to 1 to force a rtsp client type for multicast."},
    {44, OptionKind::integer, "RtspClientType", 0, nullptr, 0, clientOptionsIntMax,
     "Set to 0 for legacyRtspClient or 1 for newRtspClient"},
    {45, OptionKind::integer, "MaxLogFileSize", 5, nullptr, 0, clientOptionsIntMax,
     "Set maximum log file size in Megabytes. Default value: 5"},
    {46, OptionKind::text, "LogPath", 0, "log", 0, 0,
     "Log path. Default value: 'log', alternatively point to any alternative folder"},
    {47, OptionKind::boolean, "EnableEdgeRecordingView", 0, nullptr, 0, 0, "Enable or disable edge recording view"},
    {48, OptionKind::text, "KeyFile", 0, "", 0, 0,
     "Path of the key file that encrypts stored settings, relative to this folder or absolute. Default value: "
     "empty, the file vexor.keys in the configuration folder"},
    {49, OptionKind::text, "EnterpriseLoginBrowser", 0, "", 0, 0,
     "Program that opens the enterprise login pages in an application window. Default value: empty, the "
     "desktop's default browser"},
    {50, OptionKind::text, "GeoMapTileHost", 0, "https://tile.openstreetmap.org/", 0, 0,
     "Address of the tile server of the geographic map panels, the tiles lying below it as <zoom>/<x>/<y>.png. "
     "Default value: https://tile.openstreetmap.org/"},
    {51, OptionKind::text, "GeoMapProvidersRepository", 0, "", 0, 0,
     "Address of the map provider repository of the geographic map panels. Default value: empty, none is asked "
     "and GeoMapTileHost serves the map"},
    {52, OptionKind::real, "GeoMapCenterLatitude", 0, nullptr, 0, 0,
     "Latitude in degrees at which a geographic map starts before it is fitted to its cameras", 51.477928, -90.0, 90.0},
    {53, OptionKind::real, "GeoMapCenterLongitude", 0, nullptr, 0, 0,
     "Longitude in degrees at which a geographic map starts before it is fitted to its cameras", -0.001545, -180.0,
     180.0},
    {54, OptionKind::text, "IdentityProviderHost", 0, "localhost", 0, 0,
     "Host of the installation's identity provider that a new identity provider of the user management starts "
     "with. Default value: localhost"},
    {55, OptionKind::text, "WebMapHost", 0, "https://www.google.com", 0, 0,
     "Web map service that GPS positions are shown on. Default value: https://www.google.com"},
    {56, OptionKind::integer, "ApiAuthenticationTimeout", 10, nullptr, 1, 3600,
     "Seconds a peer of the command API has to authenticate before its connection is closed. Default value: 10"},
};

static_assert(sizeof(clientOptionRows) / sizeof(clientOptionRows[0]) == ClientOption::count);

}  // namespace

VexorClientOptions::VexorClientOptions()
{
    // The default client folders below the user's configuration folder: their settings folder gives a
    // usable file name until the environment sets the real one, their temp folder the timeline cache.
    const ClientDirectories defaults(kova::GetAppDataFolder());
    setDirectory(defaults.settingsDirectory);
    kova_core::declareOptions(*this, clientOptionRows, [&defaults](int id) {
        return id == ClientOption::TimelineCacheStorePath ? defaults.tempDirectory : std::string();
    });
}

VexorClientOptions::~VexorClientOptions() = default;

void VexorClientOptions::setDirectory(const std::string& directory)
{
    directory_ = directory;
    fileName_ = kova::IncludeTrailingPathDelimiter(directory) + "VexorClient.ini";
}

}  // namespace vms_common::kova_core_client
