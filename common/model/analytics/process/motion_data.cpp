#include "common/model/analytics/process/motion_data.h"

#include <algorithm>
#include <cstring>

#include "common/model/analytics/process/process_byte_reader.h"
#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::kova_core {

// ---- TMotionData

TMotionData::TMotionData() : TProcessData(kindMotionData)
{
}

void TMotionData::setGridSize(int32_t analysisColumns, int32_t analysisRows, int32_t columns, int32_t rows)
{
    analysisColumns = std::max(analysisColumns, 0);
    analysisRows = std::max(analysisRows, 0);
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    analysisGrid_.resize(static_cast<size_t>(analysisColumns) * static_cast<size_t>(analysisRows), 0);
    analysisColumns_ = analysisColumns;
    analysisRows_ = analysisRows;
    const size_t cellCount = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    cells_.resize(cellCount + 8, 0);
    std::memcpy(cells_.data() + cellCount, &columns, 4);
    std::memcpy(cells_.data() + cellCount + 4, &rows, 4);
    columns_ = columns;
    rows_ = rows;
}

int32_t TMotionData::setData(const char* bytes, int32_t length, int32_t form)
{
    motionCount_ = 0;
    if (!bytes || length < 8) {
        return 0;
    }
    int32_t columns = 0;
    int32_t rows = 0;
    if (form == motionCellForm) {
        ProcessByteReader trailer(bytes + length - 8, 8);
        trailer.read(columns);
        trailer.read(rows);
        if (columns < 0 || rows < 0 ||
            static_cast<int64_t>(columns) * static_cast<int64_t>(rows) != static_cast<int64_t>(length) - 8) {
            return 0;
        }
        setGridSize(0, 0, columns, rows);
        std::memcpy(cells_.data(), bytes, static_cast<size_t>(length) - 8);
        return 0;
    }
    if (form != motionPackedForm) {
        return 0;
    }
    ProcessByteReader reader(bytes, length);
    reader.read(columns);
    reader.read(rows);
    if (columns < 0 || rows < 0) {
        return 0;
    }
    const int64_t cellCount = static_cast<int64_t>(columns) * static_cast<int64_t>(rows);
    const char* bits = cellCount <= motionMaxPackedCells ? reader.take(cellCount / 8) : nullptr;
    if (!bits) {
        return 0;
    }
    packedBits_.fill(0);
    std::memcpy(packedBits_.data(), bits, static_cast<size_t>(cellCount / 8));
    setGridSize(0, 0, columns, rows);
    for (int64_t i = 0; i < cellCount; ++i) {
        const bool set = (packedBits_[static_cast<size_t>(i / 8)] & (0x80 >> (i % 8))) != 0;
        cells_[static_cast<size_t>(i)] = set ? 8 : 0;
        motionCount_ += set ? 1 : 0;
    }
    return motionCount_;
}

void TMotionData::encode()
{
    stream_.clear();
    packedBits_.fill(0);
    const int64_t cellCount = static_cast<int64_t>(columns_) * static_cast<int64_t>(rows_);
    if (cellCount > motionMaxPackedCells) {
        return;
    }
    for (int64_t i = 0; i < cellCount; ++i) {
        if (cells_[static_cast<size_t>(i)] != 0) {
            packedBits_[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(0x80 >> (i % 8));
        }
    }
    stream_.writeInt32(columns_);
    stream_.writeInt32(rows_);
    stream_.write(packedBits_.data(), static_cast<int>(cellCount / 8));
}

void TMotionData::toPacket(network::TNVPacket& packet)
{
    if (!isValid()) {
        return;
    }
    packet.addField(static_cast<uint32_t>(kind()), cells_.data(), static_cast<int32_t>(cells_.size()),
                    processDataItemKind);
    const int32_t form = motionCellForm;
    packet.addField(fieldMotionForm, &form, 4, processDataItemKind);
}

int32_t TMotionData::size() const
{
    return static_cast<int32_t>(stream_.size());
}

bool TMotionData::saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer)
{
    return writer.write("Motion", 2, frameTime, stream_.memory(), size());
}

void TMotionData::reset()
{
    setGridSize(0, 0, 0, 0);
    TProcessData::reset();
}

// ---- GPSData

GPSData::GPSData() : TProcessData(kindGpsData)
{
}

bool GPSData::setData(const char* bytes, int32_t length)
{
    return setData(bytes, length, kova::TDateTime::nowUtc());
}

bool GPSData::setData(const char* bytes, int32_t length, const kova::TDateTime& fixTime)
{
    reset();
    stream_.clear();
    if (!bytes || length < 20) {
        return false;
    }
    fixTime_ = fixTime;
    stream_.write(bytes, length);
    return decode();
}

bool GPSData::decode()
{
    ProcessByteReader reader(stream_.memory(), static_cast<int64_t>(stream_.size()));
    double latitude = 0;
    double longitude = 0;
    int32_t count = 0;
    if (!reader.read(latitude) || !reader.read(longitude) || !reader.read(count)) {
        return false;
    }
    latitude_ = latitude;
    longitude_ = longitude;
    count_ = count;
    return true;
}

bool GPSData::hasFix() const
{
    return latitude_ != 0 && longitude_ != 0 && count_ > 0 && !fixTime_.isOlderThanUtcNow(fixLifetimeDays);
}

void GPSData::toPacket(network::TNVPacket& packet)
{
    std::vector<char> bytes(stream_.memory(), stream_.memory() + stream_.size());
    bytes.push_back(0);
    packet.addField(static_cast<uint32_t>(kind()), bytes.data(), static_cast<int32_t>(bytes.size()),
                    processDataItemKind);
}

const char* GPSData::data() const
{
    return stream_.memory();
}

int32_t GPSData::size() const
{
    return static_cast<int32_t>(stream_.size());
}

bool GPSData::saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer)
{
    return writer.write("GPS", 1, frameTime, data(), size());
}

void GPSData::reset()
{
    latitude_ = 0;
    longitude_ = 0;
    count_ = 0;
    fixTime_.setValue(0.0);
    TProcessData::reset();
}

}  // namespace vms_common::kova_core
