// The client's options: a first start writes the file a person would read (compared with a copy typed
// from the option list), ids reach the options their names say, and out-of-range values are corrected.
#include "common/model/options/client_options.h"

#include "common/base/files/file_functions.h"
#include "tests/common/test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>

using vms_common::kova_core_client::ClientOption;
using vms_common::kova_core_client::VexorClientOptions;

namespace {

// Sections of an ini text by name, each as its whole text block.
std::map<std::string, std::string> sectionsOf(const std::string& text)
{
    std::map<std::string, std::string> sections;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n\r\n", pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string block = text.substr(pos, end - pos);
        sections[block.substr(0, block.find("\r\n"))] = block;
        pos = end + 4;
    }
    return sections;
}

std::string replaceAll(std::string text, const std::string& what, const std::string& with)
{
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size())) {
        text.replace(pos, what.size(), with);
    }
    return text;
}

// The file a first start writes into an empty folder, beside the documented one.
struct ClientOptionsFirstStart {
    bool saved = false;
    std::string written;
    std::string golden;
};

ClientOptionsFirstStart clientOptionsFirstStart()
{
    vexor::test::TempDir dir;
    VexorClientOptions options;
    options.setDirectory(dir.path() + "/settings");
    ClientOptionsFirstStart file;
    file.saved = options.loadAndSave();
    file.written = vexor::test::readFile(dir.path() + "/settings/VexorClient.ini");
    std::string config = kova::GetAppDataFolder();
    config.pop_back();
    file.golden = replaceAll(vexor::test::readFile(vexor::test::dataDir() + "/model/options/VexorClient.ini"),
                             "@CONFIG@", config);
    return file;
}

TEST(ClientOptions_numbers, FirstStartWritesTheDocumentedFile)
{
    const ClientOptionsFirstStart file = clientOptionsFirstStart();
    ASSERT_TRUE(file.saved);
    ASSERT_FALSE(file.golden.empty());
    // Every line ends in CR LF; sections are separated by one empty line; their order has no meaning.
    EXPECT_EQ(replaceAll(file.written, "\r\n", "").find('\n'), std::string::npos);
    EXPECT_EQ(replaceAll(file.written, "\r\n", "").find('\r'), std::string::npos);
    EXPECT_EQ(file.written.size(), file.golden.size());
    EXPECT_EQ(sectionsOf(file.written).size(), 57u);
    EXPECT_EQ(sectionsOf(file.written), sectionsOf(file.golden));
}

TEST(ClientOptions_numbers, FirstStartFileDoesNotDependOnTheLocale)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (!german) {
        german = std::setlocale(LC_ALL, "de_DE.utf8");
    }
    if (!german && vexor::test::runningInCi()) {
        FAIL() << "the de_DE.UTF-8 locale is missing";
    }
    const ClientOptionsFirstStart file = clientOptionsFirstStart();
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(file.saved);
    // Numbers written with the locale's decimal comma would change the file's size and its values.
    EXPECT_EQ(file.written.size(), file.golden.size());
    EXPECT_EQ(sectionsOf(file.written), sectionsOf(file.golden));
}

TEST(ClientOptions, IdsReachTheOptionsTheirNamesSay)
{
#define VEXOR_CLIENT_OPTION(name)                                                                                      \
    {                                                                                                                  \
        ClientOption::name, #name                                                                                      \
    }
    const std::map<int, std::string> expected = {
        VEXOR_CLIENT_OPTION(IniVersion),
        VEXOR_CLIENT_OPTION(AutoAdminLogon),
        VEXOR_CLIENT_OPTION(CameraSequenceInterval),
        VEXOR_CLIENT_OPTION(DefaultLanguage),
        VEXOR_CLIENT_OPTION(DelayedVideoIndicatorBorderWidth),
        VEXOR_CLIENT_OPTION(DelayedVideoIndicatorEnabled),
        VEXOR_CLIENT_OPTION(DualLoginInterval),
        VEXOR_CLIENT_OPTION(DummyGetThread),
        VEXOR_CLIENT_OPTION(EnableAudioPanel),
        VEXOR_CLIENT_OPTION(EnableDualLogin),
        VEXOR_CLIENT_OPTION(EnableOperatorMapSignal),
        VEXOR_CLIENT_OPTION(EnableVideoWall),
        VEXOR_CLIENT_OPTION(EventHandlingEnabled),
        VEXOR_CLIENT_OPTION(EventTimeInMilliSeconds),
        VEXOR_CLIENT_OPTION(HideApplicationLogo),
        VEXOR_CLIENT_OPTION(HighlightColor),
        VEXOR_CLIENT_OPTION(KeepPanelSelection),
        VEXOR_CLIENT_OPTION(RestartH264DecoderOnError),
        VEXOR_CLIENT_OPTION(ShowCroppedResolutions),
        VEXOR_CLIENT_OPTION(ShowFrameRateInPanel),
        VEXOR_CLIENT_OPTION(ShowFrameRateInStatistics),
        VEXOR_CLIENT_OPTION(ShowLiveVideoDateTime),
        VEXOR_CLIENT_OPTION(ShowStorageStatus),
        VEXOR_CLIENT_OPTION(TimelineCacheStorePath),
        VEXOR_CLIENT_OPTION(EnableTimelinePanel),
        VEXOR_CLIENT_OPTION(ShowAlarmStatus),
        VEXOR_CLIENT_OPTION(Webcam),
        VEXOR_CLIENT_OPTION(LoadViewerPanelFromStatus),
        VEXOR_CLIENT_OPTION(DeviceLatencyInterval),
        VEXOR_CLIENT_OPTION(EnableAutoLogout),
        VEXOR_CLIENT_OPTION(AutoLogoutInterval),
        VEXOR_CLIENT_OPTION(OpenApiHttpPort),
        VEXOR_CLIENT_OPTION(ActiveDirectoryNetbiosName),
        VEXOR_CLIENT_OPTION(MediaOutputDebug),
        VEXOR_CLIENT_OPTION(MediaServiceLogLevel),
        VEXOR_CLIENT_OPTION(EnableCommendSpeaker),
        VEXOR_CLIENT_OPTION(PluginManangerHttpScheme),
        VEXOR_CLIENT_OPTION(PluginManangerHttpPort),
        VEXOR_CLIENT_OPTION(VideoDecoderType),
        VEXOR_CLIENT_OPTION(HardwareDecoderAllowProfileMismatch),
        VEXOR_CLIENT_OPTION(EnableSSO),
        VEXOR_CLIENT_OPTION(EnablePersonExportPath),
        VEXOR_CLIENT_OPTION(MultipleCameraAudio),
        VEXOR_CLIENT_OPTION(ForceRtspClientType),
        VEXOR_CLIENT_OPTION(RtspClientType),
        VEXOR_CLIENT_OPTION(MaxLogFileSize),
        VEXOR_CLIENT_OPTION(LogPath),
        VEXOR_CLIENT_OPTION(EnableEdgeRecordingView),
        VEXOR_CLIENT_OPTION(KeyFile),
        VEXOR_CLIENT_OPTION(EnterpriseLoginBrowser),
        VEXOR_CLIENT_OPTION(GeoMapTileHost),
        VEXOR_CLIENT_OPTION(GeoMapProvidersRepository),
        VEXOR_CLIENT_OPTION(GeoMapCenterLatitude),
        VEXOR_CLIENT_OPTION(GeoMapCenterLongitude),
        VEXOR_CLIENT_OPTION(IdentityProviderHost),
        VEXOR_CLIENT_OPTION(WebMapHost),
        VEXOR_CLIENT_OPTION(ApiAuthenticationTimeout),
    };
#undef VEXOR_CLIENT_OPTION
    ASSERT_EQ(expected.size(), 57u);
    VexorClientOptions options;
    std::map<int, std::string> declared;
    for (const auto& [id, option] : options.boolOptions()) {
        declared.emplace(id, option.key);
    }
    for (const auto& [id, option] : options.doubleOptions()) {
        EXPECT_TRUE(declared.emplace(id, option.key).second) << id << " is declared twice";
    }
    for (const auto& [id, option] : options.intOptions()) {
        EXPECT_TRUE(declared.emplace(id, option.key).second) << id << " is declared twice";
    }
    for (const auto& [id, option] : options.textOptions()) {
        EXPECT_TRUE(declared.emplace(id, option.key).second) << id << " is declared twice";
    }
    EXPECT_EQ(options.doubleOptions().size(), 2u);
    EXPECT_EQ(declared, expected);
}

TEST(ClientOptions_parser_numbers, OutOfRangeAndEmptyValuesAreCorrected)
{
    VexorClientOptions options;
    options.loadFromText("[AutoLogoutInterval]\r\nValue=0\r\n\r\n[VideoDecoderType]\r\nValue=\r\n\r\n"
                         "[OpenApiHttpPort]\r\nValue=70000\r\n\r\n[EnableTimelinePanel]\r\nValue=\r\n");
    EXPECT_EQ(options.getInt(ClientOption::AutoLogoutInterval), 1);
    EXPECT_EQ(options.getString(ClientOption::VideoDecoderType), "software");
    EXPECT_EQ(options.getInt(ClientOption::OpenApiHttpPort), 65536);
    EXPECT_EQ(vms_common::kova_core::getPortOption(options, ClientOption::OpenApiHttpPort), 65535);
    EXPECT_TRUE(options.getBool(ClientOption::EnableTimelinePanel));
    options.loadFromText("[AutoLogoutInterval]\r\nValue=2000\r\n");
    EXPECT_EQ(options.getInt(ClientOption::AutoLogoutInterval), 1440);
    // A map centre off the globe is taken to its edge; an empty one is the default.
    options.loadFromText("[GeoMapCenterLatitude]\r\nValue=123.5\r\n\r\n[GeoMapCenterLongitude]\r\nValue=\r\n");
    EXPECT_EQ(options.getDouble(ClientOption::GeoMapCenterLatitude), 90.0);
    EXPECT_EQ(options.getDouble(ClientOption::GeoMapCenterLongitude), -0.001545);
}

TEST(ClientOptions, FileLiesInTheGivenFolder)
{
    VexorClientOptions options;
    // Before the environment points it elsewhere, the default client settings folder.
    EXPECT_EQ(options.fileName(), kova::GetAppDataFolder() + "vexor/vexorclient/settings/VexorClient.ini");
    options.setDirectory("/srv/cfg");
    EXPECT_EQ(options.fileName(), "/srv/cfg/VexorClient.ini");
    EXPECT_EQ(options.directory(), "/srv/cfg");
    options.setDirectory("/srv/cfg/");
    EXPECT_EQ(options.fileName(), "/srv/cfg/VexorClient.ini");
}

}  // namespace
