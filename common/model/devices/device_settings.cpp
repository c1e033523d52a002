#include "common/model/devices/device_settings.h"

#include <pugixml.hpp>
#include <sys/random.h>

#include <cerrno>
#include <system_error>
#include <unordered_map>

#include "common/base/files/file_functions.h"
#include "common/base/memory/slab_block_pool.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/camera_brands.h"
#include "common/system/logger/logger.h"

namespace vms_common::kova_core {

using namespace vms_common::param;

namespace {

// Ports are 16-bit; a parameter ranged up to 65536 is narrowed without wrapping to 0.
uint16_t portValue(const TKVParamInteger* port)
{
    const int32_t value = port->getValue();
    if (value < 0) {
        return 0;
    }
    return static_cast<uint16_t>(value > 65535 ? 65535 : value);
}

kova::StringList splitAtComma(const std::string& text)
{
    kova::StringList list;
    kova::splitToStringList(text, list, ",");
    return list;
}

void fillRandom(unsigned char* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        done += static_cast<std::size_t>(got);
    }
}

// The stream parameters of the three streams; the first has no profile or panel width of its own.
struct StreamParams {
    const TKVParamBoolean *enabled, *record, *multicastEnabled;
    const TKVParamInteger* multicastPort;
    const TKVParamText *multicastAddress, *multicastType, *resolution, *resolutionList, *framerate, *framerateList,
        *path;
    const TKVParamInteger *bandwidth, *bandwidthMin, *bandwidthMax, *gov, *bitrate;
    const TKVParamText* streamProfile;
    const TKVParamInteger* maximumPanelWidth;
};

std::array<StreamParams, 3> streamParamsOf(const TDeviceParameters& d)
{
    return {{
        {&d.Stream1Enabled.read(), &d.Stream1Record.read(), &d.Stream1MulticastEnabled.read(),
         &d.Stream1MulticastPort.read(), &d.Stream1MulticastAddress.read(), &d.Stream1MulticastType.read(),
         &d.Stream1Resolution.read(), &d.Stream1ResolutionList.read(), &d.Stream1Framerate.read(),
         &d.Stream1FramerateList.read(), &d.Stream1Path.read(), &d.Stream1Bandwidth.read(),
         &d.Stream1BandwidthMin.read(), &d.Stream1BandwidthMax.read(), &d.Stream1GOV.read(), &d.Stream1Bitrate.read(),
         nullptr, nullptr},
        {&d.Stream2Enabled.read(), &d.Stream2Record.read(), &d.Stream2MulticastEnabled.read(),
         &d.Stream2MulticastPort.read(), &d.Stream2MulticastAddress.read(), &d.Stream2MulticastType.read(),
         &d.Stream2Resolution.read(), &d.Stream2ResolutionList.read(), &d.Stream2Framerate.read(),
         &d.Stream2FramerateList.read(), &d.Stream2Path.read(), &d.Stream2Bandwidth.read(),
         &d.Stream2BandwidthMin.read(), &d.Stream2BandwidthMax.read(), &d.Stream2GOV.read(), &d.Stream2Bitrate.read(),
         &d.Stream2StreamProfile.read(), &d.Stream2MaximumPanelWidth.read()},
        {&d.Stream3Enabled.read(), &d.Stream3Record.read(), &d.Stream3MulticastEnabled.read(),
         &d.Stream3MulticastPort.read(), &d.Stream3MulticastAddress.read(), &d.Stream3MulticastType.read(),
         &d.Stream3Resolution.read(), &d.Stream3ResolutionList.read(), &d.Stream3Framerate.read(),
         &d.Stream3FramerateList.read(), &d.Stream3Path.read(), &d.Stream3Bandwidth.read(),
         &d.Stream3BandwidthMin.read(), &d.Stream3BandwidthMax.read(), &d.Stream3GOV.read(), &d.Stream3Bitrate.read(),
         &d.Stream3StreamProfile.read(), &d.Stream3MaximumPanelWidth.read()},
    }};
}

// Whether the stream records hold what the stream parameters give.
bool streamInfosMatch(const std::array<StreamParams, 3>& params, int32_t vcaStream,
                      const std::array<TDeviceStreamInfo, 3>& infos)
{
    for (int n = 0; n < 3; ++n) {
        const StreamParams& p = params[static_cast<std::size_t>(n)];
        const TDeviceStreamInfo& info = infos[static_cast<std::size_t>(n)];
        const bool same =
            info.enabled == p.enabled->getValue() && info.record == p.record->getValue() &&
            info.multicastEnabled == p.multicastEnabled->getValue() &&
            info.multicastPort == portValue(p.multicastPort) &&
            info.multicastAddress == p.multicastAddress->getValue() &&
            info.multicastType == p.multicastType->getValue() && info.resolution == p.resolution->getValue() &&
            info.resolutionList == p.resolutionList->getValue() && info.framerate == p.framerate->getValue() &&
            info.framerateList == p.framerateList->getValue() && info.path == p.path->getValue() &&
            info.bandwidth == p.bandwidth->getValue() && info.bandwidthMin == p.bandwidthMin->getValue() &&
            info.bandwidthMax == p.bandwidthMax->getValue() && info.gov == p.gov->getValue() &&
            info.bitrate == p.bitrate->getValue() &&
            (p.streamProfile == nullptr || (info.streamProfile == p.streamProfile->getValue() &&
                                            info.maximumPanelWidth == p.maximumPanelWidth->getValue())) &&
            info.isVcaStream == (vcaStream == n);
        if (!same) {
            return false;
        }
    }
    return true;
}

// Writes what the stream parameters give into the stream records.
void writeStreamInfos(const std::array<StreamParams, 3>& params, int32_t vcaStream,
                      std::array<TDeviceStreamInfo, 3>& infos)
{
    for (int n = 0; n < 3; ++n) {
        const StreamParams& p = params[static_cast<std::size_t>(n)];
        TDeviceStreamInfo& info = infos[static_cast<std::size_t>(n)];
        info.enabled = p.enabled->getValue();
        info.record = p.record->getValue();
        info.multicastEnabled = p.multicastEnabled->getValue();
        info.multicastPort = portValue(p.multicastPort);
        info.multicastAddress = p.multicastAddress->getValue();
        info.multicastType = p.multicastType->getValue();
        info.resolution = p.resolution->getValue();
        info.resolutionList = p.resolutionList->getValue();
        info.framerate = p.framerate->getValue();
        info.framerateList = p.framerateList->getValue();
        info.path = p.path->getValue();
        info.bandwidth = p.bandwidth->getValue();
        info.bandwidthMin = p.bandwidthMin->getValue();
        info.bandwidthMax = p.bandwidthMax->getValue();
        info.gov = p.gov->getValue();
        info.bitrate = p.bitrate->getValue();
        if (p.streamProfile != nullptr) {
            info.streamProfile = p.streamProfile->getValue();
            info.maximumPanelWidth = p.maximumPanelWidth->getValue();
        }
        info.isVcaStream = vcaStream == n;
    }
}

}  // namespace

const std::shared_ptr<TDeviceSettings::StreamInfos>& TDeviceSettings::initialStreamInfos()
{
    // Never destroyed: records made while the process ends still take it. It owns nothing and counts no
    // holders (stream() copies it before a write all the same), so records made on several threads at once
    // do not all write one count.
    static const auto* const initial = new std::shared_ptr<StreamInfos>(std::shared_ptr<void>(), new StreamInfos());
    return *initial;
}

// A record copies the catalogue's parameters rather than building its few hundred anew, and only those it
// reaches: a device list of a thousand cameras makes a thousand records, each named a few parameters by
// its text, and the copies share the catalogue's names.
TDeviceSettings::TDeviceSettings() : TDeviceSettings(CatalogueTag{}, &catalogue(), true)
{
}

// The members of a copy are the prototype's, bound to the same positions.
TDeviceSettings::TDeviceSettings(CatalogueTag, const TDeviceSettings* prototype, bool onFirstUse)
    : TDeviceParameters(prototype != nullptr ? static_cast<const TDeviceParameters&>(*prototype) : TDeviceParameters()),
      lock(std::make_unique<kova::TReadWriteLock>()), images(std::make_unique<TDatabaseImageList>(true)),
      streams_(initialStreamInfos())
{
    createParameters(prototype, onFirstUse);
    keepMembersInPlace();
}

const TDeviceSettings& TDeviceSettings::catalogue()
{
    // Never destroyed: records made while the process ends still copy it.
    static const TDeviceSettings* const prototype = [] {
        const auto built = std::unique_ptr<TDeviceSettings>(new TDeviceSettings(CatalogueTag{}, nullptr, false));
        for (TKVParam* param : built->params()) {
            param->shareNames();
            if (auto* array = dynamic_cast<TKVParamArray*>(param)) {
                array->shareChoices();
            } else if (auto* text = dynamic_cast<TKVParamText*>(param)) {
                text->shareDefault();
            }
        }
        // The prototype is a copy of the built record, its members in one block as in every record: each
        // record then reads the catalogue in one sweep and takes its block's layout (the members the
        // catalogue built one by one lie all over the heap). The shared names and choices outlive it.
        return new TDeviceSettings(CatalogueTag{}, built.get(), false);
    }();
    return *prototype;
}

namespace {

// Never destroyed: records may be deleted while the process ends.
ryx::SlabBlockPool& deviceRecordPool()
{
    static ryx::SlabBlockPool* const pool = new ryx::SlabBlockPool(sizeof(TDeviceSettings), alignof(TDeviceSettings));
    return *pool;
}

}  // namespace

void* TDeviceSettings::operator new(std::size_t size)
{
    return size == sizeof(TDeviceSettings) ? deviceRecordPool().allocate() : ::operator new(size);
}

void TDeviceSettings::operator delete(void* record, std::size_t size) noexcept
{
    if (size == sizeof(TDeviceSettings)) {
        deviceRecordPool().release(record);
    } else {
        ::operator delete(record);
    }
}

TDeviceSettings::TDeviceSettings(const TDeviceSettings& other) : TDeviceSettings()
{
    copyFrom(other);
}

TDeviceSettings::~TDeviceSettings() = default;

// ---------------------------------------------------------------------------------------------------------
// Copy and comparison

void TDeviceSettings::copyFrom(const TDeviceSettings& other)
{
    if (&other == this) {
        return;
    }
    serverId = other.serverId;
    deviceFolder = other.deviceFolder;
    // A parameter that neither record copied holds the catalogue's value in both: its setter would change
    // nothing. One that only this record copied takes the catalogue's value back.
    TKVSettings::MadePositions ownMade{};
    TKVSettings::MadePositions otherMade{};
    const int32_t ownMadeCount = madePositions(ownMade);
    const int32_t otherMadeCount = other.madePositions(otherMade);
    if (ownMadeCount >= 0 && otherMadeCount >= 0 && lazyPrototype() == other.lazyPrototype() &&
        size() == other.size()) {
        // Both still read most parameters as the same catalogue's: only the few either made are visited,
        // rather than asking both records about each of their few hundred positions.
        makeMembers(otherMade.data(), otherMadeCount);
        for (int32_t k = 0; k < otherMadeCount; ++k) {
            const int32_t i = otherMade[static_cast<std::size_t>(k)];
            param::copyParamValue(*member(i), *other.memberIfMade(i));
        }
        for (int32_t k = 0; k < ownMadeCount; ++k) {
            const int32_t i = ownMade[static_cast<std::size_t>(k)];
            if (other.memberIfMade(i) == nullptr) {
                param::copyParamValue(*member(i), other.memberToRead(i));
            }
        }
    } else {
        const int32_t count = std::min(size(), other.size());
        for (int32_t i = 0; i < count; ++i) {
            TKVParam* own = memberIfMade(i);
            const TKVParam* source = other.memberIfMade(i);
            if (source != nullptr) {
                param::copyParamValue(own != nullptr ? *own : *member(i), *source);
            } else if (own != nullptr) {
                param::copyParamValue(*own, other.memberToRead(i));
            }
        }
    }
    {
        kova::TWriteLocker writer(*images->lock);
        images->Clear();
        kova::TReadLocker reader(*other.images->lock);
        for (const TDatabaseImage* image : *other.images) {
            if (image) {
                images->Add(new TDatabaseImage(*image));
            }
        }
    }
    privacyMask_ = other.privacyMask_;
    setExtraFlag(other.getExtraFlag());
    streams_ = other.streams_;
}

bool TDeviceSettings::isEqual(const TDeviceSettings& other) const
{
    if (serverId != other.serverId || deviceFolder != other.deviceFolder || size() != other.size()) {
        return false;
    }
    for (int32_t i = 0; i < size(); ++i) {
        if (memberIfMade(i) == nullptr && other.memberIfMade(i) == nullptr &&
            lazyPrototype() == other.lazyPrototype()) {
            continue;
        }
        if (memberToRead(i).getText() != other.memberToRead(i).getText()) {
            return false;
        }
    }
    return getExtraFlag() == other.getExtraFlag();
}

bool TDeviceSettings::isEqualByName(const TDeviceSettings& other) const
{
    if (serverId != other.serverId || deviceFolder != other.deviceFolder) {
        return false;
    }
    auto& lookup = const_cast<TDeviceSettings&>(other);
    for (const TKVParam* param : params()) {
        const TKVParam* found = lookup.findByName(param->getName());
        if (found == lookup.nullParam() || found == &lookup) {
            continue;
        }
        if (found->getText() != param->getText()) {
            return false;
        }
    }
    return true;
}

void TDeviceSettings::setAllModified(bool modified)
{
    setAllMembersModified(modified);
}

// ---------------------------------------------------------------------------------------------------------
// Stream records

void TDeviceSettings::updateStreamInfo()
{
    const std::array<StreamParams, 3> params = streamParamsOf(*this);
    const int32_t vcaStream = VCAStreamIndex.read().getValue();
    // Most records of a device list name no stream parameter: their stream records are the catalogue's,
    // shared rather than written into records of their own.
    if (streamInfosMatch(params, vcaStream, *streams_)) {
        return;
    }
    const std::shared_ptr<StreamInfos>& catalogueInfos = catalogueStreamInfos();
    if (streamInfosMatch(params, vcaStream, *catalogueInfos)) {
        streams_ = catalogueInfos;
        return;
    }
    stream(0);
    writeStreamInfos(params, vcaStream, *streams_);
}

const std::shared_ptr<TDeviceSettings::StreamInfos>& TDeviceSettings::catalogueStreamInfos()
{
    // Never destroyed, as the catalogue; like the initial stream records it counts no holders.
    static const auto* const infos = [] {
        auto* made = new StreamInfos();
        const TDeviceSettings& prototype = catalogue();
        writeStreamInfos(streamParamsOf(prototype), prototype.VCAStreamIndex.read().getValue(), *made);
        return new std::shared_ptr<StreamInfos>(std::shared_ptr<void>(), made);
    }();
    return *infos;
}

TDeviceStreamInfo& TDeviceSettings::stream(int index)
{
    // A record that shares its stream records with another takes copies before it writes one; the ones
    // every record may share count no holders (0).
    if (streams_.use_count() != 1) {
        streams_ = std::make_shared<StreamInfos>(*streams_);
    }
    return (*streams_)[static_cast<std::size_t>(index)];
}

TDeviceStreamInfo TDeviceSettings::getStreamInfo(unsigned index) const
{
    return index < streams_->size() ? (*streams_)[index] : TDeviceStreamInfo();
}

std::vector<kova::StringList> TDeviceSettings::resolutionLists() const
{
    return {splitAtComma(Stream1ResolutionList->getText()), splitAtComma(Stream2ResolutionList->getText()),
            splitAtComma(Stream3ResolutionList->getText())};
}

std::vector<kova::StringList> TDeviceSettings::framerateLists() const
{
    return {splitAtComma(Stream1FramerateList->getText()), splitAtComma(Stream2FramerateList->getText()),
            splitAtComma(Stream3FramerateList->getText())};
}

void TDeviceSettings::setRecordOnStream1(bool record)
{
    Stream1Record->setValue(record);
    Stream2Record->setValue(!record);
    stream(0).record = record;
    stream(1).record = !record;
}

void TDeviceSettings::setDualStreaming(bool dual)
{
    CameraDualStreaming->setValue(dual);
    if (!dual) {
        setRecordOnStream1(true);
        VCAStreamIndex->setValue(0);
        stream(0).isVcaStream = true;
        stream(1).isVcaStream = false;
        stream(2).isVcaStream = false;
    }
}

void TDeviceSettings::setVcaStreamIndex(int32_t index)
{
    VCAStreamIndex->setValue(index);
    for (int i = 0; i < 3; ++i) {
        stream(i).isVcaStream = index == i;
    }
}

int32_t TDeviceSettings::recordingStream() const
{
    if (!CameraDualStreaming->getValue()) {
        return 0;
    }
    if (Stream1Record->getValue()) {
        return 0;
    }
    if (Stream2Record->getValue()) {
        return 1;
    }
    if (Stream3Record->getValue()) {
        return 2;
    }
    return 0;
}

// The record fields take the parameter's value after its setter, so a clamped value never leaves the two
// disagreeing.
#define VEXOR_STREAM_SETTER(n, Name, Type, field, getter)                                                              \
    void TDeviceSettings::setStream##n##Name(Type value)                                                               \
    {                                                                                                                  \
        Stream##n##Name->setValue(value);                                                                              \
        stream(n - 1).field = Stream##n##Name->getter();                                                               \
    }
#define VEXOR_STREAM_TEXT_SETTER(n, Name, field)                                                                       \
    void TDeviceSettings::setStream##n##Name(const std::string& value)                                                 \
    {                                                                                                                  \
        Stream##n##Name->setText(value);                                                                               \
        stream(n - 1).field = Stream##n##Name->getText();                                                              \
    }
#define VEXOR_STREAM_SETTERS(n)                                                                                        \
    VEXOR_STREAM_SETTER(n, Enabled, bool, enabled, getValue)                                                           \
    VEXOR_STREAM_SETTER(n, MulticastEnabled, bool, multicastEnabled, getValue)                                         \
    VEXOR_STREAM_TEXT_SETTER(n, MulticastAddress, multicastAddress)                                                    \
    VEXOR_STREAM_TEXT_SETTER(n, Resolution, resolution)                                                                \
    VEXOR_STREAM_TEXT_SETTER(n, ResolutionList, resolutionList)                                                        \
    VEXOR_STREAM_SETTER(n, Bandwidth, int32_t, bandwidth, getValue)                                                    \
    VEXOR_STREAM_SETTER(n, BandwidthMin, int32_t, bandwidthMin, getValue)                                              \
    VEXOR_STREAM_SETTER(n, BandwidthMax, int32_t, bandwidthMax, getValue)                                              \
    VEXOR_STREAM_TEXT_SETTER(n, Framerate, framerate)                                                                  \
    VEXOR_STREAM_TEXT_SETTER(n, FramerateList, framerateList)                                                          \
    VEXOR_STREAM_TEXT_SETTER(n, Path, path)                                                                            \
    void TDeviceSettings::setStream##n##MulticastPort(uint16_t value)                                                  \
    {                                                                                                                  \
        Stream##n##MulticastPort->setValue(value);                                                                     \
        stream(n - 1).multicastPort = portValue(Stream##n##MulticastPort);                                             \
    }                                                                                                                  \
    void TDeviceSettings::setStream##n##Gov(int32_t minValue, int32_t maxValue, int32_t value)                         \
    {                                                                                                                  \
        Stream##n##GOVMin->setValue(minValue);                                                                         \
        Stream##n##GOVMax->setValue(maxValue);                                                                         \
        Stream##n##GOV->setValue(value);                                                                               \
        stream(n - 1).govMin = Stream##n##GOVMin->getValue();                                                          \
        stream(n - 1).govMax = Stream##n##GOVMax->getValue();                                                          \
        stream(n - 1).gov = Stream##n##GOV->getValue();                                                                \
    }                                                                                                                  \
    void TDeviceSettings::setStream##n##Bitrate(int32_t minValue, int32_t maxValue, int32_t value)                     \
    {                                                                                                                  \
        Stream##n##BitrateMin->setValue(minValue);                                                                     \
        Stream##n##BitrateMax->setValue(maxValue);                                                                     \
        Stream##n##Bitrate->setValue(value);                                                                           \
        stream(n - 1).bitrateMin = Stream##n##BitrateMin->getValue();                                                  \
        stream(n - 1).bitrateMax = Stream##n##BitrateMax->getValue();                                                  \
        stream(n - 1).bitrate = Stream##n##Bitrate->getValue();                                                        \
    }

VEXOR_STREAM_SETTERS(1)
VEXOR_STREAM_SETTERS(2)
VEXOR_STREAM_SETTERS(3)
VEXOR_STREAM_SETTER(2, MaximumPanelWidth, int32_t, maximumPanelWidth, getValue)

#undef VEXOR_STREAM_SETTERS
#undef VEXOR_STREAM_TEXT_SETTER
#undef VEXOR_STREAM_SETTER

// ---------------------------------------------------------------------------------------------------------
// Accessors

std::string TDeviceSettings::getDisplayName() const
{
    std::string name = CameraName.read().getText();
    if (!name.empty()) {
        return name;
    }
    if (CameraStream.read().getValue() <= 1) {
        return CameraAddress.read().getText();
    }
    return kova::format("%s:%s", CameraAddress.read().getText().c_str(), CameraStream.read().getText().c_str());
}

kova::StringList TDeviceSettings::getDomePresetList() const
{
    return splitAtComma(DomePresetList->getText());
}

void TDeviceSettings::setDomePresetList(const kova::StringList& presets)
{
    DomePresetList->setText(presets.join(","));
}

int32_t TDeviceSettings::getDomeType() const
{
    static const std::unordered_map<std::string, int32_t> codes = {
        {"VCL", 3},
        {"Ryx", 5},
        {"Pelco", 8},
        {"IP Sony", 10},
        {"IP Sony 2", 11},
        {"IP Axis", 13},
        {"IP Vivotek", 14},
        {"IP Canon", 15},
        {"IP Bosch", 16},
        {"IP Ryx", 17},
        {"IP JVC", 18},
        {"IP JVC 2", 19},
        {"IP Pelco", 20},
        {"Panasonic", 21},
        {"IP Panasonic", 22},
        {"IP Panasonic BB", 23},
        {"Sony VISCA", 24},
        {"IP Samsung", 25},
        {"IP Vivotek 2", 26},
        {"IP Sony IPELA", 27},
        {"IP Vivotek 3", 28},
        {"IP Samsung 2", 29},
        {"IP Samsung 3", 30},
        {"IP Ximea", 31},
        {"IP Pelmar", 32},
        {"NTCIP", 33},
        {"IP Hikvision", 34},
        {"IP Grundig", 35},
        {"IP Pelmar Megapixel", 36},
        {"IP Brickcom", 37},
        {"IP Samsung 4", 38},
        {"PSIA", 39},
        {"ONVIF", 40},
        {"Grundig 1", 40},
        {"Ostrel Tarvel", 40},
        {ownSeriesOneName, 40},
        {"Bosch OSRD", 41},
        {"PSIA Timed", 42},
        {"Flir", 43},
        {"Orlaco", 44},
        {"IP Samsung NetI", 46},
        {"Elbex", 47},
        {ownSeriesTwoName, 49},
        {"Dahua", 50},
        {"DomeDummy", 51},
        {"IP Hanwha Techwin", 52},
        {"Ostrel Moldrin", 53},
    };
    const auto found = codes.find(MatrixType->getText());
    return found == codes.end() ? 0 : found->second;
}

int32_t TDeviceSettings::getRtspClientType() const
{
    const std::string text = CameraRtspClientType->getText();
    if (text == "ffmpeg") {
        return 1;
    }
    if (text == "httpffmpeg") {
        return 2;
    }
    return 0;
}

void TDeviceSettings::setRtspClientType(int32_t type)
{
    CameraRtspClientType->setText(type == 1 ? "ffmpeg" : type == 2 ? "httpffmpeg" : "ryx");
}

namespace {
const char* const baudRateTexts[] = {"9600", "4800", "2400", "19200", "38400"};
}

int32_t TDeviceSettings::getBaudRate() const
{
    const std::string text = BaudRate->getText();
    for (int32_t code = 0; code < 5; ++code) {
        if (text == baudRateTexts[code]) {
            return code;
        }
    }
    return 0;
}

void TDeviceSettings::setBaudRate(int32_t code)
{
    BaudRate->setText(code >= 0 && code < 5 ? baudRateTexts[code] : baudRateTexts[0]);
}

void TDeviceSettings::limitStoreMaxDiskUse(int32_t limit)
{
    if (StoreMaxDiskUse->getValue() > limit) {
        StoreMaxDiskUse->setValue(limit);
    }
    StoreMaxDiskUse->setMax(limit);
}

bool TDeviceSettings::isStream1MulticastEnabled() const
{
    return Stream1MulticastEnabled->getValue();
}

// ---------------------------------------------------------------------------------------------------------
// Texts and identifiers

void TDeviceSettings::fromText(const std::string& text)
{
    const kova::StringList lines(text, "");
    kova::StringList pieces;
    for (const std::string& line : lines.lines) {
        kova::splitToStringList(line, pieces, ";");
        const std::string name = pieces.getValue("name");
        TKVParam* param = findByName(name);
        if (param != nullParam() && param != this) {
            param->setText(pieces.getValue("value"));
        }
    }
    updateStreamInfo();
}

std::string TDeviceSettings::toNameValueText() const
{
    std::string text;
    for (int32_t i = 0; i < size(); ++i) {
        const TKVParam& param = memberToRead(i);
        if (!text.empty()) {
            text += "\n";
        }
        text += "name=" + param.getName() + ";value=" + param.getText();
    }
    return text;
}

pugi::xml_node TDeviceSettings::toXml(pugi::xml_node& parent)
{
    pugi::xml_node device = parent.append_child("device");
    for (int32_t i = 0; i < size(); ++i) {
        const TKVParam& param = memberToRead(i);
        std::string value = param.getText();
        if (i == CameraName.index() && value.empty()) {
            value = CameraAddress.read().getText();
        }
        device.append_child(kova::lowerCase(param.getName()).c_str())
            .append_child(pugi::node_pcdata)
            .set_value(value.c_str());
    }
    return device;
}

std::string TDeviceSettings::toColonList() const
{
    std::string text;
    for (int32_t i = 0; i < size(); ++i) {
        if (i > 0) {
            text += ':';
        }
        text += kova::stringReplace(memberToRead(i).getText(), ":", colonEscapeToken, true);
    }
    return text;
}

void TDeviceSettings::fromColonList(const std::string& text)
{
    kova::StringList pieces;
    kova::splitToStringList(text, pieces, ":");
    kova::TWriteLocker writer(*lock);
    const std::size_t count = std::min(pieces.lines.size(), static_cast<std::size_t>(size()));
    for (std::size_t i = 0; i < count; ++i) {
        item(static_cast<int32_t>(i))->setText(kova::stringReplace(pieces.lines[i], colonEscapeToken, ":", true));
    }
}

bool TDeviceSettings::createUidIfEmpty()
{
    if (!CameraUid.read().getText().empty()) {
        return false;
    }
    unsigned char bytes[16];
    fillRandom(bytes, sizeof(bytes));
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    CameraUid->setText(vms_common::core::base64Encode(bytes, sizeof(bytes)));
    return true;
}

void TDeviceSettings::deleteFolder()
{
    if (!kova::RemoveDirRecursive(deviceFolder)) {
        vms_common::logger::Logger::instance().debugf("%s Failed %s", "Delete", deviceFolder.c_str());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Privacy mask

// The mask is written under the exclusive lock: the engine threads read it under the shared lock for
// every frame and must never see it half replaced. Callers must not hold the lock (it is not recursive).
void TDeviceSettings::loadPrivacyMask(std::string& xmlText)
{
    kova::TWriteLocker writer(*lock);
    privacyMask_.load(deviceFolder, xmlText);
}

void TDeviceSettings::loadPrivacyMaskReadOnly(std::string& xmlText)
{
    kova::TWriteLocker writer(*lock);
    privacyMask_.loadExisting(deviceFolder, xmlText);
}

void TDeviceSettings::savePrivacyMask(const std::string& xmlText)
{
    kova::TWriteLocker writer(*lock);
    privacyMask_.setXml(deviceFolder, xmlText);
}

bool TDeviceSettings::isPrivacyMaskEnabled() const
{
    return privacyMask_.isMasked();
}

bool TDeviceSettings::isPrivacyMaskFailed() const
{
    return privacyMask_.failed;
}

void TDeviceSettings::setPrivacyMaskEnabled(bool enabled)
{
    kova::TWriteLocker writer(*lock);
    privacyMask_.enabled = enabled;
}

std::string TDeviceSettings::privacyMaskType() const
{
    return privacyMask_.privacyMaskType;
}

std::string TDeviceSettings::howToBlur() const
{
    return privacyMask_.howToBlur;
}

int32_t TDeviceSettings::blurRadius() const
{
    return privacyMask_.blurRadius;
}

int32_t TDeviceSettings::normalizedScreenWidth() const
{
    return privacyMask_.normalizedScreenWidth;
}

int32_t TDeviceSettings::normalizedScreenHeight() const
{
    return privacyMask_.normalizedScreenHeight;
}

std::vector<VcaShapeRecord> TDeviceSettings::privacyMaskRegions() const
{
    return privacyMask_.regions;
}

std::string TDeviceSettings::privacyMaskDocument() const
{
    return privacyMask_.failed ? std::string() : privacyMask_.document();
}

}  // namespace vms_common::kova_core
