// The parameters of the device record: names, kinds, initial values, ranges and choice lists, in the
// fixed order that the colon list and every text form rely on.
#include <atomic>
#include <mutex>
#include <string_view>

#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"

namespace vms_common::kova_core {

using namespace vms_common::param;

namespace {

// The site position that new devices show on the map until they are placed.
constexpr double defaultLatitude = 52.0907;
constexpr double defaultLongitude = 5.1214;

// clang-format off
const char* const cameraTypeChoices[] = {
    "Unknown", "Acti", "Arecont", "Arlotto", "Axis", "Bosch", "Canon", "Commend", "Kova2", "KovaAnalog",
    "Ryx", "FLIR", "GeoVision", "Grundig", "Hikvision", "IQEye", "HTTP", "JVC", "JVC HD", "Mango DSP",
    "Messoa", "Mobotix", "Observision", "Onvif", "Opgal", "Panasonic iPro", "Panasonic", "Pelco",
    "Pelco Sarix", "RTSP", "Samsung", "Samsung WiseNet III", "Santec", "Sanyo", "Moxa", "Pelmar",
    "Pelmar Legacy", "Pelmar Megapixel", "Sony", "Sony IPELA", "Kova", "Vivotek", "Vivotek 8000", "Ximea",
    "Xumo", "Dummy", "Brickcom", "Norvo", "Mirasys", "Sentry360", "USBIODevice", "MirelViewerImage",
    "RS232Device", "Viewer", "Server", "AdamIO", "Ryx Screen Capture", "Baudisch", "Sentry360 Pro", "DumDev",
    "Open Source", "RTMP", "Orlaco", ownSeriesOneName, "Webcam", "Verint", "Grundig 1", ownSeriesTwoName,
    "Axis Audio", "Mobotix Move", "Tattile", "Ostrel Tarvel", "Dahua", "Panasonic iPro2", "Varnel",
    "Hanwha Techwin", "Axis ANPR", "Tattile STARK", "Ostrel Moldrin", "OptSys", "Zepcam", "Ostrel Vuvovivi"};

const char* const matrixTypeChoices[] = {
    "-", "Pelco", "IP Pelco", "IP Sony", "IP Sony 2", "IP Sony IPELA", "IP Axis", "IP Bosch", "IP Canon",
    "IP Ryx", "IP Grundig", "IP JVC", "IP JVC 2", "Ryx", "IP Vivotek", "IP Vivotek 2", "IP Vivotek 3",
    "Panasonic", "IP Panasonic", "IP Panasonic BB", "Sony VISCA", "VCL", "IP Samsung", "IP Samsung 2",
    "IP Samsung 3", "IP Samsung 4", "IP Ximea", "IP Pelmar", "IP Pelmar Megapixel", "NTCIP", "IP Hikvision",
    ownSeriesTwoName, "IP Brickcom", "PSIA", "PSIA Timed", "ONVIF", "Bosch OSRD", "Flir", "Orlaco",
    ownSeriesOneName, "Elbex", "IP Samsung NetI", "Grundig 1", "Ostrel Tarvel", "Dahua", "DomeDummy",
    "IP Hanwha Techwin", "Ostrel Moldrin"};

// clang-format on

static_assert(std::size(cameraTypeChoices) == 82);
static_assert(std::size(matrixTypeChoices) == 48);

// Process-wide texts, built once and shared by every record.
struct CatalogueConstants {
    std::string presetNames;  // "Preset 1,Preset 2,...,Preset 60"
    std::array<std::string, 50> regionNames;
    // The long choice lists: a record takes one copy of exact size of each, instead of growing its own
    // list choice by choice (a device list of a thousand cameras builds a thousand records).
    kova::StringList cameraTypes{std::vector<std::string>(std::begin(cameraTypeChoices), std::end(cameraTypeChoices))};
    kova::StringList matrixTypes{std::vector<std::string>(std::begin(matrixTypeChoices), std::end(matrixTypeChoices))};

    CatalogueConstants()
    {
        for (int i = 1; i <= 60; ++i) {
            if (i > 1) {
                presetNames += ",";
            }
            presetNames += kova::format("Preset %d", i);
        }
        for (std::size_t i = 0; i < regionNames.size(); ++i) {
            regionNames[i] = kova::format("Region%zu", i + 1);
        }
    }
};

const CatalogueConstants& constants()
{
    static const CatalogueConstants values;
    return values;
}

std::mutex lensMutex;
std::vector<std::string> pendingLensDescriptions;

}  // namespace

const kova::StringList& deviceLensDescriptions()
{
    static const kova::StringList lenses = [] {
        std::lock_guard<std::mutex> guard(lensMutex);
        kova::StringList list;
        list.lines = pendingLensDescriptions;
        return list;
    }();
    return lenses;
}

void setDeviceLensDescriptions(const std::vector<std::string>& descriptions)
{
    std::lock_guard<std::mutex> guard(lensMutex);
    pendingLensDescriptions = descriptions;
}

void TDeviceSettings::createParameters(const TDeviceSettings* prototype)
{
    // A copy of the catalogue takes copies of the prototype's parameters, made together, and binds them
    // in order: the same code built the prototype's with the same kinds. The catalogue builds each one.
    std::size_t bound = 0;
    if (prototype != nullptr) {
        addCopiesOf(*prototype);
    }
    auto make = [this, prototype, &bound](auto build) -> TKVParam* {
        if (prototype != nullptr) {
            return params()[bound++];
        }
        return add(build());
    };
    auto integer = [&make](const char* name, int32_t initial, int32_t minValue, int32_t maxValue) {
        return static_cast<TKVParamInteger*>(
            make([&] { return new TKVParamInteger(name, initial, minValue, maxValue); }));
    };
    auto text = [&make](std::string_view name, const char* initial) {
        return static_cast<TKVParamText*>(make([&] { return new TKVParamText(std::string(name), initial); }));
    };
    auto boolean = [&make](const char* name, bool initial) {
        return static_cast<TKVParamBoolean*>(make([&] { return new TKVParamBoolean(name, initial); }));
    };
    auto floating = [&make](const char* name, float initial, float minValue, float maxValue) {
        return static_cast<TKVParamFloat*>(make([&] { return new TKVParamFloat(name, initial, minValue, maxValue); }));
    };
    auto array = [&make](const char* name, std::initializer_list<const char*> choices) {
        return static_cast<TKVParamArray*>(make([&] {
            auto* param = new TKVParamArray(name);
            param->editList()->lines.reserve(choices.size());
            for (const char* choice : choices) {
                param->addChoice(choice);
            }
            return param;
        }));
    };
    auto arrayOf = [&make](const char* name, const kova::StringList& choices) {
        return static_cast<TKVParamArray*>(make([&] {
            auto* param = new TKVParamArray(name);
            param->setList(&choices);
            return param;
        }));
    };

    id = integer("id", 0, 0, 2147483647);
    CameraUid = text("CameraUid", "");
    CameraName = text("CameraName", "");
    LocationName = text("LocationName", "");
    CameraAddress = text("CameraAddress", "");
    CameraType = arrayOf("CameraType", constants().cameraTypes);
    StoreMaxDiskUse = integer("StoreMaxDiskUse", 99999, 1, 99999);
    CameraPort = integer("CameraPort", 80, 1, 65536);
    CameraAdminName = text("CameraAdminName", "");
    CameraAdminPassword = text("CameraAdminPassword", "");
    CameraUseHttps = boolean("CameraUseHttps", false);
    CameraAngle = integer("CameraAngle", 0, 0, 359);
    CameraStream = integer("CameraStream", 1, 0, 65536);
    CameraFieldMode = boolean("CameraFieldMode", false);
    CameraDeinterlace = boolean("CameraDeinterlace", false);
    CameraRtpTimestamps = boolean("CameraRtpTimestamps", false);
    CameraDualStreaming = boolean("CameraDualStreaming", false);
    // The sixty preset names are the value, not the default: reset() empties the list.
    DomePresetList = static_cast<TKVParamText*>(make([] {
        auto* param = new TKVParamText("DomePresetList", "");
        param->setText(constants().presetNames);
        return param;
    }));
    HomePreset = integer("HomePreset", 1, 1, 256);
    ReverseControls = boolean("ReverseControls", false);
    MatrixType = arrayOf("MatrixType", constants().matrixTypes);
    MatrixAddress = integer("MatrixAddress", 1, 0, 256);
    PlavikArea1X1 = floating("PlavikArea1X1", 0.1f, 0.0f, 1.0f);
    PlavikArea1X2 = floating("PlavikArea1X2", 0.2f, 0.0f, 1.0f);
    PlavikArea1Y1 = floating("PlavikArea1Y1", 0.1f, 0.0f, 1.0f);
    PlavikArea1Y2 = floating("PlavikArea1Y2", 0.2f, 0.0f, 1.0f);
    HomePresetTimeout = integer("HomePresetTimeout", 1, 0, 60);
    PlavikActive = boolean("PlavikActive", false);
    MivelActive = boolean("MivelActive", false);
    BaudRate = array("BaudRate", {"2400", "4800", "9600", "19200", "38400"});
    CameraStreamPort = integer("CameraStreamPort", 80, 1, 65536);
    CameraRtspPort = integer("CameraRtspPort", 554, 1, 65536);
    CameraRtspClientType = array("CameraRtspClientType", {"ryx", "ffmpeg", "httpffmpeg"});
    CameraStreamProfile = text("CameraStreamProfile", "");
    QuiroLicense = text("QuiroLicense", "None");
    PartNumber = text("PartNumber", "");
    Codec = text("Codec", "H.264");
    PTZDeviceId = integer("PTZDeviceId", 0, -256, 2147483647);
    DomeOptions = text("DomeOptions", "");
    AudioEnabled = boolean("AudioEnabled", false);
    DomeTours = text("DomeTours", "");
    RTSPOverTCPEnabled = boolean("RTSPOverTCPEnabled", false);
    OnDemandStreaming = boolean("OnDemandStreaming", false);
    DeviceBrand = text("DeviceBrand", "-");
    DeviceModel = text("DeviceModel", "-");
    Stream1Record = boolean("Stream1Record", true);
    Stream1MulticastEnabled = boolean("Stream1MulticastEnabled", false);
    Stream1MulticastAddress = text("Stream1MulticastAddress", "");
    Stream1MulticastPort = integer("Stream1MulticastPort", 2, 2, 65536);
    Stream1MulticastType = text("Stream1MulticastType", "");
    Stream2Record = boolean("Stream2Record", false);
    Stream2MulticastEnabled = boolean("Stream2MulticastEnabled", false);
    Stream2MulticastAddress = text("Stream2MulticastAddress", "");
    Stream2MulticastPort = integer("Stream2MulticastPort", 2, 2, 65536);
    Stream2MulticastType = text("Stream2MulticastType", "");
    Stream2MaximumPanelWidth = integer("Stream2MaximumPanelWidth", 1920, 0, 65536);
    Stream2StreamProfile = text("Stream2StreamProfile", "");
    StreamUri = text("StreamUri", "");
    Stream2Uri = text("Stream2Uri", "");
    RegionCount = integer("RegionCount", 0, 0, 50);
    for (std::size_t i = 0; i < Region.size(); ++i) {
        Region[i] = text(constants().regionNames[i], "");
    }
    VcaActive = boolean("VcaActive", false);
    VcaShowAlarms = boolean("VcaShowAlarms", false);
    DewarpingEnabled = boolean("DewarpingEnabled", false);
    DewarpingAlgorithm = array("DewarpingAlgorithm", {"Ryx", "Panomorph"});
    DewarpingLensType = static_cast<TKVParamArray*>(make([] {
        auto* param = new TKVParamArray("DewarpingLensType");
        param->setList(&deviceLensDescriptions());
        return param;
    }));
    DewarpingLocation = text("DewarpingLocation", "Ceiling");
    DewarpingRadiusCompensation = integer("DewarpingRadiusCompensation", 0, -1000, 1000);
    DewarpingCenterOffsetX = integer("DewarpingCenterOffsetX", 0, -1000, 1000);
    DewarpingCenterOffsetY = integer("DewarpingCenterOffsetY", 0, -1000, 1000);
    DewarpingWidth = integer("DewarpingWidth", 2048, 1, 65535);
    DewarpingHeight = integer("DewarpingHeight", 2048, 1, 65535);
    DistortionCoefficient = floating("DistortionCoefficient", 0.0f, -0.0001f, 0.0f);
    PerspectiveCorrectionEnabled = boolean("PerspectiveCorrectionEnabled", false);
    PerspectiveCorrectionX1 = floating("PerspectiveCorrectionX1", 0.1f, 0.0f, 1.0f);
    PerspectiveCorrectionY1 = floating("PerspectiveCorrectionY1", 0.1f, 0.0f, 1.0f);
    PerspectiveCorrectionX2 = floating("PerspectiveCorrectionX2", 0.9f, 0.0f, 1.0f);
    PerspectiveCorrectionY2 = floating("PerspectiveCorrectionY2", 0.1f, 0.0f, 1.0f);
    PerspectiveCorrectionX3 = floating("PerspectiveCorrectionX3", 0.9f, 0.0f, 1.0f);
    PerspectiveCorrectionY3 = floating("PerspectiveCorrectionY3", 0.9f, 0.0f, 1.0f);
    PerspectiveCorrectionX4 = floating("PerspectiveCorrectionX4", 0.1f, 0.0f, 1.0f);
    PerspectiveCorrectionY4 = floating("PerspectiveCorrectionY4", 0.9f, 0.0f, 1.0f);
    PerspectiveCorrectionZoom = floating("PerspectiveCorrectionZoom", 1.0f, 1.0f, 2.0f);
    PerspectiveCorrectionFrameWidth = floating("PerspectiveCorrectionFrameWidth", 1.0f, 1.0f, 1000.0f);
    PerspectiveCorrectionFrameHeight = floating("PerspectiveCorrectionFrameHeight", 1.0f, 1.0f, 1000.0f);
    LastSelectedVca = text("LastSelectedVca", "");
    GeoMapEnabled = boolean("GeoMapEnabled", false);
    Latitude =
        static_cast<TKVParamDouble*>(make([] { return new TKVParamDouble("Latitude", defaultLatitude, -90, 90); }));
    Longitude =
        static_cast<TKVParamDouble*>(make([] { return new TKVParamDouble("Longitude", defaultLongitude, -180, 180); }));
    Orientation = integer("Orientation", 0, 0, 360);
    Icon = text("Icon", "camera");
    NorvoBayIds = text("NorvoBayIds", "");
    CameraRtpDataTimeout = integer("CameraRtpDataTimeout", 3000, 500, 30000);
    fastConnect = boolean("fastConnect", false);
    EventHost = text("EventHost", "");
    EventPort = text("EventPort", "");
    PresetType = array("PresetType", {"Device Presets", "Server Presets"});
    TimeoutAction = array("TimeoutAction", {"Home Preset", "Tour 1", "Tour 2", "Tour 3", "Tour 4", "Tour 5", "Tour 6"});
    ContinuousPTZPolling = boolean("ContinuousPTZPolling", false);
    PTZPollingInterval = integer("PTZPollingInterval", 1, 1, 99);
    DorskActive = boolean("DorskActive", false);
    SupportEdgeRecording = boolean("SupportEdgeRecording", false);
    OnvifEdgeActive = boolean("OnvifEdgeActive", false);
    OnvifEdgeTriggerTime = integer("OnvifEdgeTriggerTime", 0, 0, 120);
    OnvifEdgeSyncSpeed = floating("OnvifEdgeSyncSpeed", 1.0f, 0.5f, 100.0f);
    VCAStreamIndex = integer("VCAStreamIndex", 0, 0, 2147483647);
    Stream1Resolution = text("Stream1Resolution", "");
    Stream1ResolutionList = text("Stream1ResolutionList", "");
    Stream1Bandwidth = integer("Stream1Bandwidth", 0, 0, 0);
    Stream1BandwidthMin = integer("Stream1BandwidthMin", 0, 0, 0);
    Stream1BandwidthMax = integer("Stream1BandwidthMax", 0, 0, 0);
    Stream2Resolution = text("Stream2Resolution", "");
    Stream2ResolutionList = text("Stream2ResolutionList", "");
    Stream2Bandwidth = integer("Stream2Bandwidth", 0, 0, 0);
    Stream2BandwidthMin = integer("Stream2BandwidthMin", 0, 0, 0);
    Stream2BandwidthMax = integer("Stream2BandwidthMax", 0, 0, 0);
    Stream3Record = boolean("Stream3Record", false);
    Stream3MulticastEnabled = boolean("Stream3MulticastEnabled", false);
    Stream3MulticastAddress = text("Stream3MulticastAddress", "");
    Stream3MulticastPort = integer("Stream3MulticastPort", 2, 2, 65536);
    Stream3MulticastType = text("Stream3MulticastType", "");
    Stream3Resolution = text("Stream3Resolution", "");
    Stream3ResolutionList = text("Stream3ResolutionList", "");
    Stream3Bandwidth = integer("Stream3Bandwidth", 0, 0, 0);
    Stream3BandwidthMin = integer("Stream3BandwidthMin", 0, 0, 0);
    Stream3BandwidthMax = integer("Stream3BandwidthMax", 0, 0, 0);
    Stream3MaximumPanelWidth = integer("Stream3MaximumPanelWidth", 500, 0, 65536);
    Stream3StreamProfile = text("Stream3StreamProfile", "");
    Stream3Uri = text("Stream3Uri", "");
    StreamCount = integer("StreamCount", 2, 0, 2147483647);
    Stream1Framerate = text("Stream1Framerate", "");
    Stream1FramerateList = text("Stream1FramerateList", "");
    Stream2Framerate = text("Stream2Framerate", "");
    Stream2FramerateList = text("Stream2FramerateList", "");
    Stream3Framerate = text("Stream3Framerate", "");
    Stream3FramerateList = text("Stream3FramerateList", "");
    VideoSmoothing = boolean("VideoSmoothing", false);
    Stream1Path = text("Stream1Path", "");
    Stream2Path = text("Stream2Path", "");
    Stream3Path = text("Stream3Path", "");
    VideoDisplayBufferTime = integer("VideoDisplayBufferTime", 300, 0, 3000);
    EventVideoOnly = boolean("EventVideoOnly", false);
    OnvifEdgeAutoSync = boolean("OnvifEdgeAutoSync", false);
    CameraVCAEnabled = boolean("CameraVCAEnabled", false);
    Stream1GOV = integer("Stream1GOV", 0, 0, 0);
    Stream1Bitrate = integer("Stream1Bitrate", 0, 0, 0);
    Stream2GOV = integer("Stream2GOV", 0, 0, 0);
    Stream2Bitrate = integer("Stream2Bitrate", 0, 0, 0);
    Stream3GOV = integer("Stream3GOV", 0, 0, 0);
    Stream3Bitrate = integer("Stream3Bitrate", 0, 0, 0);
    Stream1Enabled = boolean("Stream1Enabled", true);
    Stream2Enabled = boolean("Stream2Enabled", true);
    Stream3Enabled = boolean("Stream3Enabled", true);
    Stream1GOVMin = integer("Stream1GOVMin", 0, 0, 0);
    Stream1GOVMax = integer("Stream1GOVMax", 0, 0, 0);
    Stream1BitrateMin = integer("Stream1BitrateMin", 0, 0, 0);
    Stream1BitrateMax = integer("Stream1BitrateMax", 0, 0, 0);
    Stream2GOVMin = integer("Stream2GOVMin", 0, 0, 0);
    Stream2GOVMax = integer("Stream2GOVMax", 0, 0, 0);
    Stream2BitrateMin = integer("Stream2BitrateMin", 0, 0, 0);
    Stream2BitrateMax = integer("Stream2BitrateMax", 0, 0, 0);
    Stream3GOVMin = integer("Stream3GOVMin", 0, 0, 0);
    Stream3GOVMax = integer("Stream3GOVMax", 0, 0, 0);
    Stream3BitrateMin = integer("Stream3BitrateMin", 0, 0, 0);
    Stream3BitrateMax = integer("Stream3BitrateMax", 0, 0, 0);
    EventUrl = text("EventUrl", "");
    RTSPOverHTTPSEnabled = boolean("RTSPOverHTTPSEnabled", false);
    OnvifTriggerOnConnectionlostOnly = boolean("OnvifTriggerOnConnectionlostOnly", false);
}

}  // namespace vms_common::kova_core
