// The settings record of one camera or other device (encoder input, I/O or serial device, viewer,
// server pseudo-device) as the client knows it from the recording server that owns it.
//
// It is a parameter set of 217 typed parameters in a fixed order. The order is a wire format: the colon
// list exchanged with the recording server holds the values by position only, and every text form and the
// device ini list the parameters in this order. Each parameter is also reachable through a typed member
// named exactly like the parameter, which reads like a pointer to it:
//
//   vms_common::kova_core::TDeviceSettings camera;
//   camera.CameraName->setText("Gate");
//   camera.CameraPort->setValue(70000);        // clamped to 65536
//   std::string list = camera.toColonList();   // 217 values joined by ":"
//
// A record holds copies only of the parameters that were reached: the others read as the catalogue's
// (the initial values), so a record of a device list, whose text names a few of them, costs those few.
// The record's own readers and writers (the texts, the ini, the stream records) read a parameter not yet
// copied without copying it; reaching one through its member, item() or a whole-set operation copies it.
//
// Threads: `lock` guards the parameter values. Readers on other threads take it shared while they read or
// copy the record; writers take it exclusively. The record takes it itself only in fromColonList and in the
// privacy-mask writers. Stream records and the plain members are touched by one thread at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/model/devices/privacy_mask_settings.h"
#include "common/model/param/param_settings.h"

namespace kova {
class TIniFile;
class TReadWriteLock;
}  // namespace kova

namespace pugi {
class xml_node;
}

namespace vms_common::kova_core {

class TDatabaseImageList;

// Summary of one of the device's three streams, kept in step with the stream parameters.
struct TDeviceStreamInfo {
    bool enabled = true;
    bool record = false;
    bool multicastEnabled = false;
    int32_t maximumPanelWidth = 0;
    uint16_t multicastPort = 2;
    std::string multicastAddress;
    std::string streamProfile;
    std::string multicastType = "MulticastTypeRTSPAuto";
    bool isVcaStream = false;
    std::string resolution;
    std::string resolutionList;
    int32_t bandwidth = 0;
    int32_t bandwidthMin = 0;
    int32_t bandwidthMax = 0;
    std::string framerate;
    std::string framerateList;
    int32_t govMin = -1;
    int32_t govMax = -1;
    int32_t gov = 0;
    int32_t bitrateMin = -1;
    int32_t bitrateMax = -1;
    int32_t bitrate = 0;
    std::string path;
};

// Number of parameters of every device record.
constexpr int32_t deviceParameterCount = 217;
// Stands for ":" inside a value of the colon list.
constexpr const char* colonEscapeToken = "1234$$$$4321";
// Format version written into the device ini.
constexpr const char* deviceIniVersion = "2.0";

// The lens descriptions offered as the choices of "DewarpingLensType", in the lens library's order;
// empty while no lens library is present. Read once, at the first device record.
const kova::StringList& deviceLensDescriptions();
// Gives the lens descriptions of the lens library. Only the first call before the first device record
// counts; the media engine calls it at start when the library is present.
void setDeviceLensDescriptions(const std::vector<std::string>& descriptions);

// The typed members of a device record, one per parameter in catalogue order (the parameters are the
// record's set's, made on first use). A record takes them as one copy of the catalogue's.
struct TDeviceParameters {
    param::TKVMemberRef<param::TKVParamInteger> id;
    param::TKVMemberRef<param::TKVParamText> CameraUid;
    param::TKVMemberRef<param::TKVParamText> CameraName;
    param::TKVMemberRef<param::TKVParamText> LocationName;
    param::TKVMemberRef<param::TKVParamText> CameraAddress;
    param::TKVMemberRef<param::TKVParamArray> CameraType;
    param::TKVMemberRef<param::TKVParamInteger> StoreMaxDiskUse;
    param::TKVMemberRef<param::TKVParamInteger> CameraPort;
    param::TKVMemberRef<param::TKVParamText> CameraAdminName;
    param::TKVMemberRef<param::TKVParamText> CameraAdminPassword;
    param::TKVMemberRef<param::TKVParamBoolean> CameraUseHttps;
    param::TKVMemberRef<param::TKVParamInteger> CameraAngle;
    param::TKVMemberRef<param::TKVParamInteger> CameraStream;
    param::TKVMemberRef<param::TKVParamBoolean> CameraFieldMode;
    param::TKVMemberRef<param::TKVParamBoolean> CameraDeinterlace;
    param::TKVMemberRef<param::TKVParamBoolean> CameraRtpTimestamps;
    param::TKVMemberRef<param::TKVParamBoolean> CameraDualStreaming;
    param::TKVMemberRef<param::TKVParamText> DomePresetList;
    param::TKVMemberRef<param::TKVParamInteger> HomePreset;
    param::TKVMemberRef<param::TKVParamBoolean> ReverseControls;
    param::TKVMemberRef<param::TKVParamArray> MatrixType;
    param::TKVMemberRef<param::TKVParamInteger> MatrixAddress;
    param::TKVMemberRef<param::TKVParamFloat> PlavikArea1X1;
    param::TKVMemberRef<param::TKVParamFloat> PlavikArea1X2;
    param::TKVMemberRef<param::TKVParamFloat> PlavikArea1Y1;
    param::TKVMemberRef<param::TKVParamFloat> PlavikArea1Y2;
    param::TKVMemberRef<param::TKVParamInteger> HomePresetTimeout;
    param::TKVMemberRef<param::TKVParamBoolean> PlavikActive;
    param::TKVMemberRef<param::TKVParamBoolean> MivelActive;
    param::TKVMemberRef<param::TKVParamArray> BaudRate;
    param::TKVMemberRef<param::TKVParamInteger> CameraStreamPort;
    param::TKVMemberRef<param::TKVParamInteger> CameraRtspPort;
    param::TKVMemberRef<param::TKVParamArray> CameraRtspClientType;
    param::TKVMemberRef<param::TKVParamText> CameraStreamProfile;
    param::TKVMemberRef<param::TKVParamText> QuiroLicense;
    param::TKVMemberRef<param::TKVParamText> PartNumber;
    param::TKVMemberRef<param::TKVParamText> Codec;
    param::TKVMemberRef<param::TKVParamInteger> PTZDeviceId;
    param::TKVMemberRef<param::TKVParamText> DomeOptions;
    param::TKVMemberRef<param::TKVParamBoolean> AudioEnabled;
    param::TKVMemberRef<param::TKVParamText> DomeTours;
    param::TKVMemberRef<param::TKVParamBoolean> RTSPOverTCPEnabled;
    param::TKVMemberRef<param::TKVParamBoolean> OnDemandStreaming;
    param::TKVMemberRef<param::TKVParamText> DeviceBrand;
    param::TKVMemberRef<param::TKVParamText> DeviceModel;
    param::TKVMemberRef<param::TKVParamBoolean> Stream1Record;
    param::TKVMemberRef<param::TKVParamBoolean> Stream1MulticastEnabled;
    param::TKVMemberRef<param::TKVParamText> Stream1MulticastAddress;
    param::TKVMemberRef<param::TKVParamInteger> Stream1MulticastPort;
    param::TKVMemberRef<param::TKVParamText> Stream1MulticastType;
    param::TKVMemberRef<param::TKVParamBoolean> Stream2Record;
    param::TKVMemberRef<param::TKVParamBoolean> Stream2MulticastEnabled;
    param::TKVMemberRef<param::TKVParamText> Stream2MulticastAddress;
    param::TKVMemberRef<param::TKVParamInteger> Stream2MulticastPort;
    param::TKVMemberRef<param::TKVParamText> Stream2MulticastType;
    param::TKVMemberRef<param::TKVParamInteger> Stream2MaximumPanelWidth;
    param::TKVMemberRef<param::TKVParamText> Stream2StreamProfile;
    param::TKVMemberRef<param::TKVParamText> StreamUri;
    param::TKVMemberRef<param::TKVParamText> Stream2Uri;
    param::TKVMemberRef<param::TKVParamInteger> RegionCount;
    // "Region1" to "Region50"; Region[0] is "Region1".
    std::array<param::TKVMemberRef<param::TKVParamText>, 50> Region;
    param::TKVMemberRef<param::TKVParamBoolean> VcaActive;
    param::TKVMemberRef<param::TKVParamBoolean> VcaShowAlarms;
    param::TKVMemberRef<param::TKVParamBoolean> DewarpingEnabled;
    param::TKVMemberRef<param::TKVParamArray> DewarpingAlgorithm;
    param::TKVMemberRef<param::TKVParamArray> DewarpingLensType;
    param::TKVMemberRef<param::TKVParamText> DewarpingLocation;
    param::TKVMemberRef<param::TKVParamInteger> DewarpingRadiusCompensation;
    param::TKVMemberRef<param::TKVParamInteger> DewarpingCenterOffsetX;
    param::TKVMemberRef<param::TKVParamInteger> DewarpingCenterOffsetY;
    param::TKVMemberRef<param::TKVParamInteger> DewarpingWidth;
    param::TKVMemberRef<param::TKVParamInteger> DewarpingHeight;
    param::TKVMemberRef<param::TKVParamFloat> DistortionCoefficient;
    param::TKVMemberRef<param::TKVParamBoolean> PerspectiveCorrectionEnabled;
    param::TKVMemberRef<param::TKVParamFloat> PerspectiveCorrectionX1;
    param::TKVMemberRef<param::TKVParamFloat> PerspectiveCorrectionY1;
    param::TKVMemberRef<param::TKVParamFloat> PerspectiveCorrectionX2;
    param::TKVMemberRef<param::TKVParamFloat> PerspectiveCorrectionY2;
    param::TKVMemberRef<param::TKVParamFloat> PerspectiveCorrectionX3;
    param::TKVMemberRef<param::TKVParamFloat> PerspectiveCorrectionY3;
    param::TKVMemberRef<param::TKVParamFloat> PerspectiveCorrectionX4;
    param::TKVMemberRef<param::TKVParamFloat> PerspectiveCorrectionY4;
    param::TKVMemberRef<param::TKVParamFloat> PerspectiveCorrectionZoom;
    param::TKVMemberRef<param::TKVParamFloat> PerspectiveCorrectionFrameWidth;
    param::TKVMemberRef<param::TKVParamFloat> PerspectiveCorrectionFrameHeight;
    param::TKVMemberRef<param::TKVParamText> LastSelectedVca;
    param::TKVMemberRef<param::TKVParamBoolean> GeoMapEnabled;
    param::TKVMemberRef<param::TKVParamDouble> Latitude;
    param::TKVMemberRef<param::TKVParamDouble> Longitude;
    param::TKVMemberRef<param::TKVParamInteger> Orientation;
    param::TKVMemberRef<param::TKVParamText> Icon;
    param::TKVMemberRef<param::TKVParamText> NorvoBayIds;
    param::TKVMemberRef<param::TKVParamInteger> CameraRtpDataTimeout;
    param::TKVMemberRef<param::TKVParamBoolean> fastConnect;
    param::TKVMemberRef<param::TKVParamText> EventHost;
    param::TKVMemberRef<param::TKVParamText> EventPort;
    param::TKVMemberRef<param::TKVParamArray> PresetType;
    param::TKVMemberRef<param::TKVParamArray> TimeoutAction;
    param::TKVMemberRef<param::TKVParamBoolean> ContinuousPTZPolling;
    param::TKVMemberRef<param::TKVParamInteger> PTZPollingInterval;
    param::TKVMemberRef<param::TKVParamBoolean> DorskActive;
    param::TKVMemberRef<param::TKVParamBoolean> SupportEdgeRecording;
    param::TKVMemberRef<param::TKVParamBoolean> OnvifEdgeActive;
    param::TKVMemberRef<param::TKVParamInteger> OnvifEdgeTriggerTime;
    param::TKVMemberRef<param::TKVParamFloat> OnvifEdgeSyncSpeed;
    param::TKVMemberRef<param::TKVParamInteger> VCAStreamIndex;
    param::TKVMemberRef<param::TKVParamText> Stream1Resolution;
    param::TKVMemberRef<param::TKVParamText> Stream1ResolutionList;
    param::TKVMemberRef<param::TKVParamInteger> Stream1Bandwidth;
    param::TKVMemberRef<param::TKVParamInteger> Stream1BandwidthMin;
    param::TKVMemberRef<param::TKVParamInteger> Stream1BandwidthMax;
    param::TKVMemberRef<param::TKVParamText> Stream2Resolution;
    param::TKVMemberRef<param::TKVParamText> Stream2ResolutionList;
    param::TKVMemberRef<param::TKVParamInteger> Stream2Bandwidth;
    param::TKVMemberRef<param::TKVParamInteger> Stream2BandwidthMin;
    param::TKVMemberRef<param::TKVParamInteger> Stream2BandwidthMax;
    param::TKVMemberRef<param::TKVParamBoolean> Stream3Record;
    param::TKVMemberRef<param::TKVParamBoolean> Stream3MulticastEnabled;
    param::TKVMemberRef<param::TKVParamText> Stream3MulticastAddress;
    param::TKVMemberRef<param::TKVParamInteger> Stream3MulticastPort;
    param::TKVMemberRef<param::TKVParamText> Stream3MulticastType;
    param::TKVMemberRef<param::TKVParamText> Stream3Resolution;
    param::TKVMemberRef<param::TKVParamText> Stream3ResolutionList;
    param::TKVMemberRef<param::TKVParamInteger> Stream3Bandwidth;
    param::TKVMemberRef<param::TKVParamInteger> Stream3BandwidthMin;
    param::TKVMemberRef<param::TKVParamInteger> Stream3BandwidthMax;
    param::TKVMemberRef<param::TKVParamInteger> Stream3MaximumPanelWidth;
    param::TKVMemberRef<param::TKVParamText> Stream3StreamProfile;
    param::TKVMemberRef<param::TKVParamText> Stream3Uri;
    param::TKVMemberRef<param::TKVParamInteger> StreamCount;
    param::TKVMemberRef<param::TKVParamText> Stream1Framerate;
    param::TKVMemberRef<param::TKVParamText> Stream1FramerateList;
    param::TKVMemberRef<param::TKVParamText> Stream2Framerate;
    param::TKVMemberRef<param::TKVParamText> Stream2FramerateList;
    param::TKVMemberRef<param::TKVParamText> Stream3Framerate;
    param::TKVMemberRef<param::TKVParamText> Stream3FramerateList;
    param::TKVMemberRef<param::TKVParamBoolean> VideoSmoothing;
    param::TKVMemberRef<param::TKVParamText> Stream1Path;
    param::TKVMemberRef<param::TKVParamText> Stream2Path;
    param::TKVMemberRef<param::TKVParamText> Stream3Path;
    param::TKVMemberRef<param::TKVParamInteger> VideoDisplayBufferTime;
    param::TKVMemberRef<param::TKVParamBoolean> EventVideoOnly;
    param::TKVMemberRef<param::TKVParamBoolean> OnvifEdgeAutoSync;
    param::TKVMemberRef<param::TKVParamBoolean> CameraVCAEnabled;
    param::TKVMemberRef<param::TKVParamInteger> Stream1GOV;
    param::TKVMemberRef<param::TKVParamInteger> Stream1Bitrate;
    param::TKVMemberRef<param::TKVParamInteger> Stream2GOV;
    param::TKVMemberRef<param::TKVParamInteger> Stream2Bitrate;
    param::TKVMemberRef<param::TKVParamInteger> Stream3GOV;
    param::TKVMemberRef<param::TKVParamInteger> Stream3Bitrate;
    param::TKVMemberRef<param::TKVParamBoolean> Stream1Enabled;
    param::TKVMemberRef<param::TKVParamBoolean> Stream2Enabled;
    param::TKVMemberRef<param::TKVParamBoolean> Stream3Enabled;
    param::TKVMemberRef<param::TKVParamInteger> Stream1GOVMin;
    param::TKVMemberRef<param::TKVParamInteger> Stream1GOVMax;
    param::TKVMemberRef<param::TKVParamInteger> Stream1BitrateMin;
    param::TKVMemberRef<param::TKVParamInteger> Stream1BitrateMax;
    param::TKVMemberRef<param::TKVParamInteger> Stream2GOVMin;
    param::TKVMemberRef<param::TKVParamInteger> Stream2GOVMax;
    param::TKVMemberRef<param::TKVParamInteger> Stream2BitrateMin;
    param::TKVMemberRef<param::TKVParamInteger> Stream2BitrateMax;
    param::TKVMemberRef<param::TKVParamInteger> Stream3GOVMin;
    param::TKVMemberRef<param::TKVParamInteger> Stream3GOVMax;
    param::TKVMemberRef<param::TKVParamInteger> Stream3BitrateMin;
    param::TKVMemberRef<param::TKVParamInteger> Stream3BitrateMax;
    param::TKVMemberRef<param::TKVParamText> EventUrl;
    param::TKVMemberRef<param::TKVParamBoolean> RTSPOverHTTPSEnabled;
    param::TKVMemberRef<param::TKVParamBoolean> OnvifTriggerOnConnectionlostOnly;
};

class TDeviceSettings : public param::TKVSettings, public TDeviceParameters {
public:
    // Every parameter of the catalogue with its initial value, range and choices, each marked modified.
    TDeviceSettings();
    // A default record, then copyFrom(other).
    TDeviceSettings(const TDeviceSettings& other);
    TDeviceSettings& operator=(const TDeviceSettings& other) = delete;
    ~TDeviceSettings() override;
    // A device list's records and their copies come and go by the thousand: a record of this class (not of
    // a larger derived one) lives in a block of a pool (common/base/memory/slab_block_pool.h).
    static void* operator new(std::size_t size);
    static void operator delete(void* record, std::size_t size) noexcept;

    // ---- Copy and comparison

    // Takes the other's server id, folder, parameter values (by position, through the parameters'
    // setters), stored images (copies, under this list's write lock and the other's read lock, taken in
    // that order), privacy-mask settings, second base flag and stream records. isNew, sourceId and
    // secondaryLabel stay.
    void copyFrom(const TDeviceSettings& other);
    // Same server id, folder, parameter count, parameter texts by position and second base flag.
    bool isEqual(const TDeviceSettings& other) const;
    // Same server id and folder, and every parameter that the other also has (by name) has the same text.
    bool isEqualByName(const TDeviceSettings& other) const;
    // Sets the change flag of every parameter.
    void setAllModified(bool modified);

    // ---- Stream records

    // Copies the stream parameters into the three stream records.
    void updateStreamInfo();
    // A copy of record index (0 to 2); for a larger index a record with the initial values.
    TDeviceStreamInfo getStreamInfo(unsigned index) const;
    // The three "StreamNResolutionList" texts split at ",".
    std::vector<kova::StringList> resolutionLists() const;
    // The three "StreamNFramerateList" texts split at ",".
    std::vector<kova::StringList> framerateLists() const;
    // Stream1Record := record, Stream2Record := !record, and the same in records 0 and 1.
    void setRecordOnStream1(bool record);
    // CameraDualStreaming := dual; without dual streaming stream 1 records and is the analysis stream.
    void setDualStreaming(bool dual);
    // VCAStreamIndex := index (clamped); record i is the analysis stream when index equals i.
    void setVcaStreamIndex(int32_t index);
    // 0 without dual streaming; otherwise the first stream (0 to 2) that records, else 0.
    int32_t recordingStream() const;

    // Paired setters: each sets its parameter (clamping, change flag) and the field of its stream record.
    void setStream1Enabled(bool value);
    void setStream2Enabled(bool value);
    void setStream3Enabled(bool value);
    void setStream1MulticastEnabled(bool value);
    void setStream2MulticastEnabled(bool value);
    void setStream3MulticastEnabled(bool value);
    void setStream2MaximumPanelWidth(int32_t value);
    void setStream1MulticastPort(uint16_t value);
    void setStream2MulticastPort(uint16_t value);
    void setStream3MulticastPort(uint16_t value);
    void setStream1MulticastAddress(const std::string& value);
    void setStream2MulticastAddress(const std::string& value);
    void setStream3MulticastAddress(const std::string& value);
    void setStream1Resolution(const std::string& value);
    void setStream2Resolution(const std::string& value);
    void setStream3Resolution(const std::string& value);
    void setStream1ResolutionList(const std::string& value);
    void setStream2ResolutionList(const std::string& value);
    void setStream3ResolutionList(const std::string& value);
    void setStream1Bandwidth(int32_t value);
    void setStream2Bandwidth(int32_t value);
    void setStream3Bandwidth(int32_t value);
    void setStream1BandwidthMin(int32_t value);
    void setStream2BandwidthMin(int32_t value);
    void setStream3BandwidthMin(int32_t value);
    void setStream1BandwidthMax(int32_t value);
    void setStream2BandwidthMax(int32_t value);
    void setStream3BandwidthMax(int32_t value);
    void setStream1Framerate(const std::string& value);
    void setStream2Framerate(const std::string& value);
    void setStream3Framerate(const std::string& value);
    void setStream1FramerateList(const std::string& value);
    void setStream2FramerateList(const std::string& value);
    void setStream3FramerateList(const std::string& value);
    void setStream1Path(const std::string& value);
    void setStream2Path(const std::string& value);
    void setStream3Path(const std::string& value);
    // (min, max, value) of the GOV length and of the bit rate, parameters and record fields in that order.
    void setStream1Gov(int32_t minValue, int32_t maxValue, int32_t value);
    void setStream2Gov(int32_t minValue, int32_t maxValue, int32_t value);
    void setStream3Gov(int32_t minValue, int32_t maxValue, int32_t value);
    void setStream1Bitrate(int32_t minValue, int32_t maxValue, int32_t value);
    void setStream2Bitrate(int32_t minValue, int32_t maxValue, int32_t value);
    void setStream3Bitrate(int32_t minValue, int32_t maxValue, int32_t value);

    // ---- Accessors

    // CameraName; when empty the address, followed by ":" and the stream number from stream 2 on.
    std::string getDisplayName() const;
    // DomePresetList split at ",".
    kova::StringList getDomePresetList() const;
    // DomePresetList := the lines joined by ",".
    void setDomePresetList(const kova::StringList& presets);
    // Dome protocol code of the MatrixType text (0 for "-" and unknown texts).
    int32_t getDomeType() const;
    // "ryx" 0, "ffmpeg" 1, "httpffmpeg" 2, anything else 0.
    int32_t getRtspClientType() const;
    // 1 "ffmpeg", 2 "httpffmpeg", anything else "ryx".
    void setRtspClientType(int32_t type);
    // "9600" 0, "4800" 1, "2400" 2, "19200" 3, "38400" 4, anything else 0 (not the choice index).
    int32_t getBaudRate() const;
    // 0 "9600", 1 "4800", 2 "2400", 3 "19200", 4 "38400", anything else "9600".
    void setBaudRate(int32_t code);
    // Lowers StoreMaxDiskUse to the limit when above it, then makes the limit its maximum.
    void limitStoreMaxDiskUse(int32_t limit);
    bool isStream1MulticastEnabled() const;

    // ---- Texts and identifiers

    // Lines "name=...;value=..." (other fields ignored): each names a parameter (any case) and sets its
    // text; then updateStreamInfo.
    void fromText(const std::string& text) override;
    // "name=%s;value=%s" per parameter in order, joined by "\n" (none after the last).
    std::string toNameValueText() const;
    // Appends "device" to the parent with one element per parameter (lower-case name, text child); an
    // empty CameraName is written as the address. Returns the new element.
    pugi::xml_node toXml(pugi::xml_node& parent);
    // Every parameter text in order, each ":" replaced by the colon escape token, joined by ":".
    std::string toColonList() const;
    // The inverse, under the write lock; missing trailing values leave their parameters alone.
    void fromColonList(const std::string& text);
    // When CameraUid is empty: a new random identifier (base64 of a version-4 UUID), true. Else false.
    // Throws std::system_error when the system random source fails.
    bool createUidIfEmpty();
    // Removes the device folder with everything in it; a failure is logged at debug level.
    void deleteFolder();

    // ---- Privacy mask
    //
    // The writers (the two loads, savePrivacyMask, setPrivacyMaskEnabled) take `lock` exclusively
    // themselves, so callers must not hold it. The readers take no lock: a reader on another thread than
    // the writers holds `lock` shared around its reads.

    // Loads the mask settings from the device folder's "blur/settings.xml"; xmlText receives the loaded
    // document's text. A missing, unreadable or malformed file is logged and leaves the mask failed.
    void loadPrivacyMask(std::string& xmlText);
    // The same, creating nothing in the device folder (a folder that is only read, as an export's).
    void loadPrivacyMaskReadOnly(std::string& xmlText);
    // Takes the mask settings from the XML text and stores the text in the device folder; text that does
    // not parse is logged, not stored, and leaves the mask failed.
    void savePrivacyMask(const std::string& xmlText);
    // True when masking is on, and also while the mask settings are unknown after a failure (fail closed:
    // the camera is never shown unmasked because its settings could not be read).
    bool isPrivacyMaskEnabled() const;
    // The mask settings could not be read or taken: the regions are not known, so the per-frame step hides
    // the whole picture.
    bool isPrivacyMaskFailed() const;
    void setPrivacyMaskEnabled(bool enabled);
    std::string privacyMaskType() const;
    std::string howToBlur() const;
    int32_t blurRadius() const;
    int32_t normalizedScreenWidth() const;
    int32_t normalizedScreenHeight() const;
    std::vector<VcaShapeRecord> privacyMaskRegions() const;
    // The mask settings' document as last taken (from the device folder or the server); "" when none
    // was taken or the last one could not be read.
    std::string privacyMaskDocument() const;

    // ---- Device ini (section "Device")

    // "Version" = "2.0", then every parameter as key = its text; other keys of the section stay.
    void writeToIni(kova::TIniFile& ini);
    // Each parameter with a key of its name takes the key's text; every change flag is cleared; then
    // updateStreamInfo.
    void readFromIni(kova::TIniFile& ini);
    // Writes deviceFolder + "Device.ini" (encrypted); with stripConnection the credentials, address,
    // control ports and multicast targets are left out of the file.
    void saveDeviceIni(bool stripConnection);
    // Reads deviceFolder + "Device.ini", upgrades older versions and writes the file back when the upgrade
    // changed something. A file that exists but cannot be read is reported and left alone.
    void loadDeviceIni();
    // The whole device ini text; encrypted when asked, with the site key set the recording servers
    // share ("" without one).
    std::string toIniText(bool encrypted);
    // The device ini text of an export bundle: plain, without the connection keys that saveDeviceIni(true)
    // leaves out (credentials, addresses, ports, multicast targets, stream URI).
    std::string exportIniText();
    // Reads a device ini text: plain, from a server (site set) or from this client's "Device.ini"
    // (local set); a text that deciphers with neither is logged and changes nothing.
    void fromIniText(const std::string& text);

    // ---- Members besides the parameters

    // Folder of the device's own files, ending with "/".
    std::string deviceFolder;
    // The recording server that owns the device (1 for the player's local store).
    uint64_t serverId = 0;
    // Guards the parameter values between threads (see the top of this file). Never null.
    const std::unique_ptr<kova::TReadWriteLock> lock;
    // Stored still images of the device; owns its images and has its own lock. Never null.
    const std::unique_ptr<TDatabaseImageList> images;
    // Set by the device setup for a device the server does not know yet.
    bool isNew = false;
    // Set by the device setup to the device a new device was copied from.
    int32_t sourceId = -1;
    // Extra label shown as "%s (%s)" after the display name when not empty.
    std::string secondaryLabel;
    // The text a device list's search matched in this record (its location, address or type), shown in
    // brackets after the name so the operator sees why the device was found. Written by that list's
    // filter on the UI thread; neither copied nor stored.
    std::string searchHint;

private:
    struct CatalogueTag {};
    // With a prototype, copies of its parameters (its names shared), all at once or each on first use;
    // without, the catalogue built anew.
    TDeviceSettings(CatalogueTag, const TDeviceSettings* prototype, bool onFirstUse);
    // The record every other record copies its parameters from: built at the first record, never destroyed.
    static const TDeviceSettings& catalogue();
    void createParameters(const TDeviceSettings* prototype, bool onFirstUse);
    // The record's own stream record at the index, made its own first when it shares them.
    TDeviceStreamInfo& stream(int index);

    using StreamInfos = std::array<TDeviceStreamInfo, 3>;
    // Summary of streams 1, 2 and 3; always three records. Copies of a record, and records that were never
    // given stream values, share them until one changes its own: a device list of a thousand cameras holds
    // each record twice.
    std::shared_ptr<StreamInfos> streams_;
    // The stream records of a record not yet given stream values, shared by every such record.
    static const std::shared_ptr<StreamInfos>& initialStreamInfos();
    // The stream records the catalogue's parameter values give, shared by the records that hold them.
    static const std::shared_ptr<StreamInfos>& catalogueStreamInfos();

    PrivacyMaskSettings privacyMask_;
};

}  // namespace vms_common::kova_core
