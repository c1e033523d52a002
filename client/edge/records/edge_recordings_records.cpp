#include "client/edge/records/edge_recordings_records.h"

#include "common/marshalling/json/marshalling_json.h"

#include <QString>

#include <cstdint>

namespace kova::edge_recordings_scheme {

using vms_common::marshalling::Attributes;
using vms_common::marshalling::IVisitor;
using vms_common::marshalling::kContextAll;

namespace {

const Attributes<std::string> kRecordingText(kContextAll, 0);
const Attributes<int32_t> kRecordingInt(kContextAll, 0, INT32_MIN, INT32_MAX);
const Attributes<uint64_t> kRecordingServerId(kContextAll, 0, 0, UINT64_MAX);

}  // namespace

void Recording::accept(IVisitor& visitor)
{
    visitor.beginObject("recording");
    visitor.visitString("address", address, kRecordingText);
    visitor.visitString("content", content, kRecordingText);
    visitor.visitString("description", description, kRecordingText);
    visitor.visitInt32("deviceid", deviceid, kRecordingInt);
    visitor.visitString("end", end, kRecordingText);
    visitor.visitInt32("id", id, kRecordingInt);
    visitor.visitString("location", location, kRecordingText);
    visitor.visitString("name", name, kRecordingText);
    visitor.visitInt32("progress", progress, kRecordingInt);
    visitor.visitString("recordingToken", recordingToken, kRecordingText);
    visitor.visitUInt64("serverid", serverid, kRecordingServerId);
    visitor.visitString("sourceid", sourceid, kRecordingText);
    visitor.visitString("start", start, kRecordingText);
    visitor.visitString("syncstate", syncstate, kRecordingText);
    visitor.visitString("eventtime", eventtime, kRecordingText);
    visitor.endObject("recording");
}

bool Recording::operator==(const Recording& o) const
{
    return address == o.address && content == o.content && description == o.description && deviceid == o.deviceid &&
           end == o.end && id == o.id && location == o.location && name == o.name && progress == o.progress &&
           recordingToken == o.recordingToken && serverid == o.serverid && sourceid == o.sourceid && start == o.start &&
           syncstate == o.syncstate && eventtime == o.eventtime && imageData == o.imageData && selected == o.selected &&
           identifier == o.identifier && typeName == o.typeName && href == o.href;
}

void EdgeRecordings::accept(IVisitor& visitor)
{
    visitor.beginObject("EdgeRecordings");
    vms_common::marshalling::visitVector(visitor, "recordings", recordings, kRecordingText);
    visitor.endObject("EdgeRecordings");
}

EdgeRecordings recordingsFromAnswer(const nlohmann::json& answer)
{
    EdgeRecordings read;
    if (!answer.is_object()) {
        return read;
    }
    const auto found = answer.find("recordings");
    if (found == answer.end() || !found->is_array()) {
        return read;
    }
    read.recordings.reserve(found->size());
    for (const nlohmann::json& element : *found) {
        // Only objects: a bare number would fill every number member of a record.
        if (!element.is_object()) {
            continue;
        }
        Recording& recording = read.recordings.emplace_back();
        vms_common::marshalling::json::deserialize(element, 0, vms_common::marshalling::json::ErrorCallback(), 0,
                                                   recording);
    }
    return read;
}

void registerEdgeRecordingsMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<Recording>("kova::edge_recordings_scheme::Recording");
        qRegisterMetaType<EdgeRecordings>("kova::edge_recordings_scheme::EdgeRecordings");
        // Views that show a model's display role as text (and Qt's model checks) read a recording as its
        // name; the tiles read the whole record.
        QMetaType::registerEqualsComparator<Recording>();
        QMetaType::registerConverter<Recording, QString>(
            [](const Recording& recording) { return QString::fromStdString(recording.name); });
        return true;
    }();
    (void)registered;
}

}  // namespace kova::edge_recordings_scheme
