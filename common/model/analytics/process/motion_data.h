// Motion grids and GPS positions as process data.
//
// Motion wire forms (little-endian):
// - cell form (motion field followed by field 0x400A0004 = 1): columns x rows cell bytes, then columns and
//   rows (int32 each);
// - packed form (form 2, also the stored "Motion" version 2): columns, rows, then columns x rows / 8 bytes
//   of bits, cell i in bit 0x80 >> (i mod 8) of byte i / 8.
// The packed bits have room for 1200 cells (150 bytes); larger grids have no packed form.
//
// GPS bytes: latitude (double), longitude (double), count (int32): 20 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/base/streams/memory_stream.h"
#include "common/model/analytics/process/process_data.h"

namespace vms_common::kova_core {

constexpr int32_t motionPackedBytes = 150;
constexpr int32_t motionMaxPackedCells = motionPackedBytes * 8;
constexpr int32_t motionCellForm = 1;
constexpr int32_t motionPackedForm = 2;

class TMotionData : public TProcessData {
public:
    TMotionData();

    // Sizes the analysis grid (new bytes 0) and the cells (columns x rows bytes and the 8-byte trailer
    // holding columns and rows; new bytes 0). Negative sizes count as 0.
    virtual void setGridSize(int32_t analysisColumns, int32_t analysisRows, int32_t columns, int32_t rows);

    // Takes a received grid in the given form and returns the motion count. The motion count is reset to 0
    // first; bytes that do not hold what their layout states (cell form: not exactly columns x rows cells
    // before the trailer; packed form: fewer bit bytes than the grid needs, or a grid over 1200 cells; any
    // negative size) and unknown forms change nothing else.
    int32_t setData(const char* bytes, int32_t length, int32_t form);
    // Packs the nonzero cells into the data stream (emptied first) in the packed form. A grid over 1200
    // cells has no packed form: the stream then stays empty.
    void encode() override;
    // Only when valid: the motion field with the cells and trailer, then field 0x400A0004 = 1.
    void toPacket(network::TNVPacket& packet) override;
    using TProcessData::toPacket;
    int32_t size() const override;
    // Type "Motion", version 2, the frame time. Hands over the stream as it is; call encode first.
    bool saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer) override;
    void reset() override;

    const uint8_t* analysisGrid() const { return analysisGrid_.data(); }
    int32_t analysisGridSize() const { return static_cast<int32_t>(analysisGrid_.size()); }
    int32_t analysisColumns() const { return analysisColumns_; }
    int32_t analysisRows() const { return analysisRows_; }
    // columns x rows cell bytes followed by the 8-byte trailer.
    uint8_t* cells() { return cells_.data(); }
    const uint8_t* cells() const { return cells_.data(); }
    int32_t cellBufferSize() const { return static_cast<int32_t>(cells_.size()); }
    int32_t columns() const { return columns_; }
    int32_t rows() const { return rows_; }
    int32_t motionCount() const { return motionCount_; }
    const std::array<uint8_t, motionPackedBytes>& packedBits() const { return packedBits_; }
    const TRyxMemoryStream& stream() const { return stream_; }
    float floatSetting() const { return floatSetting_; }
    void setFloatSetting(float value) { floatSetting_ = value; }
    int32_t integerSetting() const { return integerSetting_; }
    void setIntegerSetting(int32_t value) { integerSetting_ = value; }

private:
    TRyxMemoryStream stream_;
    std::array<uint8_t, motionPackedBytes> packedBits_{};
    std::vector<uint8_t> analysisGrid_;
    int32_t analysisColumns_ = 0;
    int32_t analysisRows_ = 0;
    std::vector<uint8_t> cells_;
    int32_t columns_ = 0;
    int32_t rows_ = 0;
    float floatSetting_ = 0;
    int32_t integerSetting_ = 0;
    int32_t motionCount_ = 0;
};

class GPSData : public TProcessData {
public:
    // How long a received position counts as a fix: 5 seconds, in days.
    static constexpr double fixLifetimeDays = 0.00005787037037;

    GPSData();

    // reset; fix time := now (UTC); the data stream := the bytes; then decode. Fewer than 20 bytes are
    // rejected: the record stays reset (no fix) and the result is false.
    bool setData(const char* bytes, int32_t length);
    // The same with the time the position arrived, for a caller that knows it without a clock read.
    bool setData(const char* bytes, int32_t length, const kova::TDateTime& fixTime);
    // Latitude, longitude and count from the start of the data stream; false (fields unchanged) when the
    // stream is shorter than 20 bytes.
    bool decode();
    // Latitude and longitude both not 0, count above 0, and the fix not older than 5 seconds.
    bool hasFix() const;
    // Field 0x40110157 with the data bytes and one trailing zero byte.
    void toPacket(network::TNVPacket& packet) override;
    using TProcessData::toPacket;
    const char* data() const override;
    int32_t size() const override;
    // Type "GPS", version 1, the frame time.
    bool saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer) override;
    void reset() override;

    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }
    int32_t count() const { return count_; }
    const kova::TDateTime& fixTime() const { return fixTime_; }
    void setFixTime(const kova::TDateTime& time) { fixTime_ = time; }

private:
    double latitude_ = 0;
    double longitude_ = 0;
    int32_t count_ = 0;
    kova::TDateTime fixTime_;
    TRyxMemoryStream stream_;
};

}  // namespace vms_common::kova_core
