// The records of the edge-recording service: one recording that a camera keeps on its own storage, and the
// envelope {"recordings": [...]} in which the service sends them. Each presents its JSON members to a
// marshalling visitor in a fixed order (json::deserialize of marshalling_json.h reads them):
//
//   EdgeRecordings answer = recordingsFromAnswer(reply);
//   for (const Recording& recording : answer.recordings) { ... recording.syncstate ... }
//
// Besides its fifteen JSON members a recording holds what the client adds: the JPEG bytes of its preview
// picture, the operator's selection and three texts outside the JSON form (reached through IObject's id,
// href and type). Both are Qt meta-types under their full names: EdgeRecordings crosses threads in queued
// signals and Recording travels in the list model's QVariant values. Plain values: copies share nothing
// (the picture bytes are shared until written, as QByteArray does).
#pragma once

#include "common/marshalling/visitors/marshalling_wrappers.h"

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QMetaType>

#include <cstdint>
#include <string>
#include <vector>

namespace kova::edge_recordings_scheme {

class Recording {
public:
    void accept(vms_common::marshalling::IVisitor& visitor);

    // Every member, the ones outside the JSON form too.
    bool operator==(const Recording& other) const;
    bool operator!=(const Recording& other) const { return !(*this == other); }

    // Rows of the list model must name a recording of a camera of a server.
    bool isValid() const { return id != -1 && deviceid != -1 && serverid != 0; }

    std::string address;
    std::string content;
    std::string description;
    int32_t deviceid = -1;
    std::string end;  // UTC, "yyyy-mm-dd hh:nn:ss"
    int32_t id = -1;
    std::string location;
    std::string name;
    int32_t progress = -1;  // percent of a sync; negative: the recording cannot be synced
    std::string recordingToken;
    uint64_t serverid = 0;
    std::string sourceid;
    std::string start;  // UTC, "yyyy-mm-dd hh:nn:ss"
    std::string syncstate;  // "IDLE", "PENDING", "SYNCING", "ABORTED", "COMPLETED", "FAILED" (as sent)
    std::string eventtime;  // UTC

    // Not in the JSON form.
    QByteArray imageData;  // JPEG bytes of the row's own preview picture; empty when none
    bool selected = false;
    std::string identifier;
    std::string typeName;
    std::string href;
};

class EdgeRecordings {
public:
    void accept(vms_common::marshalling::IVisitor& visitor);

    std::vector<Recording> recordings;

    // Not in the JSON form.
    std::string identifier;
    std::string typeName;
    std::string href;
};

// The recordings of a service answer: the objects of its "recordings" array, read member by member (members
// of the wrong kind keep their defaults); anything else in the array, or an answer without the array, gives
// none. Never throws on the answer's shape.
EdgeRecordings recordingsFromAnswer(const nlohmann::json& answer);

// Registers both meta-types under their full names; idempotent, any thread.
void registerEdgeRecordingsMetaTypes();

}  // namespace kova::edge_recordings_scheme

namespace vms_common::marshalling {

template <>
struct RecordTexts<kova::edge_recordings_scheme::Recording> {
    static constexpr bool kCustom = true;
    static std::string id(const kova::edge_recordings_scheme::Recording& r) { return r.identifier; }
    static std::string href(const kova::edge_recordings_scheme::Recording& r) { return r.href; }
    static std::string type(const kova::edge_recordings_scheme::Recording& r) { return r.typeName; }
};

template <>
struct RecordTexts<kova::edge_recordings_scheme::EdgeRecordings> {
    static constexpr bool kCustom = true;
    static std::string id(const kova::edge_recordings_scheme::EdgeRecordings& r) { return r.identifier; }
    static std::string href(const kova::edge_recordings_scheme::EdgeRecordings& r) { return r.href; }
    static std::string type(const kova::edge_recordings_scheme::EdgeRecordings& r) { return r.typeName; }
};

}  // namespace vms_common::marshalling

Q_DECLARE_METATYPE(kova::edge_recordings_scheme::Recording)
Q_DECLARE_METATYPE(kova::edge_recordings_scheme::EdgeRecordings)
