/*
 * Parses rule events and track segments while keeping their raw bytes for forwarding. For an
 * event, setData stores the record in the stream, takes kind and event type from its header, lets
 * readPayload pick the layout by that type, and finally puts a label in front of the text. The
 * stream keeps the text as received, so the labelled form travels as a packet field of its own.
 * Tracks are held solely as bytes behind a leading count, which has to match the track count
 * member after every change.
 */
#include "common/model/analytics/process/quiro_event_data.h"

#include <cstring>

#include "common/model/analytics/process/process_byte_reader.h"
#include "common/network/nvpacket/nvpacket.h"

namespace vms_common::kova_core {

namespace {

// Payload bytes in front of the text of the event types with a fixed layout.
int32_t quiroFixedPayloadBytes(int32_t eventType)
{
    // Sizes follow from 4-byte fields: a tripwire is 4 coordinates (16), two lines are 32, and a
    // zone event is rule, point count and 8 points of 8 bytes (4 + 4 + 64 = 72) however many
    // points are in use. -1 tells readPayload that the type has no fixed layout.
    switch (eventType) {
    case quiroEventTripwire:
        return 16;
    case quiroEventZone:
        return 72;
    case quiroEventSceneChange:
        return 4;
    case quiroEventMultilineTripwire:
        return 32;
    default:
        return -1;
    }
}

// The text from the reader's position: up to its zero, or to the end of the record when no zero follows.
void quiroReadText(ProcessByteReader& reader, std::string& text)
{
    // A text without its zero is not an error: what remains of the record becomes the text, or an
    // empty string when there is nothing to take.
    if (!reader.readZeroTerminated(text)) {
        const int64_t rest = reader.remaining();
        const char* start = reader.take(rest);
        text.assign(start ? start : "", start ? static_cast<size_t>(rest) : 0);
    }
}

// A point count and that many points; false when the count is negative or the points are not all there.
bool quiroReadPoints(ProcessByteReader& reader, std::vector<TPointUnsigned>& points)
{
    points.clear();
    int32_t count = 0;
    // Dividing the remaining bytes avoids the overflow that count * 8 could cause in 32 bits. With
    // 20 bytes left, 20 / 8 = 2, so a count of 3 fails here, before points are added.
    if (!reader.read(count) || count < 0 || reader.remaining() / 8 < count) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        TPointUnsigned point;
        reader.read(point.x);
        reader.read(point.y);
        points.push_back(point);
    }
    return true;
}

}  // namespace

// ---- TQuiroEventData

TQuiroEventData::TQuiroEventData() : TProcessData(kindQuiroEventData)
{
}

bool TQuiroEventData::setData(const char* bytes, int32_t length)
{
    if (!bytes || length < 4) {
        return false;
    }
    int32_t recordLength = 0;
    std::memcpy(&recordLength, bytes, sizeof(recordLength));
    // Passing this check guarantees 12 readable bytes, which the copies from offsets 4 and 8 below
    // rely on.
    if (recordLength < quiroEventHeaderBytes || recordLength > length) {
        clearContent();
        return false;
    }
    // Only the stated length is stored: of 100 given bytes with a length field of 60, the last 40
    // are dropped. This must precede readPayload, which reads from the stream and not from the
    // argument.
    stream_.clear();
    stream_.write(bytes, recordLength);
    int32_t kind = 0;
    std::memcpy(&kind, bytes + 4, sizeof(kind));
    std::memcpy(&eventType_, bytes + 8, sizeof(eventType_));
    setKind(kind);
    if (!readPayload()) {
        clearContent();
        return false;
    }
    // The label comes last because readPayload clears the text and supplies the zone rule.
    // Occupancy and dwell time events end up with the label alone.
    if (const char* label = quiroEventLabel(eventType_, zoneRule_)) {
        text_.insert(0, label);
    }
    return true;
}

bool TQuiroEventData::readPayload()
{
    text_.clear();
    zoneRule_ = 0;
    points_.clear();
    for (std::vector<TPointUnsigned>& line : linePoints_) {
        line.clear();
    }
    ProcessByteReader reader(payload(), payloadSize());
    const int32_t fixed = quiroFixedPayloadBytes(eventType_);
    if (fixed >= 0) {
        if (reader.remaining() < fixed) {
            return false;
        }
        if (eventType_ == quiroEventZone) {
            reader.read(zoneRule_);
        }
        // The text starts behind the whole fixed block. For a zone event 4 of the 72 bytes were
        // consumed by the rule, so 68 are skipped, point count and points included.
        reader.take(fixed - (eventType_ == quiroEventZone ? 4 : 0));
        quiroReadText(reader, text_);
        return true;
    }
    if (eventType_ == quiroEventSegmentTripwire) {
        if (!quiroReadPoints(reader, points_)) {
            return false;
        }
        quiroReadText(reader, text_);
        return true;
    }
    // Both lines need their count, even if it is 0. When the second one fails, the first is
    // already filled, and setData empties it through clearContent.
    if (eventType_ == quiroEventMultilineSegmentTripwire) {
        for (std::vector<TPointUnsigned>& line : linePoints_) {
            if (!quiroReadPoints(reader, line)) {
                return false;
            }
        }
        quiroReadText(reader, text_);
        return true;
    }
    // Occupancy, dwell time and unknown types carry nothing this system reads.
    return true;
}

// Kind, valid flag and device id are left as they are.
void TQuiroEventData::clearContent()
{
    stream_.clear();
    text_.clear();
    zoneRule_ = 0;
    eventType_ = 0;
    points_.clear();
    for (std::vector<TPointUnsigned>& line : linePoints_) {
        line.clear();
    }
}

void TQuiroEventData::assign(const TQuiroEventData& other)
{
    // Copying onto itself would lose the record, since the stream is cleared before the source's
    // bytes are read.
    if (&other == this) {
        return;
    }
    setValid(other.isValid());
    stream_.clear();
    stream_.write(other.stream_.memory(), static_cast<int>(other.stream_.size()));
    points_ = other.points_;
    linePoints_ = other.linePoints_;
    setKind(other.kind());
    eventType_ = other.eventType_;
    text_ = other.text_;
    deviceId_ = other.deviceId_;
}

void TQuiroEventData::toPacket(network::TNVPacket& packet)
{
    packet.addField(static_cast<uint32_t>(kind()), data(), size(), processDataItemKind);
    // The size counts the terminating zero, so an empty text still sends one byte.
    packet.addField(network::kNVTextFieldId, text_.c_str(), static_cast<int32_t>(text_.size() + 1),
                    processDataItemKind);
}

bool TQuiroEventData::saveTo(const kova::TDateTime& frameTime, IProcessDataWriter& writer)
{
    return writer.write("QuiroEvent", 1, ownTimeWhenSet(frameTime), data(), size());
}

const char* TQuiroEventData::payload() const
{
    return payloadSize() > 0 ? stream_.memory() + quiroEventHeaderBytes : nullptr;
}

int32_t TQuiroEventData::payloadSize() const
{
    // Signed 64-bit arithmetic lets an empty stream give -12, reported as 0, instead of wrapping
    // to a huge size.
    const int64_t size = static_cast<int64_t>(stream_.size()) - quiroEventHeaderBytes;
    return size > 0 ? static_cast<int32_t>(size) : 0;
}

const char* quiroEventLabel(int32_t eventType, int32_t zoneRule)
{
    static const char* const zoneLabels[] = {
        "Enters: ", "Exits: ", "Inside: ", "Appears: ", "Disappears: ", "Taken away: ", "Left behind: ", "Loiters: "};
    switch (eventType) {
    case quiroEventTripwire:
        return "Tripwire: ";
    case quiroEventZone:
        // Rules count from 1 and the array from 0: rule 6 picks entry 5, "Taken away: ".
        return zoneRule >= 1 && zoneRule <= 8 ? zoneLabels[zoneRule - 1] : ": ";
    case quiroEventSceneChange:
        return "Scene change: ";
    case quiroEventMultilineTripwire:
        return "Multiline tripwire: ";
    case quiroEventSegmentTripwire:
        return "Segment tripwire: ";
    case quiroEventMultilineSegmentTripwire:
        return "Multiline segment tripwire: ";
    case quiroEventOccupancy:
        return "Occupancy: ";
    case quiroEventDwellTime:
        return "DwellTime: ";
    default:
        return nullptr;
    }
}

// ---- QuiroTrackingData

QuiroTrackingData::QuiroTrackingData() : TProcessData(kindQuiroTrackingData)
{
    clearTracks();
}

bool QuiroTrackingData::setData(const char* bytes, int32_t length)
{
    ProcessByteReader reader(bytes, length);
    int32_t count = 0;
    // The division rounds down, so a partial segment does not count: 50 bytes after the count hold
    // 2 segments, and a count of 3 is rejected.
    if (!reader.read(count) || count < 0 || reader.remaining() / quiroTrackBytes < count) {
        clearTracks();
        return false;
    }
    stream_.clear();
    stream_.write(bytes, length);
    trackCount_ = count;
    return true;
}

void QuiroTrackingData::addTrack(const char* segment)
{
    if (!segment) {
        return;
    }
    ++trackCount_;
    // The count is overwritten in place, which works because clearTracks and setData both leave
    // one at the start. Without the second seek the segment would land at offset 4, on top of the
    // first track. Adding to one track turns 28 bytes into 52.
    stream_.seek(0);
    stream_.writeInt32(trackCount_);
    stream_.seek(stream_.size());
    stream_.write(segment, quiroTrackBytes);
}

void QuiroTrackingData::toPacket(network::TNVPacket& packet)
{
    packet.addField(static_cast<uint32_t>(kind()), stream_.memory(), static_cast<int32_t>(stream_.size()),
                    processDataItemKind);
}

bool QuiroTrackingData::saveTo(const kova::TDateTime&, IProcessDataWriter&)
{
    return false;
}

void QuiroTrackingData::reset()
{
    clearTracks();
    TProcessData::reset();
}

const char* QuiroTrackingData::firstTrack() const
{
    // Skips the 4-byte count; later segments follow at steps of 24 bytes. The pointer refers to
    // the stream's own memory, so do not hold it across a call that changes the stream.
    return trackCount_ > 0 ? stream_.memory() + 4 : nullptr;
}

void QuiroTrackingData::clearTracks()
{
    trackCount_ = 0;
    stream_.clear();
    stream_.writeInt32(0);
}

}  // namespace vms_common::kova_core
