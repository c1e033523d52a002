#include "common/model/analytics/process/plavik_data.h"

#include <exception>

#include "common/base/files/file_functions.h"
#include "common/model/analytics/process/process_byte_reader.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core {

bool PlavikPlate::operator==(const PlavikPlate& other) const
{
    return text == other.text && secondText == other.secondText && confidence == other.confidence && top == other.top &&
           left == other.left && bottom == other.bottom && right == other.right && value == other.value;
}

// ---- PlavikData

PlavikData::PlavikData() : TProcessData(kindPlavikData), plates_(1)
{
}

namespace {

bool readRecordPlate(ProcessByteReader& reader, PlavikPlate& plate)
{
    int32_t length = 0;
    if (!reader.read(length) || length < 0) {
        return false;
    }
    const char* text = reader.take(length);
    if (!text) {
        return false;
    }
    // The text ends at its zero, which must lie within the stated length.
    ProcessByteReader textReader(text, length);
    if (length > 0 && !textReader.readZeroTerminated(plate.text)) {
        return false;
    }
    // The bytes keep the box as left, top, right, bottom.
    return reader.read(plate.confidence) && reader.read(plate.left) && reader.read(plate.top) &&
           reader.read(plate.right) && reader.read(plate.bottom) && reader.read(plate.value);
}

}  // namespace

bool PlavikData::setData(const char* bytes, int32_t length)
{
    plates_.clear();
    ProcessByteReader reader(bytes, length);
    int32_t count = 0;
    bool ok = reader.read(count) && count >= 0;
    for (int32_t i = 0; ok && i < count; ++i) {
        PlavikPlate plate;
        ok = readRecordPlate(reader, plate);
        if (ok) {
            plates_.push_back(std::move(plate));
        }
    }
    if (!ok) {
        plates_.clear();
        stream_.clear();
        return false;
    }
    encode();
    return true;
}

void PlavikData::encode()
{
    stream_.clear();
    stream_.writeInt32(static_cast<int32_t>(plates_.size()));
    for (const PlavikPlate& plate : plates_) {
        stream_.writeInt32(static_cast<int32_t>(plate.text.size() + 1));
        stream_.write(plate.text.c_str(), static_cast<int>(plate.text.size() + 1));
        stream_.writeInt32(plate.confidence);
        stream_.writeInt32(plate.left);
        stream_.writeInt32(plate.top);
        stream_.writeInt32(plate.right);
        stream_.writeInt32(plate.bottom);
        stream_.writeInt32(plate.value);
    }
}

void PlavikData::toPacket(network::TNVPacket& packet, TDeviceSettings& device, TProcessSettings& settings,
                          int streamIndex)
{
    if (device.VCAStreamIndex->getValue() == streamIndex && settings.plavikSendProcessedFrames()->getValue()) {
        packet.addField(static_cast<uint32_t>(kind()), data(), size(), processDataItemKind);
    }
}

const char* PlavikData::data() const
{
    return stream_.memory();
}

int32_t PlavikData::size() const
{
    return static_cast<int32_t>(stream_.size());
}

bool PlavikData::saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer)
{
    return writer.write("Plavik", 1, frameTime, data(), size());
}

// ---- TKovaMatch

namespace {

// The fields every match starts with, read from the start of its stream.
struct MatchHead {
    int32_t id = 0;
    double day = 0;
    int32_t device = 0;

    bool read(ProcessByteReader& reader) { return reader.read(id) && reader.read(day) && reader.read(device); }
};

ProcessByteReader streamReader(TRyxMemoryStream& stream)
{
    stream.seek(0);
    return ProcessByteReader(stream.memory(), static_cast<int64_t>(stream.size()));
}

}  // namespace

TKovaMatch::TKovaMatch() : stream_(std::make_unique<TRyxMemoryStream>())
{
}

TKovaMatch::~TKovaMatch() = default;

bool TKovaMatch::decode()
{
    ProcessByteReader reader = streamReader(*stream_);
    MatchHead head;
    if (!head.read(reader)) {
        return false;
    }
    setHead(head.id, head.day, head.device);
    return true;
}

void TKovaMatch::setHead(int32_t id, double day, int32_t deviceId)
{
    id_ = id;
    time_.setValue(day);
    deviceId_ = deviceId;
}

void TKovaMatch::encode()
{
    stream_->clear();
    stream_->writeInt32(id_);
    stream_->writeDouble(time_.value());
    stream_->writeInt32(deviceId_);
}

void TKovaMatch::reset()
{
    id_ = 0;
    deviceId_ = 0;
    personId_ = 0;
    typeCode_ = 0;
    serverId_ = 0;
    time_.setValue(0.0);
    typeName_.clear();
}

bool TKovaMatch::load(const std::string& baseName)
{
    const std::string path = baseName + extension_;
    if (!kova::FileExists(path)) {
        return false;
    }
    TRyxMemoryStream content;
    if (!content.loadFromFile(path)) {
        return false;
    }
    stream_->clear();
    stream_->writeStream(content);
    return decode();
}

bool TKovaMatch::save(const std::string& baseName)
{
    encode();
    return stream_->saveToFile(baseName + extension_);
}

std::string TKovaMatch::DateTimeString() const
{
    try {
        return time_.utcToLocal().format("dd-mm-yyyy hh:nn:ss");
    } catch (const std::exception& error) {
        vms_common::logger::logCaughtException("DateTimeString");
        return error.what();
    } catch (...) {
        vms_common::logger::logCaughtException("DateTimeString");
        return "unknown error";
    }
}

// ---- TPlavikMatch

TPlavikMatch::TPlavikMatch()
{
    extension_ = ".plavikmatch";
    typeCode_ = 1;
    typeName_ = "Plavik";
}

bool TPlavikMatch::decode()
{
    ProcessByteReader reader = streamReader(*stream_);
    MatchHead head;
    std::string plate;
    int32_t person = 0;
    if (!head.read(reader) || !reader.readZeroTerminated(plate) || !reader.read(person)) {
        return false;
    }
    setHead(head.id, head.day, head.device);
    plateText_ = std::move(plate);
    personId_ = person;
    return true;
}

void TPlavikMatch::encode()
{
    TKovaMatch::encode();
    stream_->write(plateText_.c_str(), static_cast<int>(plateText_.size() + 1));
    stream_->writeInt32(personId_);
}

void TPlavikMatch::reset()
{
    TKovaMatch::reset();
    plateText_.clear();
    typeCode_ = 1;
    typeName_ = "Plavik";
}

void TPlavikMatch::toPacket(network::TNVPacket& packet)
{
    encode();
    packet.addField(fieldPlavikMatch, stream_->memory(), static_cast<int32_t>(stream_->size()), processDataItemKind);
    const uint64_t server = serverId_;
    packet.addField(fieldMatchServerId, &server, 8, processDataItemKind);
}

bool TPlavikMatch::setData(const char* bytes, int32_t length)
{
    stream_->clear();
    if (bytes && length > 0) {
        stream_->write(bytes, length);
    }
    return decode();
}

std::vector<std::unique_ptr<TPlavikMatch>> readPlavikMatches(const network::TNVPacket& packet)
{
    std::vector<std::unique_ptr<TPlavikMatch>> matches;
    bool lastDecoded = false;
    for (const network::NVItem& item : packet.items()) {
        if (item.id == fieldPlavikMatch) {
            auto match = std::make_unique<TPlavikMatch>();
            lastDecoded = match->setData(reinterpret_cast<const char*>(item.data), item.size);
            if (lastDecoded) {
                matches.push_back(std::move(match));
            }
        } else if (item.id == fieldMatchServerId && lastDecoded && item.size >= 8) {
            uint64_t server = 0;
            std::memcpy(&server, item.data, 8);
            matches.back()->setServerId(server);
        }
    }
    return matches;
}

}  // namespace vms_common::kova_core
