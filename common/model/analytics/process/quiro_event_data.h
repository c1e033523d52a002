// Rule events and track segments of the object-recognition analytics.
//
// Event record (little-endian), the payload of the event fields (0x40060002, 0x40060069 to 0x4006006D,
// 0x401A0065): total length L (int32, header included), kind id, event type, then the payload of the
// event type:
//   0x40060065 tripwire          x1, y1, x2, y2 (uint32 normalised), text
//   0x40060066 zone event        zone rule, point count, room for 8 points (x, y), text
//   0x40060067 scene change      4 bytes, text
//   0x40060068 multiline tripw.  two lines x1, y1, x2, y2, text
//   0x4006006E segment tripwire  point count n, n points, text
//   0x4006006F multiline segment for each of two lines: point count n, n points; then the text
// Texts are zero-terminated; a text that runs to the end of the record without its zero ends there.
//
// Tracking bytes: track count n (int32), then n segments of 24 bytes: x1, y1, x2, y2 (floats 0 to 1),
// colour 0xRRGGBB and opacity in percent (int32 each).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/base/streams/memory_stream.h"
#include "common/model/analytics/process/process_data.h"

namespace vms_common::kova_core {

constexpr int32_t kindQuiroEventData = 0x40060002;
constexpr int32_t quiroEventTripwire = 0x40060065;
constexpr int32_t quiroEventZone = 0x40060066;
constexpr int32_t quiroEventSceneChange = 0x40060067;
constexpr int32_t quiroEventMultilineTripwire = 0x40060068;
constexpr int32_t quiroEventSegmentTripwire = 0x4006006E;
constexpr int32_t quiroEventMultilineSegmentTripwire = 0x4006006F;
constexpr int32_t quiroEventOccupancy = 0x40060070;
constexpr int32_t quiroEventDwellTime = 0x40060071;
// Bytes of the event record's header: length, kind id, event type.
constexpr int32_t quiroEventHeaderBytes = 12;
// Bytes of one track segment.
constexpr int32_t quiroTrackBytes = 24;

// A point normalised to the picture: 0 is the left or top edge, 4294967295 the right or bottom edge.
struct TPointUnsigned {
    uint32_t x = 0;
    uint32_t y = 0;

    bool operator==(const TPointUnsigned& other) const { return x == other.x && y == other.y; }
};

class TQuiroEventData : public TProcessData {
public:
    TQuiroEventData();

    // Takes one event record. Fewer than 4 bytes are ignored: the record keeps its content and the result
    // is false. A record whose length field is below the header or above the given bytes, or whose
    // payload does not hold what its event type states, is rejected: the record is emptied (no stream,
    // type 0, no points, no text) and the result is false. Otherwise the stream holds exactly the record,
    // kind and event type come from the header, the payload is read and the label goes in front of the
    // text.
    bool setData(const char* bytes, int32_t length);
    // Copies valid flag, stream bytes, point lists, kind, event type, text and device id; the time and the
    // zone rule stay.
    void assign(const TQuiroEventData& other);
    // Field (kind id) with the record's bytes, then field kNVTextFieldId with the text and its zero.
    void toPacket(network::TNVPacket& packet) override;
    using TProcessData::toPacket;
    const char* data() const override { return stream_.memory(); }
    int32_t size() const override { return static_cast<int32_t>(stream_.size()); }
    // Type "QuiroEvent", version 1, the record's own time when set, else the frame time.
    bool saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer) override;

    // The bytes after the 12-byte header, and their number (0 when there are none).
    const char* payload() const;
    int32_t payloadSize() const;
    const std::string& text() const { return text_; }
    int32_t deviceId() const { return deviceId_; }
    void setDeviceId(int32_t id) { deviceId_ = id; }
    int32_t zoneRule() const { return zoneRule_; }
    int32_t eventType() const { return eventType_; }
    // Points of a segment tripwire.
    const std::vector<TPointUnsigned>& points() const { return points_; }
    // Points of the two lines of a multiline segment tripwire.
    const std::array<std::vector<TPointUnsigned>, 2>& linePoints() const { return linePoints_; }
    static constexpr int32_t linePointCount = 2;

private:
    bool readPayload();
    void clearContent();

    TRyxMemoryStream stream_;
    std::string text_;
    int32_t deviceId_ = 0;
    int32_t zoneRule_ = 0;
    int32_t eventType_ = 0;
    // Kept as values so that a reused record refills them without allocating.
    std::vector<TPointUnsigned> points_;
    std::array<std::vector<TPointUnsigned>, 2> linePoints_;
};

// The label an event of the type gets in front of its text ("Tripwire: ", "Taken away: "...); null for
// types without one. A zone event with a rule outside 1 to 8 gets ": " alone.
const char* quiroEventLabel(int32_t eventType, int32_t zoneRule);

class QuiroTrackingData : public TProcessData {
public:
    // Count 0, the stream holding exactly that count.
    QuiroTrackingData();

    // Replaces the stream by the bytes. Bytes shorter than the count field or than the segments the count
    // states (or a negative count) are rejected: the record is reset and the result is false.
    bool setData(const char* bytes, int32_t length);
    // Appends one 24-byte segment and raises the count.
    void addTrack(const char* segment);
    // Field 0x40060003 with the stream's bytes.
    void toPacket(network::TNVPacket& packet) override;
    using TProcessData::toPacket;
    // Tracks are not stored: false, nothing written.
    bool saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer) override;
    // Count 0, the stream exactly the 4-byte count 0, then the base reset.
    void reset() override;

    int32_t trackCount() const { return trackCount_; }
    // The first segment; null when there is none.
    const char* firstTrack() const;
    const TRyxMemoryStream& stream() const { return stream_; }

private:
    void clearTracks();

    TRyxMemoryStream stream_;
    int32_t trackCount_ = 0;
};

}  // namespace vms_common::kova_core
