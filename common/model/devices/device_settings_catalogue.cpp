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
// Both start coordinates must stay inside the ranges that Latitude and Longitude get in
// createParameters: -90 to 90 and -180 to 180.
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

// This list has an order of its own: the choice at position 1 here stands at position 27 in
// cameraTypeChoices, so a position taken from one list means nothing in the other.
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
// A forgotten comma between two literals joins them into one choice and shifts all that follow;
// the count then drops to 47 and the build stops. Two swapped choices keep the count and pass
// unnoticed.
static_assert(std::size(matrixTypeChoices) == 48);

// Process-wide texts, built once and shared by every record.
struct CatalogueConstants {
    std::string presetNames;  // "Preset 1,Preset 2,...,Preset 60"
    // Holds "Region1" to "Region50". createParameters indexes it by the size of Region, so that
    // array must not have more elements than this one; RegionCount has the same upper limit of 50.
    std::array<std::string, 50> regionNames;
    // The long choice lists: a record takes one copy of exact size of each, instead of growing its own
    // list choice by choice (a device list of a thousand cameras builds a thousand records).
    kova::StringList cameraTypes{std::vector<std::string>(std::begin(cameraTypeChoices), std::end(cameraTypeChoices))};
    kova::StringList matrixTypes{std::vector<std::string>(std::begin(matrixTypeChoices), std::end(matrixTypeChoices))};

    // The two choice lists are already filled by their member initializers when this body runs;
    // only the generated names are left to build.
    CatalogueConstants()
    {
        for (int i = 1; i <= 60; ++i) {
            // The comma goes in front of each name but the first, so the text neither starts nor
            // ends with one: 60 names and 59 commas, 590 characters in all.
            if (i > 1) {
                presetNames += ",";
            }
            presetNames += kova::format("Preset %d", i);
        }
        for (std::size_t i = 0; i < regionNames.size(); ++i) {
            // The names count from 1 and the array from 0: element 0 is "Region1" and element 49
            // is "Region50". A shift here would rename the keys under which the regions are
            // stored.
            regionNames[i] = kova::format("Region%zu", i + 1);
        }
    }
};

// The function-local static is built at the first call, and the language makes other threads wait
// until it is complete. After that it is only read, so callers need no lock.
const CatalogueConstants& constants()
{
    static const CatalogueConstants values;
    return values;
}

// Guards pendingLensDescriptions alone. The list that deviceLensDescriptions returns does not
// change after it is built and is read without this lock.
std::mutex lensMutex;
// Holds what setDeviceLensDescriptions received last. It is copied a single time, by the first
// call of deviceLensDescriptions.
std::vector<std::string> pendingLensDescriptions;

}  // namespace

// The first call fixes the list for the rest of the process. If two descriptions are set, this is
// called, and then three are set, it still returns the two. With nothing set before, the list
// stays empty.
const kova::StringList& deviceLensDescriptions()
{
    static const kova::StringList lenses = [] {
        // Taken only while the static is being built. A setter on another thread either finishes
        // before the copy or waits until after it, so the list never holds half of an update.
        std::lock_guard<std::mutex> guard(lensMutex);
        kova::StringList list;
        list.lines = pendingLensDescriptions;
        return list;
    }();
    return lenses;
}

// Replaces the whole pending list instead of adding to it. It has an effect only before the first
// call of deviceLensDescriptions, and thus before the first full build of the parameters.
void setDeviceLensDescriptions(const std::vector<std::string>& descriptions)
{
    std::lock_guard<std::mutex> guard(lensMutex);
    pendingLensDescriptions = descriptions;
}

// Without a prototype, every parameter is built here in catalogue order, and the position of each
// follows from how many were added before it. With a prototype, nothing below the early return
// runs. onFirstUse matters only in that second case.
void TDeviceSettings::createParameters(const TDeviceSettings* prototype, bool onFirstUse)
{
    // A copy of the catalogue takes copies of the prototype's parameters (made together, or each when it
    // is first reached); its members came from the prototype, bound to the same positions. The catalogue
    // builds each parameter and binds its member to it.
    if (prototype != nullptr) {
        if (onFirstUse) {
            addLazyCopiesOf(*prototype);
        } else {
            addCopiesOf(*prototype);
        }
        // Going on from here would append a second full set of parameters behind the copied ones
        // and bind the members to it.
        return;
    }
    // The bind must come before the add: size() is then the position the new parameter is about to
    // take. On an empty record id is bound to 0 and CameraUid to 1; in the opposite order each
    // member would point one place too far.
    auto make = [this](auto& member, auto* param) {
        member.bind(this, size());
        add(param);
    };
    // The order is initial value, minimum, maximum. All three have the same type, so swapped
    // arguments compile without complaint.
    auto integer = [&make](TKVMemberRef<TKVParamInteger>& member, const char* name, int32_t initial, int32_t minValue,
                           int32_t maxValue) { make(member, new TKVParamInteger(name, initial, minValue, maxValue)); };
    // The name is a view because it comes either from a literal or from a std::string in
    // regionNames. It is copied into a string at once, so the view need not outlive the call.
    auto text = [&make](TKVMemberRef<TKVParamText>& member, std::string_view name, const char* initial) {
        make(member, new TKVParamText(std::string(name), initial));
    };
    auto boolean = [&make](TKVMemberRef<TKVParamBoolean>& member, const char* name, bool initial) {
        make(member, new TKVParamBoolean(name, initial));
    };
    auto floating = [&make](TKVMemberRef<TKVParamFloat>& member, const char* name, float initial, float minValue,
                            float maxValue) { make(member, new TKVParamFloat(name, initial, minValue, maxValue)); };
    // For short lists written out at the call. No initial value is passed, so the parameter starts
    // with whatever selection a fresh TKVParamArray has.
    auto array = [&make](TKVMemberRef<TKVParamArray>& member, const char* name,
                         std::initializer_list<const char*> choices) {
        auto* param = new TKVParamArray(name);
        param->editList()->lines.reserve(choices.size());
        for (const char* choice : choices) {
            param->addChoice(choice);
        }
        make(member, param);
    };
    auto arrayOf = [&make](TKVMemberRef<TKVParamArray>& member, const char* name, const kova::StringList& choices) {
        auto* param = new TKVParamArray(name);
        param->setList(&choices);
        make(member, param);
    };

    // Inserting a parameter after this one would move CameraUid from position 1 to 2 and all later
    // ones by one, so a stored colon list would no longer match. The ini form goes by name
    // instead: after a rename, readFromIni skips the old key and the stored value is not taken
    // over.
    integer(id, "id", 0, 0, 2147483647);
    // Empty means that no uid has been given yet; loadDeviceIni calls createUidIfEmpty to fill it.
    text(CameraUid, "CameraUid", "");
    text(CameraName, "CameraName", "");
    text(LocationName, "LocationName", "");
    text(CameraAddress, "CameraAddress", "");
    // loadDeviceIni picks the ports of old files by the text of this choice, through
    // getCameraBrandId, so rewording a choice can change which ports such a file gets.
    arrayOf(CameraType, "CameraType", constants().cameraTypes);
    // The initial value is also the maximum, so a new record starts at the upper limit.
    integer(StoreMaxDiskUse, "StoreMaxDiskUse", 99999, 1, 99999);
    // For a file without a version, or with version "1.0", loadDeviceIni replaces this value and
    // mostly CameraStreamPort too, according to the camera type.
    integer(CameraPort, "CameraPort", 80, 1, 65536);
    // connectionKeys in the ini code repeats this name and those of the password, address and
    // ports as literals. A rename must be made there as well, or exportIniText no longer removes
    // the key.
    text(CameraAdminName, "CameraAdminName", "");
    text(CameraAdminPassword, "CameraAdminPassword", "");
    boolean(CameraUseHttps, "CameraUseHttps", false);
    integer(CameraAngle, "CameraAngle", 0, 0, 359);
    integer(CameraStream, "CameraStream", 1, 0, 65536);
    boolean(CameraFieldMode, "CameraFieldMode", false);
    boolean(CameraDeinterlace, "CameraDeinterlace", false);
    boolean(CameraRtpTimestamps, "CameraRtpTimestamps", false);
    boolean(CameraDualStreaming, "CameraDualStreaming", false);
    // The sixty preset names are the value, not the default: reset() empties the list.
    {
        auto* param = new TKVParamText("DomePresetList", "");
        param->setText(constants().presetNames);
        make(DomePresetList, param);
    }
    integer(HomePreset, "HomePreset", 1, 1, 256);
    boolean(ReverseControls, "ReverseControls", false);
    arrayOf(MatrixType, "MatrixType", constants().matrixTypes);
    integer(MatrixAddress, "MatrixAddress", 1, 0, 256);
    // These four run X1, X2, Y1, Y2, while the PerspectiveCorrection values below run point by
    // point as X1, Y1, X2, Y2. The start is a box from 0.1 to 0.2 on both axes.
    floating(PlavikArea1X1, "PlavikArea1X1", 0.1f, 0.0f, 1.0f);
    floating(PlavikArea1X2, "PlavikArea1X2", 0.2f, 0.0f, 1.0f);
    floating(PlavikArea1Y1, "PlavikArea1Y1", 0.1f, 0.0f, 1.0f);
    floating(PlavikArea1Y2, "PlavikArea1Y2", 0.2f, 0.0f, 1.0f);
    integer(HomePresetTimeout, "HomePresetTimeout", 1, 0, 60);
    boolean(PlavikActive, "PlavikActive", false);
    boolean(MivelActive, "MivelActive", false);
    array(BaudRate, "BaudRate", {"2400", "4800", "9600", "19200", "38400"});
    integer(CameraStreamPort, "CameraStreamPort", 80, 1, 65536);
    integer(CameraRtspPort, "CameraRtspPort", 554, 1, 65536);
    array(CameraRtspClientType, "CameraRtspClientType", {"ryx", "ffmpeg", "httpffmpeg"});
    text(CameraStreamProfile, "CameraStreamProfile", "");
    // An unset text is not always empty: it is "None" here and "-" for DeviceBrand and
    // DeviceModel, so a test for empty does not find them.
    text(QuiroLicense, "QuiroLicense", "None");
    text(PartNumber, "PartNumber", "");
    text(Codec, "Codec", "H.264");
    // Values down to -256 are within the range, so a negative number is not a sign of an unset id.
    integer(PTZDeviceId, "PTZDeviceId", 0, -256, 2147483647);
    text(DomeOptions, "DomeOptions", "");
    boolean(AudioEnabled, "AudioEnabled", false);
    text(DomeTours, "DomeTours", "");
    boolean(RTSPOverTCPEnabled, "RTSPOverTCPEnabled", false);
    boolean(OnDemandStreaming, "OnDemandStreaming", false);
    text(DeviceBrand, "DeviceBrand", "-");
    text(DeviceModel, "DeviceModel", "-");
    // Of the three streams, only this one starts with recording on.
    boolean(Stream1Record, "Stream1Record", true);
    boolean(Stream1MulticastEnabled, "Stream1MulticastEnabled", false);
    text(Stream1MulticastAddress, "Stream1MulticastAddress", "");
    integer(Stream1MulticastPort, "Stream1MulticastPort", 2, 2, 65536);
    text(Stream1MulticastType, "Stream1MulticastType", "");
    boolean(Stream2Record, "Stream2Record", false);
    boolean(Stream2MulticastEnabled, "Stream2MulticastEnabled", false);
    text(Stream2MulticastAddress, "Stream2MulticastAddress", "");
    integer(Stream2MulticastPort, "Stream2MulticastPort", 2, 2, 65536);
    text(Stream2MulticastType, "Stream2MulticastType", "");
    integer(Stream2MaximumPanelWidth, "Stream2MaximumPanelWidth", 1920, 0, 65536);
    text(Stream2StreamProfile, "Stream2StreamProfile", "");
    text(StreamUri, "StreamUri", "");
    text(Stream2Uri, "Stream2Uri", "");
    // The count is a value apart from the entries: all Region parameters exist even while it is 0.
    integer(RegionCount, "RegionCount", 0, 0, 50);
    // Each element takes one position directly after RegionCount, so changing the length of Region
    // moves every parameter below.
    for (std::size_t i = 0; i < Region.size(); ++i) {
        text(Region[i], constants().regionNames[i], "");
    }
    boolean(VcaActive, "VcaActive", false);
    boolean(VcaShowAlarms, "VcaShowAlarms", false);
    boolean(DewarpingEnabled, "DewarpingEnabled", false);
    array(DewarpingAlgorithm, "DewarpingAlgorithm", {"Ryx", "Panomorph"});
    {
        auto* param = new TKVParamArray("DewarpingLensType");
        // Unless deviceLensDescriptions was called earlier, this call fixes the lens list, so the
        // descriptions must be set before the first record is built without a prototype.
        param->setList(&deviceLensDescriptions());
        make(DewarpingLensType, param);
    }
    text(DewarpingLocation, "DewarpingLocation", "Ceiling");
    integer(DewarpingRadiusCompensation, "DewarpingRadiusCompensation", 0, -1000, 1000);
    integer(DewarpingCenterOffsetX, "DewarpingCenterOffsetX", 0, -1000, 1000);
    integer(DewarpingCenterOffsetY, "DewarpingCenterOffsetY", 0, -1000, 1000);
    integer(DewarpingWidth, "DewarpingWidth", 2048, 1, 65535);
    integer(DewarpingHeight, "DewarpingHeight", 2048, 1, 65535);
    // The initial 0 is the upper limit; only zero and very small negative values are in range.
    floating(DistortionCoefficient, "DistortionCoefficient", 0.0f, -0.0001f, 0.0f);
    boolean(PerspectiveCorrectionEnabled, "PerspectiveCorrectionEnabled", false);
    // The four points start at (0.1, 0.1), (0.9, 0.1), (0.9, 0.9) and (0.1, 0.9), which goes round
    // the rectangle rather than row by row.
    floating(PerspectiveCorrectionX1, "PerspectiveCorrectionX1", 0.1f, 0.0f, 1.0f);
    floating(PerspectiveCorrectionY1, "PerspectiveCorrectionY1", 0.1f, 0.0f, 1.0f);
    floating(PerspectiveCorrectionX2, "PerspectiveCorrectionX2", 0.9f, 0.0f, 1.0f);
    floating(PerspectiveCorrectionY2, "PerspectiveCorrectionY2", 0.1f, 0.0f, 1.0f);
    floating(PerspectiveCorrectionX3, "PerspectiveCorrectionX3", 0.9f, 0.0f, 1.0f);
    floating(PerspectiveCorrectionY3, "PerspectiveCorrectionY3", 0.9f, 0.0f, 1.0f);
    floating(PerspectiveCorrectionX4, "PerspectiveCorrectionX4", 0.1f, 0.0f, 1.0f);
    floating(PerspectiveCorrectionY4, "PerspectiveCorrectionY4", 0.9f, 0.0f, 1.0f);
    floating(PerspectiveCorrectionZoom, "PerspectiveCorrectionZoom", 1.0f, 1.0f, 2.0f);
    floating(PerspectiveCorrectionFrameWidth, "PerspectiveCorrectionFrameWidth", 1.0f, 1.0f, 1000.0f);
    floating(PerspectiveCorrectionFrameHeight, "PerspectiveCorrectionFrameHeight", 1.0f, 1.0f, 1000.0f);
    text(LastSelectedVca, "LastSelectedVca", "");
    boolean(GeoMapEnabled, "GeoMapEnabled", false);
    // Made directly, as a double, because the floating helper stores a float. Above 128 degrees a
    // float moves in steps of about 0.000015 degrees, which is roughly 1.7 metres at the equator.
    make(Latitude, new TKVParamDouble("Latitude", defaultLatitude, -90, 90));
    make(Longitude, new TKVParamDouble("Longitude", defaultLongitude, -180, 180));
    // Unlike CameraAngle, which ends at 359, this range includes 360, so 0 and 360 can both occur.
    integer(Orientation, "Orientation", 0, 0, 360);
    text(Icon, "Icon", "camera");
    text(NorvoBayIds, "NorvoBayIds", "");
    integer(CameraRtpDataTimeout, "CameraRtpDataTimeout", 3000, 500, 30000);
    boolean(fastConnect, "fastConnect", false);
    text(EventHost, "EventHost", "");
    // Kept as text so that empty can mean not set: loadDeviceIni fills in "5656" for one camera
    // type only when it finds this empty.
    text(EventPort, "EventPort", "");
    array(PresetType, "PresetType", {"Device Presets", "Server Presets"});
    array(TimeoutAction, "TimeoutAction", {"Home Preset", "Tour 1", "Tour 2", "Tour 3", "Tour 4", "Tour 5", "Tour 6"});
    boolean(ContinuousPTZPolling, "ContinuousPTZPolling", false);
    integer(PTZPollingInterval, "PTZPollingInterval", 1, 1, 99);
    boolean(DorskActive, "DorskActive", false);
    boolean(SupportEdgeRecording, "SupportEdgeRecording", false);
    boolean(OnvifEdgeActive, "OnvifEdgeActive", false);
    integer(OnvifEdgeTriggerTime, "OnvifEdgeTriggerTime", 0, 0, 120);
    floating(OnvifEdgeSyncSpeed, "OnvifEdgeSyncSpeed", 1.0f, 0.5f, 100.0f);
    integer(VCAStreamIndex, "VCAStreamIndex", 0, 0, 2147483647);
    text(Stream1Resolution, "Stream1Resolution", "");
    text(Stream1ResolutionList, "Stream1ResolutionList", "");
    integer(Stream1Bandwidth, "Stream1Bandwidth", 0, 0, 0);
    integer(Stream1BandwidthMin, "Stream1BandwidthMin", 0, 0, 0);
    integer(Stream1BandwidthMax, "Stream1BandwidthMax", 0, 0, 0);
    text(Stream2Resolution, "Stream2Resolution", "");
    text(Stream2ResolutionList, "Stream2ResolutionList", "");
    integer(Stream2Bandwidth, "Stream2Bandwidth", 0, 0, 0);
    integer(Stream2BandwidthMin, "Stream2BandwidthMin", 0, 0, 0);
    integer(Stream2BandwidthMax, "Stream2BandwidthMax", 0, 0, 0);
    // The parameters of one stream do not lie together, and the distance between streams varies:
    // Stream2Record is 5 positions after Stream1Record, but Stream2GOV is 2 after Stream1GOV.
    // Reach them through their members, not by a computed offset.
    boolean(Stream3Record, "Stream3Record", false);
    boolean(Stream3MulticastEnabled, "Stream3MulticastEnabled", false);
    text(Stream3MulticastAddress, "Stream3MulticastAddress", "");
    integer(Stream3MulticastPort, "Stream3MulticastPort", 2, 2, 65536);
    text(Stream3MulticastType, "Stream3MulticastType", "");
    text(Stream3Resolution, "Stream3Resolution", "");
    text(Stream3ResolutionList, "Stream3ResolutionList", "");
    integer(Stream3Bandwidth, "Stream3Bandwidth", 0, 0, 0);
    integer(Stream3BandwidthMin, "Stream3BandwidthMin", 0, 0, 0);
    integer(Stream3BandwidthMax, "Stream3BandwidthMax", 0, 0, 0);
    integer(Stream3MaximumPanelWidth, "Stream3MaximumPanelWidth", 500, 0, 65536);
    text(Stream3StreamProfile, "Stream3StreamProfile", "");
    text(Stream3Uri, "Stream3Uri", "");
    integer(StreamCount, "StreamCount", 2, 0, 2147483647);
    text(Stream1Framerate, "Stream1Framerate", "");
    text(Stream1FramerateList, "Stream1FramerateList", "");
    text(Stream2Framerate, "Stream2Framerate", "");
    text(Stream2FramerateList, "Stream2FramerateList", "");
    text(Stream3Framerate, "Stream3Framerate", "");
    text(Stream3FramerateList, "Stream3FramerateList", "");
    boolean(VideoSmoothing, "VideoSmoothing", false);
    text(Stream1Path, "Stream1Path", "");
    text(Stream2Path, "Stream2Path", "");
    text(Stream3Path, "Stream3Path", "");
    integer(VideoDisplayBufferTime, "VideoDisplayBufferTime", 300, 0, 3000);
    boolean(EventVideoOnly, "EventVideoOnly", false);
    boolean(OnvifEdgeAutoSync, "OnvifEdgeAutoSync", false);
    boolean(CameraVCAEnabled, "CameraVCAEnabled", false);
    integer(Stream1GOV, "Stream1GOV", 0, 0, 0);
    integer(Stream1Bitrate, "Stream1Bitrate", 0, 0, 0);
    integer(Stream2GOV, "Stream2GOV", 0, 0, 0);
    integer(Stream2Bitrate, "Stream2Bitrate", 0, 0, 0);
    integer(Stream3GOV, "Stream3GOV", 0, 0, 0);
    integer(Stream3Bitrate, "Stream3Bitrate", 0, 0, 0);
    // All three streams start enabled although StreamCount starts at 2, so this flag does not tell
    // how many streams a device has.
    boolean(Stream1Enabled, "Stream1Enabled", true);
    boolean(Stream2Enabled, "Stream2Enabled", true);
    boolean(Stream3Enabled, "Stream3Enabled", true);
    integer(Stream1GOVMin, "Stream1GOVMin", 0, 0, 0);
    integer(Stream1GOVMax, "Stream1GOVMax", 0, 0, 0);
    integer(Stream1BitrateMin, "Stream1BitrateMin", 0, 0, 0);
    integer(Stream1BitrateMax, "Stream1BitrateMax", 0, 0, 0);
    integer(Stream2GOVMin, "Stream2GOVMin", 0, 0, 0);
    integer(Stream2GOVMax, "Stream2GOVMax", 0, 0, 0);
    integer(Stream2BitrateMin, "Stream2BitrateMin", 0, 0, 0);
    integer(Stream2BitrateMax, "Stream2BitrateMax", 0, 0, 0);
    integer(Stream3GOVMin, "Stream3GOVMin", 0, 0, 0);
    integer(Stream3GOVMax, "Stream3GOVMax", 0, 0, 0);
    integer(Stream3BitrateMin, "Stream3BitrateMin", 0, 0, 0);
    integer(Stream3BitrateMax, "Stream3BitrateMax", 0, 0, 0);
    text(EventUrl, "EventUrl", "");
    boolean(RTSPOverHTTPSEnabled, "RTSPOverHTTPSEnabled", false);
    // A new parameter added after this one leaves all existing positions as they are.
    boolean(OnvifTriggerOnConnectionlostOnly, "OnvifTriggerOnConnectionlostOnly", false);
}

}  // namespace vms_common::kova_core
