// Licence-plate results: the plates found in one frame (PlavikData, a process data record) and the match
// records of plates that matched an entry of the person database (TKovaMatch, TPlavikMatch).
//
// Plate bytes: count n (int32), then n entries of: text length L with its zero (int32), the text and its
// zero, confidence, left, top, right, bottom, value (int32 each). Little-endian.
//
//   PlavikData plates;
//   if (!plates.setData(bytes, length)) { ...the record was malformed and holds no plates... }
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/streams/memory_stream.h"
#include "common/model/analytics/process/process_data.h"

namespace vms_common::kova_core {

constexpr uint32_t fieldPlavikMatch = 0x40070002;
constexpr uint32_t fieldMatchServerId = 0x401100F4;

struct PlavikPlate {
    std::string text;
    // Not filled and not written by this system.
    std::string secondText;
    // Tenths of a percent.
    int32_t confidence = 0;
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    // Shown by the overlay as value / 100.
    int32_t value = 0;

    bool operator==(const PlavikPlate& other) const;
};

class PlavikData : public TProcessData {
public:
    // One plate with empty texts and all numbers 0.
    PlavikData();

    // Replaces the plate list from received plate bytes and re-encodes the stream. Bytes whose count or
    // text lengths run past the given length (or a negative count or length, or a text without its zero
    // within its stated length) are rejected: the list and the stream are then empty and the result false.
    bool setData(const char* bytes, int32_t length);
    // The plate list into the data stream (emptied first).
    void encode() override;
    // Field 0x40070001 with the data bytes, only when the device's "VCAStreamIndex" equals the stream index
    // and the process parameter "PlavikSendProcessedFrames" is true.
    void toPacket(network::TNVPacket& packet, TDeviceSettings& device, TProcessSettings& settings,
                  int streamIndex) override;
    using TProcessData::toPacket;
    const char* data() const override;
    int32_t size() const override;
    // Type "Plavik", version 1, the frame time.
    bool saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer) override;

    std::vector<PlavikPlate>& plates() { return plates_; }
    const std::vector<PlavikPlate>& plates() const { return plates_; }
    TRyxMemoryStream& stream() { return stream_; }

private:
    TRyxMemoryStream stream_;
    std::vector<PlavikPlate> plates_;
};

// A person-database match. Its encoded form lives in the record's stream.
class TKovaMatch {
public:
    TKovaMatch();
    virtual ~TKovaMatch();
    TKovaMatch(const TKovaMatch&) = delete;
    TKovaMatch& operator=(const TKovaMatch&) = delete;

    // The fields from the stream (from its start). Bytes too short for the layout leave every field
    // unchanged and give false.
    virtual bool decode();
    // The fields into the stream (emptied first).
    virtual void encode();
    virtual void reset();
    virtual void toPacket(network::TNVPacket& packet) = 0;
    virtual int32_t personId() const { return personId_; }
    virtual void setPersonId(int32_t id) { personId_ = id; }

    // Base name plus the extension: when that file exists its content replaces the stream and is decoded;
    // false when it does not exist (the record is then unchanged) or does not decode.
    bool load(const std::string& baseName);
    // Encodes and writes the whole stream to base name plus the extension.
    bool save(const std::string& baseName);
    // The match time as local time, "dd-mm-yyyy hh:nn:ss".
    std::string DateTimeString() const;

    int32_t id() const { return id_; }
    void setId(int32_t id) { id_ = id; }
    kova::TDateTime time() const { return time_; }
    void setTime(const kova::TDateTime& time) { time_ = time; }
    int32_t deviceId() const { return deviceId_; }
    void setDeviceId(int32_t id) { deviceId_ = id; }
    int32_t typeCode() const { return typeCode_; }
    uint64_t serverId() const { return serverId_; }
    void setServerId(uint64_t id) { serverId_ = id; }
    const std::string& typeName() const { return typeName_; }
    const std::string& extension() const { return extension_; }
    TRyxMemoryStream& stream() { return *stream_; }

protected:
    // Id, time and device id as decoded.
    void setHead(int32_t id, double day, int32_t deviceId);

    std::unique_ptr<TRyxMemoryStream> stream_;
    std::string extension_ = ".match";
    int32_t id_ = 0;
    kova::TDateTime time_;
    int32_t deviceId_ = 0;
    int32_t personId_ = 0;
    int32_t typeCode_ = 0;
    uint64_t serverId_ = 0;
    std::string typeName_ = "Unknown";
};

class TPlavikMatch : public TKovaMatch {
public:
    TPlavikMatch();

    bool decode() override;
    void encode() override;
    void reset() override;
    // Encodes, then field 0x40070002 with the stream bytes and field 0x401100F4 with the server id.
    void toPacket(network::TNVPacket& packet) override;

    // Empties the stream, writes the bytes and decodes them.
    bool setData(const char* bytes, int32_t length);
    const std::string& plateText() const { return plateText_; }
    void setPlateText(const std::string& text) { plateText_ = text; }

private:
    std::string plateText_;
};

// The matches of a reply, in field order: each field 0x40070002 starts a new match; a following field
// 0x401100F4 sets that match's server id from its 8 bytes. A server id before any match is ignored, and so
// is a match field that does not decode.
std::vector<std::unique_ptr<TPlavikMatch>> readPlavikMatches(const network::TNVPacket& packet);

}  // namespace vms_common::kova_core
